#include "platform/pdf/PdfRenderSource.h"

#include "platform/RegularFile.h"

#include <poppler-qt6.h>

#include <QVariant>

namespace platform {

namespace {

// Poppler documents kept for the next renders; more only live while that many renders run at once.
constexpr size_t kIdleDocuments = 2;

/// What poppler's abort check asks, and whether it ever told poppler to stop: a render cancelled after
/// its last check (a scanned page is one image, drawn between two checks) is whole.
struct AbortCheck {
    const PdfRenderSource::StopCheck* shouldStop = nullptr;
    bool stopped = false;
};

bool ShouldAbort(const QVariant& payload) {
    auto* check = reinterpret_cast<AbortCheck*>(payload.value<quintptr>());
    if (!check->stopped && *check->shouldStop && (*check->shouldStop)()) {
        check->stopped = true;
    }
    return check->stopped;
}

}  // namespace

PdfRenderSource::PdfRenderSource(QString path) : path_(std::move(path)) {}

PdfRenderSource::~PdfRenderSource() = default;

bool PdfRenderSource::Prepare() {
    std::unique_ptr<Poppler::Document> document = Take();
    const bool open = document != nullptr;
    Give(std::move(document));
    return open;
}

std::unique_ptr<Poppler::Document> PdfRenderSource::Take() {
    {
        std::lock_guard<std::mutex> lock(mutex_);
        if (!idle_.empty()) {
            std::unique_ptr<Poppler::Document> document = std::move(idle_.back());
            idle_.pop_back();
            return document;
        }
    }
    if (!IsRegularFile(path_)) {
        return nullptr;
    }
    std::unique_ptr<Poppler::Document> document = Poppler::Document::load(path_);
    if (!document || document->isLocked()) {
        return nullptr;
    }
    return document;
}

void PdfRenderSource::Give(std::unique_ptr<Poppler::Document> document) {
    if (!document) {
        return;
    }
    std::lock_guard<std::mutex> lock(mutex_);
    if (idle_.size() < kIdleDocuments) {
        idle_.push_back(std::move(document));
    }
}

QImage PdfRenderSource::Render(int index, double xres, double yres, bool antialias, const StopCheck& shouldStop,
                               bool* aborted) {
    if (aborted != nullptr) {
        *aborted = false;
    }
    if (shouldStop && shouldStop()) {  // stopped before it began
        if (aborted != nullptr) {
            *aborted = true;
        }
        return {};
    }
    std::unique_ptr<Poppler::Document> document = Take();
    if (!document || index < 0 || index >= document->numPages()) {
        Give(std::move(document));
        return {};
    }
    QImage image;
    if (std::unique_ptr<Poppler::Page> page = document->page(index)) {
        document->setRenderHint(Poppler::Document::Antialiasing, antialias);
        document->setRenderHint(Poppler::Document::TextAntialiasing, antialias);
        AbortCheck check{&shouldStop};
        image = page->renderToImage(xres, yres, -1, -1, -1, -1, Poppler::Page::Rotate0, nullptr, nullptr, &ShouldAbort,
                                    QVariant::fromValue(reinterpret_cast<quintptr>(&check)));
        // poppler hands back what it drew before it stopped: a part of a page is no page.
        if (check.stopped) {
            image = QImage();
            if (aborted != nullptr) {
                *aborted = true;
            }
        }
    }
    Give(std::move(document));
    return image;
}

}  // namespace platform
