#pragma once

#include "platform/BackgroundJob.h"

#include <pthread.h>

namespace platform::detail {

/// Sets a worker thread's scheduling for a job of that priority.
void SetPriority(pthread_t thread, JobPriority priority);
/// A new worker's scheduling for jobs at normal priority (a thread starts with its maker's).
void StartAtNormalPriority();

}  // namespace platform::detail
