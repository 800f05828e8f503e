#include "display/TurnHold.h"

#include <cstdlib>

namespace {

// The page turned to waits this much of the time between the last two turns: a reader who keeps the pace
// turns on before it is over.
constexpr double kTurnWait = 1.25;
// A turn this many pages or fewer from the page before is a step through the pages; farther, a jump.
constexpr int kStepPages = 2;

}  // namespace

TurnHold::Clock::duration TurnHold::Turn(const QString& source, int page) {
    const Clock::time_point now = Now();
    const bool step = turned_ && source == source_ && std::abs(page - page_) <= kStepPages;
    const Clock::duration sinceLast = now - lastTurn_;
    turned_ = true;
    source_ = source;
    page_ = page;
    lastTurn_ = now;
    if (!step || sinceLast >= pageTime_) {
        return Clock::duration::zero();
    }
    return std::chrono::duration_cast<Clock::duration>(sinceLast * kTurnWait);
}
