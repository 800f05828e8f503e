#include "platform/ProgramKeeper.h"

#include "platform/BackgroundJob.h"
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
#include <atomic>
#include <cerrno>
#include <condition_variable>
#include <cstddef>
#include <cstring>
#include <exception>
#include <functional>
#include <iterator>
#include <memory>
#include <mutex>
#include <optional>
#include <set>
#include <stop_token>
#include <vector>

namespace platform {

namespace {

/// How long a message to the keeper may wait for room in its socket. There is room whenever the keeper keeps
/// up (a start waits for a new keeper when this one has fallen behind): the wait only bounds how long the window
/// thread can be held by a keeper stopped in that very moment.
constexpr int kLongestSendWaitMs = 200;
/// After a keeper that ended by itself (or never said that it watches), none is started for this long: one that
/// cannot run at all must not keep the program busy starting it. A keeper killed from outside is replaced at
/// once.
constexpr int kLeastMsBetweenStarts = 1000;
/// How long a new keeper has to say that it watches this program. Its start is one posix_spawn of a small
/// executable, done in milliseconds even on a loaded machine. Only a job waits for it, never the window thread.
constexpr int kLongestAnswerWaitMs = 2000;

/// A keeper let go of: killed, or gone by itself, and not collected yet. Its socket stays open until then: a
/// keeper that saw its socket close would take that for this program's end and kill every group.
struct FormerKeeper {
    pid_t pid;
    int news;
};

/// Held only for moments, by the window thread as by the jobs: the wait for a new keeper's answer is done
/// outside it.
struct Keeping {
    std::mutex mutex;
    std::condition_variable started;  ///< told when a start of a keeper has ended, however it ended
    pid_t keeper = 0;                 ///< the keeper now; 0 when there is none
    int news = -1;                    ///< this program's end of its socket
    QDeadlineTimer nextStart;         ///< no keeper is started before this: the last one failed by itself
    bool retrying = false;            ///< a later start of a keeper for the live groups is on its way
    bool asked = false;               ///< a job has been asked to start a keeper for the live groups, not begun yet
    int jobs = 0;                     ///< jobs asked to make sure that a keeper watches, not ended yet
    bool starting = false;            ///< a job is starting a keeper, and waits for its answer
    std::atomic<bool> ended = false;  ///< the program is ending: no keeper is started any more
    std::set<pid_t> live;             ///< the groups of the outside programs still running, by their leaders
    std::vector<FormerKeeper> former;
    /// Keepers gone or fallen behind, kept until a new one watches (or none could be started).
    std::vector<FormerKeeper> outgoing;
    QPointer<QSocketNotifier> watch;  ///< in the application's thread, which alone uses it
    int watched = -1;                 ///< the socket `watch` is on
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

/// The groups, in as few messages as they fit in.
bool Tell(int news, std::int32_t kind, const std::vector<pid_t>& leaders) {
    for (std::size_t first = 0; first < leaders.size(); first += keeper::kMostLeadersPerNews) {
        const int count = static_cast<int>(std::min<std::size_t>(keeper::kMostLeadersPerNews, leaders.size() - first));
        if (!Send(news, kind, leaders.data() + first, count)) {
            return false;
        }
    }
    return true;
}

/// How the keeper's socket looks now.
struct SocketLook {
    bool ended;    ///< the keeper has ended (its one word, that it watches, was taken when it started: anything
                   ///< to read now is its end)
    bool keepsUp;  ///< mostly empty (the system calls it writable while under a quarter is unread)
};

SocketLook Look() {
    if (State().news < 0) {
        return {true, false};
    }
    pollfd look{State().news, POLLIN | POLLOUT, 0};
    if (::poll(&look, 1, 0) < 0) {
        return {false, errno == EINTR};
    }
    return {(look.revents & (POLLIN | POLLHUP | POLLERR)) != 0, (look.revents & POLLOUT) != 0};
}

/// Whether the keeper runs and keeps up.
bool Usable() {
    const SocketLook look = Look();
    return !look.ended && look.keepsUp;
}

void CollectLater();

/// Collects the former keepers that have ended, and lets go of their sockets. In the application's thread,
/// which alone watches a socket.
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

void Unwatch() {
    QSocketNotifier* watch = State().watch;
    State().watch = nullptr;
    State().watched = -1;
    if (watch) {
        watch->setEnabled(false);
        watch->deleteLater();
    }
}

/// Watches the socket of the keeper now, and no other, from the application's event loop, so that a keeper's
/// end is noticed at once. In the application's thread.
void Watch() {
    QCoreApplication* application = QCoreApplication::instance();
    if (!application || QThread::currentThread() != application->thread()) {
        return;  // the application's thread watches it at its next look
    }
    if (State().watch && State().watched != State().news) {
        Unwatch();
    }
    if (State().news < 0 || State().watch) {
        return;
    }
    const int news = State().news;
    auto* watch = new QSocketNotifier(news, QSocketNotifier::Read, application);
    QObject::connect(watch, &QSocketNotifier::activated, watch, [news] { KeeperEnded(news); });
    State().watch = watch;
    State().watched = news;
}

/// Lets go of a keeper that is not, or no longer, the keeper: killed with whatever it started, and collected
/// (its socket closed) once it has ended.
void Dismiss(pid_t keeper, int news) {
    ::kill(-keeper, SIGKILL);
    State().former.push_back({keeper, news});
}

/// Whether an ended keeper's status tells an end of its own: it exited, or crashed (with a core or without one).
/// One killed from outside has not.
bool EndOfItsOwn(const siginfo_t& info) {
    if (info.si_code == CLD_EXITED || info.si_code == CLD_DUMPED) {
        return true;
    }
    const int signal = info.si_status;
    return info.si_code == CLD_KILLED && (signal == SIGSEGV || signal == SIGBUS || signal == SIGILL ||
                                          signal == SIGFPE || signal == SIGABRT || signal == SIGSYS);
}

/// How the keeper ended, left for its collection; none while its end is not complete.
std::optional<siginfo_t> EndStatus(pid_t keeper) {
    siginfo_t info{};
    if (keeper > 0 && ::waitid(P_PID, static_cast<id_t>(keeper), &info, WEXITED | WNOHANG | WNOWAIT) == 0 &&
        info.si_pid == keeper) {
        return info;
    }
    return std::nullopt;
}

/// Whether the keeper has ended by itself (EndOfItsOwn). One whose end is not complete yet has not.
bool EndedByItself(pid_t keeper) {
    const std::optional<siginfo_t> status = EndStatus(keeper);
    return status && EndOfItsOwn(*status);
}

/// Takes the keeper out of its place; it is let go of once a new one watches, or none could be started. One
/// that ended by itself holds off the next start a while. Its socket stays watched until the application's
/// thread watches the next.
void TakeKeeper() {
    if (State().keeper <= 0 && State().news < 0) {
        return;
    }
    if (EndedByItself(State().keeper)) {
        State().nextStart = QDeadlineTimer(kLeastMsBetweenStarts);
    }
    State().outgoing.push_back({State().keeper, State().news});
    State().keeper = 0;
    State().news = -1;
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

/// A keeper started, with what it answered.
struct NewKeeper {
    pid_t pid = 0;  ///< 0: none could be started
    int news = -1;
    Answer answer = Answer::kEnded;
    bool failedByItself = false;  ///< it does not watch, and not because it was killed from outside
};

/// How long the end of a keeper that let go of its socket may take to show in its status.
constexpr int kLongestEndWaitMs = 200;

/// Whether a keeper that has not said that it watches failed by itself: it kept silent, or ended by itself
/// (EndOfItsOwn). A keeper killed from outside as it started, as any other, is replaced at once. Outside the lock:
/// its end may show in its status a moment after it shows in its socket.
bool FailedByItself(pid_t keeper, Answer answer) {
    if (answer == Answer::kSilent) {
        return true;
    }
    const QDeadlineTimer deadline(kLongestEndWaitMs);
    for (;;) {
        if (const std::optional<siginfo_t> status = EndStatus(keeper)) {
            return EndOfItsOwn(*status);
        }
        if (deadline.hasExpired()) {
            return true;  // it let go of its socket and runs on: no keeper of this program's
        }
        ::usleep(1000);
    }
}

/// Starts a keeper told the groups, and waits for its answer; outside the lock. Its messages are in its socket
/// before it runs: it never runs without them.
NewKeeper StartKeeper(const std::vector<pid_t>& told) {
    int ends[2];
    if (::socketpair(AF_UNIX, SOCK_SEQPACKET | SOCK_CLOEXEC, 0, ends) != 0) {
        return {};
    }
    const timeval longestWait{0, kLongestSendWaitMs * 1000};
    ::setsockopt(ends[0], SOL_SOCKET, SO_SNDTIMEO, &longestWait, sizeof longestWait);
    const bool ending = State().ended;
    const pid_t spawned = !ending && Tell(ends[0], keeper::kKeepGroups, told) ? StartKeeperProcess(ends[1]) : 0;
    ::close(ends[1]);
    if (spawned <= 0) {
        ::close(ends[0]);
        return {};
    }
    const Answer answer = AwaitWatching(ends[0]);
    return {spawned, ends[0], answer, answer != Answer::kWatching && FailedByItself(spawned, answer)};
}

/// The terminal's words for a new keeper that does not watch.
const char* WhyNotWatching(const NewKeeper& made) {
    if (made.answer == Answer::kSilent) {
        return "did not say in time that it watches the program";
    }
    return made.failedByItself ? "ended without saying that it watches the program"
                               : "was killed before it said that it watches the program";
}

/// Puts the new keeper in its place once it has said that it watches, and tells it what changed while it
/// started: groups started since (a start on a keeper that went as it was told) and groups ended since, whose
/// numbers it must not kill. Under the lock.
void Install(const NewKeeper& made, const std::vector<pid_t>& told) {
    if (made.pid <= 0) {
        State().nextStart = QDeadlineTimer(kLeastMsBetweenStarts);
        return;
    }
    std::vector<pid_t> added;
    std::vector<pid_t> gone;
    std::set_difference(State().live.begin(), State().live.end(), told.begin(), told.end(), std::back_inserter(added));
    std::set_difference(told.begin(), told.end(), State().live.begin(), State().live.end(), std::back_inserter(gone));
    const bool watching = made.answer == Answer::kWatching;
    if (!watching && !State().ended) {
        qWarning("Folivant2: no outside program can be run: %s (\"%s\") %s.", keeper::kProgramName,
                 KeeperExecutable().c_str(), WhyNotWatching(made));
    }
    if (!watching) {
        Dismiss(made.pid, made.news);
        if (made.failedByItself) {
            State().nextStart = QDeadlineTimer(kLeastMsBetweenStarts);
        }
        return;
    }
    if (State().ended || !Tell(made.news, keeper::kForgetGroups, gone) ||
        !Tell(made.news, keeper::kKeepGroups, added)) {
        Dismiss(made.pid, made.news);
        State().nextStart = QDeadlineTimer(kLeastMsBetweenStarts);
        return;
    }
    State().keeper = made.pid;
    State().news = made.news;
}

/// Ends a job's part in the keeper's start, however it ends: its count, and the start it made.
struct JobEnd {
    std::unique_lock<std::mutex>& lock;
    bool started = false;
    ~JobEnd() {
        if (!lock.owns_lock()) {
            lock.lock();
        }
        --State().jobs;
        if (started) {
            State().starting = false;
            State().started.notify_all();
        }
    }
};

/// For a job: a keeper watches this program once this returns true, started here when none does (or another
/// job's start awaited). False when none could be started, or none may be now.
bool AwaitKeeper(std::stop_token stop) {
    std::unique_lock lock(State().mutex);
    JobEnd end{lock};
    State().asked = false;
    if (State().starting) {
        State().started.wait(lock, [] { return !State().starting; });
        return Usable();
    }
    if (Usable()) {
        return true;
    }
    if (State().ended || stop.stop_requested() || !State().nextStart.hasExpired()) {
        return false;
    }
    // The new one watches before the old one is let go of: were this program killed meanwhile, whichever of the
    // two still runs kills the groups.
    TakeKeeper();
    State().starting = true;
    end.started = true;
    const std::vector<pid_t> told(State().live.begin(), State().live.end());
    lock.unlock();
    const NewKeeper made = StartKeeper(told);
    lock.lock();
    Install(made, told);
    return Usable();
}

void RetryLater();

/// After a start of a keeper, in the application's thread: the new keeper is watched, the keepers it replaces
/// are let go of, and a start that failed is tried again later while groups live.
void Settle() {
    Watch();
    if (State().jobs > 0) {
        return;  // the outgoing keepers are let go of once no job is starting a new one
    }
    for (const FormerKeeper& gone : State().outgoing) {
        if (gone.pid > 0) {
            Dismiss(gone.pid, gone.news);
        } else {
            ::close(gone.news);
        }
    }
    State().outgoing.clear();
    Collect();
    RetryLater();
}

/// Has Settle run in the application's thread once a job's part in a keeper's start is over, however it ended
/// (an answer, a stop, a failure); posted out of the lock, which that thread takes.
struct SettleAfter {
    LaterCall& call;
    ~SettleAfter() {
        call.Post([] {
            std::lock_guard lock(State().mutex);
            Settle();
        });
    }
};

/// Runs `then(watching)` from the context's event loop once a job has made sure that a keeper watches (or found
/// that none can). Under the lock, in the application's thread (or before there is an application).
Job AskBeside(QObject* context, std::function<void(bool)> then) {
    if (State().keeper > 0 && !Usable()) {
        TakeKeeper();
        Watch();
    }
    ++State().jobs;
    // The settle is the program's, not the asker's: it follows every job, also one whose asker stopped it or went
    // (a tool's run stopped, its window closed), or the keeper it started would go unwatched and a failed start
    // would never be tried again while tools run.
    auto settle = std::make_shared<LaterCall>();
    const auto told = [then](bool watching) {
        if (then) {
            then(watching);
        }
    };
    return RunBeside(
        context,
        [settle](std::stop_token stop) {
            const SettleAfter after{*settle};
            return AwaitKeeper(stop);
        },
        told, [told](const std::exception_ptr&) { told(false); });
}

/// Asks a job to start a keeper for the live groups, unless one has been asked already. Under the lock.
void AskForKeeper() {
    if (State().asked || State().ended) {
        return;
    }
    State().asked = true;
    AskBeside(QCoreApplication::instance(), {}).Release();
}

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
                    AskForKeeper();
                }
            });
        },
        Qt::QueuedConnection);
}

/// The keeper has gone or fallen behind: a new one is started beside the window.
void Replace() {
    TakeKeeper();
    Watch();
    AskForKeeper();
}

/// The keeper's socket became readable: the keeper has ended (killed from outside, or failed).
void KeeperEnded(int news) {
    std::lock_guard lock(State().mutex);
    if (news != State().news) {
        Settle();  // the socket of a keeper replaced since
        return;
    }
    if (Usable()) {
        return;
    }
    if (State().live.empty()) {
        TakeKeeper();
        Settle();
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
    CheckProgramKeeper();
}

StartingChild::StartingChild() : lock_(State().mutex) {
    Settle();
}

bool StartingChild::HasKeeper() const {
    return Usable();
}

ChildTie StartingChild::Tie(int failure) const {
    return {::getpid(), State().news, failure};
}

bool StartingChild::Started(pid_t leader) {
    State().live.insert(leader);
    const SocketLook look = Look();
    if (!look.ended && look.keepsUp) {
        return true;
    }
    // A keeper that has fallen behind still reads the group; one that was ending as the child told it may never
    // have read it: that child must not run.
    Replace();
    return !look.ended;
}

Job AfterAKeeperWatches(QObject& context, std::function<void(bool watching)> then) {
    std::lock_guard lock(State().mutex);
    return AskBeside(&context, std::move(then));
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
    State().ended = true;
    for (const pid_t leader : State().live) {
        ::kill(-leader, SIGKILL);
    }
}

void CheckProgramKeeper() {
    std::lock_guard lock(State().mutex);
    Watch();
    if (!Usable()) {
        Replace();
    }
}

}  // namespace platform
