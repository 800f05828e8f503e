#pragma once

#include "platform/FolderItem.h"

#include <QString>

/// Folders of one consumer's own (a window's PDF view) inside "Folivant2-temp", for the page files it
/// extracts from archives and opens later, again and again (each render reopens its file): another
/// window's extraction, or another running copy of the program, never takes such a page away.
namespace platform {

/// A folder name that no other consumer of this run nor of another copy has: the run's mark and a number of
/// this run ("4711.k2j3za-3"). Once the run has ended, the next start removes the folder (see RunMark.h).
QString NewPageFolderName();

/// The consumer's folder of that name inside "Folivant2-temp", made when missing (what else is in
/// "Folivant2-temp" stays) and emptied: the consumer's previous page goes as it is replaced.
/// Throws NilObjectException when there is no temporary folder or a folder cannot be made.
FolderItem PrepareOwnPageFolder(const QString& name);

/// Removes the consumer's folder with its page (the consumer goes); nothing when there is none.
void RemoveOwnPageFolder(const QString& name);

}  // namespace platform
