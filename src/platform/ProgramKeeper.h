#pragma once

#include <sys/types.h>
#include <mutex>

namespace platform {

/// The keeper of the outside programs' groups: "folivant-keeper", a small executable beside this program,
/// started once for the run. Every outside program's group is told to it before the program runs; when this
/// program ends, however it ends (a crash, SIGKILL, `pkill -f`), the keeper kills every group still alive.
/// A keeper is trusted once it has said that it watches this program. This program keeps its own list of the
/// groups: a keeper that goes, or falls behind, is replaced by a new one that is told them all. It is started at the
/// program's first step (main) and, when none runs, by the next start of an outside program; nothing happens when one
/// runs.
void StartProgramKeeper();

/// What a child needs to tie itself to this program's life, taken while it is being started.
struct ChildTie {
    pid_t owner = 0;   ///< this program
    int news = -1;     ///< this program's end of the keeper's socket
    int failure = -1;  ///< written to by a child that could not tell the keeper of its group
};

/// Holds the keeper in place while one child is started, from its tie until its group is recorded; a keeper
/// that has gone or fallen behind is replaced first.
class StartingChild {
  public:
    StartingChild();
    /// False when there is no keeper and none could be started: the child must not be started.
    bool HasKeeper() const;
    ChildTie Tie(int failure) const;
    /// The child was made: its group counts as alive until ForgetGroup. False when no keeper that watches holds
    /// it (the keeper went as the child told it, and none could replace it): the child must not run.
    bool Started(pid_t leader);

  private:
    std::unique_lock<std::recursive_mutex> lock_;
};

/// Runs in a child between its making and the execution of its program, which may still share this program's
/// memory: only system calls. The child leads a process group of its own and dies with this program (the
/// death signal follows the thread that made it, which must live as long as the program: the window thread);
/// the keeper knows its group before anything can run in it. A child that cannot tell the keeper writes to
/// the tie's failure descriptor and ends without running anything.
void PrepareChild(const ChildTie& tie);

/// The group has ended and whatever was left in it was killed: the number may go to a stranger now, whom the
/// keeper must not kill.
void ForgetGroup(pid_t leader);

/// Kills every group still alive, each with all that is in it.
void KillLiveGroups();

/// Replaces a keeper that has gone or fallen behind, as a start does.
void CheckProgramKeeper();

}  // namespace platform
