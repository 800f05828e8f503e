#pragma once

// What the job service keeps of one job, shared by its handle, its worker and the limit queues.
#include "platform/BackgroundJob.h"

#include <QEvent>
#include <QMetaObject>
#include <QObject>
#include <QtGlobal>
#include <atomic>
#include <functional>
#include <memory>
#include <stop_token>

namespace platform::detail {

struct JobState {
    std::stop_source stop;
    /// Where the worker posts the result and the job's end: an object of the context's thread that is never
    /// destroyed, so that no lock need keep the context alive while posting. A worker may lose the processor
    /// to the thread its post wakes and not get it back for long on a busy machine: it must hold no lock that
    /// this thread then waits for.
    QObject* relay = nullptr;
    /// The events that carry the result and the end to the relay, made with the job on the context's thread
    /// (JobRelay.h); taken by the worker as it posts.
    std::unique_ptr<QEvent> resultCall;
    std::unique_ptr<QEvent> endCall;
    // On the context's thread only:
    QObject* context = nullptr;  ///< null once the context is destroyed
    QMetaObject::Connection contextGone;
    std::function<void()> ended;  ///< told once the job has ended (Job::WhenEnded)

    std::atomic<bool> dropped{false};    ///< the result goes nowhere
    std::atomic<bool> delivered{false};  ///< the result was handed over
    JobLimit limit = JobLimit::None;     ///< set before the job is handed over
    quint64 scope = 0;                   ///< whose jobs its limit counts: 0 all, else its context's number
};

/// A job handed to the workers, with its body.
struct Task {
    std::shared_ptr<JobState> state;
    std::function<void(std::stop_token)> body;
};

}  // namespace platform::detail
