#pragma once

#include "platform/BackgroundJob.h"

#include <sys/types.h>
#include <functional>
#include <mutex>

class QObject;

namespace platform {

/// The keeper of the outside programs' groups: "folivant-keeper", a small executable beside this program,
/// started once for the run. Every outside program's group is told to it before the program runs; when this
/// program ends, however it ends (a crash, SIGKILL, `pkill -f`), the keeper kills every group still alive.
/// A keeper is trusted once it has said that it watches this program. This program keeps its own list of the
/// groups: a keeper that goes, or falls behind, is replaced by a new one that is told them all. It is started at the
/// program's first step (main) and, when none runs, for the next start of an outside program; nothing happens when
/// one runs. A keeper is started, and its answer waited for, by a job beside the window: this returns at once.
void StartProgramKeeper();

/// What a child needs to tie itself to this program's life, taken while it is being started.
struct ChildTie {
    pid_t owner = 0;   ///< this program
    int news = -1;     ///< this program's end of the keeper's socket
    int failure = -1;  ///< written to by a child that could not tell the keeper of its group
};

/// Holds the keeper in place while one child is started, from its tie until its group is recorded. Never waits
/// for a keeper: the lock it holds is held by others only for moments.
class StartingChild {
  public:
    StartingChild();
    /// False when no keeper watches now, or it has fallen behind: the child must not be started now, but once
    /// one does (AfterAKeeperWatches).
    bool HasKeeper() const;
    ChildTie Tie(int failure) const;
    /// The child was made: its group counts as alive until ForgetGroup. False when the keeper was ending as the
    /// child told it, so that it may never have read the group: the child must not run. A keeper gone or fallen
    /// behind is replaced beside the window.
    bool Started(pid_t leader);

  private:
    std::unique_lock<std::mutex> lock_;
};

/// Has a job make sure that a keeper watches this program, starting one when none does, and then runs
/// `then(watching)` from the event loop of the context's thread, unless the context is gone. `watching` is false
/// when none could be started, or none may be now (one that failed by itself was started too recently, or the
/// program is ending).
/// The job's handle stops it, as any job's.
Job AfterAKeeperWatches(QObject& context, std::function<void(bool watching)> then);

/// Runs in a child between its making and the execution of its program, which may still share this program's
/// memory: only system calls. The child leads a process group of its own and dies with this program (the
/// death signal follows the thread that made it, which must live as long as the program: the window thread);
/// the keeper knows its group before anything can run in it. A child that cannot tell the keeper writes to
/// the tie's failure descriptor and ends without running anything.
void PrepareChild(const ChildTie& tie);

/// The group has ended and whatever was left in it was killed: the number may go to a stranger now, whom the
/// keeper must not kill.
void ForgetGroup(pid_t leader);

/// Kills every group still alive, each with all that is in it; from then on no keeper is started.
void KillLiveGroups();

/// Has a keeper that has gone or fallen behind replaced beside the window, as a start does; returns at once.
void CheckProgramKeeper();

}  // namespace platform
