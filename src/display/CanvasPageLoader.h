#pragma once

#include "display/RenderedPageCache.h"
#include "platform/Shell.h"

#include <QDateTime>
#include <QHash>
#include <QImage>
#include <QObject>
#include <QString>
#include <QStringList>
#include <atomic>
#include <exception>
#include <functional>
#include <memory>

/// What a page of the picture canvas is: a file (its path, and its date and size, so that a file replaced
/// on disk gives other pages) and the page in it (0 for a picture file), or the entry of the archive that
/// holds it.
struct CanvasPageKey {
    QString path;
    QDateTime modified;
    qint64 size = -1;
    int page = 0;
    QString entry;
    bool operator==(const CanvasPageKey&) const = default;
};

/// One page to load: the program that renders it into a picture file (none when the file is a picture
/// already), and the picture file to read then; or the entry of a zip archive to extract and read.
struct CanvasPageJob {
    CanvasPageKey key;
    QString program;
    QStringList arguments;
    QString picture;
    /// A page picture inside a zip archive: the archive's path and the entry, extracted in the worker thread
    /// into the extraction folder of the temporary folder `temporary` ("" when there is none) and read from
    /// there; `picture` is then unused.
    QString archive;
    QString entry;
    QString temporary;
    /// The file the entry is extracted as (its own name in the extraction folder when empty), for a page
    /// that must stay there as a file, because the reader may open it: a dictionary's page. Such a page is
    /// always extracted, never read ahead or kept in memory, and a failed extraction is a failure of the job.
    QString target;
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
    /// A failure of the platform while extracting (no folder to extract into, a page that must be left as its
    /// target file and cannot be extracted)
    std::exception_ptr failure;
};

/// Loads the pages of a picture canvas beside the window thread: the program renders the page in a process
/// of its own, which nobody waits for, and the picture file is read (a zip entry extracted first) in a
/// worker thread. The canvas asks for the page to show; only the page asked last is delivered, and a page
/// asked while another still loads stops that one. One page ahead can be prepared while nothing is asked;
/// the pages loaded last (all but a dictionary's pages of an archive) are kept, so that turning to the page
/// ahead or back to the page just left shows at once.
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
    /// Prepares a page ahead, kept when ready and never delivered, while no page to show is loading.
    void Prepare(const CanvasPageJob& job);
    /// Stops every load, the page ahead too.
    void Stop();
    /// A page to show is loading.
    bool Loading() const;
    /// A page ahead is being prepared.
    bool Preparing() const { return ahead_ != nullptr; }

  private:
    struct Task;
    std::unique_ptr<Task> Start(const CanvasPageJob& job, bool ahead = false);
    void Rendered(Task* task, const platform::ShellResult& result);
    void Read(Task* task);
    Task* Find(quint64 serial) const;
    void Finished(quint64 serial, const QImage& picture, const QImage& screen,
                  const std::exception_ptr& failure = nullptr);
    RenderKey CacheKey(const CanvasPageKey& key, QSize size = QSize());

    std::function<void(const CanvasPageResult&)> delivered_;
    std::unique_ptr<Task> shown_;  ///< the page asked last, while it loads
    std::unique_ptr<Task> ahead_;  ///< the page prepared ahead, while it loads
    quint64 serial_ = 0;
    RenderedPageCache kept_{8, 224LL * 1024 * 1024};  ///< pictures and their screen forms, four pages
    QHash<QString, quint64> files_;                   ///< a number for each file state, the cache's document
};
