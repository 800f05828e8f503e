/*
 * Gives read-only access to a zip archive through libzip. The constructor checks that the path is
 * a real regular file before calling zip_open, and stores any failure text in error_; every reader
 * method first checks archive_. Extract and Read both go through Copy, which finds the entry with
 * IndexOf and hands it on in kChunkSize pieces to a sink lambda: one sink writes to a
 * WholeFileWriter, the other appends to a buffer. A sink that returns false stops the copy, and it
 * has already set error_ by then. The free functions below name, make and empty the
 * "Folivant2-temp" extraction folder, and turn a failed page extraction into an IOException.
 */
#include "platform/ZipArchive.h"

#include "platform/KnownFolders.h"
#include "platform/PlatformErrors.h"
#include "platform/RegularFile.h"
#include "platform/WholeFileWriter.h"

#include <zip.h>
#include <QFile>
#include <vector>

namespace platform {

ZipArchive::ZipArchive(const FolderItem& archive) : file_(archive) {
    if (archive.IsNull() || !archive.Exists()) {
        error_ = QStringLiteral("the archive does not exist");
        return;
    }
    if (archive.Directory()) {
        error_ = QStringLiteral("the archive is a folder");
        return;
    }
    // Opening a FIFO or a device would wait forever.
    if (!IsRegularFile(archive.NativePath())) {
        error_ = QStringLiteral("the archive is not a regular file");
        return;
    }
    int code = 0;
    const QByteArray path = QFile::encodeName(archive.NativePath());
    archive_ = zip_open(path.constData(), ZIP_RDONLY, &code);
    if (!archive_) {
        // The number zip_open gave back is turned into libzip's message text through a temporary
        // zip_error_t, which must be finalized after use.
        zip_error_t error;
        zip_error_init_with_code(&error, code);
        error_ = QString::fromUtf8(zip_error_strerror(&error));
        zip_error_fini(&error);
    }
}

ZipArchive::~ZipArchive() {
    if (archive_) {
        zip_discard(archive_);
    }
}

QStringList ZipArchive::EntryNames() const {
    QStringList names;
    if (!archive_) {
        return names;
    }
    // Entries whose name comes back null are skipped, so the list can be shorter than count, and a
    // name's position in it is then not its libzip index.
    const zip_int64_t count = zip_get_num_entries(archive_, 0);
    names.reserve(static_cast<qsizetype>(count));
    for (zip_int64_t i = 0; i < count; ++i) {
        // Names not flagged as UTF-8 are converted from the old DOS code page when they are not ASCII.
        const char* name = zip_get_name(archive_, static_cast<zip_uint64_t>(i), ZIP_FL_ENC_GUESS);
        if (name) {
            names << QString::fromUtf8(name);
        }
    }
    return names;
}

qint64 ZipArchive::IndexOf(const QString& storedName) const {
    if (!archive_ || storedName.isEmpty()) {
        return -1;
    }
    const QByteArray utf8 = storedName.toUtf8();
    // zip_name_locate compares stored bytes; when it misses, the loop compares names decoded the
    // same way EntryNames decodes them, so a name taken from EntryNames still finds its entry.
    zip_int64_t index = zip_name_locate(archive_, utf8.constData(), ZIP_FL_ENC_GUESS);
    if (index >= 0) {
        return index;
    }
    const zip_int64_t count = zip_get_num_entries(archive_, 0);
    for (zip_int64_t i = 0; i < count; ++i) {
        const char* name = zip_get_name(archive_, static_cast<zip_uint64_t>(i), ZIP_FL_ENC_GUESS);
        if (name && QString::fromUtf8(name) == storedName) {
            return i;
        }
    }
    return -1;
}

QString ZipArchive::FindEntry(const QString& name) const {
    if (!archive_ || name.isEmpty()) {
        return {};
    }
    // An exact match returns at once; the first caseless match is kept and returned only when no
    // exact match appears. With entries "P1.JPG" then "p1.jpg", searching "p1.jpg" gives the
    // second, and "p1.Jpg" gives the first.
    QString caseless;
    for (const QString& entry : EntryNames()) {
        if (entry == name) {
            return entry;
        }
        if (caseless.isEmpty() && entry.compare(name, Qt::CaseInsensitive) == 0) {
            caseless = entry;
        }
    }
    return caseless;
}

bool ZipArchive::IsSafeEntryName(const QString& name) {
    if (name.isEmpty() || name.startsWith(QLatin1Char('/')) || name.startsWith(QLatin1Char('\\'))) {
        return false;
    }
    // Archives made on Windows may separate folders with "\": treat it as a separator for this test.
    QString unified = name;
    unified.replace(QLatin1Char('\\'), QLatin1Char('/'));
    // A colon as the second character looks like a drive letter ("C:/x" or "C:\x") and is refused;
    // this also refuses a name such as "a:b".
    if (unified.size() >= 2 && unified.at(1) == QLatin1Char(':')) {
        return false;
    }
    // Only a whole part equal to ".." is refused: "a/../b" and "a\..\b" fail, but "a..b" and "..a"
    // pass.
    for (const QString& part : unified.split(QLatin1Char('/'))) {
        if (part == QLatin1String("..")) {
            return false;
        }
    }
    // The NUL test runs on the original name, which is unchanged by the separator replacement
    // above.
    return !name.contains(QChar(0));
}

namespace {
// A single path part; a backslash is allowed here, since only "/" is tested.
bool IsPlainFileName(const QString& name) {
    return !name.isEmpty() && name != QLatin1String(".") && name != QLatin1String("..") &&
           !name.contains(QLatin1Char('/')) && !name.contains(QChar(0));
}
}  // namespace

FolderItem ZipArchive::Extract(const QString& entryName, const FolderItem& folder, const QString& targetName) const {
    error_.clear();
    if (!archive_) {
        error_ = QStringLiteral("the archive is not open");
        return {};
    }
    if (!IsSafeEntryName(entryName)) {
        error_ = QStringLiteral("unsafe entry name \"%1\"").arg(entryName);
        return {};
    }
    // section(-1) keeps the text after the last "/": "pages/p1.png" becomes "p1.png", while a
    // folder entry "pages/" gives an empty name and fails the next test.
    const QString outputName = targetName.isEmpty() ? entryName.section(QLatin1Char('/'), -1) : targetName;
    if (!IsPlainFileName(outputName)) {
        error_ = QStringLiteral("\"%1\" cannot be a file name").arg(outputName);
        return {};
    }
    if (folder.IsNull() || !folder.Directory()) {
        error_ = QStringLiteral("the target folder does not exist");
        return {};
    }
    const FolderItem target = folder.ExactChild(outputName);
    // Written beside the target and renamed over it at the end: a failed copy leaves no partial file, and
    // a link of that name is replaced, so nothing outside the folder is ever written.
    WholeFileWriter out(target.NativePath());
    if (!out.Open()) {
        error_ = out.ErrorString();
        return {};
    }
    // The sink sets error_ before it returns false, so a false from Copy carries the write
    // failure.
    const bool copied = Copy(entryName, [&](const char* bytes, qint64 size) {
        if (!out.Write(bytes, size)) {
            error_ = out.ErrorString();
            return false;
        }
        return true;
    });
    if (!copied) {
        // Cancel drops the file written beside the target, leaving any earlier file of that name
        // in place.
        out.Cancel();
        return {};
    }
    if (!out.Commit()) {
        error_ = out.ErrorString();
        return {};
    }
    return target;
}

QByteArray ZipArchive::Read(const QString& entryName, qint64 maxBytes) const {
    error_.clear();
    QByteArray content;
    const bool copied = Copy(entryName, [&](const char* bytes, qint64 size) {
        // The size is checked before appending. With maxBytes 10, chunks of 6 and 6 bytes fail on
        // the second; a negative maxBytes refuses any entry that is not empty.
        if (content.size() + size > maxBytes) {
            error_ = QStringLiteral("the entry \"%1\" holds more than %2 bytes").arg(entryName).arg(maxBytes);
            return false;
        }
        content.append(bytes, size);
        return true;
    });
    if (!copied) {
        return {};
    }
    // An empty entry is read, not failed.
    return content.isNull() ? QByteArray("") : content;
}

// Copy never clears error_; Extract and Read clear it before calling.
bool ZipArchive::Copy(const QString& entryName, const std::function<bool(const char*, qint64)>& sink) const {
    if (!archive_) {
        error_ = QStringLiteral("the archive is not open");
        return false;
    }
    const qint64 index = IndexOf(entryName);
    if (index < 0) {
        error_ = QStringLiteral("the archive holds no entry \"%1\"").arg(entryName);
        return false;
    }
    zip_file_t* entry = zip_fopen_index(archive_, static_cast<zip_uint64_t>(index), 0);
    if (!entry) {
        error_ = QString::fromUtf8(zip_strerror(archive_));
        return false;
    }
    std::vector<char> buffer(static_cast<size_t>(kChunkSize));
    bool ok = true;
    // A negative count from zip_fread is a read error, zero is the end, and anything else goes to
    // the sink; every path after a successful open reaches zip_fclose.
    while (ok) {
        const zip_int64_t got = zip_fread(entry, buffer.data(), static_cast<zip_uint64_t>(kChunkSize));
        if (got < 0) {
            error_ = QString::fromUtf8(zip_file_strerror(entry));
            ok = false;
        } else if (got == 0) {
            break;
        } else {
            ok = sink(buffer.data(), got);
        }
    }
    zip_fclose(entry);
    return ok;
}

FolderItem ZipExtractionFolder() {
    return ZipExtractionFolder(GetSpecialFolder(SpecialFolder::Temporary));
}

FolderItem ZipExtractionFolder(const FolderItem& temporary) {
    if (temporary.IsNull()) {
        throw NilObjectException(QStringLiteral("there is no temporary folder"));
    }
    return temporary.ExactChild(QStringLiteral("Folivant2-temp"));
}

FolderItem PrepareZipExtractionFolder() {
    return PrepareZipExtractionFolder(GetSpecialFolder(SpecialFolder::Temporary));
}

void MakeFolderInPlace(const FolderItem& folder) {
    // An alias, or a file that is not a folder, is deleted first, so CreateAsFolder makes a real
    // folder in its place rather than following the link.
    if (folder.Alias() || (folder.Exists() && !folder.Directory())) {
        folder.Delete();
    }
    if (!folder.CreateAsFolder()) {
        throw NilObjectException(QStringLiteral("the folder \"%1\" cannot be made").arg(folder.NativePath()));
    }
}

void EmptyFolder(const FolderItem& folder) {
    const std::vector<FolderItem> entries = folder.Entries();
    // The result of DeleteTree is not checked: one failed removal does not stop the others.
    for (auto it = entries.rbegin(); it != entries.rend(); ++it) {
        it->DeleteTree();
    }
}

FolderItem MakeZipExtractionFolder(const FolderItem& temporary) {
    const FolderItem folder = ZipExtractionFolder(temporary);
    MakeFolderInPlace(folder);
    return folder;
}

FolderItem PrepareZipExtractionFolder(const FolderItem& temporary) {
    // Made first, then emptied, so emptying always acts on a real folder and never on a link of
    // that name.
    const FolderItem folder = MakeZipExtractionFolder(temporary);
    EmptyFolder(folder);
    return folder;
}

void ThrowPageNotExtracted(const QString& entry, const FolderItem& archive, const QString& why) {
    throw IOException(QStringLiteral("The page \"%1\" of the archive \"%2\" cannot be extracted: %3")
                          .arg(entry, archive.NativePath(), why));
}

FolderItem ExtractArchivePage(const ZipArchive& archive, const QString& entry, const FolderItem& folder,
                              const QString& targetName) {
    const FolderItem extracted = archive.Extract(entry, folder, targetName);
    // Extract returns the null item on every failure, with ErrorText holding the reason that goes
    // into the exception.
    if (extracted.IsNull()) {
        ThrowPageNotExtracted(entry, archive.File(), archive.ErrorText());
    }
    return extracted;
}

}  // namespace platform
