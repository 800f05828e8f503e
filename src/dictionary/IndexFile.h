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
/// ReadIndexFile of the file of that name in the open folder (the item gives its name, and its path to the
/// message).
QStringList ReadIndexFileAt(int folder, const FolderItem& file);
/// The lines of the file, or nothing when it cannot be opened.
std::optional<QStringList> TryReadIndexFile(const FolderItem& file);

enum class LastLineEnd {
    Written,  ///< every line ends with LF, the last included
    Omitted,  ///< lines joined with LF, none after the last
};

/// Replaces the file whole with the lines (UTF-8). The new content appears at once or not at all: a failed
/// write leaves the former file as it was and throws platform::IOException. A symbolic link at the file's
/// name is replaced by the new file; what it pointed to is never written.
void WriteIndexFile(const FolderItem& file, const QStringList& lines, LastLineEnd lastLineEnd);
/// The same below the open folder, which holds the file (the item gives its name, and its path to messages).
void WriteIndexFileAt(int folder, const FolderItem& file, const QStringList& lines, LastLineEnd lastLineEnd);

/// Keeps an existing index file under its backup name before it is replaced: the file's name, "_" and the
/// smallest free number in its folder ("VelDicHeadWord" gives "VelDicHeadWord_1", then "VelDicHeadWord_2").
/// The backup is a second name of the same file (a copy where the file system has no hard links), so the
/// file stays at its own name until the new one takes its place. A link is backed up as the link. Returns the
/// backup, or the null item when there was no file. Throws platform::IOException when no backup can be made.
FolderItem BackUpIndexFile(const FolderItem& file);

}  // namespace dictionary
