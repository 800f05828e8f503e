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
    int measuring = 0;           ///< threads measuring pages
    std::atomic<bool> stop{false};
};

namespace {

// How long the opener, when it goes away, waits for its threads to stop measuring (a page takes well
// under a millisecond); an opening still in poppler's hands is not waited for.
constexpr auto kStopGrace = std::chrono::seconds(2);

}  // namespace

PdfOpener::PdfOpener(QObject* parent) : QObject(parent), shared_(std::make_shared<Shared>()) {
    shared_->owner = this;
}

PdfOpener::~PdfOpener() {
    std::unique_lock<std::mutex> lock(shared_->mutex);
    shared_->owner = nullptr;
    shared_->stop = true;
    // Not left measuring while the program ends.
    shared_->ended.wait_for(lock, kStopGrace, [this] { return shared_->measuring == 0; });
}

void PdfOpener::Open(const FolderItem& file, int pageIndex, Opened done) {
    auto deliver = [this, done = std::move(done)](std::shared_ptr<PdfDocument> document) {
        --pending_;
        done(std::move(document));
    };
    ++pending_;
    try {
        std::thread([shared = shared_, file, pageIndex, deliver = std::move(deliver)] {
            std::shared_ptr<PdfDocument> document = PdfDocument::OpenForPage(file, pageIndex);
            {
                std::lock_guard<std::mutex> lock(shared->mutex);
                PdfOpener* owner = shared->owner;
                if (owner == nullptr) {
                    return;
                }
                QMetaObject::invokeMethod(
                    owner, [deliver, document] { deliver(document); }, Qt::QueuedConnection);
                if (!document->isOpen()) {
                    return;
                }
                ++shared->measuring;
            }
            // Only time that nothing else wants: the page's render goes first.
            sched_param param{};
            pthread_setschedparam(pthread_self(), SCHED_IDLE, &param);
            document->measureRemainingPages([&shared] { return shared->stop.load(); });
            document.reset();
            std::lock_guard<std::mutex> lock(shared->mutex);
            --shared->measuring;
            shared->ended.notify_all();
        }).detach();
    } catch (const std::system_error&) {
        // No thread to be had: the document is opened here rather than not at all.
        std::shared_ptr<PdfDocument> document = PdfDocument::OpenForPage(file, pageIndex);
        QMetaObject::invokeMethod(
            this, [deliver, document] { deliver(document); }, Qt::QueuedConnection);
    }
}

}  // namespace platform
