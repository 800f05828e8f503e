#pragma once

#include "platform/BackgroundJob.h"

#include <pthread.h>

namespace platform::detail {

/// Sets a worker thread's scheduling for a job of that priority.
void SetPriority(pthread_t thread, JobPriority priority);
/// True when this thread runs at normal priority again after a job lowered it. An unprivileged thread may
/// not always leave idle priority; such a worker ends rather than run a later job slowly.
bool BackToNormal();

}  // namespace platform::detail
