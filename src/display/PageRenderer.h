#pragma once

#include "display/RenderedPageCache.h"

#include <QObject>
#include <atomic>
#include <condition_variable>
#include <deque>
#include <memory>
#include <mutex>
#include <thread>
#include <vector>

namespace platform {
class PdfDocument;
}

/// One page to render: which page of which document, at what resolution.
struct RenderJob {
    std::shared_ptr<platform::PdfDocument> document;
    RenderKey key;
    double xres = 72;
    double yres = 72;
};

/// Renders pages in a worker thread, so the window stays responsive while a heavy page renders, and
/// keeps the last rendered pages in a small cache. The owner says which pages it wants, the most urgent
/// first; a render that is no longer wanted is abandoned part-way.
class PageRenderer : public QObject {
    Q_OBJECT
  public:
    explicit PageRenderer(QObject* parent = nullptr);
    ~PageRenderer() override;

    RenderedPageCache& cache() { return cache_; }

    /// Replaces the wanted pages: the first is rendered first, the others afterwards (pages rendered
    /// ahead). Pages already in the cache are skipped; a running render of a page not wanted any more
    /// is cancelled.
    void setWanted(std::vector<RenderJob> jobs);
    /// True while a page is being rendered or waits to be.
    bool busy() const;
    /// Blocks until nothing is left to render (for measurements and tests).
    void waitUntilIdle();

  signals:
    /// A page has arrived in the cache.
    void pageRendered();

  private:
    void Run();

    RenderedPageCache cache_;
    mutable std::mutex mutex_;
    std::condition_variable wake_;
    std::condition_variable idle_;
    std::deque<RenderJob> queue_;
    std::vector<RenderKey> delivering_;  ///< rendered, on their way to the cache
    bool running_ = false;
    RenderKey runningKey_;
    std::shared_ptr<std::atomic<bool>> runningCancel_;
    bool stop_ = false;
    std::thread worker_;
};
