/*
 * Names, makes and removes a consumer's own page folder inside the extraction folder of the
 * private temporary folder; the name from NewPageFolderName is all the other two need to find that
 * folder again.
 */
#include "platform/PageFileFolder.h"

#include "platform/KnownFolders.h"
#include "platform/PlatformErrors.h"
#include "platform/RunMark.h"
#include "platform/ZipArchive.h"

#include <atomic>

namespace platform {

QString NewPageFolderName() {
    static std::atomic<int> next{1};
    // The counter is atomic, so two threads never draw the same number, and the run's mark in
    // front keeps other copies' names apart.
    return QStringLiteral("%1-%2").arg(RunMark()).arg(next++);
}

FolderItem PrepareOwnPageFolder(const QString& name) {
    const FolderItem shared = MakeZipExtractionFolder(GetSpecialFolder(SpecialFolder::Temporary));
    const FolderItem own = shared.ExactChild(name);
    MakeFolderInPlace(own);
    EmptyFolder(own);
    return own;
}

void RemoveOwnPageFolder(const QString& name) {
    const FolderItem temporary = GetSpecialFolder(SpecialFolder::Temporary);
    if (temporary.IsNull() || name.isEmpty()) {
        return;
    }
    const FolderItem own = ZipExtractionFolder(temporary).ExactChild(name);
    if (own.Exists() || own.Alias()) {
        own.DeleteTree();
    }
}

}  // namespace platform
