#include "platform/BackgroundJob.h"
#include "support/EventLoopWait.h"

#include <gtest/gtest.h>
#include <pthread.h>
#include <sched.h>
#include <sys/resource.h>
#include <QMetaMethod>
#include <QThread>
#include <algorithm>
#include <atomic>
#include <chrono>
#include <future>
#include <memory>
#include <mutex>
#include <optional>
#include <semaphore>
#include <thread>
#include <utility>
#include <vector>

namespace {

using testing_support::ProcessEventsUntil;

/// The failure callback of jobs that are not to fail.
void Unexpected(const std::exception_ptr& failure) {
    try {
        std::rethrow_exception(failure);
    } catch (const std::exception& e) {
        ADD_FAILURE() << "the job failed: " << e.what();
    } catch (...) {
        ADD_FAILURE() << "the job failed";
    }
}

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
        },
        Unexpected);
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
            [&delivered](int) { delivered = true; }, Unexpected);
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

TEST(BackgroundJob, AJobCountsAsRunningFromItsStartWhetherAWorkerHasTakenItOrNot) {
    // "No job running" is how tests know that every result has been posted: a job still waiting for its
    // worker must count.
    QObject context;
    const int before = platform::JobsRunning();
    auto gate = std::make_shared<Gate>();
    platform::Job job = platform::RunBeside(
        &context, [gate](std::stop_token) { gate->Pass(); }, [] {}, Unexpected);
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
            &context, [gate](std::stop_token) { gate->Pass(); }, [] {}, Unexpected));
    }
    bool done = false;
    platform::Job other = platform::RunBeside(
        &context, [](std::stop_token) { return 7; }, [&done](int) { done = true; }, Unexpected);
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
        [&delivered] { ++delivered; }, Unexpected);
    ASSERT_TRUE(ProcessEventsUntil([&] { return gate->entered.load(); }));
    platform::StopAllJobs();
    gate->open.release();
    ASSERT_TRUE(ProcessEventsUntil([&] { return platform::JobsRunning() == 0; }));
    QCoreApplication::processEvents();
    EXPECT_TRUE(*sawStop);
    EXPECT_EQ(delivered, 0);
    // Jobs made afterwards run as usual.
    platform::Job later = platform::RunBeside(
        &context, [](std::stop_token) {}, [&delivered] { ++delivered; }, Unexpected);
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
            context.get(), [gate](std::stop_token) { gate->Pass(); }, [&told] { told << "result"; }, Unexpected);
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
            &context, [](std::stop_token) { return 1; }, [](int) {}, Unexpected);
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

// Every job runs as a batch thread, at the priority of every other: its full share of the processor, but
// its worker, woken, never takes the processor from the window thread that started it.
TEST(BackgroundJob, EveryJobRunsAsABatchThreadAtTheSamePriority) {
    QObject context;
    const int ownNice = getpriority(PRIO_PROCESS, 0);
    for (int i = 0; i < 4; ++i) {
        std::optional<std::pair<int, int>> scheduling;
        platform::Job job = platform::RunBeside(
            &context,
            [](std::stop_token) {
                sched_param param{};
                int policy = -1;
                pthread_getschedparam(pthread_self(), &policy, &param);
                return std::pair{policy, getpriority(PRIO_PROCESS, 0)};
            },
            [&scheduling](std::pair<int, int> got) { scheduling = got; }, Unexpected);
        ASSERT_TRUE(ProcessEventsUntil([&] { return scheduling.has_value(); }));
        EXPECT_EQ(scheduling->first, SCHED_BATCH);
        EXPECT_EQ(scheduling->second, ownNice);
    }
}

/// Workers held in the pause after posting until the test lets them go.
std::atomic<bool> workersLetGo{false};

void HoldWorker() {
    workersLetGo.wait(false);
}

// A worker that posts a result wakes the window thread, which may take the processor from it at once; on a
// busy machine the worker may not get it back for long. Whatever it holds at that moment, the window must
// not need: here the worker is held right after each post until the end of the test (a watchdog lets it
// go after a while, so a fault shows as a failure, not a hang).
TEST(BackgroundJob, AWorkerHeldRightAfterPostingHoldsNothingTheContextsThreadWaitsFor) {
    QObject context;
    workersLetGo = false;
    platform::detail::SetPauseAfterPostingForTests(&HoldWorker);
    std::promise<void> testEnded;
    std::thread watchdog([ended = testEnded.get_future()] {
        // Longer than the test's own waits, which a busy machine may take most of.
        ended.wait_for(std::chrono::seconds(120));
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
        Unexpected);
    EXPECT_TRUE(ProcessEventsUntil([&] { return got.has_value(); }));
    EXPECT_TRUE(deliveredWhileHeld);
    // What the window does with its jobs meanwhile does not wait for the held worker either.
    EXPECT_FALSE(job.Running());
    job.Stop();
    platform::detail::SetPauseAfterPostingForTests(nullptr);
    bool nextDelivered = false;
    platform::Job next = platform::RunBeside(
        &context, [](std::stop_token) {}, [&] { nextDelivered = true; }, Unexpected);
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
            [&delivered](const std::shared_ptr<DeathMarker>&) { delivered = true; }, Unexpected);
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
    ASSERT_EQ(diedOn.wait_for(std::chrono::seconds(60)), std::future_status::ready);
    EXPECT_NE(diedOn.get(), std::this_thread::get_id());
}

TEST(BackgroundJob, WhatAJobReleasesBesideIsLetGoInItsOwnThread) {
    // A worker already is beside the window: it lets go there rather than hand the work to yet another.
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
        [&diedInTheJob](bool died) { diedInTheJob = died; }, Unexpected);
    ASSERT_TRUE(ProcessEventsUntil([&] { return diedInTheJob.has_value(); }));
    EXPECT_TRUE(*diedInTheJob);
}

}  // namespace

namespace {

/// What a job's failure callback was given.
QString WhatFailed(const std::exception_ptr& failure) {
    try {
        std::rethrow_exception(failure);
    } catch (const std::bad_alloc&) {
        return "bad_alloc";
    } catch (const std::exception& e) {
        return e.what();
    } catch (...) {
        return "other";
    }
}

TEST(BackgroundJob, AJobThatThrowsHandsItsFailureToItsCallerInsteadOfItsResult) {
    // Whatever waits for a job's result (a window's opening, a slot of a limit) must hear of its end.
    struct Case {
        std::function<void()> thrower;
        QString told;
    };
    const Case cases[] = {
        {[] { throw std::bad_alloc(); }, "bad_alloc"},
        {[] { throw std::runtime_error("broken book"); }, "broken book"},
        {[] { throw 7; }, "other"},
    };
    QObject context;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.told.toStdString());
        for (bool hasResult : {true, false}) {
            std::optional<QString> failed;
            QThread* failedOn = nullptr;
            bool delivered = false;
            auto fail = [&](const std::exception_ptr& failure) {
                failed = WhatFailed(failure);
                failedOn = QThread::currentThread();
            };
            platform::Job job = hasResult ? platform::RunBeside(
                                                &context,
                                                [thrower = c.thrower](std::stop_token) {
                                                    thrower();
                                                    return 1;
                                                },
                                                [&delivered](int) { delivered = true; }, fail)
                                          : platform::RunBeside(
                                                &context, [thrower = c.thrower](std::stop_token) { thrower(); },
                                                [&delivered] { delivered = true; }, fail);
            ASSERT_TRUE(ProcessEventsUntil([&] { return failed.has_value(); }));
            EXPECT_EQ(*failed, c.told);
            EXPECT_EQ(failedOn, context.thread());
            EXPECT_FALSE(delivered);
            EXPECT_FALSE(job.Running());
        }
    }
    // A failure, like a result, goes nowhere once the job is stopped.
    auto gate = std::make_shared<Gate>();
    bool told = false;
    platform::Job stopped = platform::RunBeside(
        &context,
        [gate](std::stop_token) {
            gate->Pass();
            throw std::bad_alloc();
        },
        [] {}, [&told](const std::exception_ptr&) { told = true; });
    ASSERT_TRUE(ProcessEventsUntil([&] { return gate->entered.load(); }));
    stopped.Stop();
    gate->open.release();
    ASSERT_TRUE(ProcessEventsUntil([&] { return platform::JobsRunning() == 0; }));
    QCoreApplication::processEvents();
    EXPECT_FALSE(told);
}

/// Jobs of one limited kind, each held until the test lets it go; records which began.
struct HeldKind {
    explicit HeldKind(platform::JobLimit limit) : limit(limit) {}

    /// Starts a job, held once begun; it throws when let go if `throws`.
    void Start(QObject* context, bool throws = false) {
        auto gate = std::make_shared<Gate>();
        gates.push_back(gate);
        began.push_back(std::make_shared<std::atomic<bool>>(false));
        jobs.push_back(platform::RunBeside(
            context,
            [gate, throws, flag = began.back()](std::stop_token) {
                *flag = true;
                gate->Pass();
                if (throws) {
                    throw std::bad_alloc();
                }
            },
            [] {}, [](const std::exception_ptr&) {}, limit));
    }
    int Began() const {
        return static_cast<int>(
            std::count_if(began.begin(), began.end(), [](const auto& flag) { return flag->load(); }));
    }
    bool Ended() const {
        return std::none_of(jobs.begin(), jobs.end(), [](const platform::Job& job) { return job.Running(); });
    }
    void LetAllGo() {
        for (auto& gate : gates) {
            gate->open.release();
        }
    }

    platform::JobLimit limit;
    std::vector<std::shared_ptr<Gate>> gates;
    std::vector<std::shared_ptr<std::atomic<bool>>> began;
    std::vector<platform::Job> jobs;
};

TEST(BackgroundJob, PastItsLimitAJobWaitsAndOneStoppedWhileItWaitsNeverBegins) {
    for (platform::JobLimit limit : {platform::JobLimit::Opening, platform::JobLimit::PageCount,
                                     platform::JobLimit::Render, platform::JobLimit::Find}) {
        SCOPED_TRACE(static_cast<int>(limit));
        QObject context;
        const int max = platform::MaxRunning(limit);
        HeldKind held(limit);
        for (int i = 0; i < max; ++i) {
            held.Start(&context, /*throws=*/i == 0);  // a failure gives its place up as an end does
        }
        ASSERT_TRUE(ProcessEventsUntil([&] { return held.Began() == max; }));
        const int running = platform::JobsRunning();
        held.Start(&context);  // replaced below while it waits
        held.Start(&context);  // the newest request
        // Other kinds are not held up.
        bool other = false;
        platform::Job unlimited = platform::RunBeside(
            &context, [](std::stop_token) {}, [&other] { other = true; }, Unexpected);
        // Waiting jobs count as running.
        EXPECT_TRUE(ProcessEventsUntil([&] { return other && platform::JobsRunning() == running + 2; }));
        if (platform::PerContext(limit)) {
            // Another view's pages are not held up by pages that never end in this one.
            QObject otherView;
            HeldKind elsewhere(limit);
            elsewhere.Start(&otherView);
            EXPECT_TRUE(ProcessEventsUntil([&] { return elsewhere.Began() == 1; }));
            elsewhere.LetAllGo();
            ASSERT_TRUE(
                ProcessEventsUntil([&] { return elsewhere.Ended() && platform::JobsRunning() == running + 2; }));
        }

        held.jobs[max].Stop();
        EXPECT_EQ(platform::JobsRunning(), running + 1) << "a job stopped while it waited still counts";
        held.gates[0]->open.release();  // the first one ends, by a failure
        ASSERT_TRUE(ProcessEventsUntil([&] { return held.began[max + 1]->load(); }));
        EXPECT_FALSE(held.began[max]->load());
        EXPECT_EQ(held.Began(), max + 1);
        held.LetAllGo();
        // Every end delivered before the handles go: a result that came after would be let go by a job.
        ASSERT_TRUE(ProcessEventsUntil([&] { return held.Ended() && platform::JobsRunning() == 0; }));
        EXPECT_FALSE(held.began[max]->load()) << "a job stopped while it waited began";
    }
}

TEST(BackgroundJob, APageReadAheadNeverTakesTheLastPlaceOfItsViewsRenders) {
    // Pages ahead that poppler never finishes hold their places for good: whatever they hold, the page asked
    // for begins, and pages ahead wait.
    QObject view;
    const int places = platform::MaxRunning(platform::JobLimit::Render);
    HeldKind ahead(platform::JobLimit::RenderAhead);
    for (int i = 0; i < places; ++i) {
        ahead.Start(&view);
    }
    ASSERT_TRUE(ProcessEventsUntil([&] { return ahead.Began() == places - 1; }));
    HeldKind asked(platform::JobLimit::Render);
    asked.Start(&view);
    EXPECT_TRUE(ProcessEventsUntil([&] { return asked.Began() == 1; }))
        << "the page asked for waited for the pages read ahead";
    EXPECT_FALSE(ahead.began[places - 1]->load()) << "a page ahead took the last place";

    // Every place taken: the next page asked for waits, and once a place comes free it begins before the
    // page ahead asked for earlier, which may not take the last place.
    asked.Start(&view);
    ahead.gates[0]->open.release();
    EXPECT_TRUE(ProcessEventsUntil([&] { return asked.Began() == 2; }));
    EXPECT_FALSE(ahead.began[places - 1]->load());
    asked.LetAllGo();
    EXPECT_TRUE(ProcessEventsUntil([&] { return ahead.began[places - 1]->load(); }));
    ahead.LetAllGo();
    ASSERT_TRUE(ProcessEventsUntil([&] { return ahead.Ended() && asked.Ended() && platform::JobsRunning() == 0; }));
}

TEST(BackgroundJob, JobsThatWaitForAWorkerAndTheNextOfALimitRunOnceAJobEnds) {
    // Every worker busy: the jobs that wait for a worker, and the next job of the limit whose place comes
    // free, run once a job ends.
    QObject context;
    constexpr int kWorkers = 64;
    const int maxFinds = platform::MaxRunning(platform::JobLimit::Find);
    HeldKind finds(platform::JobLimit::Find);
    finds.Start(&context);
    ASSERT_TRUE(ProcessEventsUntil([&] { return finds.Began() == 1; }));
    for (int i = 1; i < maxFinds + 1; ++i) {
        finds.Start(&context);  // the last waits for the first one's place
    }
    HeldKind others(platform::JobLimit::None);
    for (int i = maxFinds; i < kWorkers; ++i) {
        others.Start(&context);
    }
    ASSERT_TRUE(ProcessEventsUntil([&] { return others.Began() + finds.Began() == kWorkers; }));
    int ran = 0;
    std::vector<platform::Job> waiting;
    for (int i = 0; i < 3; ++i) {
        waiting.push_back(platform::RunBeside(
            &context, [](std::stop_token) {}, [&ran] { ++ran; }, Unexpected));
    }
    finds.gates[0]->open.release();
    EXPECT_TRUE(ProcessEventsUntil([&] { return ran == 3; })) << ran << " of 3 waiting jobs ran";
    EXPECT_TRUE(ProcessEventsUntil([&] { return finds.began[maxFinds]->load(); }))
        << "the next job of the ended one's limit never began";
    finds.LetAllGo();
    others.LetAllGo();
    ASSERT_TRUE(ProcessEventsUntil([&] { return finds.Ended() && others.Ended() && platform::JobsRunning() == 0; }));
}

}  // namespace
