#pragma once

#include <QElapsedTimer>
#include <QObject>
#include <functional>

class QTimer;

/// Measures how long the window thread goes without coming back to its event loop. A precise timer asks
/// for a tick every millisecond; a thread that is free serves each tick about a millisecond after the one
/// before, so the longest gap between two ticks is the longest time the window stood still. The gap of a
/// thread doing nothing (the idle baseline) is not zero: measure it in the same run and subtract it.
class EventLoopStall : public QObject {
  public:
    EventLoopStall();
    ~EventLoopStall() override;

    /// Starts ticking (and forgets the gaps measured so far).
    void Start();
    /// Stops ticking; the longest gap in milliseconds.
    double Stop();
    /// The longest gap so far, in milliseconds.
    double LongestGapMs() const { return longestMs_; }
    /// The most processor time the thread itself spent between two ticks, in milliseconds: the longest gap
    /// less the time other programs had the processor, which on a busy machine is most of a gap.
    double LongestOwnWorkMs() const { return longestCpuMs_; }

  private:
    void Tick();

    QTimer* timer_ = nullptr;
    QElapsedTimer clock_;
    qint64 lastNs_ = 0;
    double longestMs_ = 0;
    qint64 lastCpuNs_ = 0;
    double longestCpuMs_ = 0;
};

/// The processor time the calling thread has spent so far, in milliseconds (its own, whatever the load).
double ThreadCpuMs();

/// Runs the event loop until done() answers true or timeoutMs pass; false on the timeout.
bool RunEventLoopUntil(const std::function<bool()>& done, int timeoutMs = 60000);

/// The longest gap of an idle window thread over that many milliseconds: the baseline of the machine.
double IdleLongestGapMs(int durationMs = 300);

/// The longest gap while the action runs inside the event loop (posted to it, as a key press or a timer
/// would run it) and then until done() answers true; milliseconds.
double LongestGapDuring(const std::function<void()>& action, const std::function<bool()>& done, int timeoutMs = 60000);
