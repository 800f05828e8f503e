/*
 * Reads, writes and backs up the line lists of index files. Reading takes the whole file under the
 * index size limit, either by path or by name below an open folder descriptor, and splits its
 * UTF-8 bytes into lines. The throwing readers turn a null item into NilObjectException and a read
 * failure into IOException with the reader's reason, while TryReadIndexFile returns nothing
 * instead. Writing stores the bytes from IndexFileBytes whole, and a backup gives an existing file
 * a second, unique name beside it.
 */
#include "dictionary/IndexFile.h"

#include "dictionary/IndexFileReplace.h"
#include "platform/FolderDescriptor.h"
#include "platform/PlatformErrors.h"
#include "platform/RegularFile.h"
#include "platform/WholeFileWriter.h"
#include "text/Fi_Module.h"

#include <fcntl.h>
#include <cerrno>
#include <cstring>

namespace dictionary {

// LF, CR and CRLF each end a line, and a line end at the very end adds no empty line: "a\r\n\nb\n"
// gives "a", "", "b", and empty input gives no lines.
QStringList SplitIndexLines(const QByteArray& utf8) {
    QByteArrayView bytes(utf8);
    // A byte-order mark from an editor is no part of the first line.
    if (bytes.startsWith("\xEF\xBB\xBF")) {
        bytes = bytes.sliced(3);
    }
    QStringList lines;
    qsizetype start = 0;
    const qsizetype size = bytes.size();
    for (qsizetype i = 0; i < size; ++i) {
        const char c = bytes[i];
        if (c != '\n' && c != '\r') {
            continue;
        }
        lines << QString::fromUtf8(bytes.sliced(start, i - start));
        // The LF of a CRLF is skipped so the pair ends one line, not two.
        if (c == '\r' && i + 1 < size && bytes[i + 1] == '\n') {
            ++i;
        }
        start = i + 1;
    }
    // A last line without a line end is still kept.
    if (start < size) {
        lines << QString::fromUtf8(bytes.sliced(start));
    }
    return lines;
}

namespace {

/// The lines of the file, read below the open folder when there is one (AT_FDCWD: by its path).
std::optional<QStringList> ReadLinesOf(int folder, const FolderItem& file, QString& reason) {
    QByteArray bytes;
    // AT_FDCWD reads by full path; any other descriptor reads the file's bare name inside that
    // folder.
    const QString name = folder == AT_FDCWD ? file.NativePath() : file.Name();
    if (!platform::ReadRegularFileAt(folder, name, platform::FileLimit::kIndex, bytes, reason)) {
        return std::nullopt;
    }
    return SplitIndexLines(bytes);
}

QStringList ReadLinesOrThrow(int folder, const FolderItem& file) {
    if (file.IsNull()) {
        throw platform::NilObjectException(QStringLiteral("no file to read"));
    }
    QString reason;
    std::optional<QStringList> lines = ReadLinesOf(folder, file, reason);
    if (!lines) {
        throw platform::IOException(
            QStringLiteral("The file \"%1\" cannot be read: %2.").arg(file.NativePath(), reason));
    }
    return *std::move(lines);
}

}  // namespace

std::optional<QStringList> TryReadIndexFile(const FolderItem& file) {
    if (file.IsNull()) {
        return std::nullopt;
    }
    QString reason;
    return ReadLinesOf(AT_FDCWD, file, reason);
}

QStringList ReadIndexFile(const FolderItem& file) {
    return ReadLinesOrThrow(AT_FDCWD, file);
}

QStringList ReadIndexFileAt(int folder, const FolderItem& file) {
    // A folder that could not be opened reads nothing, rather than whatever the working folder holds.
    return ReadLinesOrThrow(folder < 0 ? -1 : folder, file);
}

void WriteIndexFile(const FolderItem& file, const QStringList& lines, LastLineEnd lastLineEnd) {
    platform::WriteWholeFile(file, IndexFileBytes(lines, lastLineEnd == LastLineEnd::Written));
}

void WriteIndexFileAt(int folder, const FolderItem& file, const QStringList& lines, LastLineEnd lastLineEnd) {
    if (file.IsNull()) {
        throw platform::NilObjectException(QStringLiteral("no file to write"));
    }
    // The file is finished only by Commit; a failure at Open, Write or Commit throws IOException
    // with the writer's error text.
    platform::WholeFileWriter out(folder, file.Name());
    if (!out.Open() || !out.Write(IndexFileBytes(lines, lastLineEnd == LastLineEnd::Written)) || !out.Commit()) {
        throw platform::IOException(
            QStringLiteral("The file \"%1\" cannot be written: %2").arg(file.NativePath(), out.ErrorString()));
    }
}

FolderItem BackUpIndexFile(const FolderItem& file) {
    if (file.IsNull()) {
        throw platform::NilObjectException(QStringLiteral("no file to back up"));
    }
    // A file that does not exist needs no backup: the null item is returned and nothing is made.
    if (!file.Exists()) {
        return {};
    }
    const FolderItem folder = file.Parent();
    const platform::Descriptor opened = platform::OpenChosenFolder(folder.NativePath());
    if (!opened.valid()) {
        throw platform::IOException(QStringLiteral("The backup of \"%1\" cannot be made: %2")
                                        .arg(file.NativePath(), QString::fromLocal8Bit(std::strerror(errno))));
    }
    // The unique name is chosen in the folder just opened, and the link below is made through the
    // same descriptor, so both refer to one folder.
    const FolderItem backup = folder.ExactChild(Fi_Module::mFiMod_GetUniqueFileNameAt(file.Name(), opened.get()));
    try {
        fileOperations().Link(opened.get(), file.Name(), backup.Name());
    } catch (const platform::PlatformException& e) {
        throw platform::IOException(QStringLiteral("The backup \"%1\" of \"%2\" cannot be made: %3")
                                        .arg(backup.NativePath(), file.NativePath(), e.Message()));
    }
    return backup;
}

}  // namespace dictionary
