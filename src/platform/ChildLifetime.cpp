#include "platform/ChildLifetime.h"

#include "platform/ProgramKeeper.h"

#include <signal.h>
#include <unistd.h>
#include <QCoreApplication>
#include <QMetaObject>
#include <QProcess>
#include <algorithm>
#include <mutex>
#include <set>
#include <vector>

namespace platform {

namespace {

/// The process groups of the outside programs still running, each named by its leader.
struct LiveGroups {
    std::mutex mutex;
    std::set<pid_t> leaders;
};

LiveGroups& Live() {
    static LiveGroups live;
    return live;
}

/// The group has ended: its number may go to a stranger from now on.
void Forget(pid_t leader) {
    {
        std::lock_guard lock(Live().mutex);
        Live().leaders.erase(leader);
    }
    TellKeeperGroupEnded(leader);
}

/// Keeps the group of a started process until the process has ended and been collected. Then whatever is
/// left in the group (a child the program started and did not wait for) is killed: the group's number cannot
/// go to a stranger as long as one of them lives, so it is still theirs.
void Remember(QProcess& process) {
    const pid_t leader = static_cast<pid_t>(process.processId());
    if (leader <= 0) {
        return;
    }
    {
        std::lock_guard lock(Live().mutex);
        Live().leaders.insert(leader);
    }
    QObject::connect(&process, &QProcess::finished, &process, [leader] {
        ::kill(-leader, SIGKILL);
        Forget(leader);
    });
    QObject::connect(&process, &QProcess::errorOccurred, &process, [leader](QProcess::ProcessError error) {
        if (error == QProcess::FailedToStart) {
            Forget(leader);  // the child died before it executed anything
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

}  // namespace

void StartTiedToThisProgram(QProcess& process, const QString& program, const QStringList& arguments) {
    StartProgramKeeper();
    process.setChildProcessModifier([owner = getpid()] { PrepareChild(owner); });
    process.start(program, arguments, QIODevice::ReadOnly);
    Remember(process);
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
    {
        std::lock_guard lock(Live().mutex);
        for (const pid_t leader : Live().leaders) {
            ::kill(-leader, SIGKILL);
        }
    }
    DeleteAllStopped();
}

}  // namespace platform
