#pragma once

#include "display/RenderedPageCache.h"
#include "display/TurnHold.h"
#include "platform/BackgroundJob.h"
#include "platform/FolderItem.h"
#include "platform/Shell.h"

#include <QDateTime>
#include <QHash>
#include <QImage>
#include <QObject>
#include <QSize>
#include <QString>
#include <QStringList>
#include <QTimer>
#include <exception>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <shared_mutex>

/// What a page of the picture canvas is: a file (its path, and its date and size, so that a file replaced
/// on disk gives other pages) and the page in it (0 for a picture file), or the entry of the archive that
/// holds it; for a rendered page, the size it was rendered to fit (see CanvasPageJob::fit).
struct CanvasPageKey {
    QString path;
    QDateTime modified;
    qint64 size = -1;
    int page = 0;
    QString entry;
    QSize fit;
    bool operator==(const CanvasPageKey&) const = default;
};

/// The dictionary's page files of one canvas, written and removed beside the window in whatever order the
/// workers take them up: a page file let go is removed only when the same page was not asked for again
/// (and perhaps written anew) after it was let go. Each page asked has a number, counted up by the window
/// thread; only workers take the lock.
class PageFileLedger {
  public:
    /// The number of the next page asked (window thread).
    quint64 Ask() { return ++asked_; }
    /// Writes a page file asked as number `asked` (worker).
    template <class Writing>
    void Write(const QString& path, quint64 asked, Writing write) {
        const std::lock_guard<std::mutex> lock(mutex_);
        written_[path] = std::max(written_.value(path), asked);
        write();
    }
    /// Removes the page file beside the window, unless the page was asked for again since (window thread).
    static void RemoveBeside(const std::shared_ptr<PageFileLedger>& ledger, const QString& path);

  private:
    void Remove(const QString& path, quint64 letGo);

    quint64 asked_ = 0;  ///< window thread only
    std::mutex mutex_;
    QHash<QString, quint64> written_;  ///< the number of the page each file was last written for
};

/// One page to load: the program that renders it into a picture file (none when the file is a picture
/// already), and the picture file to read then; or the entry of a zip archive to read.
struct CanvasPageJob {
    CanvasPageKey key;
    QString program;
    QStringList arguments;
    /// The picture file to read. A file the program renders is the job's own: it is removed once read, or,
    /// when the render is stopped, once the program has ended.
    QString picture;
    /// A page picture inside a zip archive: the archive's path and the entry, read whole in the worker thread
    /// (`picture` is then unused).
    QString archive;
    QString entry;
    /// The file the entry is also written as, in the extraction folder of the temporary folder `temporary`,
    /// for a page that must be there as a file while it is shown, because the reader may open it: a
    /// dictionary's page. Such a page is never read ahead or kept in memory, and a failure to write it is a
    /// failure of the job.
    QString target;
    QString temporary;
    /// Where the target file is written, under the number of its asking.
    std::shared_ptr<PageFileLedger> ledger;
    quint64 asked = 0;
    /// Makes the picture as the screen draws it (a null image when the picture itself is drawn); runs in the
    /// worker thread, so that the window does not scale a page at its first paint.
    std::function<QImage(const QImage&)> forScreen;
};

/// What loading a page gave.
struct CanvasPageResult {
    CanvasPageKey key;
    QImage picture;        ///< null when the picture file could not be read (or was not made)
    QImage screen;         ///< what the job's forScreen made of it
    bool rendered = true;  ///< false when the program failed; `render` then says how
    platform::ShellResult render;
    /// A failure of the platform while loading (a page that must be left as its target file and cannot be
    /// written there)
    std::exception_ptr failure;
};

/// Loads the pages of a picture canvas beside the window thread: the program renders the page in a process
/// of its own, which nobody waits for, and the picture is read (from the file, or from the archive's entry)
/// in a job beside the window (platform::RunBeside). The canvas asks for the page to show; only the page
/// asked last is delivered, and a page asked while another still loads stops that one. When pages are
/// turned faster than they load, the page turned to waits a little first (TurnHold), so that only the page
/// where the turning stops is rendered. One page ahead can be prepared while nothing is asked; the pages
/// loaded last (all but a dictionary's pages of an archive) are kept, so that turning to the page ahead or
/// back to the page just left shows at once. Destroying the loader drops every load and waits for none.
class CanvasPageLoader : public QObject {
    Q_OBJECT
  public:
    explicit CanvasPageLoader(std::function<void(const CanvasPageResult&)> delivered, QObject* parent = nullptr);
    ~CanvasPageLoader() override;

    /// The picture of a rendered page kept from before, or a null image.
    QImage Kept(const CanvasPageKey& key);
    /// The picture for the screen of that size kept with it, or a null image.
    QImage KeptForScreen(const CanvasPageKey& key, QSize size);
    /// Loads the page to show; `delivered` gets it later, unless another page is asked first or Stop runs.
    /// The page being prepared ahead, when it is this one, goes on and is delivered when ready.
    void Load(const CanvasPageJob& job);
    /// The page to show was taken from the kept pages: every load stops, and the turn counts for the hold.
    void ShowKept(const CanvasPageKey& key);
    /// Prepares a page ahead, kept when ready and never delivered, while no page to show is loading.
    void Prepare(const CanvasPageJob& job);
    /// Stops every load, the page ahead too.
    void Stop();
    /// A page to show is loading (or waits to).
    bool Loading() const;
    /// A page ahead is being prepared.
    bool Preparing() const { return ahead_ != nullptr; }
    /// The clock of the hold between fast turns: tests give one they move by hand.
    void SetClock(TurnHold::TimeSource now);

    /// A name of its own for the file of one render of the canvas `canvas` in the temporary folder: no other
    /// render, canvas or running copy of the program writes it.
    static QString NewRenderFileName(int canvas);
    /// Removes the render files of this process from the temporary folder (at the program's end, after
    /// every loader was stopped).
    static void RemoveRenderFiles(const FolderItem& temporary);
    /// How long the program may take to render one page before it is stopped, and the render fails: a page
    /// takes well under a second, a huge scan a few seconds.
    static constexpr int kDefaultRenderTimeoutMs = 60000;
    /// The time in use (tests shorten it).
    static int RenderTimeoutMs;
    /// Every read of a page beside the window takes this lock shared at its start; a test holds it to hold
    /// them all, as a slow disk or archive would. The window thread never takes it.
    static std::shared_mutex& ReadGate();

  private:
    struct Task;
    struct Loaded {
        QImage picture;
        QImage screen;
        std::exception_ptr failure;
    };
    std::unique_ptr<Task> Start(const CanvasPageJob& job, bool ahead = false);
    void Rendered(Task* task, const platform::ShellResult& result);
    void Read(Task* task);
    void Finished(Task* task, const Loaded& loaded);
    void HoldOver();
    RenderKey CacheKey(const CanvasPageKey& key, QSize size = QSize());

    std::function<void(const CanvasPageResult&)> delivered_;
    std::unique_ptr<Task> shown_;        ///< the page asked last, while it loads
    std::unique_ptr<Task> ahead_;        ///< the page prepared ahead, while it loads
    std::optional<CanvasPageJob> held_;  ///< the page asked last, while it waits for the turns to stop
    TurnHold::Clock::time_point heldUntil_{};
    TurnHold hold_;
    QTimer holdTimer_;
    RenderedPageCache kept_{8, 224LL * 1024 * 1024};  ///< pictures and their screen forms, four pages
    QHash<QString, quint64> files_;                   ///< a number for each file state, the cache's document
};
