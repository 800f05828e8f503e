#pragma once

#include "platform/FolderItem.h"

#include <stop_token>

/// The sweep of what runs of the program that crashed or were killed left in the private temporary folder:
/// the page folders and render files carrying their marks, and their holds (see RunMark.h). It reaches every
/// folder through descriptors and never follows a link: nothing outside the private folder is removed or
/// made, whatever was planted at a name there.
namespace platform {

/// Removes from the temporary folder what runs that no longer run left there: their page folders, their
/// render files and their holds. A run counts as running while its hold is held by anyone; a mark without a
/// hold (a process number alone, or any mark while the holds cannot be looked at) while a process of that
/// number runs. Nothing of this run goes. Ends between two items once a stop is asked.
void RemoveLeftoversOfEndedRuns(const FolderItem& temporary, std::stop_token stop = {});

/// Takes this run's hold, then removes the leftovers of ended runs from the private temporary folder beside
/// the window thread: for the program's start.
void RemoveLeftoversOfEndedRunsBeside();

}  // namespace platform
