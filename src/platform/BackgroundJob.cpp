#include "platform/BackgroundJob.h"

#include <pthread.h>
#include <sched.h>
#include <QCoreApplication>
#include <QMetaObject>
#include <QThread>
#include <QVariant>
#include <algorithm>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <deque>
#include <iterator>
#include <map>
#include <mutex>
#include <system_error>
#include <thread>
#include <vector>

namespace platform {

namespace detail {

struct JobState {
    std::stop_source stop;
    /// Where the worker posts the result and the job's end: an object of the context's thread that is never
    /// destroyed, so that no lock need keep the context alive while posting. A worker at idle priority loses
    /// the processor to the thread its post wakes and may not get it back for long: it must hold no lock
    /// that this thread then waits for.
    QObject* relay = nullptr;
    // On the context's thread only:
    QObject* context = nullptr;  ///< null once the context is destroyed
    QMetaObject::Connection contextGone;
    std::function<void()> ended;  ///< told once the job has ended (Job::WhenEnded)

    std::atomic<bool> dropped{false};    ///< the result goes nowhere
    std::atomic<bool> delivered{false};  ///< the result was handed over
    std::atomic<JobPriority> priority{JobPriority::Normal};
    /// Lowered at some time: raised again, its thread may still be at idle priority (see RaiseToNormal).
    std::atomic<bool> everLowered{false};
    JobLimit limit = JobLimit::None;  ///< set before the job is handed over
    quint64 scope = 0;                ///< whose jobs its limit counts: 0 all, else its context's number
    std::mutex mutex;                 ///< guards what follows, between LowerToIdle and the worker
    bool onThread = false;            ///< a worker runs the body; `thread` is that worker
    pthread_t thread{};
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

/// The jobs of one limited kind, in the whole program or of one context.
struct Line {
    int running = 0;           ///< handed to the workers and not ended, begun or not
    std::deque<Task> waiting;  ///< first asked first
};

/// The workers and what they share; never destroyed, so that a job running on at the program's end never
/// meets a destroyed mutex.
struct Workers {
    std::mutex mutex;  ///< guards what follows; never taken by a worker at idle priority
    std::condition_variable work;
    std::deque<Task> queue;
    std::vector<std::weak_ptr<JobState>> made;  ///< jobs made, those ended and let go pruned now and then
    size_t madeAfterPruning = 0;
    int idle = 0;
    std::atomic<int> threads{0};
    std::atomic<int> running{0};                         ///< jobs given to the workers and not ended, begun or not
    std::map<std::pair<JobLimit, quint64>, Line> lines;  ///< by limit and scope; none without jobs
    /// The never-destroyed relay of the application's thread, which starts workers for one that cannot.
    std::atomic<QObject*> appRelay{nullptr};
};

Line& LineOf(Workers& workers, const JobState& state) {
    return workers.lines[{state.limit, state.scope}];
}

/// Lets a line without jobs go.
void Prune(Workers& workers, const JobState& state) {
    auto found = workers.lines.find({state.limit, state.scope});
    if (found != workers.lines.end() && found->second.running == 0 && found->second.waiting.empty()) {
        workers.lines.erase(found);
    }
}

/// A number of the context's own, never given to another object, also one at the same address later.
quint64 ScopeOf(QObject* context) {
    static std::atomic<quint64> next{1};
    static const char* const kProperty = "platform_jobScope";
    const QVariant scope = context->property(kProperty);
    if (scope.isValid()) {
        return scope.toULongLong();
    }
    const quint64 made = next++;
    context->setProperty(kProperty, made);
    return made;
}

std::atomic<bool> loweredWorkersStayIdle{false};

std::atomic<void (*)()> pauseAfterPosting{nullptr};

void PauseAfterPosting() {
    if (void (*pause)() = pauseAfterPosting.load()) {
        pause();
    }
}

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
    // Taken at idle priority when the job was lowered; LowerToIdle and RaiseToNormal only try it: the window
    // never waits here for a worker that cannot get the processor.
    std::lock_guard<std::mutex> lock(state.mutex);
    state.onThread = false;
}

/// Tells the context's thread that the job has ended, after its result if it has one.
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

/// The job's end, begun or not: its hook goes off the context, and it counts no more. `pause` for a worker.
void Ended(const std::shared_ptr<JobState>& state, bool pause = true) {
    if (state->relay != nullptr) {
        TellEnd(state);
        if (pause) {
            PauseAfterPosting();
        }
    }
    --TheWorkers().running;
}

void WorkerLoop();

/// Under the workers' lock, with a task just queued: an idle worker takes it, or a new one.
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

/// A job of a limit has ended: the first of its line that waits and is still wanted begins. Those stopped
/// meanwhile end here, never begun.
void LimitedJobEnded(const std::shared_ptr<JobState>& ended) {
    Workers& workers = TheWorkers();
    std::vector<Task> neverBegun;  // let go out of the lock: what they hold may start jobs of its own
    {
        std::lock_guard<std::mutex> lock(workers.mutex);
        Line& line = LineOf(workers, *ended);
        --line.running;
        while (!line.waiting.empty() && line.running < MaxRunning(ended->limit)) {
            Task next = std::move(line.waiting.front());
            line.waiting.pop_front();
            if (next.state->dropped) {
                neverBegun.push_back(std::move(next));
                continue;
            }
            ++line.running;
            workers.queue.push_back(std::move(next));
            Dispatch(workers);
        }
        Prune(workers, *ended);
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

/// Whether this thread is a worker.
thread_local bool onWorker = false;

void WorkerLoop() {
    onWorker = true;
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
        lock.unlock();
        Run(task);
        Ended(task.state);
        // Kept for its limit's line: the job's state is all the rest holds of it.
        std::shared_ptr<JobState> limited = task.state->limit != JobLimit::None ? task.state : nullptr;
        const bool lowered = task.state->everLowered;
        task.state.reset();
        if (lowered && (loweredWorkersStayIdle || !BackToNormal())) {
            // This worker ends rather than run a later job slowly, and takes no lock at idle priority, which
            // the window thread takes to start a job: the application's thread, at normal priority, lets the
            // next job of its kind begin and starts a worker in its place for the jobs that wait.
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

/// The never-destroyed object of that thread to which results are posted.
QObject* RelayOf(QThread* thread) {
    static std::mutex mutex;
    static auto* const relays = new std::map<QThread*, QObject*>;
    std::lock_guard<std::mutex> lock(mutex);
    QObject*& relay = (*relays)[thread];
    if (relay == nullptr) {
        relay = new QObject;
        relay->moveToThread(thread);
        // A thread that ends takes its relay's events with it; a later thread at the same address gets its
        // own relay.
        const QCoreApplication* app = QCoreApplication::instance();
        if (app == nullptr || thread != app->thread()) {
            QObject::connect(
                thread, &QThread::finished, relay,
                [thread] {
                    std::lock_guard<std::mutex> lock(mutex);
                    relays->erase(thread);
                },
                Qt::DirectConnection);
        }
    }
    return relay;
}

}  // namespace

namespace detail {

std::shared_ptr<JobState> MakeJob(QObject* context, JobPriority priority) {
    auto state = std::make_shared<JobState>();
    state->priority = priority;
    state->everLowered = priority == JobPriority::Idle;
    if (context != nullptr) {
        state->context = context;
        state->relay = RelayOf(context->thread());
        const QCoreApplication* app = QCoreApplication::instance();
        if (app != nullptr && context->thread() == app->thread()) {
            TheWorkers().appRelay = state->relay;
        }
        std::weak_ptr<JobState> weak = state;
        state->contextGone = QObject::connect(
            context, &QObject::destroyed, context,
            [weak] {
                if (std::shared_ptr<JobState> job = weak.lock()) {
                    job->context = nullptr;
                    job->dropped = true;
                    job->stop.request_stop();
                }
            },
            Qt::DirectConnection);
    }
    Workers& workers = TheWorkers();
    std::lock_guard<std::mutex> lock(workers.mutex);
    // Jobs ended and let go are pruned once their count has doubled: a constant time per job.
    if (workers.made.size() >= 2 * workers.madeAfterPruning + 16) {
        std::erase_if(workers.made, [](const std::weak_ptr<JobState>& job) { return job.expired(); });
        workers.madeAfterPruning = workers.made.size();
    }
    workers.made.push_back(state);
    return state;
}

void Enqueue(const std::shared_ptr<JobState>& state, std::function<void(std::stop_token)> body, JobLimit limit) {
    state->limit = limit;
    if (PerContext(limit) && state->context != nullptr) {
        state->scope = ScopeOf(state->context);
    }
    Workers& workers = TheWorkers();
    std::lock_guard<std::mutex> lock(workers.mutex);
    ++workers.running;
    if (limit != JobLimit::None) {
        Line& line = LineOf(workers, *state);
        if (line.running >= MaxRunning(limit)) {
            line.waiting.push_back({state, std::move(body)});
            return;
        }
        ++line.running;
    }
    workers.queue.push_back({state, std::move(body)});
    Dispatch(workers);
}

/// Takes a job stopped while it waits for its limit out of the line: it never begins, and counts no more.
void Withdraw(const std::shared_ptr<JobState>& state) {
    if (state->limit == JobLimit::None) {
        return;
    }
    Workers& workers = TheWorkers();
    Task withdrawn;  // let go out of the lock
    {
        std::lock_guard<std::mutex> lock(workers.mutex);
        std::deque<Task>& waiting = LineOf(workers, *state).waiting;
        auto found =
            std::find_if(waiting.begin(), waiting.end(), [&state](const Task& task) { return task.state == state; });
        if (found == waiting.end()) {
            Prune(workers, *state);
            return;
        }
        withdrawn = std::move(*found);
        waiting.erase(found);
        Prune(workers, *state);
    }
    Ended(withdrawn.state, false);
}

void PostResult(const std::shared_ptr<JobState>& state, std::function<void()> deliver) {
    if (state->dropped || state->relay == nullptr) {
        return;
    }
    // Whether the context is still there, and the result still wanted, is decided on the context's thread,
    // where the context is destroyed.
    QMetaObject::invokeMethod(
        state->relay,
        [state, deliver = std::move(deliver)]() mutable {
            if (state->context == nullptr || state->dropped) {
                // A result not wanted may hold a whole book: it is let go beside the window too.
                ReleaseBeside(std::make_shared<std::function<void()>>(std::move(deliver)));
                return;
            }
            state->delivered = true;
            deliver();
        },
        Qt::QueuedConnection);
    PauseAfterPosting();
}

void SetPauseAfterPostingForTests(void (*pause)()) {
    pauseAfterPosting = pause;
}

void SetLoweredWorkersStayIdleForTests(bool stay) {
    loweredWorkersStayIdle = stay;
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
    state_->dropped = true;
    state_->stop.request_stop();
    detail::Withdraw(state_);
}

void Job::AskToStop() {
    if (state_) {
        state_->stop.request_stop();
    }
}

void Job::LowerToIdle() {
    if (!state_ || state_->priority.exchange(JobPriority::Idle) == JobPriority::Idle) {
        return;
    }
    state_->everLowered = true;
    // Not waited for (a job raised again may have a worker at idle priority that holds it as the job ends):
    // a worker that holds it is beginning the job, and then lowers itself, or is done with it.
    std::unique_lock<std::mutex> lock(state_->mutex, std::try_to_lock);
    if (lock.owns_lock() && state_->onThread) {
        SetPriority(state_->thread, JobPriority::Idle);
    }
}

void Job::RaiseToNormal() {
    if (!state_ || state_->priority.exchange(JobPriority::Normal) == JobPriority::Normal) {
        return;
    }
    // The worker takes this lock at idle priority once the job has ended: waiting for it could hold the
    // window until a busy processor lets that worker run. One that holds it is beginning the job (at normal
    // priority now) or done with it.
    std::unique_lock<std::mutex> lock(state_->mutex, std::try_to_lock);
    if (lock.owns_lock() && state_->onThread) {
        SetPriority(state_->thread, JobPriority::Normal);
    }
}

void Job::WhenEnded(std::function<void()> ended) {
    if (state_) {
        state_->ended = std::move(ended);
    }
}

bool Job::Running() const {
    return state_ && !state_->dropped && !state_->delivered;
}

void StopAllJobs() {
    Workers& workers = TheWorkers();
    std::deque<Task> notBegun;
    std::vector<std::shared_ptr<JobState>> made;
    {
        std::lock_guard<std::mutex> lock(workers.mutex);
        notBegun.swap(workers.queue);
        for (const Task& task : notBegun) {
            if (task.state->limit != JobLimit::None) {
                --LineOf(workers, *task.state).running;  // handed over, never to begin
            }
        }
        for (auto& [key, line] : workers.lines) {
            std::move(line.waiting.begin(), line.waiting.end(), std::back_inserter(notBegun));
            line.waiting.clear();
        }
        std::erase_if(workers.lines, [](const auto& entry) { return entry.second.running == 0; });
        workers.running -= static_cast<int>(notBegun.size());
        for (const auto& weak : workers.made) {
            if (std::shared_ptr<JobState> state = weak.lock()) {
                made.push_back(std::move(state));
            }
        }
    }
    for (const auto& state : made) {
        state->dropped = true;
        state->stop.request_stop();
    }
    for (const Task& task : notBegun) {
        TellEnd(task.state);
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
    if (onWorker) {
        // Already beside the window: let go here. A job of its own would take the workers' lock, perhaps at
        // idle priority, which the window thread takes to start a job.
        held.reset();
        return;
    }
    detail::Enqueue(
        detail::MakeJob(nullptr, JobPriority::Normal),
        [held = std::move(held)](std::stop_token) mutable { held.reset(); }, JobLimit::None);
}

int JobsRunning() {
    return TheWorkers().running;
}

}  // namespace platform
