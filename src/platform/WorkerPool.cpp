#include "platform/WorkerPool.h"

#include <QCoreApplication>
#include <QThread>
#include <QThreadPool>
#include <algorithm>

namespace platform {

namespace {

// How long quitting waits for work under way.
constexpr int kQuitGraceMs = 2000;

}  // namespace

QThreadPool* MakeWorkerPool(int minThreads) {
    auto* pool = new QThreadPool;
    pool->setMaxThreadCount(std::max(minThreads, QThread::idealThreadCount()));
    if (QCoreApplication* app = QCoreApplication::instance()) {
        QObject::connect(app, &QCoreApplication::aboutToQuit, pool, [pool] {
            pool->clear();
            pool->waitForDone(kQuitGraceMs);
        });
    }
    return pool;
}

}  // namespace platform
