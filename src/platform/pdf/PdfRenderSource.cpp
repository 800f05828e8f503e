#include "platform/pdf/PdfRenderSource.h"

#include "platform/BackgroundJob.h"
#include "platform/pdf/PdfLibrary.h"

#include <poppler-qt6.h>

#include <time.h>
#include <QVariant>
#include <algorithm>
#include <chrono>

namespace platform {

namespace {

// Poppler documents kept for the next renders; more only live while that many renders run at once. The one
// that walked farthest stays for the page asked for, the other serves the pages read ahead.
constexpr size_t kIdleDocuments = 2;
// Pages of the page tree that poppler walks in about a millisecond: a document this close to a page has
// as good as found it.
constexpr int kWalkedNearly = 64;

// A step of a render (the drawing between two of poppler's abort checks) that took this much of the
// processor has drawn a picture: a scanned page's one scan, which is nearly all the page's work. Shorter
// than any scan drawn at a size for the screen, longer than poppler's own start of a page (some tens of
// milliseconds on a big file).
constexpr auto kPictureStep = std::chrono::milliseconds(50);

/// The processor time the calling thread has used. A step is measured by the work it did, not by the
/// wall clock: a render on a busy machine may wait long between two checks without drawing anything, and
/// would otherwise be taken for one that drew a picture, and not stop.
std::chrono::nanoseconds ThreadProcessorTime() {
    timespec time{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &time);
    return std::chrono::seconds(time.tv_sec) + std::chrono::nanoseconds(time.tv_nsec);
}

/// What poppler's abort check asks, and whether it ever told poppler to stop: a render cancelled after
/// its last check is whole.
struct AbortCheck {
    const PdfRenderSource::StopCheck* shouldStop = nullptr;
    bool stopped = false;
    /// Once a picture is drawn the rest of the page costs next to nothing: stopping then would throw away
    /// the work done (poppler looks at its abort check only after a scanned page's one scan is drawn).
    bool keep = false;
    /// The render's thread's processor time at the last check (the check runs on that thread).
    std::chrono::nanoseconds lastCheck = ThreadProcessorTime();
};

bool ShouldAbort(const QVariant& payload) {
    auto* check = reinterpret_cast<AbortCheck*>(payload.value<quintptr>());
    const std::chrono::nanoseconds now = ThreadProcessorTime();
    if (now - check->lastCheck >= kPictureStep) {
        check->keep = true;
    }
    check->lastCheck = now;
    if (!check->stopped && !check->keep && *check->shouldStop && (*check->shouldStop)()) {
        check->stopped = true;
    }
    return check->stopped;
}

}  // namespace

PdfRenderSource::PdfRenderSource(QString path) : path_(std::move(path)) {}

PdfRenderSource::~PdfRenderSource() {
    // Freeing a long book takes milliseconds: not on the time of the thread that happens to let go last.
    ReleaseBeside(std::make_shared<std::vector<Idle>>(std::move(idle_)));
}

PopplerDocument PdfRenderSource::Take(int page, int* walked, For use) {
    {
        std::lock_guard<std::mutex> lock(mutex_);
        const auto farthest = std::max_element(idle_.begin(), idle_.end(),
                                               [](const Idle& a, const Idle& b) { return a.walked < b.walked; });
        // The one with the least left to walk to the page; among those that have next to nothing left,
        // the one that walked least, so that a document that walked far stays for a page far on.
        const auto left = [page](const Idle& idle) { return std::max(0, page - idle.walked - kWalkedNearly); };
        auto best = idle_.end();
        for (auto it = idle_.begin(); it != idle_.end(); ++it) {
            if (use == For::PageAhead && it == farthest) {
                continue;
            }
            if (best == idle_.end() || left(*it) < left(*best) ||
                (left(*it) == left(*best) && it->walked < best->walked)) {
                best = it;
            }
        }
        if (best != idle_.end()) {
            PopplerDocument document = std::move(best->document);
            if (walked != nullptr) {
                *walked = best->walked;
            }
            idle_.erase(best);
            return document;
        }
    }
    if (walked != nullptr) {
        *walked = -1;
    }
    return LoadPdf(path_);
}

void PdfRenderSource::Give(PopplerDocument document, int walked) {
    if (!document) {
        return;
    }
    PopplerDocument dropped;  // freed out of the lock
    std::lock_guard<std::mutex> lock(mutex_);
    if (idle_.size() < kIdleDocuments) {
        idle_.push_back({std::move(document), walked});
        return;
    }
    auto least =
        std::min_element(idle_.begin(), idle_.end(), [](const Idle& a, const Idle& b) { return a.walked < b.walked; });
    if (least->walked < walked) {
        dropped = std::exchange(least->document, std::move(document));
        least->walked = walked;
    } else {
        dropped = std::move(document);
    }
}

std::vector<int> PdfRenderSource::IdleWalks() {
    std::lock_guard<std::mutex> lock(mutex_);
    std::vector<int> walks;
    for (const Idle& idle : idle_) {
        walks.push_back(idle.walked);
    }
    return walks;
}

QImage PdfRenderSource::Render(int index, double xres, double yres, bool antialias, const StopCheck& shouldStop,
                               bool* aborted, For use) {
    if (aborted != nullptr) {
        *aborted = false;
    }
    if (shouldStop && shouldStop()) {  // stopped before it began
        if (aborted != nullptr) {
            *aborted = true;
        }
        return {};
    }
    int walked = -1;
    PopplerDocument document = Take(index, &walked, use);
    if (!document || index < 0 || index >= document->numPages()) {
        Give(std::move(document), walked);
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
    Give(std::move(document), std::max(walked, index));
    return image;
}

}  // namespace platform
