#include "platform/EndingSignals.h"

#include <signal.h>
#include <sys/socket.h>
#include <unistd.h>
#include <QSocketNotifier>
#include <cerrno>

namespace platform {

namespace {

constexpr int kEndingSignals[] = {SIGTERM, SIGINT, SIGHUP};

int pipeEnds[2] = {-1, -1};
volatile sig_atomic_t writeEnd = -1;
struct sigaction formerActions[std::size(kEndingSignals)];

void Handle(int signal) {
    const int savedErrno = errno;
    const unsigned char number = static_cast<unsigned char>(signal);
    if (writeEnd >= 0) {
        // A full pipe drops the byte: the event loop has an end to read already.
        [[maybe_unused]] const ssize_t written = ::write(writeEnd, &number, 1);
    }
    errno = savedErrno;
}

/// True when the signals were caught by this call; false when they were caught already (or no pipe could
/// be made, and the system's default stays).
bool Catch() {
    if (pipeEnds[0] >= 0) {
        return false;
    }
    if (::socketpair(AF_UNIX, SOCK_STREAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0, pipeEnds) != 0) {
        pipeEnds[0] = pipeEnds[1] = -1;
        return false;
    }
    writeEnd = pipeEnds[1];
    struct sigaction action {};
    action.sa_handler = &Handle;
    sigemptyset(&action.sa_mask);
    action.sa_flags = SA_RESTART;
    for (std::size_t i = 0; i < std::size(kEndingSignals); ++i) {
        ::sigaction(kEndingSignals[i], &action, &formerActions[i]);
    }
    return true;
}

void GiveBack() {
    for (std::size_t i = 0; i < std::size(kEndingSignals); ++i) {
        ::sigaction(kEndingSignals[i], &formerActions[i], nullptr);
    }
    writeEnd = -1;
    ::close(pipeEnds[0]);
    ::close(pipeEnds[1]);
    pipeEnds[0] = pipeEnds[1] = -1;
}

}  // namespace

void CatchEndingSignals() {
    Catch();
}

EndingSignals::EndingSignals(std::function<void(int)> received, QObject* parent)
    : QObject(parent), received_(std::move(received)), caughtHere_(Catch()) {
    if (pipeEnds[0] < 0) {
        return;
    }
    // A signal caught before this object was made is in the pipe already: the loop reads it at its first turn.
    notifier_ = std::make_unique<QSocketNotifier>(pipeEnds[0], QSocketNotifier::Read);
    connect(notifier_.get(), &QSocketNotifier::activated, this, [this] { Read(); });
}

EndingSignals::~EndingSignals() {
    notifier_.reset();
    if (caughtHere_) {
        GiveBack();
    }
}

void EndingSignals::Read() {
    unsigned char numbers[16];
    ssize_t got = 0;
    int last = 0;
    while ((got = ::read(pipeEnds[0], numbers, sizeof numbers)) > 0) {
        last = numbers[got - 1];
    }
    if (last != 0 && received_) {
        received_(last);
    }
}

}  // namespace platform
