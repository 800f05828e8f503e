#include "platform/JobThreadPriority.h"

#include "platform/JobState.h"

#include <sched.h>
#include <mutex>

namespace platform {

namespace detail {

namespace {

// Workers run jobs at normal priority as batch threads: as large a share of the processor as the window
// thread, but a worker woken for a job never takes the processor from the thread that woke it. As plain
// threads, a page turn that started a render lost a scheduler slice (milliseconds) to it on a busy or
// single processor before it could paint.
constexpr int kNormalPolicy = SCHED_BATCH;

}  // namespace

void SetPriority(pthread_t thread, JobPriority priority) {
    sched_param param{};
    pthread_setschedparam(thread, priority == JobPriority::Idle ? SCHED_IDLE : kNormalPolicy, &param);
}

void StartAtNormalPriority() {
    sched_param param{};
    pthread_setschedparam(pthread_self(), kNormalPolicy, &param);
}

}  // namespace detail

void Job::LowerToIdle() {
    if (!state_ || state_->priority.exchange(JobPriority::Idle) == JobPriority::Idle) {
        return;
    }
    state_->everLowered = true;
    // Not waited for (a worker at idle priority may hold it as its job ends): a worker that holds it is
    // beginning the job, and then lowers itself, or is done with it.
    std::unique_lock<std::mutex> lock(state_->mutex, std::try_to_lock);
    if (lock.owns_lock() && state_->onThread) {
        detail::SetPriority(state_->thread, JobPriority::Idle);
    }
}

}  // namespace platform
