#pragma once

#include "platform/PdfPageCount.h"

#include <chrono>
#include <condition_variable>
#include <memory>
#include <mutex>

namespace testing_support {

/// Installs a PDF page counter whose counts wait until the test lets them go (a minute at most) and then
/// give `pages`: for tests of work that must not wait on the window thread for a count.
class HeldPageCounts {
  public:
    explicit HeldPageCounts(int pages) : state_(std::make_shared<State>()) {
        platform::InstallPdfPageCounter([state = state_, pages](const QString&) {
            std::unique_lock<std::mutex> lock(state->mutex);
            ++state->started;
            state->changed.wait_for(lock, std::chrono::minutes(1), [&] { return state->released; });
            ++state->finished;
            return pages;
        });
    }

    /// Lets every count held now or later go.
    void Release() {
        std::lock_guard<std::mutex> lock(state_->mutex);
        state_->released = true;
        state_->changed.notify_all();
    }
    /// How many counts have begun.
    int Started() const {
        std::lock_guard<std::mutex> lock(state_->mutex);
        return state_->started;
    }
    /// How many counts have ended.
    int Finished() const {
        std::lock_guard<std::mutex> lock(state_->mutex);
        return state_->finished;
    }

  private:
    struct State {
        std::mutex mutex;
        std::condition_variable changed;
        bool released = false;
        int started = 0;
        int finished = 0;
    };
    std::shared_ptr<State> state_;  ///< shared with counts that run on after the test
};

}  // namespace testing_support
