#pragma once

#include "platform/Descriptor.h"

#include <QString>
#include <QStringList>

/// Folders reached through descriptors, one step at a time, none of them through a symbolic link: a link
/// planted at any name on the way is never followed, and what is made or removed there stays inside the
/// folder that was opened, whatever is renamed around it meanwhile.
///
/// A writer reaches its destination once and works below it: the folder the user chose is opened by its path
/// as it stands at that moment (OpenChosenFolder), and every folder made, file written, renamed or removed
/// afterwards is reached from that descriptor by name, so that moving the folder aside and putting a link to
/// another folder at its place changes nothing of where the work lands.
namespace platform {

/// Opens the folder at the path; invalid (errno telling why) when the path's last step is a link or no
/// folder.
Descriptor OpenFolder(const QString& path);

/// Opens the folder the user chose (or the program's own folder) by its path as it stands now, links on the
/// way followed: a user may reach a folder through a link of their own. Invalid (errno telling why) when the
/// path leads to no folder. Never waits on a FIFO.
Descriptor OpenChosenFolder(const QString& path);

/// Opens the folder of that name inside the parent folder; invalid (errno telling why: ELOOP for a link,
/// ENOTDIR for a file, a FIFO or a device, ENOENT for nothing) when it is no folder. Never waits on a FIFO.
Descriptor OpenChildFolder(int parent, const QString& name);

/// Makes the folder of that name inside the parent (a folder that stands there already is used as it is) and
/// opens it, never through a link: invalid (errno telling why, as OpenChildFolder) when there is no folder of
/// that name afterwards.
Descriptor MakeChildFolder(int parent, const QString& name);

/// The names of the folder's entries ("." and ".." left out); empty when it cannot be listed.
QStringList EntryNamesAt(int folder);

/// Whether anything stands at the name in the folder (a link as the link, a dangling one too).
bool PresentAt(int folder, const QString& name);

/// The name of the child as the folder spells it: the exact name when something stands there, else the first
/// entry (in listing order) whose name differs only in letter case, else the name itself.
QString ChildNameAt(int folder, const QString& name);

/// Removes the entry of that name from the folder: a file or a link itself, a folder with everything in it
/// (links in it removed, never followed). True when it is gone.
bool DeleteTreeAt(int folder, const QString& name);

/// The path at which the open folder stands now, as the system tells it: links resolved, and wherever the
/// folder was moved since it was opened. Empty when the system cannot tell (no /proc, or the folder removed).
QString CurrentPathOf(int folder);

/// The path to show the user for the open folder, which they chose as `chosen`: that path while it still leads
/// to the folder, otherwise where the folder stands now (moved aside meanwhile), or `chosen` when that cannot
/// be told.
QString ShownPathOf(int folder, const QString& chosen);

/// A path that reaches exactly the open folder from inside this process (and from a program it starts, as
/// its working folder), wherever the folder stands now; empty without /proc.
QString DescriptorPath(int folder);

/// Flushes the folder's entries to the disk (made, renamed and removed names).
void SyncFolderAt(int folder);

}  // namespace platform
