#include "platform/BackgroundJob.h"

#include "platform/JobLimitQueues.h"
#include "platform/JobRelay.h"
#include "platform/JobState.h"
#include "platform/JobWorkers.h"

#include <QCoreApplication>
#include <QThread>
#include <algorithm>
#include <deque>
#include <iterator>
#include <map>
#include <mutex>
#include <optional>
#include <vector>

namespace platform {

namespace {

using detail::JobState;
using detail::Task;
using detail::TheWorkers;
using detail::Workers;

/// The never-destroyed object of that thread to which results are posted.
QObject* RelayOf(QThread* thread) {
    static std::mutex mutex;
    static auto* const relays = new std::map<QThread*, QObject*>;
    std::lock_guard<std::mutex> lock(mutex);
    QObject*& relay = (*relays)[thread];
    if (relay == nullptr) {
        relay = detail::MakeRelay();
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

std::shared_ptr<JobState> MakeJob(QObject* context) {
    auto state = std::make_shared<JobState>();
    if (context != nullptr) {
        state->context = context;
        state->relay = RelayOf(context->thread());
        state->resultCall = MakeRelayCall();
        state->endCall = MakeRelayCall();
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
    Task task{state, std::move(body)};
    if (!workers.limits.Admit(task)) {
        return;
    }
    workers.queue.push_back(std::move(task));
    Dispatch(workers);
}

/// Takes a job stopped while it waits for its limit out of the line: it never begins, and counts no more.
void Withdraw(const std::shared_ptr<JobState>& state) {
    if (state->limit == JobLimit::None) {
        return;
    }
    Workers& workers = TheWorkers();
    std::optional<Task> withdrawn;  // let go out of the lock
    {
        std::lock_guard<std::mutex> lock(workers.mutex);
        withdrawn = workers.limits.Withdraw(state);
    }
    if (withdrawn) {
        Ended(withdrawn->state, false);
    }
}

void PostResult(const std::shared_ptr<JobState>& state, std::function<void()> deliver) {
    if (state->dropped || state->relay == nullptr) {
        return;
    }
    // Whether the context is still there, and the result still wanted, is decided on the context's thread,
    // where the context is destroyed.
    PostToRelay(state->relay, std::move(state->resultCall), [state, deliver = std::move(deliver)]() mutable {
        if (state->context == nullptr || state->dropped) {
            // A result not wanted may hold a whole book: it is let go beside the window too.
            ReleaseBeside(std::make_shared<std::function<void()>>(std::move(deliver)));
            return;
        }
        state->delivered = true;
        deliver();
    });
    PauseAfterPosting();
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
            workers.limits.NeverBegins(*task.state);  // handed over, never to begin
        }
        std::deque<Task> waiting = workers.limits.TakeAllWaiting();
        std::move(waiting.begin(), waiting.end(), std::back_inserter(notBegun));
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
        detail::TellEnd(task.state);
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
    if (detail::OnWorker()) {
        // Already beside the window: let go here, rather than hand it to yet another worker.
        held.reset();
        return;
    }
    detail::Enqueue(
        detail::MakeJob(nullptr), [held = std::move(held)](std::stop_token) mutable { held.reset(); }, JobLimit::None);
}

LaterCall::LaterCall() : relay_(RelayOf(QThread::currentThread())), event_(detail::MakeRelayCall()) {}

LaterCall::~LaterCall() = default;

void LaterCall::Post(std::function<void()> call) {
    if (event_) {
        detail::PostToRelay(relay_, std::move(event_), std::move(call));
    }
}

int JobsRunning() {
    return TheWorkers().running;
}

}  // namespace platform
