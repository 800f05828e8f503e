#include "platform/JobWorkers.h"

#include "platform/JobRelay.h"

#include <pthread.h>
#include <sched.h>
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

// Workers run as batch threads: as large a share of the processor as the window thread, but a worker woken
// for a job never takes the processor from the thread that woke it. As plain threads, a page turn that
// started a render lost a scheduler slice (milliseconds) to it on a busy or single processor before it could
// paint.
void StartAsBatchThread() {
    sched_param param{};
    pthread_setschedparam(pthread_self(), SCHED_BATCH, &param);
}

void Run(Task& task) {
    JobState& state = *task.state;
    try {
        task.body(state.stop.get_token());
    } catch (...) {
        // RunBeside hands a job's failure over; what throws here is the handing over itself (no memory left
        // for the message) or a book let go: nothing can be delivered.
        state.dropped = true;
    }
    task.body = nullptr;  // what the job held goes here, not on the window thread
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

void WorkerLoop() {
    onWorker = true;
    StartAsBatchThread();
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
        task.state.reset();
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
    PostToRelay(state->relay, std::move(state->endCall), [state] {
        if (state->context != nullptr) {
            QObject::disconnect(state->contextGone);
            if (std::function<void()> ended = std::exchange(state->ended, nullptr)) {
                ended();
            }
        }
    });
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
