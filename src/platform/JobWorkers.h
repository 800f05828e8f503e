#pragma once

#include "platform/JobLimitQueues.h"
#include "platform/JobState.h"

#include <atomic>
#include <condition_variable>
#include <cstddef>
#include <deque>
#include <memory>
#include <mutex>
#include <vector>

namespace platform::detail {

/// The workers and what they share; never destroyed, so that a job running on at the program's end never
/// meets a destroyed mutex.
struct Workers {
    std::mutex mutex;  ///< guards what follows
    std::condition_variable work;
    std::deque<Task> queue;
    std::vector<std::weak_ptr<JobState>> made;  ///< jobs made, those ended and let go pruned now and then
    size_t madeAfterPruning = 0;
    int idle = 0;
    std::atomic<int> threads{0};
    std::atomic<int> running{0};  ///< jobs given to the workers and not ended, begun or not
    JobLimitQueues limits;
};

Workers& TheWorkers();

/// Under the workers' lock, with a task just queued: an idle worker takes it, or a new one.
void Dispatch(Workers& workers);

/// Tells the context's thread that the job has ended, after its result if it has one.
void TellEnd(const std::shared_ptr<JobState>& state);

/// The job's end, begun or not: its hook goes off the context, and it counts no more. `pause` for a worker.
void Ended(const std::shared_ptr<JobState>& state, bool pause = true);

/// Runs the test's pause after a post to a context's thread, if any (SetPauseAfterPostingForTests).
void PauseAfterPosting();

/// Whether this thread is a worker.
bool OnWorker();

}  // namespace platform::detail
