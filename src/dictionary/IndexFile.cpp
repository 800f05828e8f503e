#include "dictionary/IndexFile.h"

#include "dictionary/IndexFileReplace.h"
#include "platform/PlatformErrors.h"
#include "platform/RegularFile.h"
#include "platform/WholeFileWriter.h"
#include "text/Fi_Module.h"

namespace dictionary {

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
        if (c == '\r' && i + 1 < size && bytes[i + 1] == '\n') {
            ++i;
        }
        start = i + 1;
    }
    if (start < size) {
        lines << QString::fromUtf8(bytes.sliced(start));
    }
    return lines;
}

namespace {

std::optional<QStringList> ReadLinesOf(const FolderItem& file, QString& reason) {
    QByteArray bytes;
    if (!platform::ReadRegularFile(file.NativePath(), platform::FileLimit::kIndex, bytes, reason)) {
        return std::nullopt;
    }
    return SplitIndexLines(bytes);
}

}  // namespace

std::optional<QStringList> TryReadIndexFile(const FolderItem& file) {
    if (file.IsNull()) {
        return std::nullopt;
    }
    QString reason;
    return ReadLinesOf(file, reason);
}

QStringList ReadIndexFile(const FolderItem& file) {
    if (file.IsNull()) {
        throw platform::NilObjectException(QStringLiteral("no file to read"));
    }
    QString reason;
    std::optional<QStringList> lines = ReadLinesOf(file, reason);
    if (!lines) {
        throw platform::IOException(
            QStringLiteral("The file \"%1\" cannot be read: %2.").arg(file.NativePath(), reason));
    }
    return *std::move(lines);
}

void WriteIndexFile(const FolderItem& file, const QStringList& lines, LastLineEnd lastLineEnd) {
    platform::WriteWholeFile(file, IndexFileBytes(lines, lastLineEnd == LastLineEnd::Written));
}

FolderItem BackUpIndexFile(const FolderItem& file) {
    if (file.IsNull()) {
        throw platform::NilObjectException(QStringLiteral("no file to back up"));
    }
    if (!file.Exists()) {
        return {};
    }
    const FolderItem folder = file.Parent();
    const FolderItem backup = folder.ExactChild(Fi_Module::mFiMod_GetUniqueFileName(file.Name(), folder));
    try {
        fileOperations().Link(file.NativePath(), backup.NativePath());
    } catch (const platform::PlatformException& e) {
        throw platform::IOException(QStringLiteral("The backup \"%1\" of \"%2\" cannot be made: %3")
                                        .arg(backup.NativePath(), file.NativePath(), e.Message()));
    }
    return backup;
}

}  // namespace dictionary
