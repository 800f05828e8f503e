#include "display/PageRenderer.h"

#include "platform/pdf/PdfRenderSource.h"

#include <pthread.h>
#include <sched.h>
#include <QCoreApplication>
#include <QMetaObject>
#include <QTimer>
#include <algorithm>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdlib>
#include <mutex>
#include <system_error>
#include <thread>

#ifdef __GLIBC__
#include <malloc.h>
#endif

namespace {

using Clock = std::chrono::steady_clock;

// Renders of pages shown alive at once, counting those told to stop that have not stopped yet. Only
// pages that poppler never finishes keep a render alive for long; past this many, new pages wait. Renders
// ahead do not count: only one of them runs at a time.
constexpr int kMaxRunning = 8;
// When pages are turned faster than one renders, the render of the page turned to waits this much of the
// time between the last two turns: a turn that follows as fast abandons the page before it could be shown.
constexpr double kTurnWait = 1.25;
// A turn this many pages or fewer from the page shown before is a step through the book; farther, a jump.
constexpr int kStepPages = 2;
// How long the renderer, when it goes away, waits for a render told to stop before it leaves it be.
constexpr auto kStopGrace = std::chrono::seconds(2);
// A render lowered to idle priority that has run this long is one poppler never ends: the page shown
// waits for it rather than start a render that would never end either. A younger one could starve on a
// busy machine, so the page shown gets a render of its own at normal priority.
constexpr auto kHopelessAfter = std::chrono::seconds(2);

/// Page renders allocate and free buffers of tens of megabytes. By default glibc hands such memory back
/// to the system at once from a worker thread's heap and maps it in again for the next page, page fault
/// by page fault, which made a page rendered in the worker a third slower than the same render on the
/// window's thread. Keeping up to 128 MB of freed memory (and serving blocks below 32 MB from the heap)
/// removes those faults. That much is kept per heap (arena), and glibc gives a thread that starts while
/// others allocate a heap of its own: with a thread per render, the heaps kept 400 MB after a hundred
/// pages. Two heaps (the window's and the renders') keep the memory flat at a quarter of that.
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

/// Lets a thread run only when no other thread wants the processor. An unprivileged thread may always
/// lower its priority so, but never raise it again: a render lowered stays low until it ends.
void RunAtIdlePriority(pthread_t thread) {
    sched_param param{};
    pthread_setschedparam(thread, SCHED_IDLE, &param);
}

}  // namespace

/// One render in its thread, from its start until the window thread has taken its result.
struct PageRenderer::Render {
    RenderKey key;
    std::atomic<bool> cancel{false};
    // The rest is read and written under Shared::mutex only.
    bool normal = true;  ///< rendering at normal priority (until the page it renders stops being the page shown)
    bool ahead = false;  ///< started as a page rendered ahead
    bool ended = false;  ///< the thread is done with poppler and about to end
    Clock::time_point startedAt = Clock::now();
    Clock::time_point cancelledAt{};
    pthread_t thread{};  ///< valid while !ended
};

/// What the render threads share with the renderer; it outlives the renderer while a thread runs.
struct PageRenderer::Shared {
    std::mutex mutex;
    std::condition_variable ended;
    PageRenderer* owner = nullptr;  ///< null once the renderer is going away
    std::vector<std::shared_ptr<Render>> renders;
};

PageRenderer::PageRenderer(QObject* parent) : QObject(parent), shared_(std::make_shared<Shared>()) {
    KeepRenderMemory();
    shared_->owner = this;
    holdTimer_ = new QTimer(this);
    holdTimer_->setSingleShot(true);
    holdTimer_->setTimerType(Qt::PreciseTimer);
    connect(holdTimer_, &QTimer::timeout, this, [this] { Schedule(); });
}

PageRenderer::~PageRenderer() {
    std::unique_lock<std::mutex> lock(shared_->mutex);
    shared_->owner = nullptr;
    const Clock::time_point now = Clock::now();
    for (const std::shared_ptr<Render>& render : shared_->renders) {
        if (!render->ended && !render->cancel.exchange(true)) {
            render->cancelledAt = now;
        }
    }
    // A render that has not stopped within the grace period after it was told is one poppler never
    // ends: the program must not wait for it, now or at exit.
    shared_->ended.wait_until(lock, now + kStopGrace, [this] {
        const Clock::time_point time = Clock::now();
        return std::all_of(shared_->renders.begin(), shared_->renders.end(), [time](const auto& render) {
            return render->ended || render->cancelledAt + kStopGrace <= time;
        });
    });
}

void PageRenderer::setWanted(std::vector<RenderJob> jobs) {
    const RenderKey shownBefore = wanted_.empty() ? RenderKey{} : wanted_.front().key;
    wanted_.clear();
    for (RenderJob& job : jobs) {
        if (job.source) {
            wanted_.push_back(std::move(job));
        }
    }
    {
        std::lock_guard<std::mutex> lock(shared_->mutex);
        for (const std::shared_ptr<Render>& render : shared_->renders) {
            if (render->ended) {
                continue;
            }
            const bool wanted = std::any_of(wanted_.begin(), wanted_.end(),
                                            [&render](const RenderJob& job) { return job.key == render->key; });
            if (!wanted && !render->cancel.exchange(true)) {
                render->cancelledAt = Clock::now();
            } else if (wanted && render->cancel.exchange(false)) {
                render->cancelledAt = {};
            }
            if (render->normal && (wanted_.empty() || wanted_.front().key != render->key)) {
                RunAtIdlePriority(render->thread);
                render->normal = false;
            }
        }
    }
    if (!wanted_.empty() &&
        (wanted_.front().key.page != shownBefore.page || wanted_.front().key.document != shownBefore.document)) {
        Turned(shownBefore);
    }
    Schedule();
}

void PageRenderer::Turned(const RenderKey& shownBefore) {
    const Clock::time_point now = Clock::now();
    const Clock::duration sinceLast = now - lastTurn_;
    lastTurn_ = now;
    holdUntil_ = {};
    const RenderKey& shown = wanted_.front().key;
    // Only a reader stepping through the pages is likely to step on at once; a jump (a lookup, the contents)
    // goes where the reader wants to be, and its page is wanted now.
    const bool step = shown.document == shownBefore.document && std::abs(shown.page - shownBefore.page) <= kStepPages;
    if (!step || cache_.Contains(shown) || sinceLast >= renderTime_) {
        return;
    }
    // Turns come faster than a page renders: the page waits to see whether the reader stops here.
    const auto hold = std::chrono::duration_cast<Clock::duration>(sinceLast * kTurnWait);
    holdUntil_ = now + hold;
    holdTimer_->start(static_cast<int>(std::chrono::ceil<std::chrono::milliseconds>(hold).count()));
}

bool PageRenderer::busy() const {
    return NextJob() != nullptr ||
           std::any_of(wanted_.begin(), wanted_.end(), [this](const RenderJob& job) { return InFlight(job.key); });
}

void PageRenderer::waitUntilIdle() {
    // Sleeps between events (a render's result is one): a window thread spinning here would leave no
    // processor time to a render lowered to idle priority.
    QTimer wake;
    wake.start(50);
    while (busy()) {
        QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
    }
}

bool PageRenderer::InFlight(const RenderKey& key, bool asShown) const {
    std::lock_guard<std::mutex> lock(shared_->mutex);
    const Clock::time_point now = Clock::now();
    return std::any_of(shared_->renders.begin(), shared_->renders.end(), [&](const auto& render) {
        return render->key == key &&
               (!asShown || render->ended || render->normal || now - render->startedAt >= kHopelessAfter);
    });
}

int PageRenderer::Running() const {
    std::lock_guard<std::mutex> lock(shared_->mutex);
    return static_cast<int>(std::count_if(shared_->renders.begin(), shared_->renders.end(),
                                          [](const auto& render) { return !render->ended && !render->ahead; }));
}

const RenderJob* PageRenderer::NextJob() const {
    if (wanted_.empty()) {
        return nullptr;
    }
    const RenderJob& shown = wanted_.front();
    if (!cache_.Contains(shown.key)) {
        // Pages ahead wait for the page shown; so does the page shown while turns come fast.
        return InFlight(shown.key, true) || Clock::now() < holdUntil_ ? nullptr : &shown;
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
    if (job != nullptr && (job != &wanted_.front() || Running() < kMaxRunning)) {
        Start(*job);
    }
}

void PageRenderer::Start(const RenderJob& job) {
    auto render = std::make_shared<Render>();
    render->key = job.key;
    render->ahead = &job != &wanted_.front();
    std::lock_guard<std::mutex> lock(shared_->mutex);
    try {
        std::thread thread([shared = shared_, render, job = job]() mutable {
            bool aborted = false;
            QImage image = job.source->Render(
                job.key.page, job.xres, job.yres, job.key.antialias, [&render] { return render->cancel.load(); },
                &aborted);
            job.source.reset();
            if (!aborted && image.isNull()) {
                // A page that poppler cannot draw still arrives (as a blank page), so nobody waits for it for ever.
                image = QImage(job.key.pixelSize.expandedTo(QSize(1, 1)), QImage::Format_RGB32);
                image.fill(Qt::white);
            }
            std::lock_guard<std::mutex> guard(shared->mutex);
            render->ended = true;
            if (PageRenderer* owner = shared->owner) {
                QMetaObject::invokeMethod(
                    owner, [owner, render, image] { owner->Finished(render, image); }, Qt::QueuedConnection);
            }
            shared->ended.notify_all();
        });
        render->thread = thread.native_handle();
        thread.detach();
    } catch (const std::system_error&) {
        return;  // no thread to be had: the page stays unrendered, and the view says so after a while
    }
    shared_->renders.push_back(render);
    ++started_;
}

void PageRenderer::Finished(const std::shared_ptr<Render>& render, const QImage& image) {
    {
        std::lock_guard<std::mutex> lock(shared_->mutex);
        if (!image.isNull() && render->normal) {
            renderTime_ = Clock::now() - render->startedAt;
        }
        auto& renders = shared_->renders;
        renders.erase(std::remove(renders.begin(), renders.end(), render), renders.end());
    }
    if (!image.isNull()) {
        const bool wanted = std::any_of(wanted_.begin(), wanted_.end(),
                                        [&render](const RenderJob& job) { return job.key == render->key; });
        // The wanted pages first, in their order, then the others: making room never takes a wanted page.
        // A page no longer wanted is kept too, as the first to go.
        for (auto job = wanted_.rbegin(); job != wanted_.rend(); ++job) {
            cache_.Find(job->key);
        }
        cache_.Insert(render->key, image, wanted);
        emit pageRendered();
    }
    Schedule();
}
