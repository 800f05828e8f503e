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
/// A keeper that ends by itself is replaced at once, but not more often than this: one that cannot run at all
/// must not keep the program busy starting it.
constexpr int kLeastMsBetweenStarts = 1000;

/// A keeper retired: killed, or gone by itself, and not collected yet. Its socket stays open until then: a
/// keeper that saw its socket close would take that for this program's end and kill every group.
struct FormerKeeper {
    pid_t pid;
    int news;
};

struct Keeping {
    std::recursive_mutex mutex;
    pid_t keeper = 0;  ///< the keeper now; 0 when there is none
    int news = -1;     ///< this program's end of its socket
    QDeadlineTimer started;
    std::set<pid_t> live;  ///< the groups of the outside programs still running, by their leaders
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

/// Whether the keeper runs and keeps up: its socket is open at its end (it never writes: anything to read
/// is its end) and mostly empty (the system calls it writable while under a quarter is unread).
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

void Retire();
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

/// Starts a keeper told every live group. Its messages are in its socket before it runs: it never runs
/// without them.
void Spawn() {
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
        return;
    }
    State().keeper = spawned;
    State().news = ends[0];
    State().started = QDeadlineTimer(kLeastMsBetweenStarts);
    Watch();
}

/// Lets go of the keeper now: killed, unless it has gone already, and collected once it has ended.
void Retire() {
    Unwatch();
    if (State().keeper > 0) {
        ::kill(State().keeper, SIGKILL);
        State().former.push_back({State().keeper, State().news});
    } else if (State().news >= 0) {
        ::close(State().news);
    }
    State().keeper = 0;
    State().news = -1;
    Collect();
}

/// A keeper is there and keeps up, or there is none and none could be started.
void EnsureKeeper() {
    if (!State().former.empty()) {
        Collect();
    }
    if (!Usable()) {
        Retire();
        Spawn();
    }
    Watch();
}

/// The keeper's socket became readable: the keeper has ended (killed from outside, or failed).
void KeeperEnded(int news) {
    std::lock_guard lock(State().mutex);
    if (news != State().news || Usable()) {
        return;
    }
    Retire();
    if (State().live.empty()) {
        return;  // the next start makes one
    }
    const qint64 wait = State().started.remainingTime();
    if (wait <= 0) {
        Spawn();
        return;
    }
    QTimer::singleShot(wait, QCoreApplication::instance(), [] {
        std::lock_guard lock(State().mutex);
        if (!State().live.empty()) {
            EnsureKeeper();
        }
    });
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

void StartingChild::Started(pid_t leader) {
    State().live.insert(leader);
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
        Retire();
        Spawn();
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
