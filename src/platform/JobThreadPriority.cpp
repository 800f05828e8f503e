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

bool BackToNormal() {
    sched_param param{};
    int policy = SCHED_OTHER;
    if (pthread_getschedparam(pthread_self(), &policy, &param) == 0 && policy == kNormalPolicy) {
        return true;
    }
    return pthread_setschedparam(pthread_self(), kNormalPolicy, &param) == 0;
}

}  // namespace detail

void Job::LowerToIdle() {
    if (!state_ || state_->priority.exchange(JobPriority::Idle) == JobPriority::Idle) {
        return;
    }
    state_->everLowered = true;
    // Not waited for (a job raised again may have a worker at idle priority that holds it as the job ends):
    // a worker that holds it is beginning the job, and then lowers itself, or is done with it.
    std::unique_lock<std::mutex> lock(state_->mutex, std::try_to_lock);
    if (lock.owns_lock() && state_->onThread) {
        detail::SetPriority(state_->thread, JobPriority::Idle);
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
        detail::SetPriority(state_->thread, JobPriority::Normal);
    }
}

}  // namespace platform
