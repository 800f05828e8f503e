#pragma once

#include "platform/Descriptor.h"

#include <QString>

/// The holds of the runs of the program: one file per run in "Folivant2-runs" of the private temporary
/// folder, named by the run's mark and locked by the run while it runs (see RunMark.h). The folder is only
/// ever reached through descriptors: whatever stands at its name is looked at, never followed.
namespace platform {

inline const QString kHoldsFolderName = QStringLiteral("Folivant2-runs");

/// What to do when the private folder has no holds folder.
enum class MissingHoldsFolder { Leave, Make };

/// Opens the holds folder inside the private temporary folder (a descriptor of it). What stands at its name
/// and is no folder (a link, a file, a FIFO) goes; a folder of ours that cannot be read or written is made
/// usable again. Invalid when there is none (and none was to be made) or none can be had.
Descriptor OpenHoldsFolder(int temporary, MissingHoldsFolder missing);

/// Takes the file's lock unless someone holds it; never waits.
bool LockWithoutWaiting(int fd);

}  // namespace platform
