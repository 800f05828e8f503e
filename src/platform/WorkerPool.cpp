#include "platform/WorkerPool.h"

#include <QCoreApplication>
#include <QThread>
#include <QThreadPool>
#include <algorithm>

namespace platform {

QThreadPool* MakeWorkerPool(int minThreads) {
    auto* pool = new QThreadPool;
    pool->setMaxThreadCount(std::max(minThreads, QThread::idealThreadCount()));
    if (QCoreApplication* app = QCoreApplication::instance()) {
        // Work not begun is dropped; work under way is not waited for (the process ends without it).
        QObject::connect(app, &QCoreApplication::aboutToQuit, pool, [pool] { pool->clear(); });
    }
    return pool;
}

}  // namespace platform
