// folivant-keeper: the keeper of a program's outside programs. The program starts it once for its run
// (`folivant-keeper <program's pid>`, its socket on descriptor 3), waits for its word that it watches, and
// tells it the process group of every outside program before that program runs. Once the program has ended,
// however it ended (a crash, SIGKILL, `pkill -f`, a normal end), the keeper kills every group it was told of
// and not told to forget, and goes.
//
// It is an executable of its own, not a copy of the program: a signal aimed at the program by name does not
// reach it, it holds none of the program's memory, and starting it costs the same whenever it is started.
#include "platform/keeper/KeeperNews.h"

#include <poll.h>
#include <signal.h>
#include <sys/prctl.h>
#include <sys/socket.h>
#include <sys/syscall.h>
#include <unistd.h>
#include <cerrno>
#include <cstdlib>
#include <ctime>

namespace {

/// Far more groups than a program ever runs at once. A group beyond them is killed at once: it was not
/// started yet (its child is still before the execution of its tool), and the program hears of that death.
constexpr int kMostGroups = 1 << 16;
pid_t groups[kMostGroups];
int groupCount = 0;

void Keep(pid_t leader) {
    if (leader <= 1) {
        return;  // kill(-1) would be every process the user may signal
    }
    if (groupCount == kMostGroups) {
        kill(-leader, SIGKILL);
        return;
    }
    groups[groupCount++] = leader;
}

void Forget(pid_t leader) {
    for (int i = 0; i < groupCount; ++i) {
        if (groups[i] == leader) {
            groups[i] = groups[--groupCount];
            return;
        }
    }
}

/// What is left of the socket once every message waiting was taken in.
enum class Socket {
    kOpen,    ///< more may come
    kClosed,  ///< the program's end has closed (its last copy: the program has ended), every message read
    kBroken,  ///< it fails in a way that can only repeat: nothing more comes through it
};

/// Whether a failed read may succeed later: the socket is fine, only nothing is there now, or the system is short
/// for a moment.
bool Passing(int error) {
    return error == EAGAIN || error == EWOULDBLOCK || error == ENOMEM || error == ENOBUFS;
}

Socket ReadNews() {
    for (;;) {
        keeper::News news;
        const ssize_t size = recv(keeper::kNewsDescriptor, &news, sizeof news, MSG_DONTWAIT);
        if (size < 0) {
            // A program that died with this keeper's word unread in its end makes the next read fail with
            // ECONNRESET, ahead of the groups it told before: those are read after it, then the end.
            if (errno == EINTR || errno == ECONNRESET) {
                continue;
            }
            return Passing(errno) ? Socket::kOpen : Socket::kBroken;
        }
        if (size == 0) {
            return Socket::kClosed;
        }
        const long count = (size - keeper::NewsSize(0)) / static_cast<long>(sizeof(pid_t));
        for (long i = 0; i < count; ++i) {
            if (news.kind == keeper::kKeepGroups) {
                Keep(news.leaders[i]);
            } else if (news.kind == keeper::kForgetGroups) {
                Forget(news.leaders[i]);
            }
        }
    }
}

/// Whether descriptor 3 is a socket of the kind the program hands over, one that can carry news. Whether its other
/// end is still open does not matter: a program that died before this keeper ran left its groups in it, and
/// those are still read.
bool IsNewsSocket() {
    int type = 0;
    socklen_t size = sizeof type;
    if (getsockopt(keeper::kNewsDescriptor, SOL_SOCKET, SO_TYPE, &type, &size) != 0 || type != SOCK_SEQPACKET) {
        return false;
    }
    // One never connected fails its first read, and would fail every later one.
    char first = 0;
    ssize_t peeked = 0;
    do {
        peeked = recv(keeper::kNewsDescriptor, &first, 1, MSG_PEEK | MSG_DONTWAIT);
    } while (peeked < 0 && errno == EINTR);
    return peeked >= 0 || errno == ECONNRESET || Passing(errno);
}

void Woken(int) {}

}  // namespace

int main(int argc, char** argv) {
    char* end = nullptr;
    const long owner = argc == 2 ? std::strtol(argv[1], &end, 10) : 0;
    if (owner <= 1 || end == nullptr || *end != '\0' || !IsNewsSocket()) {
        return 2;
    }
    // Nothing of the program's working folder is held (a disk it is on could not be unmounted).
    if (chdir("/") != 0) {
        return 2;
    }
    // Ignored from here on; until now they were blocked (see kIgnoredSignals), and one pending is dropped.
    struct sigaction ignored {};
    ignored.sa_handler = SIG_IGN;
    for (const int signal : keeper::kIgnoredSignals) {
        sigaction(signal, &ignored, nullptr);
    }
    // The parent's death (the program is the keeper's parent) wakes the wait with a signal that stays blocked
    // except inside that wait: a death between the look at the parent and the wait is not missed.
    struct sigaction wake {};
    wake.sa_handler = Woken;
    sigaction(keeper::kWakeSignal, &wake, nullptr);
    sigset_t woken;
    sigemptyset(&woken);
    sigaddset(&woken, keeper::kWakeSignal);
    sigprocmask(SIG_SETMASK, &woken, nullptr);
    sigset_t waiting;
    sigemptyset(&waiting);
    prctl(PR_SET_PDEATHSIG, keeper::kWakeSignal, 0, 0, 0);
    // Readable once the program has ended. Where a kernel or a filter refuses it, the parent's death signal
    // and a look at the parent every second do the same.
    const int ownerEnd = static_cast<int>(syscall(SYS_pidfd_open, static_cast<pid_t>(owner), 0));
    // Watching now, either way: the program may trust this keeper with its groups. A program already gone
    // needs no word; the loop below sees its end.
    if (getppid() == owner) {
        const char watching = keeper::kWatching;
        send(keeper::kNewsDescriptor, &watching, 1, MSG_NOSIGNAL | MSG_DONTWAIT);
    }

    Socket socket = Socket::kOpen;
    bool ended = false;
    while (!ended) {
        // After the death signal was asked for and the pidfd made: a program that had ended before (its number
        // perhaps a stranger's by now) shows here.
        ended = getppid() != owner;
        if (!ended) {
            // A broken socket is always ready: polled, it would keep this keeper busy until the program ends.
            const int news = socket == Socket::kOpen ? keeper::kNewsDescriptor : -1;
            pollfd ends[2] = {{news, POLLIN, 0}, {ownerEnd, POLLIN, 0}};
            const timespec look{1, 0};
            ppoll(ends, ownerEnd >= 0 ? 2 : 1, ownerEnd >= 0 ? nullptr : &look, &waiting);
            ended = ownerEnd >= 0 && ends[1].revents != 0;
        }
        // What was told before the end is read before the groups are killed.
        if (socket == Socket::kOpen) {
            socket = ReadNews();
        }
        ended = ended || socket == Socket::kClosed;
    }
    for (int i = 0; i < groupCount; ++i) {
        kill(-groups[i], SIGKILL);
    }
    _exit(0);
}
