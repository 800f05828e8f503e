#include "display/PageRenderer.h"

#include "display/RenderWish.h"
#include "platform/BackgroundJob.h"
#include "platform/pdf/PdfLibrary.h"
#include "platform/pdf/PdfRenderSource.h"

#include <QTimer>
#include <algorithm>
#include <atomic>
#include <chrono>
#include <mutex>

#ifdef __GLIBC__
#include <malloc.h>
#endif

namespace {

using Clock = PageRenderer::Clock;

/// Page renders allocate and free buffers of tens of megabytes. By default glibc hands such memory back
/// to the system at once from a worker thread's heap and maps it in again for the next page, page fault
/// by page fault, which made a page rendered in the worker a third slower than the same render on the
/// window's thread. Keeping up to 128 MB of freed memory (and serving blocks below 32 MB from the heap)
/// removes those faults. That much is kept per heap (arena), and glibc gives a thread that starts while
/// others allocate a heap of its own: with a new thread for many renders, the heaps kept 400 MB after a
/// hundred pages. Two heaps (the window's and the renders') keep the memory flat at a quarter of that.
void KeepRenderMemory() {
#ifdef __GLIBC__
    static std::once_flag once;
    std::call_once(once, [] {
        mallopt(M_MMAP_THRESHOLD, 32 * 1024 * 1024);
        mallopt(M_TRIM_THRESHOLD, 128 * 1024 * 1024);
        mallopt(M_ARENA_MAX, 2);
    });
#endif
}

QImage BlankPage(QSize size) {
    QImage blank(size.expandedTo(QSize(1, 1)), QImage::Format_RGB32);
    blank.fill(Qt::white);
    return blank;
}

// Renders set aside that wait, between two reads of the picture they draw, for the page asked for to be on the
// screen: no more, so that a view's render places (JobLimit::Render) are never all held by waiting renders.
constexpr int kMostHeld = 3;

}  // namespace

/// One render, from its start until its result has reached the window thread. Only `wish` is shared with
/// the render's thread.
struct PageRenderer::Render {
    RenderKey key;
    platform::Job job;
    std::shared_ptr<RenderWish> wish;
    /// Not wanted at some time: it may have shared the processor with another page, and its time is no
    /// measure of a page's.
    bool setAside = false;
    Clock::time_point startedAt{};
};

PageRenderer::PageRenderer(QObject* parent) : QObject(parent), steps_(std::make_shared<RenderSteps>()) {
    KeepRenderMemory();
    holdTimer_ = new QTimer(this);
    holdTimer_->setSingleShot(true);
    holdTimer_->setTimerType(Qt::PreciseTimer);
    connect(holdTimer_, &QTimer::timeout, this, [this] { Schedule(); });
}

// Each render's job is stopped with its handle: the render stops at poppler's next abort check, or goes on
// to its end and delivers nothing.
PageRenderer::~PageRenderer() = default;

void PageRenderer::setWanted(std::vector<RenderJob> jobs) {
    const RenderKey shownBefore = wanted_.empty() ? RenderKey{} : wanted_.front().key;
    wanted_.clear();
    for (RenderJob& job : jobs) {
        if (job.source) {
            wanted_.push_back(std::move(job));
        }
    }
    TellRendersWhetherWanted();
    if (!wanted_.empty() &&
        (wanted_.front().key.page != shownBefore.page || wanted_.front().key.document != shownBefore.document)) {
        Turned();
    }
    Schedule();
}

void PageRenderer::shownOnScreen(const RenderKey& key) {
    if (wanted_.empty() || wanted_.front().key != key || onScreen_ == key) {
        return;
    }
    onScreen_ = key;
    TellRendersWhetherWanted();
    Schedule();
}

void PageRenderer::TellRendersWhetherWanted() {
    const bool shownOnScreen = !wanted_.empty() && onScreen_ == wanted_.front().key;
    int held = 0;
    // The renders started last first: the first held are those that have done the least of their work.
    for (auto render = renders_.rbegin(); render != renders_.rend(); ++render) {
        RenderWish& wish = *(*render)->wish;
        auto job = std::find_if(wanted_.begin(), wanted_.end(),
                                [&render](const RenderJob& wanted) { return wanted.key == (*render)->key; });
        if (job != wanted_.end() && (job == wanted_.begin() || shownOnScreen)) {
            wish.Want();
        } else if (!wish.Stopped()) {
            wish.Unwant();
            (*render)->setAside = true;
            // Until the page asked for is on the screen; then it goes on, and ends within its own render time.
            const bool hold = !shownOnScreen && held < kMostHeld;
            wish.Hold(hold);
            held += hold ? 1 : 0;
        }
    }
}

void PageRenderer::Turned() {
    holdTimer_->stop();
    const RenderKey& shown = wanted_.front().key;
    // Turns come faster than a page renders: the page waits to see whether the reader stops here. Only the
    // timer ends the wait, so a turn that follows before the event loop runs again never starts its page.
    const Clock::duration hold = turns_.Turn(QString::number(shown.document), shown.page);
    if (hold > Clock::duration::zero() && !cache_.Contains(shown)) {
        holdTimer_->start(static_cast<int>(std::chrono::ceil<std::chrono::milliseconds>(hold).count()));
    }
}

bool PageRenderer::busy() const {
    const bool held = holdTimer_->isActive() && !wanted_.empty() && !cache_.Contains(wanted_.front().key);
    return held || NextJob(true) != nullptr ||
           std::any_of(wanted_.begin(), wanted_.end(), [this](const RenderJob& job) { return InFlight(job.key); });
}

bool PageRenderer::rendering(int page) const {
    return std::any_of(renders_.begin(), renders_.end(), [page](const std::unique_ptr<Render>& render) {
        return render->key.page == page && render->wish->Begun() && !render->wish->Stopped();
    });
}

bool PageRenderer::InFlight(const RenderKey& key) const {
    return std::any_of(renders_.begin(), renders_.end(), [&key](const std::unique_ptr<Render>& render) {
        return render->key == key && !render->wish->Stopped();
    });
}

const RenderJob* PageRenderer::NextJob(bool evenOffScreen) const {
    if (wanted_.empty()) {
        return nullptr;
    }
    const RenderJob& shown = wanted_.front();
    if (!cache_.Contains(shown.key)) {
        // Pages ahead wait for the page shown; so does the page shown while turns come fast.
        return InFlight(shown.key) || holdTimer_->isActive() ? nullptr : &shown;
    }
    if (!evenOffScreen && onScreen_ != shown.key) {
        return nullptr;  // and for its painting
    }
    if (static_cast<int>(renders_.size()) >= platform::MaxRunning(platform::JobLimit::RenderAhead)) {
        // Renders that have not ended (pages poppler never finishes) hold every place a page ahead may take:
        // pages ahead wait until one ends (the last place is the page asked for's).
        return nullptr;
    }
    for (size_t i = 1; i < wanted_.size(); ++i) {
        if (InFlight(wanted_[i].key)) {
            return nullptr;  // one page ahead at a time
        }
    }
    // Pages ahead only while the cache holds them beside the page shown: one that pushed the page shown
    // out would be rendered again and push out the other in turn, for ever.
    auto bytes = [](const RenderJob& job) { return 4LL * job.key.pixelSize.width() * job.key.pixelSize.height(); };
    qint64 held = bytes(shown);
    for (size_t i = 1; i < wanted_.size() && static_cast<int>(i) < cache_.MaxPages(); ++i) {
        held += bytes(wanted_[i]);
        if (held > cache_.MaxBytes()) {
            return nullptr;
        }
        if (!cache_.Contains(wanted_[i].key)) {
            return &wanted_[i];
        }
    }
    return nullptr;
}

void PageRenderer::Schedule() {
    const RenderJob* job = NextJob();
    if (job != nullptr) {
        Start(*job, job != &wanted_.front());
    }
}

void PageRenderer::Start(const RenderJob& job, bool ahead) {
    auto render = std::make_unique<Render>();
    render->key = job.key;
    render->wish = std::make_shared<RenderWish>(steps_);
    render->startedAt = turns_.Now();
    const Render* const handle = render.get();
    render->job = platform::RunBeside(
        this,
        [page = job, wish = render->wish, ahead](std::stop_token stop) mutable {
            // A render that is not wanted stops at poppler's next abort check; while it draws a picture (a
            // scanned page's scan, which no check interrupts), it waits at its reads of the file, if held.
            const std::stop_callback release(stop, [&wish] { wish->Release(); });
            const platform::AtPdfReads waitWhileHeld([&wish] { wish->AtRead(); });
            bool aborted = false;
            using For = platform::PdfRenderSource::For;
            QImage image = page.source->Render(
                page.key.page, page.xres, page.yres, page.key.antialias,
                [&stop, &wish] { return stop.stop_requested() || wish->StopUnlessWanted(); }, &aborted,
                ahead ? For::PageAhead : For::PageAskedFor);
            page.source.reset();
            if (!aborted && image.isNull()) {
                // A page that poppler cannot draw still arrives (as a blank page), so nobody waits for it for ever.
                image = BlankPage(page.key.pixelSize);
            }
            return image;
        },
        // The result comes only while the render's handle lives, and the handle lives in renders_ until then.
        [this, handle](const QImage& image) { Finished(handle, image); },
        // A page poppler failed on (out of memory on a hostile book) arrives blank, as one it cannot draw.
        [this, handle, size = job.key.pixelSize](const std::exception_ptr&) { Finished(handle, BlankPage(size)); },
        // Renders are limited per view, those no longer wanted that have not ended counting too: past the
        // limit, new pages wait. Only pages poppler never finishes keep a render alive for long; pages ahead
        // leave the last place to the page asked for.
        ahead ? platform::JobLimit::RenderAhead : platform::JobLimit::Render);
    renders_.push_back(std::move(render));
    ++started_;
}

void PageRenderer::Finished(const Render* render, const QImage& image) {
    auto found = std::find_if(renders_.begin(), renders_.end(),
                              [render](const std::unique_ptr<Render>& each) { return each.get() == render; });
    if (found == renders_.end()) {
        return;
    }
    const RenderKey key = render->key;
    if (!image.isNull() && !render->setAside) {
        turns_.PageTook(turns_.Now() - render->startedAt);
    }
    renders_.erase(found);
    if (!image.isNull()) {
        const bool wanted =
            std::any_of(wanted_.begin(), wanted_.end(), [&key](const RenderJob& job) { return job.key == key; });
        // The wanted pages first, in their order, then the others: making room never takes a wanted page.
        // A page no longer wanted is kept too, as the first to go.
        for (auto job = wanted_.rbegin(); job != wanted_.rend(); ++job) {
            cache_.Find(job->key);
        }
        cache_.Insert(key, image, wanted);
        emit pageRendered();
    }
    Schedule();
}
