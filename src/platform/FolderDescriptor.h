#pragma once

#include "platform/Descriptor.h"

#include <QString>
#include <QStringList>

/// Folders reached through descriptors, one step at a time, none of them through a symbolic link: a link
/// planted at any name on the way is never followed, and what is made or removed there stays inside the
/// folder that was opened, whatever is renamed around it meanwhile.
namespace platform {

/// Opens the folder at the path; invalid (errno telling why) when the path's last step is a link or no
/// folder.
Descriptor OpenFolder(const QString& path);

/// Opens the folder of that name inside the parent folder; invalid (errno telling why: ELOOP for a link,
/// ENOTDIR for a file, a FIFO or a device, ENOENT for nothing) when it is no folder. Never waits on a FIFO.
Descriptor OpenChildFolder(int parent, const QString& name);

/// The names of the folder's entries ("." and ".." left out); empty when it cannot be listed.
QStringList EntryNamesAt(int folder);

/// Removes the entry of that name from the folder: a file or a link itself, a folder with everything in it
/// (links in it removed, never followed). True when it is gone.
bool DeleteTreeAt(int folder, const QString& name);

}  // namespace platform
