#include "platform/pdf/PdfOpener.h"

#include "platform/pdf/PdfDocument.h"

#include <pthread.h>
#include <sched.h>
#include <QMetaObject>
#include <mutex>
#include <system_error>
#include <thread>

namespace platform {

/// What the opening threads share with the opener; it outlives the opener while a thread runs.
struct PdfOpener::Shared {
    std::mutex mutex;
    PdfOpener* owner = nullptr;  ///< null once the opener is going away
};

PdfOpener::PdfOpener(QObject* parent) : QObject(parent), shared_(std::make_shared<Shared>()) {
    shared_->owner = this;
}

PdfOpener::~PdfOpener() {
    std::lock_guard<std::mutex> lock(shared_->mutex);
    shared_->owner = nullptr;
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
                if (PdfOpener* owner = shared->owner) {
                    QMetaObject::invokeMethod(
                        owner, [deliver, document] { deliver(document); }, Qt::QueuedConnection);
                }
            }
            if (document->isOpen()) {
                // Only time that nothing else wants: the page's render goes first.
                sched_param param{};
                pthread_setschedparam(pthread_self(), SCHED_IDLE, &param);
                document->measureRemainingPages();
            }
        }).detach();
    } catch (const std::system_error&) {
        // No thread to be had: the document is opened here rather than not at all.
        std::shared_ptr<PdfDocument> document = PdfDocument::OpenForPage(file, pageIndex);
        QMetaObject::invokeMethod(
            this, [deliver, document] { deliver(document); }, Qt::QueuedConnection);
    }
}

}  // namespace platform
