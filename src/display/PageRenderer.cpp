#include "display/PageRenderer.h"

#include "platform/BackgroundJob.h"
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

// A render lowered to idle priority that has run this long is one poppler never ends: the page shown
// waits for it rather than start a render that would never end either. A younger one could starve on a
// busy machine, so the page shown gets a render of its own at normal priority.
constexpr auto kHopelessAfter = std::chrono::seconds(2);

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

}  // namespace

/// One render, from its start until its result has reached the window thread. Only `ended` is shared
/// with the render's thread.
struct PageRenderer::Render {
    RenderKey key;
    platform::Job job;
    /// Set by the render's thread once it is done with poppler.
    std::shared_ptr<std::atomic<bool>> ended = std::make_shared<std::atomic<bool>>(false);
    bool normal = true;    ///< rendering at normal priority (not while another page is asked for)
    bool lowered = false;  ///< lowered once: it waited, and its time is no measure of a page's
    Clock::time_point startedAt{};
};

PageRenderer::PageRenderer(QObject* parent) : QObject(parent) {
    KeepRenderMemory();
    holdTimer_ = new QTimer(this);
    holdTimer_->setSingleShot(true);
    holdTimer_->setTimerType(Qt::PreciseTimer);
    connect(holdTimer_, &QTimer::timeout, this, [this] { Schedule(); });
}

PageRenderer::~PageRenderer() {
    // Each render's job is stopped with its handle; one that cannot stop at once goes on out of the way.
    for (const std::unique_ptr<Render>& render : renders_) {
        render->job.LowerToIdle();
    }
}

void PageRenderer::setWanted(std::vector<RenderJob> jobs) {
    const RenderKey shownBefore = wanted_.empty() ? RenderKey{} : wanted_.front().key;
    wanted_.clear();
    for (RenderJob& job : jobs) {
        if (job.source) {
            wanted_.push_back(std::move(job));
        }
    }
    for (const std::unique_ptr<Render>& render : renders_) {
        if (render->ended->load()) {
            continue;
        }
        const bool wanted = std::any_of(wanted_.begin(), wanted_.end(),
                                        [&render](const RenderJob& job) { return job.key == render->key; });
        if (!wanted) {
            // It still delivers if it has drawn its picture, which then reaches the cache.
            render->job.AskToStop();
        }
        if (render->normal && (wanted_.empty() || wanted_.front().key != render->key)) {
            render->job.LowerToIdle();
            render->normal = false;
            render->lowered = true;
        }
    }
    if (!wanted_.empty() &&
        (wanted_.front().key.page != shownBefore.page || wanted_.front().key.document != shownBefore.document)) {
        Turned();
    }
    Schedule();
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
    return held || NextJob() != nullptr ||
           std::any_of(wanted_.begin(), wanted_.end(), [this](const RenderJob& job) { return InFlight(job.key); });
}

bool PageRenderer::rendersAtIdlePriority(int page) const {
    return std::any_of(renders_.begin(), renders_.end(), [page](const std::unique_ptr<Render>& render) {
        return render->key.page == page && !render->normal && !render->ended->load();
    });
}

bool PageRenderer::InFlight(const RenderKey& key, bool asShown) const {
    const Clock::time_point now = turns_.Now();
    return std::any_of(renders_.begin(), renders_.end(), [&](const std::unique_ptr<Render>& render) {
        return render->key == key &&
               (!asShown || render->ended->load() || render->normal || now - render->startedAt >= kHopelessAfter);
    });
}

const RenderJob* PageRenderer::NextJob() const {
    if (wanted_.empty()) {
        return nullptr;
    }
    const RenderJob& shown = wanted_.front();
    if (!cache_.Contains(shown.key)) {
        // Pages ahead wait for the page shown; so does the page shown while turns come fast.
        return InFlight(shown.key, true) || holdTimer_->isActive() ? nullptr : &shown;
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
    RaiseLowered();
    const RenderJob* job = NextJob();
    if (job != nullptr) {
        Start(*job);
    }
}

void PageRenderer::RaiseLowered() {
    if (wanted_.empty() || !cache_.Contains(wanted_.front().key)) {
        return;
    }
    // Left at idle priority, a render that cannot stop gets nothing of a busy processor for seconds, and
    // meanwhile holds one of the view's renders and a poppler document: after a few jumps away from pages
    // being read ahead, the page asked for next waited for one of them, or loaded the book again. Once the
    // page shown is there, they finish beside the pages ahead, and the next page asked for lowers them
    // again. One that has run as long as a hopeless render stays down: poppler may never end it.
    const Clock::time_point now = turns_.Now();
    for (const std::unique_ptr<Render>& render : renders_) {
        if (!render->normal && !render->ended->load() && now - render->startedAt < kHopelessAfter) {
            render->job.RaiseToNormal();
            render->normal = true;
        }
    }
}

void PageRenderer::Start(const RenderJob& job) {
    auto render = std::make_unique<Render>();
    render->key = job.key;
    render->startedAt = turns_.Now();
    const Render* const handle = render.get();
    render->job = platform::RunBeside(
        this,
        [page = job, ended = render->ended](std::stop_token stop) mutable {
            // Done with poppler however the render ends, also by a failure.
            struct MarkEnded {
                std::atomic<bool>& ended;
                ~MarkEnded() { ended.store(true); }
            } markEnded{*ended};
            if (stop.stop_requested()) {
                return QImage();  // no longer wanted while it waited for its turn
            }
            bool aborted = false;
            QImage image = page.source->Render(
                page.key.page, page.xres, page.yres, page.key.antialias, [&stop] { return stop.stop_requested(); },
                &aborted);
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
        // Renders are limited per view, those told to stop that have not ended counting too: past the
        // limit, new pages wait. Only pages poppler never finishes keep a render alive for long.
        platform::JobLimit::Render);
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
    if (!image.isNull() && !render->lowered) {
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
