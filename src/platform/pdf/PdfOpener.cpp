#include "platform/pdf/PdfOpener.h"

#include "platform/pdf/PdfDocument.h"

#include <pthread.h>
#include <sched.h>
#include <QMetaObject>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <mutex>
#include <system_error>
#include <thread>

namespace platform {

/// What the opening threads share with the opener; it outlives the opener while a thread runs.
struct PdfOpener::Shared {
    std::mutex mutex;
    std::condition_variable ended;
    PdfOpener* owner = nullptr;  ///< null once the opener is going away
    int running = 0;             ///< threads opening or measuring
    std::atomic<bool> stop{false};
};

namespace {

// How long the opener, when it goes away, waits for its threads to end (measuring stops within a page,
// well under a millisecond); an opening that poppler takes longer over is not waited for.
constexpr auto kStopGrace = std::chrono::seconds(2);

}  // namespace

PdfOpener::PdfOpener(QObject* parent) : QObject(parent), shared_(std::make_shared<Shared>()) {
    shared_->owner = this;
}

PdfOpener::~PdfOpener() {
    std::unique_lock<std::mutex> lock(shared_->mutex);
    shared_->owner = nullptr;
    shared_->stop = true;
    // Not left opening or measuring while the program ends.
    shared_->ended.wait_for(lock, kStopGrace, [this] { return shared_->running == 0; });
}

void PdfOpener::Open(const FolderItem& file, int pageIndex, Opened done) {
    auto deliver = [this, done = std::move(done)](std::shared_ptr<PdfDocument> document) {
        --pending_;
        done(std::move(document));
    };
    ++pending_;
    {
        std::lock_guard<std::mutex> lock(shared_->mutex);
        ++shared_->running;
    }
    try {
        std::thread([shared = shared_, file, pageIndex, deliver = std::move(deliver)] {
            std::shared_ptr<PdfDocument> document = PdfDocument::OpenForPage(file, pageIndex);
            bool measure = false;
            {
                std::lock_guard<std::mutex> lock(shared->mutex);
                if (PdfOpener* owner = shared->owner) {
                    QMetaObject::invokeMethod(
                        owner, [deliver, document] { deliver(document); }, Qt::QueuedConnection);
                    measure = document->isOpen();
                }
            }
            if (measure) {
                // Only time that nothing else wants: the page's render goes first.
                sched_param param{};
                pthread_setschedparam(pthread_self(), SCHED_IDLE, &param);
                document->measureRemainingPages([&shared] { return shared->stop.load(); });
            }
            document.reset();
            std::lock_guard<std::mutex> lock(shared->mutex);
            --shared->running;
            shared->ended.notify_all();
        }).detach();
    } catch (const std::system_error&) {
        {
            std::lock_guard<std::mutex> lock(shared_->mutex);
            --shared_->running;
        }
        // No thread to be had: the document is opened here rather than not at all.
        std::shared_ptr<PdfDocument> document = PdfDocument::OpenForPage(file, pageIndex);
        QMetaObject::invokeMethod(
            this, [deliver, document] { deliver(document); }, Qt::QueuedConnection);
    }
}

}  // namespace platform
