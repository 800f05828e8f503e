#pragma once

// How a worker hands a job's result, or its end, to the thread of the job's context.
#include <QObject>
#include <functional>

namespace platform::detail {

/// A new object that runs, on its own thread, the calls posted to it; never destroyed by the job service.
QObject* MakeRelay();

/// Runs `call` on the relay's thread, from its event loop, in the order posted. Never waits.
void PostToRelay(QObject* relay, std::function<void()> call);

}  // namespace platform::detail
