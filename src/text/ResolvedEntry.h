#pragma once

#include "platform/FolderItem.h"

#include <QFileInfo>

namespace Fi_Module::detail {

/// A folder entry with its link followed, as FolderItem::Item gives it, without listing the folder again:
/// the link's final target, or the link itself when the target is missing.
inline FolderItem ResolvedEntry(const FolderItem& entry) {
    const QFileInfo info(entry.NativePath());
    if (info.isSymLink()) {
        const QString target = info.canonicalFilePath();
        if (!target.isEmpty()) {
            return FolderItem(target);
        }
    }
    return entry;
}

}  // namespace Fi_Module::detail
