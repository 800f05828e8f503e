#include "platform/ProgramKeeper.h"

#include "platform/KeeperProcess.h"
#include "platform/keeper/KeeperNews.h"

#include <poll.h>
#include <signal.h>
#include <sys/prctl.h>
#include <sys/socket.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>
#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QMetaObject>
#include <QPointer>
#include <QSocketNotifier>
#include <QThread>
#include <QTimer>
#include <algorithm>
#include <cerrno>
#include <cstddef>
#include <cstring>
#include <set>
#include <vector>

namespace platform {

namespace {

/// How long a message to the keeper may wait for room in its socket. There is room whenever the keeper keeps
/// up (a start first replaces one that has fallen behind): the wait only bounds how long the window thread can
/// be held by a keeper stopped in that very moment.
constexpr int kLongestSendWaitMs = 200;
/// After a keeper that ended by itself (or never said that it watches), none is started for this long: one that
/// cannot run at all must not keep the program busy starting it. A keeper killed from outside is replaced at
/// once.
constexpr int kLeastMsBetweenStarts = 1000;
/// How long a new keeper has to say that it watches this program. Its start is one posix_spawn of a small
/// executable, done in milliseconds even on a loaded machine; the window thread waits that long only when a
/// keeper is started (at the program's start, and after the keeper went) and the new one keeps silent.
constexpr int kLongestAnswerWaitMs = 2000;

/// A keeper let go of: killed, or gone by itself, and not collected yet. Its socket stays open until then: a
/// keeper that saw its socket close would take that for this program's end and kill every group.
struct FormerKeeper {
    pid_t pid;
    int news;
};

struct Keeping {
    std::recursive_mutex mutex;
    pid_t keeper = 0;          ///< the keeper now; 0 when there is none
    int news = -1;             ///< this program's end of its socket
    QDeadlineTimer nextStart;  ///< no keeper is started before this: the last one failed by itself
    bool retrying = false;     ///< a later start of a keeper for the live groups is on its way
    std::set<pid_t> live;      ///< the groups of the outside programs still running, by their leaders
    std::vector<FormerKeeper> former;
    QPointer<QSocketNotifier> watch;  ///< on `news`, in the application's thread
    bool collecting = false;          ///< a later look for former keepers to collect is on its way
};

/// Never destroyed: a child may still be made while the program's globals go.
Keeping& State() {
    static Keeping* const keeping = new Keeping;
    return *keeping;
}

/// One message; false when it could not be sent whole.
bool Send(int news, std::int32_t kind, const pid_t* leaders, int count) {
    keeper::News message;
    message.kind = kind;
    std::memcpy(message.leaders, leaders, sizeof(pid_t) * static_cast<std::size_t>(count));
    const long size = keeper::NewsSize(count);
    for (;;) {
        const ssize_t sent = ::send(news, &message, static_cast<std::size_t>(size), MSG_NOSIGNAL);
        if (sent == size) {
            return true;
        }
        if (sent < 0 && errno == EINTR) {
            continue;
        }
        return false;
    }
}

bool TellAlive(int news, const std::set<pid_t>& live) {
    const std::vector<pid_t> leaders(live.begin(), live.end());
    for (std::size_t first = 0; first < leaders.size(); first += keeper::kMostLeadersPerNews) {
        const int count = static_cast<int>(std::min<std::size_t>(keeper::kMostLeadersPerNews, leaders.size() - first));
        if (!Send(news, keeper::kKeepGroups, leaders.data() + first, count)) {
            return false;
        }
    }
    return true;
}

/// Whether the keeper runs and keeps up: its socket is open at its end (its one word, that it watches, was
/// taken when it started: anything to read now is its end) and mostly empty (the system calls it writable
/// while under a quarter is unread).
bool Usable() {
    if (State().news < 0) {
        return false;
    }
    pollfd look{State().news, POLLIN | POLLOUT, 0};
    if (::poll(&look, 1, 0) < 0) {
        return errno == EINTR;
    }
    return (look.revents & (POLLIN | POLLHUP | POLLERR)) == 0 && (look.revents & POLLOUT) != 0;
}

void CollectLater();

/// Collects the former keepers that have ended, and lets go of their sockets.
void Collect() {
    auto& former = State().former;
    for (auto it = former.begin(); it != former.end();) {
        const pid_t got = ::waitpid(it->pid, nullptr, WNOHANG);
        if (got == it->pid || (got < 0 && errno == ECHILD)) {
            ::close(it->news);
            it = former.erase(it);
        } else {
            ++it;
        }
    }
    if (!former.empty()) {
        CollectLater();
    }
}

void CollectLater() {
    QCoreApplication* application = QCoreApplication::instance();
    if (!application || State().collecting) {
        return;  // the next look at the keeper collects them
    }
    State().collecting = true;
    QMetaObject::invokeMethod(
        application,
        [] {
            QTimer::singleShot(20, QCoreApplication::instance(), [] {
                std::lock_guard lock(State().mutex);
                State().collecting = false;
                Collect();
            });
        },
        Qt::QueuedConnection);
}

void KeeperEnded(int news);

/// Watches the keeper's socket from the application's event loop, so that a keeper's end is noticed at once.
void Watch() {
    QCoreApplication* application = QCoreApplication::instance();
    if (State().news < 0 || State().watch || !application) {
        return;
    }
    if (QThread::currentThread() != application->thread()) {
        QMetaObject::invokeMethod(
            application,
            [] {
                std::lock_guard lock(State().mutex);
                Watch();
            },
            Qt::QueuedConnection);
        return;
    }
    const int news = State().news;
    auto* watch = new QSocketNotifier(news, QSocketNotifier::Read, application);
    QObject::connect(watch, &QSocketNotifier::activated, watch, [news] { KeeperEnded(news); });
    State().watch = watch;
}

void Unwatch() {
    QSocketNotifier* watch = State().watch;
    State().watch = nullptr;
    if (!watch) {
        return;
    }
    QMetaObject::invokeMethod(
        watch,
        [watch] {
            watch->setEnabled(false);
            watch->deleteLater();
        },
        QThread::currentThread() == watch->thread() ? Qt::DirectConnection : Qt::QueuedConnection);
}

/// What a new keeper did within kLongestAnswerWaitMs.
enum class Answer { kWatching, kEnded, kSilent };

/// Waits for the new keeper's word that it watches this program, and takes it from its socket.
Answer AwaitWatching(int news) {
    const QDeadlineTimer deadline(kLongestAnswerWaitMs);
    for (;;) {
        pollfd look{news, POLLIN, 0};
        const int ready = ::poll(&look, 1, static_cast<int>(std::max<qint64>(0, deadline.remainingTime())));
        if (ready < 0 && errno == EINTR) {
            continue;
        }
        if (ready <= 0) {
            return Answer::kSilent;
        }
        char word = 0;
        const ssize_t got = ::recv(news, &word, 1, MSG_DONTWAIT);
        if (got < 0 && (errno == EINTR || errno == EAGAIN)) {
            continue;
        }
        return got == 1 && word == keeper::kWatching ? Answer::kWatching : Answer::kEnded;
    }
}

/// Lets go of a keeper that is not, or no longer, the keeper: killed with whatever it started, and collected
/// (its socket closed) once it has ended.
void Dismiss(pid_t keeper, int news) {
    ::kill(-keeper, SIGKILL);
    State().former.push_back({keeper, news});
    Collect();
}

/// Starts a keeper told every live group, and keeps it once it has said that it watches this program. Its
/// messages are in its socket before it runs: it never runs without them. None is started while a keeper
/// that failed by itself is too recent.
void Spawn() {
    if (!State().nextStart.hasExpired()) {
        return;
    }
    int ends[2];
    if (::socketpair(AF_UNIX, SOCK_SEQPACKET | SOCK_CLOEXEC, 0, ends) != 0) {
        return;
    }
    const timeval longestWait{0, kLongestSendWaitMs * 1000};
    ::setsockopt(ends[0], SOL_SOCKET, SO_SNDTIMEO, &longestWait, sizeof longestWait);
    const pid_t spawned = TellAlive(ends[0], State().live) ? StartKeeperProcess(ends[1]) : 0;
    ::close(ends[1]);
    if (spawned <= 0) {
        ::close(ends[0]);
        State().nextStart = QDeadlineTimer(kLeastMsBetweenStarts);
        return;
    }
    const Answer answer = AwaitWatching(ends[0]);
    if (answer != Answer::kWatching) {
        qWarning("Folivant2: no outside program can be run: %s (\"%s\") %s.", keeper::kProgramName,
                 KeeperExecutable().c_str(),
                 answer == Answer::kEnded ? "ended without saying that it watches the program"
                                          : "did not say in time that it watches the program");
        Dismiss(spawned, ends[0]);
        State().nextStart = QDeadlineTimer(kLeastMsBetweenStarts);
        return;
    }
    State().keeper = spawned;
    State().news = ends[0];
    Watch();
}

/// Whether the keeper has ended by itself: exited, or crashed. One killed from outside (or whose end is not
/// complete yet) has not.
bool EndedByItself(pid_t keeper) {
    siginfo_t info{};
    return keeper > 0 && ::waitid(P_PID, static_cast<id_t>(keeper), &info, WEXITED | WNOHANG | WNOWAIT) == 0 &&
           info.si_pid == keeper && (info.si_code == CLD_EXITED || info.si_code == CLD_DUMPED);
}

void EnsureKeeper();

/// While groups are alive without a keeper, a new one is started as soon as the limit lets it.
void RetryLater() {
    QCoreApplication* application = QCoreApplication::instance();
    if (State().keeper > 0 || State().live.empty() || !application || State().retrying) {
        return;
    }
    State().retrying = true;
    const int wait = static_cast<int>(std::max<qint64>(State().nextStart.remainingTime(), kLeastMsBetweenStarts / 10));
    QMetaObject::invokeMethod(
        application,
        [wait] {
            QTimer::singleShot(wait, QCoreApplication::instance(), [] {
                std::lock_guard lock(State().mutex);
                State().retrying = false;
                if (!State().live.empty()) {
                    EnsureKeeper();
                }
            });
        },
        Qt::QueuedConnection);
}

/// Takes the keeper out of its place, to be let go of with LetGo. One that ended by itself holds off the next
/// start a while.
FormerKeeper TakeKeeper() {
    if (EndedByItself(State().keeper)) {
        State().nextStart = QDeadlineTimer(kLeastMsBetweenStarts);
    }
    Unwatch();
    const FormerKeeper taken{State().keeper, State().news};
    State().keeper = 0;
    State().news = -1;
    return taken;
}

void LetGo(const FormerKeeper& keeper) {
    if (keeper.pid > 0) {
        Dismiss(keeper.pid, keeper.news);
    } else if (keeper.news >= 0) {
        ::close(keeper.news);
    }
}

/// The keeper has gone or fallen behind: a new one is started, at once unless the one gone ended by itself.
/// The new one watches before the old one is let go of: were this program killed meanwhile, whichever of the
/// two still runs kills the groups.
void Replace() {
    const FormerKeeper old = TakeKeeper();
    Spawn();
    LetGo(old);
    RetryLater();
}

/// A keeper is there and keeps up, or there is none and none could be started.
void EnsureKeeper() {
    if (!State().former.empty()) {
        Collect();
    }
    if (!Usable()) {
        Replace();
    }
    Watch();
}

/// The keeper's socket became readable: the keeper has ended (killed from outside, or failed).
void KeeperEnded(int news) {
    std::lock_guard lock(State().mutex);
    if (news != State().news || Usable()) {
        return;
    }
    if (State().live.empty()) {
        LetGo(TakeKeeper());
        return;  // the next start makes one
    }
    Replace();
}

/// The signal's default action, set by the system call itself. Under ThreadSanitizer the library's
/// sigaction also writes a table of handlers in this program's memory, which a vfork child shares: it would
/// erase this program's own handler.
[[gnu::no_sanitize("address", "thread", "undefined")]] void RestoreDefaultAction(int signal) {
    struct {
        void* handler;  // SIG_DFL
        unsigned long flags;
        void* restorer;
        unsigned long mask;
    } action{};
    syscall(SYS_rt_sigaction, signal, &action, nullptr, sizeof action.mask);
}

/// A child's own message: one group, laid out as keeper::News.
struct OneGroup {
    std::int32_t kind;
    pid_t leader;
};
static_assert(offsetof(keeper::News, leaders) == offsetof(OneGroup, leader));

}  // namespace

void StartProgramKeeper() {
    std::lock_guard lock(State().mutex);
    EnsureKeeper();
}

StartingChild::StartingChild() : lock_(State().mutex) {
    EnsureKeeper();
}

bool StartingChild::HasKeeper() const {
    return State().news >= 0;
}

ChildTie StartingChild::Tie(int failure) const {
    return {::getpid(), State().news, failure};
}

bool StartingChild::Started(pid_t leader) {
    State().live.insert(leader);
    // A keeper that was dying when the child told it may never read the group: a new one is told it.
    if (!Usable()) {
        Replace();
    }
    return State().news >= 0;
}

[[gnu::no_sanitize("address", "thread", "undefined")]] void PrepareChild(const ChildTie& tie) {
    // This program's own handlers would report a signal sent to the child as one sent to this program.
    for (const int ending : {SIGTERM, SIGINT, SIGHUP}) {
        RestoreDefaultAction(ending);
    }
    syscall(SYS_setpgid, 0, 0);
    syscall(SYS_prctl, PR_SET_PDEATHSIG, SIGKILL, 0, 0, 0);
    // The owner may have died before the death signal was asked for: then it never comes.
    if (syscall(SYS_getppid) != tie.owner) {
        syscall(SYS_exit_group, 127);
    }
    const OneGroup news{keeper::kKeepGroups, static_cast<pid_t>(syscall(SYS_getpid))};
    // A keeper gone must not end the child with SIGPIPE; one that has stopped in this very moment holds it no
    // longer than the socket's send timeout.
    for (int tries = 0; tries < 8; ++tries) {
        const long sent = syscall(SYS_sendto, tie.news, &news, sizeof news, MSG_NOSIGNAL, nullptr, 0);
        if (sent == static_cast<long>(sizeof news)) {
            return;
        }
        if (sent >= 0 || errno != EINTR) {
            break;
        }
    }
    const char untied = 'u';
    syscall(SYS_write, tie.failure, &untied, 1);
    syscall(SYS_exit_group, 127);
}

void ForgetGroup(pid_t leader) {
    std::lock_guard lock(State().mutex);
    State().live.erase(leader);
    if (State().news < 0) {
        return;
    }
    // A keeper that cannot be told would kill the number's next owner: it is replaced by one that never knew
    // the group.
    if (!Usable() || !Send(State().news, keeper::kForgetGroups, &leader, 1)) {
        Replace();
    }
}

void KillLiveGroups() {
    std::lock_guard lock(State().mutex);
    for (const pid_t leader : State().live) {
        ::kill(-leader, SIGKILL);
    }
}

void CheckProgramKeeper() {
    std::lock_guard lock(State().mutex);
    EnsureKeeper();
}

}  // namespace platform
