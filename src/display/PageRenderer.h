#pragma once

#include "display/RenderedPageCache.h"
#include "display/TurnHold.h"

#include <QObject>
#include <memory>
#include <vector>

class QTimer;

namespace platform {
class PdfRenderSource;
}

/// One page to render: which page of which document, at what resolution.
struct RenderJob {
    std::shared_ptr<platform::PdfRenderSource> source;
    RenderKey key;
    double xres = 72;
    double yres = 72;
};

/// Renders pages beside the window thread (platform::RunBeside) and keeps the last rendered pages in a
/// small cache; the window never waits for a render. The owner says which pages it wants, the page shown
/// first:
/// - the page shown starts rendering at once, whatever else renders, unless pages are turned faster than
///   one renders: then it waits a little longer than the time between the last two turns, and only the
///   page where the turning stops is rendered (a jump farther than a step starts at once);
/// - the other pages (rendered ahead) render one at a time, once the page shown is there, and only as
///   many as the cache holds beside the page shown;
/// - a render that is no longer wanted is told to stop at poppler's next abort check, unless it has drawn
///   its picture already (a scanned page is a single image, drawn between two checks: stopped after it,
///   all its work would be lost); one that cannot stop at once and every render that is not of the page
///   shown any more are set aside: they go on at the system's idle priority, out of the way of the page
///   asked for, and stay there (no unprivileged thread may leave idle priority). On a busy processor they
///   may get nothing for long, so the page asked for never needs anything they hold: of the renders a view
///   may have alive (JobLimit::Render) the pages ahead never take the last, nor the poppler document that
///   has walked farthest (PdfRenderSource); a page wanted again whose render was set aside (asked for, or
///   ahead of the page asked for) gets a render of its own at normal priority, unless the one set aside has
///   run as long as a render poppler never ends;
/// - every render that ends whole reaches the cache, wanted or not, so no page is drawn twice;
/// - a render that never ends (poppler can loop for ever on a broken page) holds only its own thread,
///   its own poppler document and one of the few renders a view may have alive at once
///   (JobLimit::Render): other pages and other documents render all the same, and other views whatever
///   their own renders do;
/// - a render that fails (poppler out of memory on a hostile page) arrives as a blank page.
class PageRenderer : public QObject {
    Q_OBJECT
  public:
    using Clock = TurnHold::Clock;

    explicit PageRenderer(QObject* parent = nullptr);
    /// Tells running renders to stop and waits for none of them: one that keeps running after it was told
    /// ends on its own, if ever, and delivers nothing.
    ~PageRenderer() override;

    RenderedPageCache& cache() { return cache_; }

    /// Replaces the wanted pages: the first is the page shown, the others are rendered ahead in their
    /// order. Pages in the cache are not rendered again.
    void setWanted(std::vector<RenderJob> jobs);
    /// True while a wanted page renders or waits to (pages ahead that the cache cannot hold beside the
    /// page shown are not rendered, and not waited for).
    bool busy() const;
    /// True while a render of that page runs on a thread at idle priority, or at normal priority (for tests:
    /// what the system says of the render's thread).
    bool rendersAtIdlePriority(int page) const;
    bool rendersAtNormalPriority(int page) const;
    /// How many renders have started so far (for measurements and tests).
    int rendersStarted() const { return started_; }
    /// The clock that times turns and renders (for tests, which give the time between turns and the time
    /// a page takes whatever the machine's speed); the steady clock by default.
    void setClock(TurnHold::TimeSource clock) { turns_ = TurnHold(std::move(clock)); }

  signals:
    /// A page has arrived in the cache.
    void pageRendered();

  private:
    struct Render;
    /// The render to start next, if any: the page shown, else the first page ahead that is missing.
    const RenderJob* NextJob() const;
    void Schedule();
    /// The page shown is another one.
    void Turned();
    /// True when a render of that page runs at normal priority or has just ended, or one set aside has run as
    /// long as a render poppler never ends.
    bool InFlight(const RenderKey& key) const;
    /// Whether a render of that page runs on a thread at that scheduling policy.
    bool RendersWithPolicy(int page, bool idle) const;
    void Start(const RenderJob& job, bool ahead);
    void Finished(const Render* render, const QImage& image);

    RenderedPageCache cache_;
    std::vector<RenderJob> wanted_;
    std::vector<std::unique_ptr<Render>> renders_;
    int started_ = 0;
    /// The turns and how long the pages shown take: whether the page shown waits.
    TurnHold turns_;
    /// Runs while the page shown waits to see whether the reader turns on at once.
    QTimer* holdTimer_ = nullptr;
};
