/*
 * Measures how long the calling thread stays away from its event loop: a 1 ms precise timer calls
 * Tick, which keeps the longest wall-clock gap and the longest thread CPU time between two
 * consecutive ticks. Start resets both, and Stop takes a last Tick before stopping the timer.
 * RunEventLoopUntil drives the loop until a predicate holds or a timeout passes, and the two
 * helpers at the end wrap a measurement around it.
 */
#include "EventLoopStall.h"

#include <QCoreApplication>
#include <QEventLoop>
#include <QTimer>
#include <algorithm>
#include <ctime>

namespace {

// CLOCK_THREAD_CPUTIME_ID counts only this thread's processor time, so time other threads or
// programs use is left out.
qint64 ThreadCpuNs() {
    timespec now{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &now);
    // Seconds and nanoseconds are folded into one count, e.g. 2 s and 500 ns give 2000000500.
    return static_cast<qint64>(now.tv_sec) * 1000000000 + now.tv_nsec;
}

}  // namespace

double ThreadCpuMs() {
    return ThreadCpuNs() / 1e6;
}

EventLoopStall::EventLoopStall() : timer_(new QTimer(this)) {
    timer_->setTimerType(Qt::PreciseTimer);
    timer_->setInterval(1);
    connect(timer_, &QTimer::timeout, this, [this] { Tick(); });
}

EventLoopStall::~EventLoopStall() = default;

void EventLoopStall::Start() {
    longestMs_ = 0;
    longestCpuMs_ = 0;
    clock_.start();
    // lastNs_ is measured on clock_, started just above, so 0 is the moment of Start and the first
    // gap runs from here.
    lastNs_ = 0;
    lastCpuNs_ = ThreadCpuNs();
    timer_->start();
}

double EventLoopStall::Stop() {
    Tick();  // a stall still going on when the measurement ends counts too
    timer_->stop();
    return longestMs_;
}

void EventLoopStall::Tick() {
    const qint64 now = clock_.nsecsElapsed();
    // E.g. ticks at 10.0 ms and 13.5 ms give a gap of 3.5 ms, kept only if it beats the longest so
    // far.
    longestMs_ = std::max(longestMs_, (now - lastNs_) / 1e6);
    lastNs_ = now;
    const qint64 cpu = ThreadCpuNs();
    longestCpuMs_ = std::max(longestCpuMs_, (cpu - lastCpuNs_) / 1e6);
    lastCpuNs_ = cpu;
}

bool RunEventLoopUntil(const std::function<bool()>& done, int timeoutMs) {
    QElapsedTimer elapsed;
    elapsed.start();
    // Wakes the loop now and then, so that a condition that changes without an event is seen too.
    QTimer wake;
    wake.start(1);
    while (!done()) {
        // The timeout is only checked when an event wakes the loop; the 1 ms wake timer keeps that
        // check frequent.
        if (elapsed.elapsed() > timeoutMs) {
            return false;
        }
        QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
    }
    return true;
}

double IdleLongestGapMs(int durationMs) {
    EventLoopStall stall;
    QElapsedTimer elapsed;
    elapsed.start();
    stall.Start();
    RunEventLoopUntil([&] { return elapsed.elapsed() >= durationMs; }, durationMs + 1000);
    return stall.Stop();
}

double LongestGapDuring(const std::function<void()>& action, const std::function<bool()>& done, int timeoutMs) {
    EventLoopStall stall;
    bool ran = false;
    stall.Start();
    // Posted with zero delay, so the action runs from inside the event loop while the ticks are
    // measured; ran keeps done() from ending the wait before the action has run.
    QTimer::singleShot(0, [&] {
        action();
        ran = true;
    });
    RunEventLoopUntil([&] { return ran && done(); }, timeoutMs);
    return stall.Stop();
}
