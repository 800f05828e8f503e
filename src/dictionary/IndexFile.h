#pragma once

#include "platform/FolderItem.h"

#include <QByteArray>
#include <QStringList>
#include <optional>

/// Reading and writing the plain-text files of a dictionary folder (index files and the format file).
namespace dictionary {

/// The lines of a text: LF, CR and CR LF all end a line, also mixed; a last line without a line end is a
/// line; a line end at the very end begins no further line. "a\r\nb\n" gives a, b; "a\n\n" gives a and "".
QStringList SplitIndexLines(const QByteArray& utf8);

/// Every line of the file, empty ones included. Throws platform::IOException when it cannot be read.
QStringList ReadIndexFile(const FolderItem& file);
/// The lines of the file, or nothing when it cannot be opened.
std::optional<QStringList> TryReadIndexFile(const FolderItem& file);

enum class LastLineEnd {
    Written,  ///< every line ends with LF, the last included
    Omitted,  ///< lines joined with LF, none after the last
};

/// Replaces the file whole with the lines (UTF-8). The new content appears at once or not at all: a failed
/// write leaves the former file as it was and throws platform::IOException.
void WriteIndexFile(const FolderItem& file, const QStringList& lines, LastLineEnd lastLineEnd);

}  // namespace dictionary
