#include "platform/ChildLifetime.h"

#include "platform/ProgramKeeper.h"

#include <fcntl.h>
#include <signal.h>
#include <unistd.h>
#include <QCoreApplication>
#include <QMetaObject>
#include <QProcess>
#include <algorithm>
#include <functional>
#include <mutex>
#include <vector>

namespace platform {

namespace {

/// Whether a child could tell the keeper of its group: one that could not writes to a pipe and ends before
/// running anything. Read once the process has ended (a fork's child may not have run yet when start()
/// returns). A child of the process, so it goes with it.
class TieOutcome : public QObject {
  public:
    TieOutcome(int failure, QProcess& process) : QObject(&process), failure_(failure) { setObjectName(kName); }
    ~TieOutcome() override { ::close(failure_); }

    bool Untied() {
        char told = 0;
        untied_ = untied_ || ::read(failure_, &told, 1) == 1;
        return untied_;
    }

    static TieOutcome* Of(QProcess& process) {
        return dynamic_cast<TieOutcome*>(process.findChild<QObject*>(kName, Qt::FindDirectChildrenOnly));
    }

  private:
    static constexpr QLatin1StringView kName{"platform::TieOutcome"};
    int failure_;
    bool untied_ = false;
};

/// Once the started process has ended and been collected, whatever is left in its group (a child the program
/// started and did not wait for) is killed: the group's number cannot go to a stranger as long as one of them
/// lives, so it is still theirs.
void Remember(QProcess& process, pid_t leader) {
    QObject::connect(&process, &QProcess::finished, &process, [leader] {
        ::kill(-leader, SIGKILL);
        ForgetGroup(leader);
    });
    QObject::connect(&process, &QProcess::errorOccurred, &process, [leader](QProcess::ProcessError error) {
        if (error == QProcess::FailedToStart) {
            ForgetGroup(leader);  // the child died before it executed anything
        }
    });
}

/// How long the program's end gives a killed process to be collected before it is left to the system.
constexpr int kLastWaitForAKilledProcessMs = 500;

/// The processes of stopped runs, until their ends have come.
struct StoppedProcesses {
    std::mutex mutex;
    std::vector<std::unique_ptr<QProcess>> processes;
    bool deletedWithTheApplication = false;
};

StoppedProcesses& Stopped() {
    static StoppedProcesses stopped;
    return stopped;
}

/// Deletes the kept processes that `which` picks, outside the lock. One whose end has not come yet (no
/// event-loop turn since its kill) is collected first: its kill has made that end near.
template <typename Which>
void DeleteStopped(Which which) {
    std::vector<std::unique_ptr<QProcess>> deleted;
    {
        std::lock_guard lock(Stopped().mutex);
        auto& kept = Stopped().processes;
        const auto first =
            std::stable_partition(kept.begin(), kept.end(), [&](const auto& p) { return !which(p.get()); });
        std::move(first, kept.end(), std::back_inserter(deleted));
        kept.erase(first, kept.end());
    }
    for (auto& process : deleted) {
        // Only at the end of the program, after its windows: a killed process that the system does not let go
        // of soon (stuck in a slow file system) is left to the system rather than held for Qt's 30 s.
        if (process->state() != QProcess::NotRunning && !process->waitForFinished(kLastWaitForAKilledProcessMs)) {
            (void)process.release();
        }
    }
}

void DeleteAllStopped() {
    DeleteStopped([](QProcess*) { return true; });
}

/// How a start went.
enum class Start {
    kDone,       ///< started, or failed as Qt tells of any start
    kNoKeeper,   ///< no keeper watches now: nothing was started
    kUntieable,  ///< the child could not be given what ties it to this program: nothing was started
};

/// Starts the process now if a keeper watches.
Start StartWhileAKeeperWatches(QProcess& process, const QString& program, const QStringList& arguments) {
    int failure[2];
    if (::pipe2(failure, O_CLOEXEC | O_NONBLOCK) != 0) {
        return Start::kUntieable;
    }
    pid_t leader = 0;
    {
        StartingChild starting;
        if (!starting.HasKeeper()) {
            ::close(failure[0]);
            ::close(failure[1]);
            return Start::kNoKeeper;
        }
        process.setChildProcessModifier([tie = starting.Tie(failure[1])] { PrepareChild(tie); });
        process.start(program, arguments, QIODevice::ReadOnly);
        leader = static_cast<pid_t>(process.processId());
        if (leader > 0 && !starting.Started(leader)) {
            // Its keeper was ending as it was told, and may never have read the group: the program cannot be let
            // run.
            const char untied = 'u';
            (void)::write(failure[1], &untied, 1);
            ::kill(-leader, SIGKILL);
        }
        ::close(failure[1]);
    }
    if (leader <= 0) {
        ::close(failure[0]);
        return Start::kDone;  // no child was made: Qt tells of it as of any start that failed
    }
    // A child that shares this program's memory has ended already when start() returns: its keeper is
    // replaced at once, before the next start.
    if ((new TieOutcome(failure[0], process))->Untied()) {
        CheckProgramKeeper();
    }
    Remember(process, leader);
    return Start::kDone;
}

/// The wait of a start for a keeper that watches, while there is none; a child of the process, so it goes with
/// it.
class PendingStart : public QObject {
  public:
    explicit PendingStart(QProcess& process) : QObject(&process) { setObjectName(kName); }

    static PendingStart* Of(QProcess& process) {
        return dynamic_cast<PendingStart*>(process.findChild<QObject*>(kName, Qt::FindDirectChildrenOnly));
    }

    Job wait;

  private:
    static constexpr QLatin1StringView kName{"platform::PendingStart"};
};

/// How many times a start goes back to waiting when the keeper that a wait ended with went again before the
/// program could be started; after that the program is not run.
constexpr int kMostWaitsForAKeeper = 4;

void StartOnceAKeeperWatches(QProcess& process, const QString& program, const QStringList& arguments,
                             std::function<void()> untied, int waits) {
    const Start start = StartWhileAKeeperWatches(process, program, arguments);
    if (start == Start::kDone) {
        return;
    }
    if (start == Start::kUntieable) {
        // Told from the event loop, as every start that failed, not from inside this call.
        QMetaObject::invokeMethod(&process, std::move(untied), Qt::QueuedConnection);
        return;
    }
    // Never waited for on this thread, which may be the window's: the program starts from the event loop once
    // a keeper watches.
    PendingStart* pending = PendingStart::Of(process);
    if (!pending) {
        pending = new PendingStart(process);
    }
    pending->wait =
        AfterAKeeperWatches(process, [&process, program, arguments, untied = std::move(untied), waits](bool watching) {
            if (watching && waits + 1 < kMostWaitsForAKeeper) {
                StartOnceAKeeperWatches(process, program, arguments, untied, waits + 1);
            } else {
                untied();
            }
        });
}

}  // namespace

void StartTiedToThisProgram(QProcess& process, const QString& program, const QStringList& arguments,
                            std::function<void()> untied) {
    StartOnceAKeeperWatches(process, program, arguments, std::move(untied), 0);
}

bool DropPendingStart(QProcess& process) {
    PendingStart* pending = PendingStart::Of(process);
    const bool waiting = pending && pending->wait.Running();  // one whose wait has ended has started its program
    delete pending;
    return waiting;
}

bool EndedUntied(QProcess& process) {
    TieOutcome* outcome = TieOutcome::Of(process);
    return outcome && outcome->Untied();
}

void KillGroup(QProcess& process) {
    if (process.processId() > 0) {
        ::kill(-static_cast<pid_t>(process.processId()), SIGKILL);
    }
    process.kill();
}

void LetGoOnceEnded(std::unique_ptr<QProcess> process) {
    QProcess* ending = process.get();
    // Not from inside its own finished(), which goes on using it.
    QObject::connect(ending, &QProcess::finished, ending, [ending] {
        QMetaObject::invokeMethod(
            ending, [ending] { DeleteStopped([ending](QProcess* p) { return p == ending; }); }, Qt::QueuedConnection);
    });
    std::lock_guard lock(Stopped().mutex);
    Stopped().processes.push_back(std::move(process));
    if (!Stopped().deletedWithTheApplication) {
        Stopped().deletedWithTheApplication = true;
        // After the last event-loop turn, while the application's event dispatcher is still there.
        qAddPostRoutine([] {
            {
                std::lock_guard lock(Stopped().mutex);
                Stopped().deletedWithTheApplication = false;
            }
            DeleteAllStopped();
        });
    }
}

void EndAllPrograms() {
    KillLiveGroups();
    DeleteAllStopped();
}

}  // namespace platform
