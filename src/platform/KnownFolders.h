#pragma once

#include "platform/FolderItem.h"

#include <optional>

namespace platform {

enum class SpecialFolder {
    Preferences,        ///< the user's configuration folder (XDG config home)
    Desktop,            ///< the XDG desktop folder, the home folder when there is none
    ApplicationFolder,  ///< the folder that holds the program
    Temporary,          ///< a folder private to the user (ours, mode 0700, no link), checked at every use
    ApplicationData,    ///< the program's own data folder (XDG data home), for when the program's folder is read-only
};

/// The folder standing for the kind, or the null item when the system has none.
FolderItem GetSpecialFolder(SpecialFolder kind);

/// Whether only this user can change what stands at the path: it is no link, it is ours, others may not
/// write it, nor, for a folder, its group. What the program runs from its temporary folder is checked so
/// first, together with that folder.
bool IsOwnedPrivately(const QString& path);

/// Tests replace a special folder (a null item stands for "the system has none"); std::nullopt
/// restores the system's own.
void OverrideSpecialFolder(SpecialFolder kind, std::optional<FolderItem> folder);

}  // namespace platform
