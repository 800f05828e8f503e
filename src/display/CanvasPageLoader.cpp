#include "display/CanvasPageLoader.h"

#include "app/ErrorReport.h"
#include "platform/WorkerPool.h"
#include "platform/ZipArchive.h"

#include <QBuffer>
#include <QCoreApplication>
#include <QFile>
#include <QFileInfo>
#include <QImageReader>
#include <QMetaObject>
#include <QPointer>
#include <QThread>
#include <QThreadPool>
#include <algorithm>
#include <limits>
#include <mutex>

namespace {

/// The picture in a form the painter draws without converting it at every paint.
QImage ReadForPainting(QImageReader& reader) {
    QImage picture = reader.read();
    if (picture.isNull()) {
        return picture;
    }
    const QImage::Format format = picture.format();
    if (format != QImage::Format_RGB32 && format != QImage::Format_ARGB32_Premultiplied) {
        picture = picture.convertToFormat(picture.hasAlphaChannel() ? QImage::Format_ARGB32_Premultiplied
                                                                    : QImage::Format_RGB32);
    }
    return picture;
}

QImage ReadForPainting(const QString& path) {
    QImageReader reader(path);
    return ReadForPainting(reader);
}

/// The picture held by the bytes of a zip entry read whole; a null image when there is none.
QImage ReadForPainting(const platform::ZipArchive& archive, const QString& entry) {
    // No bigger than what Qt would decode at all.
    const int limitMb = QImageReader::allocationLimit();
    QByteArray bytes =
        archive.Read(entry, limitMb > 0 ? qint64(limitMb) * 1024 * 1024 : std::numeric_limits<qint64>::max());
    QBuffer buffer(&bytes);
    if (bytes.isEmpty() || !buffer.open(QIODevice::ReadOnly)) {
        return {};
    }
    QImageReader reader(&buffer);
    return ReadForPainting(reader);
}

/// The threads that read pages: two at least, so that the page asked for does not wait for the page read
/// ahead.
QThreadPool& PageReaders() {
    static QThreadPool* const pool = platform::MakeWorkerPool(2);
    return *pool;
}

struct LoadedPicture {
    QImage picture;
    std::exception_ptr failure;
};

/// The picture of the job, its zip entry extracted first; runs in a worker thread. `wanted` goes false when
/// the page is no longer asked for.
LoadedPicture LoadPicture(const CanvasPageJob& job, bool ahead, const std::atomic<bool>& wanted) {
    if (job.archive.isEmpty()) {
        return {ReadForPainting(job.picture), nullptr};
    }
    if (ahead) {
        // Read in memory and never written to the extraction folder, which holds the page the reader asked
        // for, and which other windows extract into meanwhile.
        return {ReadForPainting(platform::ZipArchive(FolderItem(job.archive)), job.entry), nullptr};
    }
    const std::lock_guard<std::mutex> lock(platform::ZipExtractionMutex());
    if (!wanted) {
        return {};  // another page was asked while this one waited for the folder
    }
    try {
        const FolderItem folder = platform::PrepareZipExtractionFolder(FolderItem(job.temporary));
        // A reader of its own: the canvas's reader lives in the window thread.
        const platform::ZipArchive archive{FolderItem(job.archive)};
        const FolderItem extracted = job.target.isEmpty() ? archive.Extract(job.entry, folder)
                                                          : platform::ExtractArchivePage(archive, job.entry, folder,
                                                                                         FolderItem(job.target).Name());
        // Read while the folder is still ours: the next extraction empties it.
        return {extracted.IsNull() ? QImage() : ReadForPainting(extracted.NativePath()), nullptr};
    } catch (...) {
        return {QImage(), std::current_exception()};
    }
}

}  // namespace

struct CanvasPageLoader::Task {
    CanvasPageJob job;
    quint64 serial = 0;
    std::unique_ptr<platform::ProgramRun> run;  ///< the program, while it renders
    platform::ShellResult render;
    bool rendered = true;
    bool ahead = false;  ///< started as the page ahead
    /// False once the task is gone: its worker then skips what it has not begun.
    std::shared_ptr<std::atomic<bool>> wanted = std::make_shared<std::atomic<bool>>(true);
    ~Task() { *wanted = false; }
};

CanvasPageLoader::CanvasPageLoader(std::function<void(const CanvasPageResult&)> delivered, QObject* parent)
    : QObject(parent), delivered_(std::move(delivered)) {}

CanvasPageLoader::~CanvasPageLoader() = default;

RenderKey CanvasPageLoader::CacheKey(const CanvasPageKey& key, QSize size) {
    const QString file = key.path + QLatin1Char('\n') + key.modified.toString(Qt::ISODateWithMs) + QLatin1Char('\n') +
                         QString::number(key.size) + QLatin1Char('\n') + key.entry;
    auto found = files_.constFind(file);
    if (found == files_.constEnd()) {
        found = files_.insert(file, static_cast<quint64>(files_.size()) + 1);
    }
    return RenderKey{*found, key.page, size, false};
}

QImage CanvasPageLoader::Kept(const CanvasPageKey& key) {
    return kept_.Find(CacheKey(key));
}

QImage CanvasPageLoader::KeptForScreen(const CanvasPageKey& key, QSize size) {
    return size.isEmpty() ? QImage() : kept_.Find(CacheKey(key, size));
}

bool CanvasPageLoader::Loading() const {
    return shown_ != nullptr;
}

void CanvasPageLoader::Load(const CanvasPageJob& job) {
    shown_.reset();
    if (ahead_ && ahead_->job.key == job.key) {
        shown_ = std::move(ahead_);
        return;
    }
    // The page ahead is not the one asked: it would only slow the page asked down.
    ahead_.reset();
    shown_ = Start(job);
}

void CanvasPageLoader::Prepare(const CanvasPageJob& job) {
    if (shown_ || (ahead_ && ahead_->job.key == job.key) || kept_.Contains(CacheKey(job.key))) {
        return;
    }
    // Stopped before the next starts: both would write the same file.
    ahead_.reset();
    ahead_ = Start(job, true);
}

void CanvasPageLoader::Stop() {
    shown_.reset();
    ahead_.reset();
}

std::unique_ptr<CanvasPageLoader::Task> CanvasPageLoader::Start(const CanvasPageJob& job, bool ahead) {
    auto task = std::make_unique<Task>();
    task->job = job;
    task->ahead = ahead;
    task->serial = ++serial_;
    Task* raw = task.get();
    if (job.program.isEmpty()) {
        Read(raw);
        return task;
    }
    // The file of an earlier rendering must never pass for this one.
    if (QFileInfo::exists(job.picture) && !QFile::remove(job.picture)) {
        platform::ShellResult refused;
        refused.output = QStringLiteral("The file %1 cannot be replaced.").arg(job.picture);
        QMetaObject::invokeMethod(
            this,
            [this, serial = raw->serial, refused] {
                if (Task* task = Find(serial)) {
                    Rendered(task, refused);
                }
            },
            Qt::QueuedConnection);
        return task;
    }
    raw->run = std::make_unique<platform::ProgramRun>(
        job.program, job.arguments, [this, raw](const platform::ShellResult& result) { Rendered(raw, result); });
    return task;
}

void CanvasPageLoader::Rendered(Task* task, const platform::ShellResult& result) {
    // Runs from the run's own callback: the run goes once the event loop is back.
    if (task->run) {
        task->run.release()->deleteLater();
    }
    task->render = result;
    if (result.exitCode != 0) {
        task->rendered = false;
        Finished(task->serial, QImage(), QImage());
        return;
    }
    Read(task);
}

void CanvasPageLoader::Read(Task* task) {
    PageReaders().start([loader = QPointer<CanvasPageLoader>(this), serial = task->serial, job = task->job,
                         ahead = task->ahead, wanted = task->wanted] {
        if (!*wanted) {
            return;  // asked and given up while earlier work held the threads
        }
        const LoadedPicture loaded = LoadPicture(job, ahead, *wanted);
        if (!*wanted) {
            return;
        }
        const QImage& picture = loaded.picture;
        const QImage screen = job.forScreen && !picture.isNull() ? job.forScreen(picture) : QImage();
        QCoreApplication* app = QCoreApplication::instance();
        if (!app) {
            return;
        }
        QMetaObject::invokeMethod(
            app,
            [loader, serial, picture, screen, failure = loaded.failure] {
                if (loader) {
                    loader->Finished(serial, picture, screen, failure);
                }
            },
            Qt::QueuedConnection);
    });
}

CanvasPageLoader::Task* CanvasPageLoader::Find(quint64 serial) const {
    if (shown_ && shown_->serial == serial) {
        return shown_.get();
    }
    return ahead_ && ahead_->serial == serial ? ahead_.get() : nullptr;
}

void CanvasPageLoader::Finished(quint64 serial, const QImage& picture, const QImage& screen,
                                const std::exception_ptr& failure) {
    const bool shown = shown_ && shown_->serial == serial;
    std::unique_ptr<Task> task = shown ? std::move(shown_) : nullptr;
    if (!shown && ahead_ && ahead_->serial == serial) {
        task = std::move(ahead_);
    }
    if (!task) {
        return;  // a load that was stopped, or replaced by a newer one
    }
    // A dictionary's page of an archive is not kept: it is shown from its extracted file, which others open.
    const bool keep = !task->job.program.isEmpty() || task->job.target.isEmpty();
    if (keep && !picture.isNull()) {
        if (!screen.isNull()) {
            kept_.Insert(CacheKey(task->job.key, screen.size()), screen);
        }
        kept_.Insert(CacheKey(task->job.key), picture);
    }
    if (shown) {
        delivered_(CanvasPageResult{task->job.key, picture, screen, task->rendered, task->render, failure});
    }
}
