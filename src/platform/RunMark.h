#pragma once

#include <QString>

/// What a run of the program leaves in the user's private temporary folder while it runs (the page folders of
/// its windows in "Folivant2-temp", the files its renders write) carries the run's mark in its name. A run
/// that crashed or was killed never removes them: the next start does, for every run that no longer runs (see
/// LeftoversSweep.h).
namespace platform {

/// The start of the name of every file a page render writes in the temporary folder.
inline const QString kRenderFilePrefix = QStringLiteral("Folivant-CurrImage");

/// The mark of this run: the process number and a random part ("4711.k2j3za"), never the mark of an earlier
/// run, even one whose process number the system has given again. The first call also takes the run's hold,
/// a locked file named after the mark in the temporary folder's "Folivant2-runs", kept until the process ends
/// (the system lets go of it then, however the process ended): while it is held, no sweep takes anything
/// of the mark.
QString RunMark();

/// The mark in the name of a run's page folder ("4711.k2j3za-3") or render file
/// ("Folivant-CurrImage-4711.k2j3za-1-7.tif"); empty for any other name. Names made before runs took holds
/// carry the process number alone ("4711-3").
QString MarkOfPageFolder(const QString& name);
QString MarkOfRenderFile(const QString& name);
/// The mark a hold in "Folivant2-runs" is named by: the name itself when it is a mark, else empty.
QString MarkOfHold(const QString& name);

/// Removes this run's hold at the end of a run that removed what it made: nothing is left for the next start
/// to sweep. The lock goes with the process.
void LetGoOfRunHold();

}  // namespace platform
