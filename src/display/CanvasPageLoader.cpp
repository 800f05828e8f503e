#include "display/CanvasPageLoader.h"

#include "platform/KnownFolders.h"
#include "platform/PlatformErrors.h"
#include "platform/RunMark.h"
#include "platform/WholeFileWriter.h"
#include "platform/ZipArchive.h"

#include <QBuffer>
#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QImageReader>
#include <algorithm>
#include <atomic>
#include <limits>
#include <set>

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

QImage ReadForPainting(QByteArray bytes) {
    QBuffer buffer(&bytes);
    if (bytes.isEmpty() || !buffer.open(QIODevice::ReadOnly)) {
        return {};
    }
    QImageReader reader(&buffer);
    return ReadForPainting(reader);
}

/// The most bytes of an entry read whole: no more than Qt would decode at all.
qint64 EntryReadLimit() {
    const int limitMb = QImageReader::allocationLimit();
    return limitMb > 0 ? qint64(limitMb) * 1024 * 1024 : std::numeric_limits<qint64>::max();
}

struct Picture {
    QImage picture;
    std::exception_ptr failure;
};

/// The folder of the job's target file: the extraction folder, or a consumer's own folder in it, made when
/// missing (a link or a file of its name is replaced, never followed).
FolderItem PageFileFolder(const CanvasPageJob& job) {
    const FolderItem shared = platform::MakeZipExtractionFolder(FolderItem(job.temporary));
    const QFileInfo target(job.target);
    if (target.absolutePath() == shared.NativePath()) {
        return shared;
    }
    const FolderItem own = shared.ExactChild(QFileInfo(target.absolutePath()).fileName());
    platform::MakeFolderInPlace(own);
    return own;
}

/// The page picture of a zip entry, read whole into memory: no file another window may empty or replace
/// comes between. A dictionary's page is also written as its own target file, for the reader to open.
Picture ReadArchivePage(const CanvasPageJob& job, const std::stop_token& stop) {
    const platform::ZipArchive archive{FolderItem(job.archive)};
    const QByteArray bytes = archive.Read(job.entry, EntryReadLimit());
    if (stop.stop_requested()) {
        // A page left while it was read: its page file, named for that page, would stay until the canvas goes.
        return {};
    }
    if (job.target.isEmpty()) {
        return {ReadForPainting(bytes), nullptr};
    }
    try {
        const FolderItem folder = PageFileFolder(job);
        const QString name = FolderItem(job.target).Name();
        if (bytes.isNull()) {
            // Damaged, or too large to be shown: extracted as it streams, which tells why it cannot be.
            job.ledger->Write(job.target, job.asked,
                              [&] { platform::ExtractArchivePage(archive, job.entry, folder, name); });
            return {};
        }
        job.ledger->Write(job.target, job.asked, [&] {
            platform::WholeFileWriter out(folder.ExactChild(name).NativePath());
            if (!out.Open() || !out.Write(bytes) || !out.Commit()) {
                platform::ThrowPageNotExtracted(job.entry, archive.File(), out.ErrorString());
            }
        });
        return {ReadForPainting(bytes), nullptr};
    } catch (...) {
        return {QImage(), std::current_exception()};
    }
}

/// The picture of the job; runs beside the window thread.
Picture LoadPicture(const CanvasPageJob& job, const std::stop_token& stop) {
    const std::shared_lock<std::shared_mutex> gate(CanvasPageLoader::ReadGate());
    if (!job.archive.isEmpty()) {
        return stop.stop_requested() ? Picture() : ReadArchivePage(job, stop);
    }
    Picture loaded;
    if (!stop.stop_requested()) {
        loaded.picture = ReadForPainting(job.picture);
    }
    if (!job.program.isEmpty()) {
        QFile::remove(job.picture);  // the render's own file, read: the picture is in memory now
    }
    return loaded;
}

/// The loaders alive, stopped when the program quits.
std::set<CanvasPageLoader*>& Loaders() {
    static std::set<CanvasPageLoader*> loaders;
    return loaders;
}

/// At the program's end every render stops, and the render files it leaves (a stopped render whose end
/// has not come yet, a page read never begun) go: pages can be large, and the temporary folder may live in
/// memory.
void StopAtQuit() {
    static bool connected = false;
    QCoreApplication* app = QCoreApplication::instance();
    if (connected || !app) {
        return;
    }
    connected = true;
    QObject::connect(app, &QCoreApplication::aboutToQuit, app, [] {
        for (CanvasPageLoader* loader : Loaders()) {
            loader->Stop();
        }
        CanvasPageLoader::RemoveRenderFiles(platform::GetSpecialFolder(platform::SpecialFolder::Temporary));
    });
}

QString ProcessRenderPrefix() {
    return platform::kRenderFilePrefix + QLatin1Char('-') + platform::RunMark() + QLatin1Char('-');
}

}  // namespace

void PageFileLedger::RemoveBeside(const std::shared_ptr<PageFileLedger>& ledger, const QString& path) {
    // Let go in a worker, which removes the file: the window thread neither waits for the disk nor takes
    // the lock a worker writing a page holds.
    class Removal {
      public:
        Removal(std::shared_ptr<PageFileLedger> ledger, QString path)
            : ledger_(std::move(ledger)), path_(std::move(path)), letGo_(ledger_->asked_) {}
        Removal(const Removal&) = delete;
        Removal& operator=(const Removal&) = delete;
        ~Removal() { ledger_->Remove(path_, letGo_); }

      private:
        std::shared_ptr<PageFileLedger> ledger_;
        QString path_;
        quint64 letGo_;
    };
    if (!path.isEmpty()) {
        platform::ReleaseBeside(std::make_shared<Removal>(ledger, path));
    }
}

void PageFileLedger::Remove(const QString& path, quint64 letGo) {
    const std::lock_guard<std::mutex> lock(mutex_);
    if (written_.value(path) <= letGo) {
        QFile::remove(path);
        written_.remove(path);
    }
}

struct CanvasPageLoader::Task {
    CanvasPageJob job;
    bool ahead = false;                         ///< started as the page ahead
    bool timed = true;                          ///< its time counts as a page's time for the hold
    TurnHold::Clock::time_point started;        ///< when it began to load
    std::unique_ptr<platform::ProgramRun> run;  ///< the program, while it renders
    platform::Job read;                         ///< the picture's read, once it began
    platform::ShellResult render;
    bool rendered = true;

    ~Task() {
        if (run && run->Running()) {
            // What the stopped program wrote so far is removed once it can write no more.
            run->Stop([file = job.picture] { QFile::remove(file); });
        }
    }
};

CanvasPageLoader::CanvasPageLoader(std::function<void(const CanvasPageResult&)> delivered, QObject* parent)
    : QObject(parent), delivered_(std::move(delivered)) {
    holdTimer_.setSingleShot(true);
    holdTimer_.setTimerType(Qt::PreciseTimer);
    connect(&holdTimer_, &QTimer::timeout, this, [this] { HoldOver(); });
    Loaders().insert(this);
    StopAtQuit();
}

CanvasPageLoader::~CanvasPageLoader() {
    Loaders().erase(this);
}

int CanvasPageLoader::RenderTimeoutMs = kDefaultRenderTimeoutMs;

std::shared_mutex& CanvasPageLoader::ReadGate() {
    static std::shared_mutex gate;
    return gate;
}

QString CanvasPageLoader::NewRenderFileName(int canvas) {
    // The process, the canvas, and a number never used again in this process: a render stopped in one
    // canvas may still be writing its file while the next render, of any canvas, starts.
    static std::atomic<quint64> renders{0};
    return ProcessRenderPrefix() + QString::number(canvas) + QLatin1Char('-') + QString::number(++renders);
}

void CanvasPageLoader::RemoveRenderFiles(const FolderItem& temporary) {
    if (temporary.IsNull()) {
        return;
    }
    QDir folder(temporary.NativePath());
    const QStringList names =
        folder.entryList({ProcessRenderPrefix() + QLatin1Char('*')}, QDir::Files | QDir::Hidden | QDir::System);
    for (const QString& name : names) {
        folder.remove(name);
    }
}

void CanvasPageLoader::SetClock(TurnHold::TimeSource now) {
    hold_ = TurnHold(std::move(now));
}

RenderKey CanvasPageLoader::CacheKey(const CanvasPageKey& key, QSize size) {
    const QString file = key.path + QLatin1Char('\n') + key.modified.toString(Qt::ISODateWithMs) + QLatin1Char('\n') +
                         QString::number(key.size) + QLatin1Char('\n') + key.entry + QLatin1Char('\n') +
                         QString::number(key.fit.width()) + QLatin1Char('x') + QString::number(key.fit.height());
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
    return shown_ != nullptr || held_.has_value();
}

void CanvasPageLoader::Load(const CanvasPageJob& job) {
    const TurnHold::Clock::duration wait = hold_.Turn(job.key.path + QLatin1Char('\n') + job.key.entry, job.key.page);
    shown_.reset();
    held_.reset();
    holdTimer_.stop();
    if (ahead_ && ahead_->job.key == job.key) {
        shown_ = std::move(ahead_);
        shown_->timed = false;  // begun before it was asked
        return;
    }
    // The page ahead is not the one asked: it would only slow the page asked down.
    ahead_.reset();
    if (wait > TurnHold::Clock::duration::zero()) {
        held_ = job;
        heldUntil_ = hold_.Now() + wait;
        HoldOver();
        return;
    }
    shown_ = Start(job);
}

void CanvasPageLoader::HoldOver() {
    if (!held_) {
        return;
    }
    const TurnHold::Clock::duration left = heldUntil_ - hold_.Now();
    if (left > TurnHold::Clock::duration::zero()) {
        // Asked again until the hold's own clock says it is over (a test's clock moves only when told).
        holdTimer_.start(
            std::max<int>(1, static_cast<int>(std::chrono::ceil<std::chrono::milliseconds>(left).count())));
        return;
    }
    const CanvasPageJob job = std::move(*held_);
    held_.reset();
    shown_ = Start(job);
}

void CanvasPageLoader::ShowKept(const CanvasPageKey& key) {
    hold_.Turn(key.path + QLatin1Char('\n') + key.entry, key.page);
    Stop();
}

void CanvasPageLoader::Prepare(const CanvasPageJob& job) {
    if (Loading() || (ahead_ && ahead_->job.key == job.key) || kept_.Contains(CacheKey(job.key))) {
        return;
    }
    ahead_.reset();
    ahead_ = Start(job, true);
}

void CanvasPageLoader::Stop() {
    shown_.reset();
    ahead_.reset();
    held_.reset();
    holdTimer_.stop();
}

std::unique_ptr<CanvasPageLoader::Task> CanvasPageLoader::Start(const CanvasPageJob& job, bool ahead) {
    auto task = std::make_unique<Task>();
    task->job = job;
    task->ahead = ahead;
    task->started = hold_.Now();
    Task* raw = task.get();
    if (job.program.isEmpty()) {
        Read(raw);
        return task;
    }
    // A file of that name left by another process of the same number must never pass for this page.
    if (QFileInfo::exists(job.picture) && !QFile::remove(job.picture)) {
        platform::ShellResult refused;
        refused.output = QStringLiteral("The file %1 cannot be replaced.").arg(job.picture);
        // Told from the event loop, as a program's end is, and only while the task is there.
        raw->read = platform::RunBeside(
            this, [](std::stop_token) { return 0; }, [this, raw, refused](int) { Rendered(raw, refused); },
            [this, raw, refused](const std::exception_ptr&) { Rendered(raw, refused); });
        return task;
    }
    raw->run = std::make_unique<platform::ProgramRun>(
        job.program, job.arguments, platform::ProgramOptions{{}, RenderTimeoutMs, {}},
        [this, raw](const platform::ShellResult& result) { Rendered(raw, result); });
    return task;
}

void CanvasPageLoader::Rendered(Task* task, const platform::ShellResult& result) {
    // Runs from the run's own callback: the run goes once the event loop is back.
    if (task->run) {
        task->run.release()->deleteLater();
    }
    task->render = result;
    if (result.exitCode != 0) {
        QFile::remove(task->job.picture);  // whatever the failed program left
        task->rendered = false;
        Finished(task, {});
        return;
    }
    Read(task);
}

void CanvasPageLoader::Read(Task* task) {
    // The job's result comes back only while the task holds its handle: a task dropped drops its read.
    task->read = platform::RunBeside(
        this,
        [job = task->job](std::stop_token stop) {
            const Picture loaded = LoadPicture(job, stop);
            const QImage screen = job.forScreen && !loaded.picture.isNull() && !stop.stop_requested()
                                      ? job.forScreen(loaded.picture)
                                      : QImage();
            return Loaded{loaded.picture, screen, loaded.failure};
        },
        [this, task](const Loaded& loaded) { Finished(task, loaded); },
        [this, task](std::exception_ptr failure) {
            Finished(task, Loaded{{}, {}, std::move(failure)});
        });
}

void CanvasPageLoader::Finished(Task* task, const Loaded& loaded) {
    const bool shown = shown_.get() == task;
    std::unique_ptr<Task> done = shown ? std::move(shown_) : nullptr;
    if (!shown && ahead_.get() == task) {
        done = std::move(ahead_);
    }
    if (!done) {
        return;  // a load that was stopped, or replaced by a newer one
    }
    // A dictionary's page of an archive is not kept: shown again, it is written again as its file.
    const bool keep = !done->job.program.isEmpty() || done->job.target.isEmpty();
    if (keep && !loaded.picture.isNull()) {
        if (!loaded.screen.isNull()) {
            kept_.Insert(CacheKey(done->job.key, loaded.screen.size()), loaded.screen);
        }
        kept_.Insert(CacheKey(done->job.key), loaded.picture);
    }
    // A program that ended well but left no picture that reads (none at all, or a damaged one) rendered
    // nothing: that is told as a failed render is, not shown as an empty page.
    const bool rendered = done->rendered && (done->job.program.isEmpty() || !loaded.picture.isNull());
    if (shown) {
        if (done->timed) {
            hold_.PageTook(hold_.Now() - done->started);
        }
        delivered_(
            CanvasPageResult{done->job.key, loaded.picture, loaded.screen, rendered, done->render, loaded.failure});
    }
}
