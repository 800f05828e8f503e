#pragma once

#include <QString>
#include <chrono>
#include <functional>

/// Whether a page turned to waits before it loads. When a reader turns pages faster than one loads, the
/// page turned to waits a little longer than the gap between the last two turns: a reader who turns on
/// within that time leaves it before it could have been shown, so only the page where the turning stops is
/// loaded. Only steps wait (to the page next to the one before, or the one after that, of the same
/// source); a jump, and a turn after a pause as long as a page takes, load at once.
///
///     turns 30 ms apart, a page takes 200 ms: each page turned to waits 37.5 ms, the next turn comes
///     after 30 ms and replaces it; 37.5 ms after the last turn its page starts loading.
class TurnHold {
  public:
    using Clock = std::chrono::steady_clock;
    /// The time now: the steady clock, or one that a test moves by hand.
    using TimeSource = std::function<Clock::time_point()>;

    explicit TurnHold(TimeSource now = &Clock::now) : now_(std::move(now)) {}

    Clock::time_point Now() const { return now_(); }
    /// A turn to that page of that source, made now: how long its load waits (zero: it loads at once).
    Clock::duration Turn(const QString& source, int page);
    /// A page turned to took that long from its turn (or from the end of its wait) until it was shown.
    void PageTook(Clock::duration time) { pageTime_ = time; }

  private:
    TimeSource now_;
    QString source_;
    int page_ = 0;
    bool turned_ = false;
    Clock::time_point lastTurn_{};
    Clock::duration pageTime_{};
};
