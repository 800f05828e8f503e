#include "platform/BackgroundJob.h"

#include <pthread.h>
#include <sched.h>
#include <QMetaObject>
#include <chrono>
#include <condition_variable>
#include <deque>
#include <iterator>
#include <list>
#include <mutex>
#include <system_error>
#include <thread>

namespace platform {

namespace detail {

struct JobState {
    std::stop_source stop;
    std::mutex mutex;            ///< guards what follows
    QObject* context = nullptr;  ///< null once the context is destroyed
    QMetaObject::Connection contextGone;
    JobPriority priority = JobPriority::Normal;
    bool dropped = false;    ///< the result goes nowhere
    bool delivered = false;  ///< the result was handed over
    bool onThread = false;   ///< a worker runs the body; `thread` is that worker
    pthread_t thread{};
    std::list<std::weak_ptr<JobState>>::iterator registered;  ///< in Workers::live, while the job is not ended
};

}  // namespace detail

namespace {

using detail::JobState;

// Workers are made as jobs come, so that a job poppler never ends holds only its own thread; this many at
// most, past which jobs wait for a worker.
constexpr int kMaxWorkers = 64;
// A worker with nothing to do for this long ends.
constexpr auto kIdleWorkerLife = std::chrono::seconds(30);
// Workers run jobs at normal priority as batch threads: as large a share of the processor as the window
// thread, but a worker woken for a job never takes the processor from the thread that woke it. As plain
// threads, a page turn that started a render lost a scheduler slice (milliseconds) to it on a busy or
// single processor before it could paint.
constexpr int kNormalPolicy = SCHED_BATCH;

struct Task {
    std::shared_ptr<JobState> state;
    std::function<void(std::stop_token)> body;
};

/// The workers and what they share; never destroyed, so that a job running on at the program's end never
/// meets a destroyed mutex.
struct Workers {
    std::mutex mutex;
    std::condition_variable work;
    std::deque<Task> queue;
    std::list<std::weak_ptr<JobState>> live;  ///< jobs made and not ended
    int threads = 0;
    int idle = 0;
    int running = 0;
};

Workers& TheWorkers() {
    static Workers* const workers = new Workers;
    return *workers;
}

void SetPriority(pthread_t thread, JobPriority priority) {
    sched_param param{};
    pthread_setschedparam(thread, priority == JobPriority::Idle ? SCHED_IDLE : kNormalPolicy, &param);
}

/// True when this thread runs at normal priority again after a job lowered it. An unprivileged thread may
/// not always leave idle priority; such a worker ends rather than run a later job slowly.
bool BackToNormal() {
    sched_param param{};
    int policy = SCHED_OTHER;
    if (pthread_getschedparam(pthread_self(), &policy, &param) == 0 && policy == kNormalPolicy) {
        return true;
    }
    return pthread_setschedparam(pthread_self(), kNormalPolicy, &param) == 0;
}

void Run(Task& task) {
    JobState& state = *task.state;
    {
        std::lock_guard<std::mutex> lock(state.mutex);
        state.onThread = true;
        state.thread = pthread_self();
        if (state.priority == JobPriority::Idle) {
            SetPriority(state.thread, JobPriority::Idle);
        }
    }
    try {
        task.body(state.stop.get_token());
    } catch (...) {
        // A job hands its failures over in its result; one that throws has nothing to deliver.
        std::lock_guard<std::mutex> lock(state.mutex);
        state.dropped = true;
    }
    task.body = nullptr;  // what the job held goes here, not on the window thread
    std::lock_guard<std::mutex> lock(state.mutex);
    state.onThread = false;
}

void Ended(Task& task) {
    JobState& state = *task.state;
    {
        std::lock_guard<std::mutex> lock(state.mutex);
        // The hook on the context's end goes on the context's thread: a disconnect from here would call the
        // context's virtual functions while that thread may be destroying it. Posted under the lock, as a
        // result is: a context destroyed meanwhile drops the event with its hooks.
        if (state.context != nullptr) {
            QMetaObject::invokeMethod(
                state.context, [hook = state.contextGone] { QObject::disconnect(hook); }, Qt::QueuedConnection);
        }
    }
    Workers& workers = TheWorkers();
    std::lock_guard<std::mutex> lock(workers.mutex);
    workers.live.erase(state.registered);
    --workers.running;
}

void WorkerLoop() {
    BackToNormal();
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
        ++workers.running;
        lock.unlock();
        Run(task);
        Ended(task);
        task.state.reset();
        const bool normal = BackToNormal();
        lock.lock();
        if (!normal) {
            break;
        }
    }
    --workers.threads;
}

}  // namespace

namespace detail {

std::shared_ptr<JobState> MakeJob(QObject* context, JobPriority priority) {
    auto state = std::make_shared<JobState>();
    state->context = context;
    state->priority = priority;
    std::weak_ptr<JobState> weak = state;
    if (context != nullptr) {
        state->contextGone = QObject::connect(
            context, &QObject::destroyed, context,
            [weak] {
                if (std::shared_ptr<JobState> job = weak.lock()) {
                    std::lock_guard<std::mutex> lock(job->mutex);
                    job->context = nullptr;
                    job->dropped = true;
                    job->stop.request_stop();
                }
            },
            Qt::DirectConnection);
    }
    Workers& workers = TheWorkers();
    std::lock_guard<std::mutex> lock(workers.mutex);
    workers.live.push_front(state);
    state->registered = workers.live.begin();
    return state;
}

void Enqueue(const std::shared_ptr<JobState>& state, std::function<void(std::stop_token)> body) {
    Workers& workers = TheWorkers();
    std::lock_guard<std::mutex> lock(workers.mutex);
    workers.queue.push_back({state, std::move(body)});
    if (workers.idle > static_cast<int>(workers.queue.size()) - 1 || workers.threads >= kMaxWorkers) {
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

void PostResult(const std::shared_ptr<JobState>& state, std::function<void()> deliver) {
    std::unique_lock<std::mutex> lock(state->mutex);
    if (state->dropped || state->context == nullptr) {
        lock.unlock();
        deliver = nullptr;  // what the result holds is let go here, out of the lock
        return;
    }
    // Posted under the lock: the context's destruction, which takes it too, then comes after the post, and
    // Qt drops a destroyed object's pending events.
    QMetaObject::invokeMethod(
        state->context,
        [state, deliver = std::move(deliver)]() mutable {
            {
                std::lock_guard<std::mutex> guard(state->mutex);
                if (state->dropped) {
                    return;
                }
                state->delivered = true;
            }
            deliver();
        },
        Qt::QueuedConnection);
}

}  // namespace detail

Job& Job::operator=(Job&& other) noexcept {
    if (this != &other) {
        Stop();
        state_ = std::move(other.state_);
    }
    return *this;
}

Job::~Job() {
    Stop();
}

void Job::Stop() {
    if (!state_) {
        return;
    }
    {
        std::lock_guard<std::mutex> lock(state_->mutex);
        state_->dropped = true;
    }
    state_->stop.request_stop();
}

void Job::AskToStop() {
    if (state_) {
        state_->stop.request_stop();
    }
}

void Job::LowerToIdle() {
    if (!state_) {
        return;
    }
    std::lock_guard<std::mutex> lock(state_->mutex);
    state_->priority = JobPriority::Idle;
    if (state_->onThread) {
        SetPriority(state_->thread, JobPriority::Idle);
    }
}

bool Job::Running() const {
    if (!state_) {
        return false;
    }
    std::lock_guard<std::mutex> lock(state_->mutex);
    return !state_->dropped && !state_->delivered;
}

void StopAllJobs() {
    Workers& workers = TheWorkers();
    std::deque<Task> notBegun;
    std::list<std::shared_ptr<JobState>> live;
    {
        std::lock_guard<std::mutex> lock(workers.mutex);
        notBegun.swap(workers.queue);
        for (const auto& weak : workers.live) {
            if (std::shared_ptr<JobState> state = weak.lock()) {
                live.push_back(std::move(state));
            }
        }
        for (const Task& task : notBegun) {
            workers.live.erase(task.state->registered);
        }
    }
    for (const auto& state : live) {
        {
            std::lock_guard<std::mutex> lock(state->mutex);
            state->dropped = true;
        }
        state->stop.request_stop();
    }
    // What the jobs not begun hold (a book let go, a document to open) is not freed on the window thread at
    // the program's end: it stays until the process ends.
    static std::deque<Task>* const neverBegun = new std::deque<Task>;
    std::move(notBegun.begin(), notBegun.end(), std::back_inserter(*neverBegun));
}

void ReleaseBeside(std::shared_ptr<void> held) {
    if (!held) {
        return;
    }
    detail::Enqueue(detail::MakeJob(nullptr, JobPriority::Normal),
                    [held = std::move(held)](std::stop_token) mutable { held.reset(); });
}

int JobsRunning() {
    Workers& workers = TheWorkers();
    std::lock_guard<std::mutex> lock(workers.mutex);
    return workers.running;
}

}  // namespace platform
