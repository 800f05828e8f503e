#pragma once

#include "platform/FolderItem.h"

#include <QString>
#include <QStringList>

namespace platform {

/// Read access to a zip archive (libzip): list entries, find one by name ignoring letter case,
/// extract one entry into a folder. An entry whose name would leave that folder is refused.
class ZipArchive {
public:
    explicit ZipArchive(const FolderItem& archive);
    ~ZipArchive();
    ZipArchive(const ZipArchive&) = delete;
    ZipArchive& operator=(const ZipArchive&) = delete;

    /// False when the file is missing or is not a readable zip archive; ErrorText() says why.
    bool IsOpen() const { return archive_ != nullptr; }
    QString ErrorText() const { return error_; }

    /// Entry names in the archive's own order (folder entries end with "/").
    QStringList EntryNames() const;
    /// The entry's name as stored, matched ignoring letter case (the exact name preferred);
    /// empty when the archive holds no such entry.
    QString FindEntry(const QString& name) const;
    /// Extracts the entry into the folder as a fresh file named targetName (the entry's own base name
    /// when empty), replacing any file of that name. Returns the written file, or the null item when the
    /// entry is missing, its name is unsafe, or writing failed (no partial file is left behind).
    FolderItem Extract(const QString& entryName, const FolderItem& folder, const QString& targetName = {}) const;

    /// True for names that stay inside the folder they are extracted into (no "..", not absolute).
    static bool IsSafeEntryName(const QString& name);

private:
    struct zip* archive_ = nullptr;
    QString error_;
};

}  // namespace platform
