// A render's wish: stopped for good at its next check when not wanted, held at its reads of the file while
// the page asked for renders, and never held while nothing it waits for goes on.
#include "display/RenderWish.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <functional>
#include <future>
#include <memory>
#include <thread>

namespace {

TEST(RenderWish, ARenderNotWantedStopsAtItsNextCheckForGoodAndOneWantedAgainInTimeGoesOn) {
    auto steps = std::make_shared<RenderSteps>();
    RenderWish wish(steps);
    EXPECT_FALSE(wish.StopUnlessWanted());
    EXPECT_TRUE(wish.Begun());
    wish.Unwant();
    wish.Want();  // before its next check
    EXPECT_FALSE(wish.StopUnlessWanted());
    wish.Unwant();
    EXPECT_TRUE(wish.StopUnlessWanted());
    EXPECT_TRUE(wish.Stopped());
    wish.Want();  // too late: a part of a page is no page
    EXPECT_TRUE(wish.Stopped());
    EXPECT_TRUE(wish.StopUnlessWanted());

    RenderWish neverBegun(steps);
    neverBegun.Unwant();
    EXPECT_TRUE(neverBegun.StopUnlessWanted());
    EXPECT_FALSE(neverBegun.Begun());
}

/// A render of the page asked for, taking a step at each of its reads until it is told to end.
class WantedRender {
  public:
    explicit WantedRender(std::shared_ptr<RenderSteps> steps) : wish_(std::move(steps)) {
        thread_ = std::thread([this] {
            auto last = std::chrono::steady_clock::now();
            while (!end_) {
                wish_.AtRead();
                const auto now = std::chrono::steady_clock::now();
                const auto still = std::chrono::duration_cast<std::chrono::milliseconds>(now - last).count();
                if (still > longestStillMs_.load()) {
                    longestStillMs_ = still;
                }
                last = now;
                std::this_thread::sleep_for(std::chrono::milliseconds(1));
            }
        });
    }
    ~WantedRender() {
        end_ = true;
        thread_.join();
    }

    /// The longest time it took no step, since the last look. On a busy machine its thread may get no processor
    /// for a while, as any render's.
    std::chrono::milliseconds TakeLongestStill() { return std::chrono::milliseconds(longestStillMs_.exchange(0)); }

  private:
    RenderWish wish_;
    std::atomic<bool> end_{false};
    std::atomic<long long> longestStillMs_{0};
    std::thread thread_;
};

/// How long the page asked for may take no step and still hold a render left behind: a held render goes on
/// only once the wanted renders have taken none for a tenth of a second, so one that went on sooner than half of
/// that went on beside a page that was rendering.
constexpr std::chrono::milliseconds kStillWithoutLettingGo{50};

/// A read of the file by a render left behind, on a thread of its own: whether it has come back.
std::future<void> ReadBeside(RenderWish& wish) {
    return std::async(std::launch::async, [&wish] { wish.AtRead(); });
}

bool CameBack(std::future<void>& read) {
    return read.wait_for(std::chrono::seconds(60)) == std::future_status::ready;
}

TEST(RenderWish, AHeldRenderWaitsAtItsReadsWhileThePageAskedForRendersUntilLetGo) {
    struct Case {
        const char* name;
        std::function<void(RenderWish&)> letGo;
    };
    const Case cases[] = {
        {"wanted again", [](RenderWish& wish) { wish.Want(); }},
        {"let go once the page asked for is on the screen", [](RenderWish& wish) { wish.Hold(false); }},
        {"its renderer gone", [](RenderWish& wish) { wish.Release(); }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        auto steps = std::make_shared<RenderSteps>();
        WantedRender asked(steps);
        RenderWish left(steps);
        left.Unwant();
        left.Hold(true);
        asked.TakeLongestStill();
        std::future<void> read = ReadBeside(left);
        // However long the page asked for renders, the render left behind waits for it, as long as it renders.
        const quint64 before = steps->taken.load();
        while (steps->taken.load() < before + 200) {
            std::this_thread::yield();
        }
        if (read.wait_for(std::chrono::seconds(0)) != std::future_status::timeout) {
            EXPECT_GE(asked.TakeLongestStill(), kStillWithoutLettingGo)
                << "the render left behind went on beside the page asked for";
        }
        c.letGo(left);
        EXPECT_TRUE(CameBack(read));
        EXPECT_FALSE(left.Stopped());
    }
}

TEST(RenderWish, AHeldRenderGoesOnWhenThePageAskedForTakesNoStepAndOnceItsRendererIsGone) {
    // The page asked for may wait for what the held render holds (a lock inside poppler): both would wait
    // for ever.
    auto steps = std::make_shared<RenderSteps>();
    RenderWish left(steps);
    left.Unwant();
    left.Hold(true);
    std::future<void> read = ReadBeside(left);
    EXPECT_TRUE(CameBack(read)) << "held for a page asked for that takes no step";

    // Held after its renderer is gone, it is not held.
    WantedRender asked(steps);
    RenderWish orphan(steps);
    orphan.Unwant();
    orphan.Release();
    orphan.Hold(true);
    std::future<void> orphanRead = ReadBeside(orphan);
    EXPECT_TRUE(CameBack(orphanRead));
}

}  // namespace
