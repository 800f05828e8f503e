#include "platform/BackgroundJob.h"
#include "support/EventLoopWait.h"

#include <gtest/gtest.h>
#include <pthread.h>
#include <sched.h>
#include <QMetaMethod>
#include <QThread>
#include <atomic>
#include <chrono>
#include <future>
#include <memory>
#include <mutex>
#include <optional>
#include <semaphore>
#include <thread>
#include <vector>

namespace {

using testing_support::ProcessEventsUntil;

/// Lets a job go on only when the test says so.
struct Gate {
    std::binary_semaphore open{0};
    std::atomic<bool> entered{false};
    void Pass() {
        entered = true;
        open.acquire();
    }
};

TEST(BackgroundJob, ResultArrivesOnTheContextsThreadFromAnotherThread) {
    QObject context;
    std::thread::id workedOn;
    std::optional<int> got;
    QThread* deliveredOn = nullptr;
    platform::Job job = platform::RunBeside(
        &context,
        [&workedOn](std::stop_token) {
            workedOn = std::this_thread::get_id();
            return 42;
        },
        [&](int value) {
            got = value;
            deliveredOn = QThread::currentThread();
        });
    ASSERT_TRUE(ProcessEventsUntil([&] { return got.has_value(); }));
    EXPECT_EQ(*got, 42);
    EXPECT_NE(workedOn, std::this_thread::get_id());
    EXPECT_EQ(deliveredOn, context.thread());
    EXPECT_FALSE(job.Running());
}

TEST(BackgroundJob, DroppingTheHandleOrTheContextStopsTheJobWithoutWaitingAndDropsItsResult) {
    enum class Owner { HandleDropped, HandleReassigned, StopCalled, ContextDestroyed };
    for (Owner owner : {Owner::HandleDropped, Owner::HandleReassigned, Owner::StopCalled, Owner::ContextDestroyed}) {
        SCOPED_TRACE(static_cast<int>(owner));
        auto context = std::make_unique<QObject>();
        auto gate = std::make_shared<Gate>();
        auto sawStop = std::make_shared<std::atomic<bool>>(false);
        bool delivered = false;
        std::optional<platform::Job> job = platform::RunBeside(
            context.get(),
            [gate, sawStop](std::stop_token stop) {
                gate->Pass();
                *sawStop = stop.stop_requested();
                return 1;
            },
            [&delivered](int) { delivered = true; });
        ASSERT_TRUE(ProcessEventsUntil([&] { return gate->entered.load(); }));
        // The job is held inside its work: none of these may wait for it.
        switch (owner) {
            case Owner::HandleDropped:
                job.reset();
                break;
            case Owner::HandleReassigned:
                *job = platform::Job();
                break;
            case Owner::StopCalled:
                job->Stop();
                break;
            case Owner::ContextDestroyed:
                context.reset();
                break;
        }
        gate->open.release();
        ASSERT_TRUE(ProcessEventsUntil([&] { return platform::JobsRunning() == 0; }));
        QCoreApplication::processEvents();
        EXPECT_TRUE(*sawStop);
        EXPECT_FALSE(delivered);
    }
}

TEST(BackgroundJob, AskedToStopAJobStillDeliversWhatItReturns) {
    QObject context;
    auto gate = std::make_shared<Gate>();
    std::optional<bool> stopSeen;
    platform::Job job = platform::RunBeside(
        &context,
        [gate](std::stop_token stop) {
            gate->Pass();
            return stop.stop_requested();
        },
        [&stopSeen](bool seen) { stopSeen = seen; });
    ASSERT_TRUE(ProcessEventsUntil([&] { return gate->entered.load(); }));
    job.AskToStop();
    gate->open.release();
    ASSERT_TRUE(ProcessEventsUntil([&] { return stopSeen.has_value(); }));
    EXPECT_TRUE(*stopSeen);
}

TEST(BackgroundJob, AJobCountsAsRunningFromItsStartWhetherAWorkerHasTakenItOrNot) {
    // "No job running" is how tests know that every result has been posted: a job still waiting for its
    // worker must count.
    QObject context;
    const int before = platform::JobsRunning();
    auto gate = std::make_shared<Gate>();
    platform::Job job = platform::RunBeside(
        &context, [gate](std::stop_token) { gate->Pass(); }, [] {});
    EXPECT_EQ(platform::JobsRunning(), before + 1);
    gate->open.release();
    ASSERT_TRUE(ProcessEventsUntil([&] { return platform::JobsRunning() == before; }));
}

TEST(BackgroundJob, AJobThatNeverEndsHoldsOnlyItsOwnThread) {
    QObject context;
    std::vector<std::shared_ptr<Gate>> stuck;
    std::vector<platform::Job> jobs;
    for (int i = 0; i < 4; ++i) {
        auto gate = std::make_shared<Gate>();
        stuck.push_back(gate);
        jobs.push_back(platform::RunBeside(
            &context, [gate](std::stop_token) { gate->Pass(); }, [] {}));
    }
    bool done = false;
    platform::Job other = platform::RunBeside(
        &context, [](std::stop_token) { return 7; }, [&done](int) { done = true; });
    EXPECT_TRUE(ProcessEventsUntil([&] { return done; }));
    for (auto& gate : stuck) {
        gate->open.release();
    }
    ASSERT_TRUE(ProcessEventsUntil([&] { return platform::JobsRunning() == 0; }));
}

TEST(BackgroundJob, StopAllJobsStopsRunningJobsAndDropsThoseNotBegun) {
    QObject context;
    auto gate = std::make_shared<Gate>();
    auto sawStop = std::make_shared<std::atomic<bool>>(false);
    int delivered = 0;
    platform::Job running = platform::RunBeside(
        &context,
        [gate, sawStop](std::stop_token stop) {
            gate->Pass();
            *sawStop = stop.stop_requested();
        },
        [&delivered] { ++delivered; });
    ASSERT_TRUE(ProcessEventsUntil([&] { return gate->entered.load(); }));
    platform::StopAllJobs();
    gate->open.release();
    ASSERT_TRUE(ProcessEventsUntil([&] { return platform::JobsRunning() == 0; }));
    QCoreApplication::processEvents();
    EXPECT_TRUE(*sawStop);
    EXPECT_EQ(delivered, 0);
    // Jobs made afterwards run as usual.
    platform::Job later = platform::RunBeside(
        &context, [](std::stop_token) {}, [&delivered] { ++delivered; });
    EXPECT_TRUE(ProcessEventsUntil([&] { return delivered == 1; }));
}

TEST(BackgroundJob, AJobsEndIsToldHoweverItEndedAndNeverAfterItsContextWent) {
    enum class Ending { Delivered, EveryJobStopped, HandleStopped, ContextGone };
    for (const Ending ending :
         {Ending::Delivered, Ending::EveryJobStopped, Ending::HandleStopped, Ending::ContextGone}) {
        SCOPED_TRACE(static_cast<int>(ending));
        auto context = std::make_unique<QObject>();
        auto gate = std::make_shared<Gate>();
        QStringList told;
        platform::Job job = platform::RunBeside(
            context.get(), [gate](std::stop_token) { gate->Pass(); }, [&told] { told << "result"; });
        job.WhenEnded([&told] { told << "end"; });
        ASSERT_TRUE(ProcessEventsUntil([&] { return gate->entered.load(); }));
        if (ending == Ending::EveryJobStopped) {
            platform::StopAllJobs();
        } else if (ending == Ending::HandleStopped) {
            job.Stop();
        } else if (ending == Ending::ContextGone) {
            context.reset();
        }
        gate->open.release();
        ASSERT_TRUE(ProcessEventsUntil([&] { return platform::JobsRunning() == 0; }));
        const QStringList expected = ending == Ending::Delivered     ? QStringList{"result", "end"}
                                     : ending == Ending::ContextGone ? QStringList{}
                                                                     : QStringList{"end"};
        if (!expected.isEmpty()) {
            EXPECT_TRUE(ProcessEventsUntil([&] { return told.size() == expected.size(); }));
        } else {
            QCoreApplication::processEvents();
        }
        EXPECT_EQ(told, expected);
    }
}

/// A context that records the threads its connections were taken off in.
class WatchedContext : public QObject {
  public:
    std::vector<QThread*> Disconnects() const {
        std::lock_guard<std::mutex> lock(mutex_);
        return disconnectedIn_;
    }

  protected:
    void disconnectNotify(const QMetaMethod&) override {
        std::lock_guard<std::mutex> lock(mutex_);
        disconnectedIn_.push_back(QThread::currentThread());
    }

  private:
    mutable std::mutex mutex_;
    std::vector<QThread*> disconnectedIn_;
};

TEST(BackgroundJob, AJobsEndTouchesItsContextOnlyOnTheContextsThread) {
    // A worker that took the job's hook off the context itself would call into a context that its own
    // thread may be destroying at that moment.
    WatchedContext context;
    for (bool delivered : {true, false}) {
        SCOPED_TRACE(delivered);
        const size_t before = context.Disconnects().size();
        platform::Job job = platform::RunBeside(
            &context, [](std::stop_token) { return 1; }, [](int) {});
        if (!delivered) {
            job.Stop();
        }
        ASSERT_TRUE(ProcessEventsUntil([&] { return context.Disconnects().size() > before; }))
            << "the hook stays on the context";
    }
    for (QThread* thread : context.Disconnects()) {
        EXPECT_EQ(thread, context.thread());
    }
}

// A job at normal priority runs as a batch thread: its full share of the processor, but its worker, woken,
// never takes the processor from the window thread that started it.
TEST(BackgroundJob, AnIdleJobRunsAtIdlePriorityAndTheNextJobOnThatWorkerDoesNot) {
    QObject context;
    auto policyOf = [](std::stop_token) {
        sched_param param{};
        int policy = -1;
        pthread_getschedparam(pthread_self(), &policy, &param);
        return policy;
    };
    std::optional<int> idle;
    platform::Job low = platform::RunBeside(
        &context, policyOf, [&idle](int p) { idle = p; }, platform::JobPriority::Idle);
    ASSERT_TRUE(ProcessEventsUntil([&] { return idle.has_value(); }));
    EXPECT_EQ(*idle, SCHED_IDLE);
    for (int i = 0; i < 4; ++i) {
        std::optional<int> normal;
        platform::Job job = platform::RunBeside(&context, policyOf, [&normal](int p) { normal = p; });
        ASSERT_TRUE(ProcessEventsUntil([&] { return normal.has_value(); }));
        EXPECT_EQ(*normal, SCHED_BATCH);
    }
}

TEST(BackgroundJob, LoweringARunningJobMovesItsThreadToIdlePriority) {
    QObject context;
    auto gate = std::make_shared<Gate>();
    std::optional<int> policy;
    platform::Job job = platform::RunBeside(
        &context,
        [gate](std::stop_token) {
            gate->Pass();
            sched_param param{};
            int p = -1;
            pthread_getschedparam(pthread_self(), &p, &param);
            return p;
        },
        [&policy](int p) { policy = p; });
    ASSERT_TRUE(ProcessEventsUntil([&] { return gate->entered.load(); }));
    job.LowerToIdle();
    gate->open.release();
    ASSERT_TRUE(ProcessEventsUntil([&] { return policy.has_value(); }));
    EXPECT_EQ(*policy, SCHED_IDLE);
}

/// Workers held in the pause after posting until the test lets them go.
std::atomic<bool> workersLetGo{false};

void HoldWorker() {
    workersLetGo.wait(false);
}

// A worker at idle priority that posts a result wakes the window thread, which takes the processor from it
// at once; the worker gets it back only when no thread at normal priority wants it (a render of the page
// asked, say). Whatever it holds at that moment, the window must not need: here the worker is held right
// after each post until the end of the test (a watchdog lets it go after a while, so a fault shows as a
// failure, not a hang).
TEST(BackgroundJob, AWorkerHeldRightAfterPostingHoldsNothingTheContextsThreadWaitsFor) {
    QObject context;
    workersLetGo = false;
    platform::detail::SetPauseAfterPostingForTests(&HoldWorker);
    std::promise<void> testEnded;
    std::thread watchdog([ended = testEnded.get_future()] {
        ended.wait_for(std::chrono::seconds(10));
        workersLetGo = true;
        workersLetGo.notify_all();
    });

    std::optional<int> got;
    bool deliveredWhileHeld = false;
    platform::Job job = platform::RunBeside(
        &context, [](std::stop_token) { return 7; },
        [&](int value) {
            got = value;
            deliveredWhileHeld = !workersLetGo;
        },
        platform::JobPriority::Idle);
    EXPECT_TRUE(ProcessEventsUntil([&] { return got.has_value(); }));
    EXPECT_TRUE(deliveredWhileHeld);
    // What the window does with its jobs meanwhile does not wait for the held worker either.
    EXPECT_FALSE(job.Running());
    job.LowerToIdle();
    job.Stop();
    platform::detail::SetPauseAfterPostingForTests(nullptr);
    bool nextDelivered = false;
    platform::Job next = platform::RunBeside(
        &context, [](std::stop_token) {}, [&] { nextDelivered = true; });
    EXPECT_TRUE(ProcessEventsUntil([&] { return nextDelivered; }));
    EXPECT_FALSE(workersLetGo) << "the window thread waited for the held worker";

    testEnded.set_value();
    watchdog.join();
}

std::atomic<int> posts{0};
/// The worker whose posts CountPost counts (other tests' workers may still post their jobs' ends).
std::atomic<std::thread::id> watchedWorker;

void CountPost() {
    if (std::this_thread::get_id() == watchedWorker.load()) {
        ++posts;
    }
}

/// Records the thread it dies on.
struct DeathMarker {
    std::promise<std::thread::id> died;
    ~DeathMarker() { died.set_value(std::this_thread::get_id()); }
};

TEST(BackgroundJob, AResultPostedAndThenDroppedIsLetGoInAWorkerThread) {
    // A book opened for a window that closed meanwhile holds milliseconds of freeing.
    for (bool contextGone : {false, true}) {
        SCOPED_TRACE(contextGone);
        auto context = std::make_unique<QObject>();
        posts = 0;
        watchedWorker = std::thread::id();
        platform::detail::SetPauseAfterPostingForTests(&CountPost);
        std::future<std::thread::id> diedOn;
        bool delivered = false;
        platform::Job job = platform::RunBeside(
            context.get(),
            [&diedOn](std::stop_token) {
                auto marker = std::make_shared<DeathMarker>();
                diedOn = marker->died.get_future();
                watchedWorker = std::this_thread::get_id();
                return marker;
            },
            [&delivered](const std::shared_ptr<DeathMarker>&) { delivered = true; });
        while (posts == 0) {
            std::this_thread::yield();
        }
        platform::detail::SetPauseAfterPostingForTests(nullptr);
        if (contextGone) {
            context.reset();
        } else {
            job.Stop();
        }
        ASSERT_TRUE(
            ProcessEventsUntil([&] { return diedOn.wait_for(std::chrono::seconds(0)) == std::future_status::ready; }));
        EXPECT_FALSE(delivered);
        EXPECT_NE(diedOn.get(), std::this_thread::get_id());
    }
}

TEST(BackgroundJob, WhatIsReleasedBesideIsLetGoInAWorkerThread) {
    auto marker = std::make_shared<DeathMarker>();
    std::future<std::thread::id> diedOn = marker->died.get_future();
    platform::ReleaseBeside(std::move(marker));
    ASSERT_EQ(diedOn.wait_for(std::chrono::seconds(30)), std::future_status::ready);
    EXPECT_NE(diedOn.get(), std::this_thread::get_id());
}

TEST(BackgroundJob, WhatAJobReleasesBesideIsLetGoInItsOwnThread) {
    // A worker already is beside the window: starting one more job would take the workers' lock, maybe at
    // idle priority, which the window thread takes too.
    QObject context;
    std::optional<bool> diedInTheJob;
    platform::Job job = platform::RunBeside(
        &context,
        [](std::stop_token) {
            auto marker = std::make_shared<DeathMarker>();
            std::future<std::thread::id> diedOn = marker->died.get_future();
            platform::ReleaseBeside(std::move(marker));
            return diedOn.wait_for(std::chrono::seconds(0)) == std::future_status::ready &&
                   diedOn.get() == std::this_thread::get_id();
        },
        [&diedInTheJob](bool died) { diedInTheJob = died; });
    ASSERT_TRUE(ProcessEventsUntil([&] { return diedInTheJob.has_value(); }));
    EXPECT_TRUE(*diedInTheJob);
}

}  // namespace
