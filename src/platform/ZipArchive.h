#pragma once

#include "platform/FolderItem.h"

#include <QByteArray>
#include <QString>
#include <QStringList>
#include <functional>

struct zip;

namespace platform {

/// Read access to a zip archive (libzip): list entries, find one by name ignoring letter case,
/// extract one entry into a folder. An entry whose name would leave that folder is refused.
class ZipArchive {
  public:
    /// Bytes copied per read while extracting: no buffer of the whole entry is ever held.
    static constexpr qint64 kChunkSize = 1000000;

    explicit ZipArchive(const FolderItem& archive);
    ~ZipArchive();
    ZipArchive(const ZipArchive&) = delete;
    ZipArchive& operator=(const ZipArchive&) = delete;

    /// False when the file is missing or is not a readable zip archive; ErrorText() says why.
    bool IsOpen() const { return archive_ != nullptr; }
    /// Why the archive did not open, or why the last extraction failed.
    QString ErrorText() const { return error_; }
    /// The archive file the reader was made on.
    FolderItem File() const { return file_; }

    /// Entry names in the archive's own order (folder entries end with "/").
    QStringList EntryNames() const;
    /// The entry's name as stored, matched ignoring letter case (the exact name preferred);
    /// empty when the archive holds no such entry.
    QString FindEntry(const QString& name) const;
    /// Extracts the entry into the folder as a fresh file named targetName (the entry's own base name
    /// when empty), replacing any file of that name. Returns the written file, or the null item when the
    /// entry is missing, its name is unsafe, or writing failed (no partial file is left behind).
    FolderItem Extract(const QString& entryName, const FolderItem& folder, const QString& targetName = {}) const;
    /// The whole content of the entry, when it holds at most maxBytes; a null array when the entry is missing,
    /// cannot be read or is larger.
    QByteArray Read(const QString& entryName, qint64 maxBytes) const;

    /// True for names that stay inside the folder they are extracted into (no "..", not absolute).
    static bool IsSafeEntryName(const QString& name);

  private:
    qint64 IndexOf(const QString& storedName) const;
    /// Hands the entry's bytes to `sink` chunk by chunk until the end or until sink answers false (it has
    /// set error_ then); false when the entry is missing, cannot be read or the sink refused.
    bool Copy(const QString& entryName, const std::function<bool(const char*, qint64)>& sink) const;

    FolderItem file_;
    struct zip* archive_ = nullptr;
    mutable QString error_;
};

/// The folder "Folivant2-temp" in the temporary folder given (the user's private one by default), as it is
/// named: nothing is made or emptied. Throws NilObjectException when there is no temporary folder.
FolderItem ZipExtractionFolder();
FolderItem ZipExtractionFolder(const FolderItem& temporary);

/// The folder "Folivant2-temp" in the temporary folder given, made when missing (a link or a file of that
/// name is replaced by the folder, never followed); what is in it stays, for consumers that each keep a page
/// file of their own there. Throws NilObjectException when there is no temporary folder or the folder cannot
/// be made.
FolderItem MakeZipExtractionFolder(const FolderItem& temporary);

/// That folder made when missing (a link or a file in its place is replaced by the folder, never followed).
/// Throws NilObjectException when it cannot be made.
void MakeFolderInPlace(const FolderItem& folder);
/// Removes what the folder holds (links removed, never followed); a deletion that fails is ignored: the next
/// extraction tries again.
void EmptyFolder(const FolderItem& folder);

/// The folder "Folivant2-temp" in the user's private temporary folder, made when missing and emptied,
/// ready to receive one extracted page picture: for tests and measurements only, as emptying it removes the
/// page folders of every window (windows and canvases extract into folders of their own in it).
/// Throws NilObjectException when there is no temporary folder or the folder cannot be made.
FolderItem PrepareZipExtractionFolder();
/// The same inside the temporary folder given (the null item: there is none), for work that runs beside the
/// window thread and so must not look the folder up itself.
FolderItem PrepareZipExtractionFolder(const FolderItem& temporary);

/// Throws the IOException that tells that the page `entry` of the archive cannot be extracted, and why.
[[noreturn]] void ThrowPageNotExtracted(const QString& entry, const FolderItem& archive, const QString& why);
/// Extracts a dictionary's page picture, the entry as the archive stores it, into the folder as the file
/// `targetName`; throws IOException ("The page ... of the archive ... cannot be extracted: why") when it
/// cannot.
FolderItem ExtractArchivePage(const ZipArchive& archive, const QString& entry, const FolderItem& folder,
                              const QString& targetName);

}  // namespace platform
