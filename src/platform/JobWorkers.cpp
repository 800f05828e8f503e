#include "platform/JobWorkers.h"

#include "platform/JobThreadPriority.h"

#include <QMetaObject>
#include <chrono>
#include <system_error>
#include <thread>
#include <utility>

namespace platform::detail {

namespace {

// Workers are made as jobs come, so that a job poppler never ends holds only its own thread; this many at
// most, past which jobs wait for a worker.
constexpr int kMaxWorkers = 64;
// A worker with nothing to do for this long ends.
constexpr auto kIdleWorkerLife = std::chrono::seconds(30);

std::atomic<void (*)()> pauseAfterPosting{nullptr};

thread_local bool onWorker = false;

void Run(Task& task) {
    JobState& state = *task.state;
    {
        std::lock_guard<std::mutex> lock(state.mutex);
        state.onThread = true;
        state.thread = pthread_self();
    }
    // Lowered out of the lock, which LowerToIdle may be about to try. A job lowered in between is lowered by
    // LowerToIdle too (the same thing twice), or by this thread alone when LowerToIdle found the lock taken.
    if (state.priority == JobPriority::Idle) {
        SetPriority(pthread_self(), JobPriority::Idle);
    }
    try {
        task.body(state.stop.get_token());
    } catch (...) {
        // RunBeside hands a job's failure over; what throws here is the handing over itself (no memory left
        // for the message) or a book let go: nothing can be delivered.
        state.dropped = true;
    }
    task.body = nullptr;  // what the job held goes here, not on the window thread
    // Taken at idle priority when the job was lowered; LowerToIdle only tries it: the window never waits here
    // for a worker that cannot get the processor.
    std::lock_guard<std::mutex> lock(state.mutex);
    state.onThread = false;
}

/// A job of a limit has ended: the first of its line that waits and is still wanted begins. Those stopped
/// meanwhile end here, never begun.
void LimitedJobEnded(const std::shared_ptr<JobState>& ended) {
    Workers& workers = TheWorkers();
    std::vector<Task> neverBegun;  // let go out of the lock: what they hold may start jobs of its own
    {
        std::lock_guard<std::mutex> lock(workers.mutex);
        std::vector<Task> begin;
        workers.limits.Ended(*ended, begin, neverBegun);
        for (Task& next : begin) {
            workers.queue.push_back(std::move(next));
            Dispatch(workers);
        }
    }
    for (Task& task : neverBegun) {
        Ended(task.state, false);
    }
}

/// On the application's thread, for a worker that ended at idle priority: a worker for the jobs that wait.
void ReplaceWorker() {
    Workers& workers = TheWorkers();
    std::lock_guard<std::mutex> lock(workers.mutex);
    if (!workers.queue.empty()) {
        Dispatch(workers);
    }
}

void WorkerLoop() {
    onWorker = true;
    StartAtNormalPriority();
    Workers& workers = TheWorkers();
    std::unique_lock<std::mutex> lock(workers.mutex);
    for (;;) {
        ++workers.idle;
        const bool gotWork = workers.work.wait_for(lock, kIdleWorkerLife, [&] { return !workers.queue.empty(); });
        --workers.idle;
        if (!gotWork) {
            break;
        }
        Task task = std::move(workers.queue.front());
        workers.queue.pop_front();
        lock.unlock();
        Run(task);
        Ended(task.state);
        // Kept for its limit's line: the job's state is all the rest holds of it.
        std::shared_ptr<JobState> limited = task.state->limit != JobLimit::None ? task.state : nullptr;
        const bool lowered = task.state->everLowered;
        task.state.reset();
        if (lowered) {
            // At idle priority for good (no unprivileged thread gets back): this worker ends rather than run a
            // later job slowly, and takes no lock at idle priority, which the window thread takes to start a
            // job. The application's thread, at normal priority, lets the next job of its kind begin and
            // starts a worker in its place for the jobs that wait.
            --workers.threads;
            if (QObject* relay = workers.appRelay.load()) {
                QMetaObject::invokeMethod(
                    relay,
                    [limited = std::move(limited)] {
                        if (limited) {
                            LimitedJobEnded(limited);
                        }
                        ReplaceWorker();
                    },
                    Qt::QueuedConnection);
                return;
            }
            // No application (a tool without an event loop): nobody else would.
            if (limited) {
                LimitedJobEnded(limited);
            }
            ReplaceWorker();
            return;
        }
        if (limited) {
            LimitedJobEnded(limited);
            limited.reset();
        }
        lock.lock();
    }
    --workers.threads;
}

}  // namespace

Workers& TheWorkers() {
    static Workers* const workers = new Workers;
    return *workers;
}

void PauseAfterPosting() {
    if (void (*pause)() = pauseAfterPosting.load()) {
        pause();
    }
}

bool OnWorker() {
    return onWorker;
}

void TellEnd(const std::shared_ptr<JobState>& state) {
    if (state->relay == nullptr) {
        return;
    }
    // The hook on the context's end goes on the context's thread: a disconnect from here would call the
    // context's virtual functions while that thread may be destroying it.
    QMetaObject::invokeMethod(
        state->relay,
        [state] {
            if (state->context != nullptr) {
                QObject::disconnect(state->contextGone);
                if (std::function<void()> ended = std::exchange(state->ended, nullptr)) {
                    ended();
                }
            }
        },
        Qt::QueuedConnection);
}

void Ended(const std::shared_ptr<JobState>& state, bool pause) {
    if (state->relay != nullptr) {
        TellEnd(state);
        if (pause) {
            PauseAfterPosting();
        }
    }
    --TheWorkers().running;
}

void Dispatch(Workers& workers) {
    if (workers.idle >= static_cast<int>(workers.queue.size()) || workers.threads >= kMaxWorkers) {
        workers.work.notify_one();
        return;
    }
    try {
        std::thread(WorkerLoop).detach();
        ++workers.threads;
    } catch (const std::system_error&) {
        // No thread to be had now: the job waits for a worker that ends its job, or for the next job's try.
        workers.work.notify_one();
    }
}

void SetPauseAfterPostingForTests(void (*pause)()) {
    pauseAfterPosting = pause;
}

}  // namespace platform::detail
