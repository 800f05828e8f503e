#include "platform/ProgramKeeper.h"

#include <poll.h>
#include <signal.h>
#include <sys/prctl.h>
#include <sys/socket.h>
#include <sys/syscall.h>
#include <unistd.h>
#include <atomic>
#include <cerrno>
#include <mutex>

// The keeper is a fork of a program that may have many threads: a lock held by another thread at the fork
// (the allocator's, a sanitizer's) stays held in the copy for ever. So the keeper, like a child before its
// execution, makes system calls only, through syscall(), which no sanitizer intercepts, and keeps what it
// knows in fixed arrays on its stack.

namespace platform {

namespace {

/// One word to the keeper: a group to kill at this program's end, or one to forget.
struct KeeperNews {
    int kind;
    pid_t leader;
};
constexpr int kKeepGroup = 1;
constexpr int kForgetGroup = 2;

/// Far more groups than the program ever runs at once.
constexpr int kMostGroups = 4096;

/// This program's end of the keeper's socket; negative while there is no keeper.
std::atomic<int> newsEnd{-1};
std::mutex starting;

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

[[gnu::no_sanitize("address", "thread", "undefined")]] void Tell(int kind, pid_t leader) {
    const int end = newsEnd.load(std::memory_order_relaxed);
    if (end < 0) {
        return;
    }
    const KeeperNews news{kind, leader};
    // A keeper gone must not end this program with SIGPIPE, and a stuck one must not hold the window (a child
    // before its execution holds the thread that made it).
    syscall(SYS_sendto, end, &news, sizeof news, MSG_NOSIGNAL | MSG_DONTWAIT, nullptr, 0);
}

/// Closes every descriptor but the two given: a copy of anything this program has open (an outside
/// program's output, a file being written) would stay open as long as this program runs.
[[gnu::no_sanitize("address", "thread", "undefined")]] void CloseAllBut(int one, int other) {
    const unsigned low = static_cast<unsigned>(one < other ? one : other);
    const unsigned high = static_cast<unsigned>(one < other ? other : one);
    if (low > 0) {
        syscall(SYS_close_range, 0U, low - 1, 0U);
    }
    if (high > low + 1) {
        syscall(SYS_close_range, low + 1, high - 1, 0U);
    }
    syscall(SYS_close_range, high + 1, ~0U, 0U);
}

/// The keeper's whole life: learns the groups from `news` until this program has ended (`owner`, a pidfd,
/// becomes readable; or every copy of this program's end of `news` is closed), then kills them all.
[[noreturn, gnu::no_sanitize("address", "thread", "undefined")]] void Keep(int news, int owner) {
    // Whatever this program had made of its signals means nothing here; nothing is ignored that the
    // program did not ignore at its own start.
    for (int signal = 1; signal < 65; ++signal) {
        if (signal != SIGKILL && signal != SIGSTOP) {
            RestoreDefaultAction(signal);
        }
    }
    const unsigned long noneBlocked = 0;
    syscall(SYS_rt_sigprocmask, SIG_SETMASK, &noneBlocked, nullptr, sizeof noneBlocked);
    // Out of the terminal's foreground group: a Ctrl+C must not end the keeper before the program's own
    // ending has ended the outside programs.
    syscall(SYS_setpgid, 0, 0);
    syscall(SYS_prctl, PR_SET_NAME, "folivant-keeper", 0, 0, 0);
    CloseAllBut(news, owner);

    pid_t groups[kMostGroups];
    int count = 0;
    bool ended = false;
    while (!ended) {
        pollfd ends[2] = {{news, POLLIN, 0}, {owner, POLLIN, 0}};
        if (syscall(SYS_ppoll, ends, 2, nullptr, nullptr, 0) < 0) {
            continue;
        }
        ended = ends[1].revents != 0;
        // What was told before the end is read before the groups are killed.
        for (;;) {
            KeeperNews got{};
            const long size = syscall(SYS_recvfrom, news, &got, sizeof got, MSG_DONTWAIT, nullptr, nullptr);
            if (size == static_cast<long>(sizeof got)) {
                if (got.kind == kKeepGroup && count < kMostGroups) {
                    groups[count++] = got.leader;
                } else if (got.kind == kForgetGroup) {
                    for (int i = 0; i < count; ++i) {
                        if (groups[i] == got.leader) {
                            groups[i] = groups[--count];
                            break;
                        }
                    }
                }
                continue;
            }
            if (size < 0 && errno == EINTR) {
                continue;
            }
            ended = ended || size == 0 || (size < 0 && errno != EAGAIN);
            break;
        }
    }
    for (int i = 0; i < count; ++i) {
        syscall(SYS_kill, -groups[i], SIGKILL);
    }
    syscall(SYS_exit_group, 0);
    __builtin_unreachable();
}

}  // namespace

void StartProgramKeeper() {
    std::lock_guard lock(starting);
    if (newsEnd.load() >= 0) {
        return;
    }
    int ends[2];
    if (::socketpair(AF_UNIX, SOCK_SEQPACKET | SOCK_CLOEXEC, 0, ends) != 0) {
        return;
    }
    // Readable once this program has ended, even while a copy of its end of the socket lives on in a child
    // that never executed its program.
    const int owner = static_cast<int>(syscall(SYS_pidfd_open, getpid(), 0));
    // A plain fork, without the library's fork handlers: the copy runs nothing of the library.
    const long keeper = syscall(SYS_clone, SIGCHLD, nullptr, nullptr, nullptr, nullptr);
    if (keeper == 0) {
        Keep(ends[1], owner);
    }
    ::close(ends[1]);
    if (owner >= 0) {
        ::close(owner);
    }
    if (keeper < 0) {
        ::close(ends[0]);
        return;
    }
    newsEnd.store(ends[0]);
}

void PrepareChild(pid_t owner) {
    // This program's own handlers would report a signal sent to the child as one sent to this program.
    for (const int ending : {SIGTERM, SIGINT, SIGHUP}) {
        RestoreDefaultAction(ending);
    }
    syscall(SYS_setpgid, 0, 0);
    syscall(SYS_prctl, PR_SET_PDEATHSIG, SIGKILL, 0, 0, 0);
    // The owner may have died before the death signal was asked for: then it never comes.
    if (syscall(SYS_getppid) != owner) {
        _exit(127);
    }
    Tell(kKeepGroup, static_cast<pid_t>(syscall(SYS_getpid)));
}

void TellKeeperGroupEnded(pid_t leader) {
    Tell(kForgetGroup, leader);
}

}  // namespace platform
