#include "display/PageRenderer.h"

#include "platform/pdf/PdfDocument.h"

#include <QMetaObject>
#include <algorithm>
#include <chrono>

#ifdef __GLIBC__
#include <malloc.h>
#endif

namespace {

/// Page renders allocate and free buffers of tens of megabytes. By default glibc hands such memory back
/// to the system at once from a worker thread's heap and maps it in again for the next page, page fault
/// by page fault, which made a page rendered in the worker a third slower than the same render on the
/// window's thread. Keeping up to 128 MB of freed memory (and serving blocks below 32 MB from the heap)
/// removes those faults; the amount kept stays bounded.
void KeepRenderMemory() {
#ifdef __GLIBC__
    static std::once_flag once;
    std::call_once(once, [] {
        mallopt(M_MMAP_THRESHOLD, 32 * 1024 * 1024);
        mallopt(M_TRIM_THRESHOLD, 128 * 1024 * 1024);
    });
#endif
}

}  // namespace

PageRenderer::PageRenderer(QObject* parent) : QObject(parent) {
    KeepRenderMemory();
    worker_ = std::thread([this] { Run(); });
}

PageRenderer::~PageRenderer() {
    {
        std::lock_guard<std::mutex> lock(mutex_);
        stop_ = true;
        queue_.clear();
        if (runningCancel_) {
            runningCancel_->store(true);
        }
    }
    wake_.notify_all();
    worker_.join();
}

void PageRenderer::setWanted(std::vector<RenderJob> jobs) {
    std::lock_guard<std::mutex> lock(mutex_);
    queue_.clear();
    bool runningWanted = false;
    for (RenderJob& job : jobs) {
        if (!job.document || cache_.Contains(job.key) ||
            std::find(delivering_.begin(), delivering_.end(), job.key) != delivering_.end()) {
            continue;
        }
        if (running_ && job.key == runningKey_) {
            runningWanted = true;
            continue;
        }
        queue_.push_back(std::move(job));
    }
    if (running_ && !runningWanted && runningCancel_) {
        runningCancel_->store(true);
    }
    wake_.notify_all();
}

bool PageRenderer::busy() const {
    std::lock_guard<std::mutex> lock(mutex_);
    return running_ || !queue_.empty();
}

void PageRenderer::waitUntilIdle() {
    std::unique_lock<std::mutex> lock(mutex_);
    idle_.wait(lock, [this] { return !running_ && queue_.empty(); });
}

void PageRenderer::Run() {
    std::unique_lock<std::mutex> lock(mutex_);
    while (true) {
        wake_.wait(lock, [this] { return stop_ || !queue_.empty(); });
        if (stop_) {
            return;
        }
        RenderJob job = std::move(queue_.front());
        queue_.pop_front();
        running_ = true;
        runningKey_ = job.key;
        runningCancel_ = std::make_shared<std::atomic<bool>>(false);
        std::shared_ptr<std::atomic<bool>> cancel = runningCancel_;
        lock.unlock();

        bool aborted = false;
        QImage image =
            job.document->renderPage(job.key.page, job.xres, job.yres, job.key.antialias, cancel.get(), &aborted);
        lock.lock();
        running_ = false;
        runningCancel_.reset();
        if (aborted && !cancel->load() && !stop_) {
            // The window thread needed the document for a moment: try again once it is done with it.
            queue_.push_front(std::move(job));
            lock.unlock();
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
            lock.lock();
        } else if (!aborted) {
            // A page that poppler cannot draw still arrives (as a blank page), so nobody waits for it for ever.
            if (image.isNull()) {
                QSize size = job.key.pixelSize.expandedTo(QSize(1, 1));
                image = QImage(size, QImage::Format_RGB32);
                image.fill(Qt::white);
            }
            RenderKey key = job.key;
            delivering_.push_back(key);
            QMetaObject::invokeMethod(
                this,
                [this, key, image] {
                    {
                        std::lock_guard<std::mutex> guard(mutex_);
                        delivering_.erase(std::remove(delivering_.begin(), delivering_.end(), key), delivering_.end());
                    }
                    cache_.Insert(key, image);
                    emit pageRendered();
                },
                Qt::QueuedConnection);
        }
        if (!running_ && queue_.empty()) {
            idle_.notify_all();
        }
    }
}
