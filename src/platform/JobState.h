#pragma once

// What the job service keeps of one job, shared by its handle, its worker and the limit queues.
#include "platform/BackgroundJob.h"

#include <pthread.h>
#include <QMetaObject>
#include <QObject>
#include <QtGlobal>
#include <atomic>
#include <functional>
#include <memory>
#include <mutex>
#include <stop_token>

namespace platform::detail {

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
    /// Lowered at some time: its worker stays at idle priority and ends with the job.
    std::atomic<bool> everLowered{false};
    JobLimit limit = JobLimit::None;  ///< set before the job is handed over
    quint64 scope = 0;                ///< whose jobs its limit counts: 0 all, else its context's number
    std::mutex mutex;                 ///< guards what follows, between LowerToIdle and the worker
    bool onThread = false;            ///< a worker runs the body; `thread` is that worker
    pthread_t thread{};
};

/// A job handed to the workers, with its body.
struct Task {
    std::shared_ptr<JobState> state;
    std::function<void(std::stop_token)> body;
};

}  // namespace platform::detail
