#pragma once

#include <sys/types.h>

namespace platform {

/// Starts the keeper of the outside programs' groups: one small process for the whole run that kills every
/// group it was told of as soon as this program has ended, however it ended (a crash, SIGKILL, a normal end),
/// and then goes. It is a copy of this program made by fork, so it costs least when made first thing in
/// main(), while the program is small and has one thread; it is made at the first outside program otherwise.
/// Nothing happens when it runs already.
void StartProgramKeeper();

/// Runs in a child between its making and the execution of its program, which still shares this program's
/// memory: only system calls. The child leads a process group of its own, dies with this program (the death
/// signal follows the thread that made it, which must live as long as the program: the window thread), and
/// the keeper knows its group before anything can run in it.
void PrepareChild(pid_t owner);

/// Tells the keeper that the group led by that process has ended and whatever was left in it was killed: the
/// number may go to a stranger now, whom the keeper must not kill.
void TellKeeperGroupEnded(pid_t leader);

}  // namespace platform
