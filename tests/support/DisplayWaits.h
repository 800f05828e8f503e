#pragma once

#include "display/NewSmartCanvas.h"
#include "display/PageRenderer.h"

#include <QCoreApplication>
#include <QTimer>
#include <functional>

namespace testing_support {

/// Runs the event loop until `busy` answers false. Sleeps between events (a result is one, and a timer
/// wakes it now and then for state that changes without one): a thread spinning here would take half the
/// processor from the jobs it waits for on a single or busy processor.
inline void RunEventsWhile(const std::function<bool()>& busy) {
    QTimer wake;
    wake.start(50);
    while (busy()) {
        QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
    }
}

/// Until the renderer has rendered every page it wants, or waits to render.
inline void WaitUntilIdle(PageRenderer& renderer) {
    RunEventsWhile([&renderer] { return renderer.busy(); });
}

/// Until no page of the canvas loads, nor its page count, nor its page ahead.
inline void WaitUntilLoaded(NewSmartCanvas& canvas) {
    RunEventsWhile([&canvas] { return canvas.IsBusy(); });
}

}  // namespace testing_support
