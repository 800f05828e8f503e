#include "display/RenderWish.h"

#include <chrono>

namespace {

// A held render looks this often whether the wanted renders still take steps...
constexpr auto kLook = std::chrono::milliseconds(20);
// ...and goes on after this many looks in a row without one: a render that draws takes a step every few
// milliseconds (a scan is read a few kilobytes at a time), one kept off a busy processor for a moment too.
constexpr int kStillLooks = 5;

}  // namespace

void RenderWish::Want() {
    int unwanted = kUnwanted;
    state_.compare_exchange_strong(unwanted, kWanted);
    Hold(false);
}

void RenderWish::Unwant() {
    int wanted = kWanted;
    state_.compare_exchange_strong(wanted, kUnwanted);
}

void RenderWish::Hold(bool held) {
    {
        std::lock_guard<std::mutex> lock(mutex_);
        held_ = held && !released_;
    }
    changed_.notify_all();
}

void RenderWish::Release() {
    {
        std::lock_guard<std::mutex> lock(mutex_);
        released_ = true;
        held_ = false;
    }
    changed_.notify_all();
}

bool RenderWish::StopUnlessWanted() {
    int unwanted = kUnwanted;
    if (state_.compare_exchange_strong(unwanted, kStopped) || unwanted == kStopped) {
        return true;
    }
    begun_ = true;
    ++steps_->taken;
    return false;
}

void RenderWish::AtRead() {
    if (state_.load() == kWanted) {
        ++steps_->taken;
        return;
    }
    std::unique_lock<std::mutex> lock(mutex_);
    quint64 seen = steps_->taken.load();
    int still = 0;
    while (held_ && state_.load() == kUnwanted) {
        changed_.wait_for(lock, kLook);
        const quint64 now = steps_->taken.load();
        still = now == seen ? still + 1 : 0;
        seen = now;
        if (still >= kStillLooks) {
            held_ = false;  // until the window holds it again
        }
    }
}
