#pragma once

// How a worker hands a job's result, or its end, to the thread of the job's context.
#include <QEvent>
#include <QObject>
#include <functional>
#include <memory>

namespace platform::detail {

/// A new object that runs, on its own thread, the calls posted to it; never destroyed by the job service.
QObject* MakeRelay();

/// An empty call to post to a relay, made on the relay's thread ahead of time: whatever reads the event on that
/// thread before the relay (an application's event filter) reads what that thread made.
std::unique_ptr<QEvent> MakeRelayCall();

/// Runs `call` on the relay's thread, from its event loop, in the order posted, through `made` (one that
/// MakeRelayCall made, or null for one made here). Never waits.
void PostToRelay(QObject* relay, std::unique_ptr<QEvent> made, std::function<void()> call);

}  // namespace platform::detail
