#pragma once

#include <QtGlobal>
#include <atomic>
#include <condition_variable>
#include <memory>
#include <mutex>

/// How far the wanted renders of one renderer have got: each of poppler's abort checks and reads of the file
/// in a wanted render is a step.
struct RenderSteps {
    std::atomic<quint64> taken{0};
};

/// Whether a render is still wanted, between the window thread, which may change its mind, and the render's
/// thread. A render not wanted stops at poppler's next abort check, for good; until then (a scan being drawn
/// reaches no check) it may be held at its reads of the file, which poppler makes a few kilobytes at a time
/// while it draws a picture, so that it leaves the processor to the page asked for:
///
///     page 12 read ahead, drawing its scan; the reader looks up page 240: page 12 is not wanted, and held
///     at its next read; page 240 renders alone and is painted; page 12 is let go, draws the rest of its
///     scan and reaches the cache. Asked for again while held, page 12 simply goes on.
///
/// A held render waits only while the wanted renders take steps: one that waits for something the held
/// render holds (a lock inside poppler) makes none, and the held render then goes on.
class RenderWish {
  public:
    explicit RenderWish(std::shared_ptr<RenderSteps> steps) : steps_(std::move(steps)) {}

    // On the window thread:
    /// Wanted (again): it goes on, and is let go if held. One that has stopped stays stopped.
    void Want();
    void Unwant();
    /// Whether the render, while not wanted, waits at its next read of the file until let go.
    void Hold(bool held);
    /// Never held again (its renderer is gone).
    void Release();
    bool Stopped() const { return state_.load() == kStopped; }
    /// It has begun: it asked whether to stop at least once, and was wanted then.
    bool Begun() const { return begun_.load(); }

    // On the render's thread:
    /// At an abort check (and as the render begins): true when the render stops now, for good.
    bool StopUnlessWanted();
    /// At a read of the file: waits while held (see the class).
    void AtRead();

  private:
    static constexpr int kWanted = 0;
    static constexpr int kUnwanted = 1;
    static constexpr int kStopped = 2;

    std::shared_ptr<RenderSteps> steps_;
    std::atomic<int> state_{kWanted};
    std::atomic<bool> begun_{false};
    std::mutex mutex_;  ///< guards what follows; the render's thread holds it only to look
    std::condition_variable changed_;
    bool held_ = false;
    bool released_ = false;
};
