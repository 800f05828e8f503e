#pragma once

#include "display/RenderedPageCache.h"
#include "display/TurnHold.h"

#include <QObject>
#include <memory>
#include <vector>

class QTimer;
struct RenderSteps;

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
/// - the other pages (rendered ahead) render one at a time once the page shown is on the screen (its
///   render and its painting never share the processor with them, nor a book's first page with the loading
///   of a poppler document for them), and only as many as the cache holds beside the page shown;
/// - no render is ever lowered in priority: one lowered would get nothing of a busy processor and hold its
///   place, its poppler document, its memory and any lock it took for as long (no unprivileged thread may
///   raise its priority again). A render no longer wanted (its page left, or a page ahead while the page
///   shown is not on the screen yet) stops at poppler's next abort check and frees all it holds. One that
///   is drawing its picture meanwhile (a scanned page is a single image, drawn between two checks: stopped
///   after it, all its work would be lost) is held at its reads of the file instead (RenderWish), a few of
///   them at most, until the page shown is on the screen; then it ends within its own render time, and its
///   page reaches the cache. A page wanted again while its render still runs is not rendered again: the
///   render goes on (unless it has already stopped at a check, when a new one starts);
/// - every render that ends whole reaches the cache, wanted or not, so no page is drawn twice;
/// - a render that never ends (poppler can loop for ever on a broken page) holds only its own thread,
///   its own poppler document and one of the few renders a view may have alive at once
///   (JobLimit::Render, whose last place pages ahead never take): other pages and other documents render
///   all the same, and other views whatever their own renders do;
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
    /// The owner has painted the page of that key on the screen (or cannot paint now, being hidden): when it
    /// is the page shown, the pages ahead may render.
    void shownOnScreen(const RenderKey& key);
    /// True while a wanted page renders or waits to (pages ahead that the cache cannot hold beside the
    /// page shown are not rendered, and not waited for; those that wait for the page shown to be on the
    /// screen are).
    bool busy() const;
    /// True while a render of that page is drawing and has not stopped, wanted or not, until its page has
    /// arrived (for tests).
    bool rendering(int page) const;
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
    /// The render to start next, if any: the page shown, else the first page ahead that is missing, once the
    /// page shown is on the screen (or, evenOffScreen, whether it is or not).
    const RenderJob* NextJob(bool evenOffScreen = false) const;
    void Schedule();
    /// The page shown is another one.
    void Turned();
    /// Tells each render whether it is still wanted: that of the page shown, and those of pages ahead once
    /// the page shown is on the screen.
    void TellRendersWhetherWanted();
    /// True when a render of that page runs, or has ended and its page is on its way, and it has not stopped.
    bool InFlight(const RenderKey& key) const;
    void Start(const RenderJob& job, bool ahead);
    void Finished(const Render* render, const QImage& image);

    RenderedPageCache cache_;
    std::vector<RenderJob> wanted_;
    std::vector<std::unique_ptr<Render>> renders_;
    /// The page the owner has put on the screen last (shownOnScreen).
    RenderKey onScreen_;
    /// How far the wanted renders have got, which renders held for them watch.
    std::shared_ptr<RenderSteps> steps_;
    int started_ = 0;
    /// The turns and how long the pages shown take: whether the page shown waits.
    TurnHold turns_;
    /// Runs while the page shown waits to see whether the reader turns on at once.
    QTimer* holdTimer_ = nullptr;
};
