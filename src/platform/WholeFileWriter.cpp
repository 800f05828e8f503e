/*
 * Writes one file whole: each Open() gets a folder descriptor and makes the new file in that
 * folder, unnamed through O_TMPFILE where the system allows it, otherwise under a hidden name made
 * exclusively. Write() and KeepMode() fill it, then Commit() either links the unnamed file
 * straight to a free final name or fsyncs, closes and renames the hidden name over the old file.
 * Detach() stops before that rename and Cancel() drops everything, as the destructor does. A
 * shared PartialFile records the hidden name and its folder under a mutex, so another thread's
 * Remove() can unlink it or refuse any further name. CopyWholeFile streams a source through a
 * writer in 1 MiB chunks, checking a stop token between chunks.
 */
#include "platform/WholeFileWriter.h"

#include "platform/FolderDescriptor.h"
#include "platform/PlatformErrors.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#include <QFile>
#include <QFileInfo>
#include <QRandomGenerator>
#include <atomic>
#include <cerrno>
#include <cstring>
#include <utility>

namespace platform {
namespace {

// Callers save errno before anything else runs, since later calls may overwrite it.
QString SystemError(int error) {
    return QString::fromLocal8Bit(std::strerror(error));
}

/// Why a new file was not made under a name (see MakeNamed).
QString NotMadeReason(int error) {
    // ECANCELED comes only from PartialFile::Make after Remove(), so it is told as a stopped
    // write, not as the system's text.
    return error == ECANCELED ? QStringLiteral("the write was stopped") : SystemError(error);
}

QByteArray Encoded(const QString& name) {
    return QFile::encodeName(name);
}

std::atomic<bool> unnamedAllowed{true};

std::mutex chunkHookMutex;
std::function<void(const QString&)> chunkHook;

// The hook is copied under the lock and run outside it, so a hook that blocks or calls
// SetCopyChunkHook does not deadlock.
void AfterChunk(const QString& targetName) {
    std::function<void(const QString&)> hook;
    {
        const std::lock_guard<std::mutex> lock(chunkHookMutex);
        hook = chunkHook;
    }
    if (hook) {
        hook(targetName);
    }
}

}  // namespace

// removed_ is checked even for an empty name, so after Remove() a finished unnamed file is refused
// its final name too. With an empty name nothing is recorded and no descriptor is held.
int PartialFile::Make(int folder, const QString& name, const std::function<bool()>& make) {
    // The lock is held while the file is made: a Remove() that comes meanwhile finds it made and known.
    const std::lock_guard<std::mutex> lock(mutex_);
    if (removed_) {
        return ECANCELED;
    }
    // The folder is held before the file exists, so that a file made is always one this can remove.
    Descriptor held;
    if (!name.isEmpty()) {
        // The duplicate is the record's own, valid after the caller closes its folder; CLOEXEC
        // keeps started programs from inheriting it.
        held = Descriptor(::fcntl(folder, F_DUPFD_CLOEXEC, 0));
        if (!held.valid()) {
            return errno;
        }
    }
    // On failure, held goes out of scope and closes the duplicate, and the record stays empty.
    if (!make()) {
        return errno;
    }
    folder_ = std::move(held);
    name_ = name;
    return 0;
}

void PartialFile::Done() {
    const std::lock_guard<std::mutex> lock(mutex_);
    folder_ = Descriptor();
    name_.clear();
}

// removed_ is set first, so any later Make() returns ECANCELED. The unlink happens after the lock
// is released, so Remove() holds the lock only briefly.
void PartialFile::Remove() {
    Descriptor folder;
    QString name;
    {
        const std::lock_guard<std::mutex> lock(mutex_);
        removed_ = true;
        folder = std::move(folder_);
        name = std::exchange(name_, QString());
    }
    // Perhaps just renamed to its final name, complete: the hidden name is then gone and this does nothing.
    if (folder.valid() && !name.isEmpty()) {
        ::unlinkat(folder.get(), Encoded(name).constData(), 0);
    }
}

void WholeFileWriter::AllowUnnamedFiles(bool allowed) {
    unnamedAllowed = allowed;
}

// Only temporaryPath's file name is used; the new file always goes into the path's own folder.
WholeFileWriter::WholeFileWriter(const QString& path, const QString& temporaryPath)
    : folderPath_(QFileInfo(path).path()),
      name_(QFileInfo(path).fileName()),
      chosenTemporaryName_(temporaryPath.isEmpty() ? QString() : QFileInfo(temporaryPath).fileName()) {}

WholeFileWriter::WholeFileWriter(int folder, const QString& name, const QString& temporaryName)
    : folder_(folder), name_(name), chosenTemporaryName_(temporaryName) {}

WholeFileWriter::~WholeFileWriter() {
    Cancel();
}

bool WholeFileWriter::Fail(const QString& reason) {
    failed_ = true;
    error_ = reason;
    return false;
}

// The name is a dot, the file's name, a dot, then a random 32-bit number in base 36: for "format"
// and 46655 this gives ".format.zzz".
QString WholeFileWriter::HiddenName() const {
    return QStringLiteral(".") + name_ + QLatin1Char('.') + QString::number(QRandomGenerator::global()->generate(), 36);
}

void WholeFileWriter::Unlink(const QString& name) const {
    ::unlinkat(folder_, Encoded(name).constData(), 0);
}

// A writer made from a path reopens its folder at each Open(). One made from a descriptor uses the
// caller's and fails when it is negative.
bool WholeFileWriter::OpenFolder() {
    if (folderPath_.isEmpty()) {
        return folder_ >= 0 || Fail(QStringLiteral("the folder is not open"));
    }
    // Once per file: everything from here on happens in the folder the path leads to now.
    ownFolder_ = OpenChosenFolder(folderPath_);
    folder_ = ownFolder_.get();
    return ownFolder_.valid() || Fail(SystemError(errno));
}

// A chosen temporary name means the caller wants a visible file of its own, so the unnamed way is
// skipped. A file system without O_TMPFILE makes openat fail, and Open() then takes the named way.
bool WholeFileWriter::OpenUnnamed() {
    // An unnamed file is given its name through /proc; without /proc it could never get one.
    if (!chosenTemporaryName_.isEmpty() || !unnamedAllowed || ::access("/proc/self/fd", X_OK) != 0) {
        return false;
    }
    fd_ = ::openat(folder_, ".", O_TMPFILE | O_WRONLY | O_CLOEXEC, 0666);
    unnamed_ = fd_ >= 0;
    return unnamed_;
}

bool WholeFileWriter::LinkUnnamed(const QString& name) const {
    // linkat fails with EEXIST when the name is taken, and Commit() relies on that to fall back to
    // a rename.
    const QByteArray self = "/proc/self/fd/" + QByteArray::number(fd_);
    return ::linkat(AT_FDCWD, self.constData(), folder_, Encoded(name).constData(), AT_SYMLINK_FOLLOW) == 0;
}

bool WholeFileWriter::MakeNamed(const QString& name, const std::function<bool()>& make) {
    if (!partial_) {
        return make();
    }
    // errno is set from the returned code so that callers read errno in both branches.
    const int error = partial_->Make(folder_, name, make);
    errno = error;
    return error == 0;
}

QString WholeFileWriter::LinkUnderHiddenName() {
    for (int attempt = 0; attempt < 100; ++attempt) {
        const QString hidden = HiddenName();
        if (MakeNamed(hidden, [&] { return LinkUnnamed(hidden); })) {
            return hidden;
        }
        // Only a name that is already taken is worth another random try; any other error ends the
        // search.
        if (errno != EEXIST) {
            Fail(NotMadeReason(errno));
            return {};
        }
    }
    Fail(QStringLiteral("no free name for the new file"));
    return {};
}

bool WholeFileWriter::OpenUnderHiddenName() {
    // A hidden name in the same folder, so the final rename never crosses a file system.
    const int attempts = chosenTemporaryName_.isEmpty() ? 100 : 1;
    for (int attempt = 0; attempt < attempts; ++attempt) {
        const QString name = !chosenTemporaryName_.isEmpty() ? chosenTemporaryName_ : HiddenName();
        if (MakeNamed(name, [&] {
                // O_CREAT|O_EXCL with O_NOFOLLOW never opens an existing file or follows a link
                // planted at the name.
                fd_ = ::openat(folder_, Encoded(name).constData(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC,
                               0666);
                return fd_ >= 0;
            })) {
            temporaryName_ = name;
            return true;
        }
        if (errno != EEXIST) {
            return Fail(NotMadeReason(errno));
        }
    }
    return Fail(QStringLiteral("no free name for the new file"));
}

bool WholeFileWriter::Open() {
    // Cancel() first drops any file from an earlier Open(), so a writer can be opened again.
    Cancel();
    failed_ = false;
    error_.clear();
    unnamed_ = false;
    if (!OpenFolder() || (!OpenUnnamed() && !OpenUnderHiddenName())) {
        return false;
    }
    // The file replaced keeps its permissions; a link at the name is no file whose permissions count.
    struct stat old {};
    // Only the permission bits are copied (mask 07777), and a failing fchmod is ignored: the file
    // is then kept with default permissions.
    if (::fstatat(folder_, Encoded(name_).constData(), &old, AT_SYMLINK_NOFOLLOW) == 0 && S_ISREG(old.st_mode)) {
        ::fchmod(fd_, old.st_mode & 07777);
    }
    return true;
}

bool WholeFileWriter::Write(const char* data, qint64 size) {
    // Once failed, it returns false without a new reason, so ErrorString keeps the first one.
    if (fd_ < 0 || failed_) {
        return fd_ < 0 ? Fail(QStringLiteral("the file is not open")) : false;
    }
    while (size > 0) {
        // write() may write fewer bytes than asked; the loop moves past what was written and
        // retries on EINTR.
        const ssize_t written = ::write(fd_, data, static_cast<size_t>(size));
        if (written < 0) {
            if (errno == EINTR) {
                continue;
            }
            return Fail(SystemError(errno));
        }
        data += written;
        size -= written;
    }
    return true;
}

bool WholeFileWriter::KeepMode(mode_t mode) {
    if (fd_ < 0 || failed_) {
        return fd_ < 0 ? Fail(QStringLiteral("the file is not open")) : false;
    }
    return ::fchmod(fd_, mode & 07777) == 0 || Fail(SystemError(errno));
}

bool WholeFileWriter::Commit() {
    if (unnamed_ && fd_ >= 0 && !failed_) {
        // A name nothing stands at yet (a new file, as an export's are) is taken in one step, without a
        // hidden name on the way.
        if (::fsync(fd_) != 0) {
            const int error = errno;
            Cancel();
            return Fail(SystemError(error));
        }
        // Complete, it is no partial file: nothing is recorded, but once the write was stopped it takes no name.
        if (MakeNamed(QString(), [this] { return LinkUnnamed(name_); })) {
            // The name already points at the file, so a failed close unlinks it again; with EEXIST
            // ruled out, nothing stood there before.
            const int closed = ::close(fd_);
            const int closeError = errno;
            fd_ = -1;
            if (closed != 0) {
                Unlink(name_);
                return Fail(SystemError(closeError));
            }
            return true;
        }
        // With EEXIST the descriptor stays open and the hidden-name path below renames over the
        // existing file.
        if (errno != EEXIST) {
            const int error = errno;
            Cancel();
            return Fail(NotMadeReason(error));
        }
    }
    const QString finished = Detach();
    if (finished.isEmpty()) {
        return false;
    }
    // The rename replaces whatever stands at the name, a link included, without following it.
    if (::renameat(folder_, Encoded(finished).constData(), folder_, Encoded(name_).constData()) != 0) {
        const int error = errno;
        Unlink(finished);
        // Done() clears the record after both success and failure, so a later Remove() does not
        // unlink a name that now means something else.
        if (partial_) {
            partial_->Done();
        }
        return Fail(SystemError(error));
    }
    if (partial_) {
        partial_->Done();
    }
    return true;
}

QString WholeFileWriter::Detach() {
    if (fd_ < 0) {
        Fail(QStringLiteral("the file is not open"));
        return {};
    }
    // A failed write is finished by dropping it: Cancel() unlinks any hidden name and closes the
    // file.
    if (failed_) {
        Cancel();
        failed_ = true;
        return {};
    }
    if (::fsync(fd_) != 0) {
        const int error = errno;
        Cancel();
        Fail(SystemError(error));
        return {};
    }
    if (unnamed_) {
        temporaryName_ = LinkUnderHiddenName();
        if (temporaryName_.isEmpty()) {
            const QString error = error_;
            Cancel();
            Fail(error);
            return {};
        }
    }
    // errno is saved before fd_ is reset; a failed close is treated as a failed write and the file
    // is dropped.
    const int closed = ::close(fd_);
    const int closeError = errno;
    fd_ = -1;
    if (closed != 0) {
        Cancel();
        Fail(SystemError(closeError));
        return {};
    }
    // Clearing temporaryName_ hands the file to the caller: Cancel() and the destructor no longer
    // unlink it.
    return std::exchange(temporaryName_, QString());
}

// Cancel() is safe to call again: an unnamed file vanishes when it is closed, and only a hidden
// name needs an unlink.
void WholeFileWriter::Cancel() {
    if (fd_ >= 0) {
        ::close(fd_);
        fd_ = -1;
    }
    if (!temporaryName_.isEmpty()) {
        Unlink(temporaryName_);
        temporaryName_.clear();
        if (partial_) {
            partial_->Done();
        }
    }
}

void WriteWholeFile(const FolderItem& file, const QByteArray& bytes) {
    if (file.IsNull()) {
        throw NilObjectException(QStringLiteral("no file to write"));
    }
    WholeFileWriter out(file.NativePath());
    if (!out.Open() || !out.Write(bytes) || !out.Commit()) {
        throw IOException(
            QStringLiteral("The file \"%1\" cannot be written: %2").arg(file.NativePath(), out.ErrorString()));
    }
}

namespace {

QString Quoted(const QString& path) {
    return QLatin1Char('"') + path + QLatin1Char('"');
}

// A stop or a failure returns with the writer still open; its destructor cancels, so the target is
// left untouched.
bool CopyInto(const QString& sourcePath, WholeFileWriter& out, const QString& targetName, const QString& shownTarget,
              QString& failure, const std::stop_token& stop) {
    QFile in(sourcePath);
    if (!in.open(QIODevice::ReadOnly)) {
        failure = QStringLiteral("%1 could not be read: %2").arg(Quoted(sourcePath), in.errorString());
        return false;
    }
    if (!out.Open()) {
        failure = QStringLiteral("%1 could not be written: %2").arg(Quoted(shownTarget), out.ErrorString());
        return false;
    }
    constexpr qint64 chunkSize = 1 << 20;
    while (!in.atEnd()) {
        if (stop.stop_requested()) {
            failure.clear();
            return false;
        }
        const QByteArray chunk = in.read(chunkSize);
        if (chunk.isEmpty() && in.error() != QFileDevice::NoError) {
            failure = QStringLiteral("%1 could not be read: %2").arg(Quoted(sourcePath), in.errorString());
            return false;
        }
        // A failed write ends the loop; Commit() below then sees failed_, drops the file and
        // reports the reason.
        if (!out.Write(chunk)) {
            break;
        }
        AfterChunk(targetName);
    }
    // The copy has the source's permissions from the moment it takes its name.
    struct stat source {};
    // The mode comes from the open handle, so it is the mode of the file actually read; a failing
    // KeepMode leaves the result to Commit().
    if (::fstat(in.handle(), &source) == 0) {
        out.KeepMode(source.st_mode);
    }
    if (!out.Commit()) {
        failure = QStringLiteral("%1 could not be written: %2").arg(Quoted(shownTarget), out.ErrorString());
        return false;
    }
    return true;
}

}  // namespace

bool CopyWholeFile(const QString& sourcePath, int targetFolder, const QString& targetName, const QString& shownTarget,
                   QString& failure, std::stop_token stop, std::shared_ptr<PartialFile> partial) {
    WholeFileWriter out(targetFolder, targetName);
    // The partial file is shared before Open(), as the writer needs it known before any file is
    // made.
    out.SharePartialFile(std::move(partial));
    return CopyInto(sourcePath, out, targetName, shownTarget, failure, stop);
}

bool CopyWholeFile(const QString& sourcePath, const QString& targetPath, QString& failure, std::stop_token stop,
                   std::shared_ptr<PartialFile> partial) {
    WholeFileWriter out(targetPath);
    out.SharePartialFile(std::move(partial));
    return CopyInto(sourcePath, out, QFileInfo(targetPath).fileName(), targetPath, failure, stop);
}

void SetCopyChunkHook(std::function<void(const QString& targetName)> hook) {
    const std::lock_guard<std::mutex> lock(chunkHookMutex);
    chunkHook = std::move(hook);
}

}  // namespace platform
