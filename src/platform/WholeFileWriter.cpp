#include "platform/WholeFileWriter.h"

#include "platform/PlatformErrors.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#include <QFile>
#include <QFileInfo>
#include <QRandomGenerator>
#include <atomic>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <utility>

namespace platform {
namespace {

QString SystemError(int error) {
    return QString::fromLocal8Bit(std::strerror(error));
}

/// Why a new file was not made under a name (see MakeNamed).
QString NotMadeReason(int error) {
    return error == ECANCELED ? QStringLiteral("the write was stopped") : SystemError(error);
}

std::atomic<bool> unnamedAllowed{true};

}  // namespace

bool PartialFile::Make(const QString& path, const std::function<bool()>& make) {
    // The lock is held while the file is made: a Remove() that comes meanwhile finds it made and known.
    const std::lock_guard<std::mutex> lock(mutex_);
    if (removed_) {
        return false;
    }
    if (make()) {
        path_ = path;
    }
    return true;
}

void PartialFile::Done() {
    const std::lock_guard<std::mutex> lock(mutex_);
    path_.clear();
}

void PartialFile::Remove() {
    QString path;
    {
        const std::lock_guard<std::mutex> lock(mutex_);
        removed_ = true;
        path = std::exchange(path_, QString());
    }
    // Perhaps just renamed to its final name, complete: the hidden name is then gone and this does nothing.
    if (!path.isEmpty()) {
        ::unlink(QFile::encodeName(path).constData());
    }
}

void WholeFileWriter::AllowUnnamedFiles(bool allowed) {
    unnamedAllowed = allowed;
}

WholeFileWriter::WholeFileWriter(const QString& path, const QString& temporaryPath)
    : path_(path), chosenTemporaryPath_(temporaryPath) {}

WholeFileWriter::~WholeFileWriter() {
    Cancel();
}

bool WholeFileWriter::Fail(const QString& reason) {
    failed_ = true;
    error_ = reason;
    return false;
}

QString WholeFileWriter::HiddenName() const {
    const QFileInfo target(path_);
    return target.path() + QStringLiteral("/.") + target.fileName() + QLatin1Char('.') +
           QString::number(QRandomGenerator::global()->generate(), 36);
}

bool WholeFileWriter::OpenUnnamed() {
    // An unnamed file is given its name through /proc; without /proc it could never get one.
    if (!chosenTemporaryPath_.isEmpty() || !unnamedAllowed || ::access("/proc/self/fd", X_OK) != 0) {
        return false;
    }
    fd_ = ::open(QFile::encodeName(QFileInfo(path_).path()).constData(), O_TMPFILE | O_WRONLY | O_CLOEXEC, 0666);
    unnamed_ = fd_ >= 0;
    return unnamed_;
}

bool WholeFileWriter::LinkUnnamed(const QString& name) const {
    const QByteArray self = "/proc/self/fd/" + QByteArray::number(fd_);
    return ::linkat(AT_FDCWD, self.constData(), AT_FDCWD, QFile::encodeName(name).constData(), AT_SYMLINK_FOLLOW) == 0;
}

bool WholeFileWriter::MakeNamed(const QString& name, const std::function<bool()>& make) {
    if (!partial_) {
        return make();
    }
    bool made = false;
    int error = 0;
    if (!partial_->Make(name, [&] {
            made = make();
            error = errno;
            return made;
        })) {
        error = ECANCELED;
    }
    errno = error;
    return made;
}

QString WholeFileWriter::LinkUnderHiddenName() {
    for (int attempt = 0; attempt < 100; ++attempt) {
        const QString hidden = HiddenName();
        if (MakeNamed(hidden, [&] { return LinkUnnamed(hidden); })) {
            return hidden;
        }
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
    const int attempts = chosenTemporaryPath_.isEmpty() ? 100 : 1;
    for (int attempt = 0; attempt < attempts; ++attempt) {
        const QString name = !chosenTemporaryPath_.isEmpty() ? chosenTemporaryPath_ : HiddenName();
        if (MakeNamed(name, [&] {
                fd_ = ::open(QFile::encodeName(name).constData(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC,
                             0666);
                return fd_ >= 0;
            })) {
            temporaryPath_ = name;
            return true;
        }
        if (errno != EEXIST) {
            return Fail(NotMadeReason(errno));
        }
    }
    return Fail(QStringLiteral("no free name for the new file"));
}

bool WholeFileWriter::Open() {
    Cancel();
    failed_ = false;
    error_.clear();
    unnamed_ = false;
    if (!OpenUnnamed() && !OpenUnderHiddenName()) {
        return false;
    }
    // The file replaced keeps its permissions; a link at the name is no file whose permissions count.
    struct stat old {};
    if (::lstat(QFile::encodeName(path_).constData(), &old) == 0 && S_ISREG(old.st_mode)) {
        ::fchmod(fd_, old.st_mode & 07777);
    }
    return true;
}

bool WholeFileWriter::Write(const char* data, qint64 size) {
    if (fd_ < 0 || failed_) {
        return fd_ < 0 ? Fail(QStringLiteral("the file is not open")) : false;
    }
    while (size > 0) {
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
        if (MakeNamed(QString(), [this] { return LinkUnnamed(path_); })) {
            const int closed = ::close(fd_);
            const int closeError = errno;
            fd_ = -1;
            if (closed != 0) {
                ::unlink(QFile::encodeName(path_).constData());
                return Fail(SystemError(closeError));
            }
            return true;
        }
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
    // rename() replaces whatever stands at the name, a link included, without following it.
    if (std::rename(QFile::encodeName(finished).constData(), QFile::encodeName(path_).constData()) != 0) {
        const int error = errno;
        ::unlink(QFile::encodeName(finished).constData());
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
        temporaryPath_ = LinkUnderHiddenName();
        if (temporaryPath_.isEmpty()) {
            const QString error = error_;
            Cancel();
            Fail(error);
            return {};
        }
    }
    const int closed = ::close(fd_);
    const int closeError = errno;
    fd_ = -1;
    if (closed != 0) {
        Cancel();
        Fail(SystemError(closeError));
        return {};
    }
    QString finished = temporaryPath_;
    temporaryPath_.clear();
    return finished;
}

void WholeFileWriter::Cancel() {
    if (fd_ >= 0) {
        ::close(fd_);
        fd_ = -1;
    }
    if (!temporaryPath_.isEmpty()) {
        ::unlink(QFile::encodeName(temporaryPath_).constData());
        temporaryPath_.clear();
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

bool CopyWholeFile(const QString& sourcePath, const QString& targetPath, QString& failure, std::stop_token stop,
                   std::shared_ptr<PartialFile> partial) {
    const auto quoted = [](const QString& path) { return QLatin1Char('"') + path + QLatin1Char('"'); };
    QFile in(sourcePath);
    if (!in.open(QIODevice::ReadOnly)) {
        failure = QStringLiteral("%1 could not be read: %2").arg(quoted(sourcePath), in.errorString());
        return false;
    }
    WholeFileWriter out(targetPath);
    out.SharePartialFile(std::move(partial));
    if (!out.Open()) {
        failure = QStringLiteral("%1 could not be written: %2").arg(quoted(targetPath), out.ErrorString());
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
            failure = QStringLiteral("%1 could not be read: %2").arg(quoted(sourcePath), in.errorString());
            return false;
        }
        if (!out.Write(chunk)) {
            break;
        }
    }
    if (!out.Commit()) {
        failure = QStringLiteral("%1 could not be written: %2").arg(quoted(targetPath), out.ErrorString());
        return false;
    }
    QFile::setPermissions(targetPath, in.permissions());
    return true;
}

}  // namespace platform
