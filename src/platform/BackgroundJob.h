#pragma once

#include "platform/JobLimits.h"

#include <QEvent>
#include <QObject>
#include <exception>
#include <functional>
#include <memory>
#include <stop_token>
#include <type_traits>
#include <utility>

namespace platform {

namespace detail {
struct JobState;
/// A job that has not begun: its stop state, tied to the context.
std::shared_ptr<JobState> MakeJob(QObject* context);
/// Hands the job's body to a worker thread, at once or once a job of its limit has ended.
void Enqueue(const std::shared_ptr<JobState>& state, std::function<void(std::stop_token)> body, JobLimit limit);
/// Runs `deliver` on the context's thread from its event loop, unless the context is gone or the job's
/// result was dropped in the meantime (checked again there).
void PostResult(const std::shared_ptr<JobState>& state, std::function<void()> deliver);
/// For tests: `pause` runs in the worker right after each post to a context's thread, where a worker may lose
/// the processor to the thread it woke, for long on a busy machine. Null for none.
void SetPauseAfterPostingForTests(void (*pause)());
}  // namespace detail

class Job;

/// Runs `work(stop_token)` in a worker thread and hands what it returns to `deliver` on the thread of
/// `context`, from its event loop; when `work` throws, `failed(std::exception_ptr)` gets what it threw
/// there instead (a std::bad_alloc from poppler on a hostile book is enough), so whoever waits for the
/// result hears of the job's end either way. Workers are made as jobs need them, so a job that never ends holds
/// only its own thread; idle workers end after a while. A job of a limited kind (JobLimits.h) waits while
/// as many jobs of its kind run as the limit allows. Every job runs at the same priority, its full share of
/// the processor: no job is lowered, as no unprivileged thread may raise its priority again, and one lowered
/// on a busy machine gets no processor, holding its memory, its place and the locks it took, for good.
template <class Work, class Deliver, class Failed>
Job RunBeside(QObject* context, Work work, Deliver deliver, Failed failed, JobLimit limit);
template <class Work, class Deliver, class Failed>
Job RunBeside(QObject* context, Work work, Deliver deliver, Failed failed);

/// One piece of work beside the window thread, started by RunBeside. This is the program's only way of
/// running work in another thread, so that every job stops by the same rule:
/// - the job gets a stop token and is asked to stop when its handle is dropped or reassigned, when Stop()
///   runs, when the context object is destroyed, and when the program quits (StopAllJobs);
/// - nobody ever waits for a job: a job that cannot stop at once (poppler inside a broken file) runs on in
///   its own thread, holds nothing of its owner, and its result goes nowhere;
/// - a result, or the failure of a job that threw, reaches the context's thread through its event loop,
///   never after the context is gone and never after Stop();
/// - a job stopped while it waits for its limit never begins.
///
///     job_ = platform::RunBeside(this, [file](std::stop_token stop) { return CountPages(file, stop); },
///                                [this](int pages) { ShowCount(pages); },
///                                [this](std::exception_ptr why) { TellCountFailed(why); });
class Job {
  public:
    Job() = default;
    Job(Job&&) noexcept = default;
    /// Stops the job held before.
    Job& operator=(Job&& other) noexcept;
    /// Stops the job (never waits for it).
    ~Job();
    Job(const Job&) = delete;
    Job& operator=(const Job&) = delete;

    /// Asks the job to stop and drops its result.
    void Stop();
    /// True from the start until the result was delivered or dropped.
    bool Running() const;
    /// `ended` runs from the context's event loop once the job has ended, however it ended: after its result
    /// was delivered, or with none (stopped, every job stopped, never begun); never after the context is
    /// gone. For a wait on the result, which a stop would otherwise leave waiting. Set it on the context's
    /// thread, before that thread goes back to its event loop.
    void WhenEnded(std::function<void()> ended);
    /// Lets the job run on without this handle: it is still stopped by its context and at quit.
    void Release() { state_.reset(); }

  private:
    template <class Work, class Deliver, class Failed>
    friend Job RunBeside(QObject* context, Work work, Deliver deliver, Failed failed, JobLimit limit);
    explicit Job(std::shared_ptr<detail::JobState> state) : state_(std::move(state)) {}

    std::shared_ptr<detail::JobState> state_;
};

template <class Work, class Deliver, class Failed>
Job RunBeside(QObject* context, Work work, Deliver deliver, Failed failed, JobLimit limit) {
    using Result = std::invoke_result_t<Work&, std::stop_token>;
    std::shared_ptr<detail::JobState> state = detail::MakeJob(context);
    detail::Enqueue(
        state,
        [state, work = std::move(work), deliver = std::move(deliver),
         failed = std::move(failed)](std::stop_token stop) mutable {
            try {
                if constexpr (std::is_void_v<Result>) {
                    work(stop);
                    detail::PostResult(state, [deliver = std::move(deliver)]() mutable { deliver(); });
                } else {
                    detail::PostResult(state, [deliver = std::move(deliver), result = work(stop)]() mutable {
                        deliver(std::move(result));
                    });
                }
            } catch (...) {
                detail::PostResult(state, [failed = std::move(failed), why = std::current_exception()]() mutable {
                    failed(std::move(why));
                });
            }
        },
        limit);
    return Job(std::move(state));
}

template <class Work, class Deliver, class Failed>
Job RunBeside(QObject* context, Work work, Deliver deliver, Failed failed) {
    return RunBeside(context, std::move(work), std::move(deliver), std::move(failed), JobLimit::None);
}

/// Asks every job made so far to stop and drops its result; jobs not begun never begin. For the program's
/// end: the process then ends without waiting for jobs inside a library.
void StopAllJobs();

/// Lets go of what `held` holds in a worker thread, as its last holder there: freeing a long book's poppler
/// document takes milliseconds, which the window must not spend. Nothing is delivered. At quit, what was not
/// let go yet is kept until the process ends.
void ReleaseBeside(std::shared_ptr<void> held);

/// A call for the event loop of the thread that makes this, posted later from any thread (a job's worker
/// included) the way a job's result is handed over, so that a race detector sees the hand-over too. For what
/// must follow a job whatever became of its result: delivered, dropped by a stop, or its context gone.
class LaterCall {
  public:
    LaterCall();
    ~LaterCall();
    LaterCall(const LaterCall&) = delete;
    LaterCall& operator=(const LaterCall&) = delete;

    /// Runs `call` on the maker's thread from its event loop; a call posted after the first is dropped.
    void Post(std::function<void()> call);

  private:
    QObject* relay_;
    std::unique_ptr<QEvent> event_;  ///< made on the maker's thread, as a job's events are
};

/// How many jobs were started and have not ended yet, whether a worker runs them or they still wait for one
/// (for tests and measurements).
int JobsRunning();

}  // namespace platform
