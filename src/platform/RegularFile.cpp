/*
 * Reads and copies small regular files through POSIX descriptors. Every read funnels into
 * ReadFileAt, which opens the name without blocking and can refuse a link; ReadOpenedFile then
 * checks the opened descriptor's type and size and reads it to its end under the limit. The copy
 * reuses that read, keeps the source's mode, and writes a new file that is unlinked again when any
 * later step fails. Only ReadRegularFileOrThrow throws; the others return false with the reason in
 * words.
 */
#include "platform/RegularFile.h"

#include "platform/Descriptor.h"
#include "platform/PlatformErrors.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#include <QFile>
#include <algorithm>
#include <cerrno>
#include <cstring>

namespace platform {
namespace {

// Whole mebibytes print as MB and anything else as bytes: 4 << 20 gives "4 MB", and 1000 gives
// "1000 bytes".
QString SizeText(qint64 bytes) {
    if (bytes >= (1 << 20) && bytes % (1 << 20) == 0) {
        return QStringLiteral("%1 MB").arg(bytes >> 20);
    }
    return QStringLiteral("%1 bytes").arg(bytes);
}

// The type and size checks come before any read, so a FIFO or device is never read from and an
// oversized file is never loaded; mode is filled only when asked for, and only after those checks
// pass.
bool ReadOpenedFile(const Descriptor& fd, qint64 limit, QByteArray& bytes, QString& reason, mode_t* mode) {
    // What was opened counts, not what the name showed a moment before.
    struct stat st {};
    if (::fstat(fd.get(), &st) != 0) {
        reason = QString::fromLocal8Bit(std::strerror(errno));
        return false;
    }
    if (!S_ISREG(st.st_mode)) {
        reason = QStringLiteral("it is not a regular file");
        return false;
    }
    if (st.st_size > limit) {
        reason = QStringLiteral("it is larger than %1 (%2 bytes)").arg(SizeText(limit)).arg(st.st_size);
        return false;
    }
    if (mode) {
        *mode = st.st_mode;
    }
    // The non-blocking flag was needed for the open alone and is cleared here so reads behave
    // normally; a failing F_GETFL leaves the flags as they are.
    const int flags = ::fcntl(fd.get(), F_GETFL);
    if (flags >= 0) {
        ::fcntl(fd.get(), F_SETFL, flags & ~O_NONBLOCK);
    }
    // A file that grows while it is read is still held to the limit.
    bytes.resize(static_cast<qsizetype>(st.st_size) + 1);
    qint64 total = 0;
    for (;;) {
        // The buffer is one byte larger than the stat size, so filling it means the file grew.
        // With a limit of 1 MB and st_size 10, the buffer is 11 bytes; filling all 11 grows it to
        // min(limit + 1, 4096) = 4096, and filling a buffer of limit + 1 bytes fails because total
        // then exceeds limit.
        if (total == bytes.size()) {
            if (total > limit) {
                bytes.clear();
                reason = QStringLiteral("it is larger than %1").arg(SizeText(limit));
                return false;
            }
            bytes.resize(static_cast<qsizetype>(std::min<qint64>(limit + 1, std::max<qint64>(total * 2, 4096))));
        }
        // Short reads are normal: the loop ends only at end of file (got == 0), and EINTR retries
        // without losing what was already read.
        const ssize_t got = ::read(fd.get(), bytes.data() + total, static_cast<size_t>(bytes.size() - total));
        if (got < 0) {
            if (errno == EINTR) {
                continue;
            }
            reason = QString::fromLocal8Bit(std::strerror(errno));
            bytes.clear();
            return false;
        }
        if (got == 0) {
            break;
        }
        total += got;
    }
    // Drops the spare byte and capacity so the array holds exactly what was read; an empty file
    // gives an empty array.
    bytes.resize(static_cast<qsizetype>(total));
    return true;
}

// Clears bytes first, so any failure leaves it empty. With Links::Refuse, O_NOFOLLOW makes a link
// in the last component fail with ELOOP, which is reported as "it is a link".
bool ReadFileAt(int folder, const QString& path, qint64 limit, QByteArray& bytes, QString& reason, Links links,
                mode_t* mode) {
    bytes.clear();
    // O_NONBLOCK: opening a FIFO for reading would otherwise wait for a writer that may never come.
    const int noFollow = links == Links::Refuse ? O_NOFOLLOW : 0;
    const Descriptor fd(
        ::openat(folder, QFile::encodeName(path).constData(), O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC | noFollow));
    if (fd.get() < 0) {
        reason = links == Links::Refuse && errno == ELOOP ? QStringLiteral("it is a link")
                                                          : QString::fromLocal8Bit(std::strerror(errno));
        return false;
    }
    return ReadOpenedFile(fd, limit, bytes, reason, mode);
}

}  // namespace

// An empty path gives false without a system call; stat follows links, so a link to a regular file
// counts.
bool IsRegularFile(const QString& path) {
    struct stat st {};
    return !path.isEmpty() && ::stat(QFile::encodeName(path).constData(), &st) == 0 && S_ISREG(st.st_mode);
}

bool ReadRegularFile(const QString& path, qint64 limit, QByteArray& bytes, QString& reason, Links links) {
    return ReadFileAt(AT_FDCWD, path, limit, bytes, reason, links, nullptr);
}

bool ReadRegularFileAt(int folder, const QString& name, qint64 limit, QByteArray& bytes, QString& reason, Links links) {
    return ReadFileAt(folder, name, limit, bytes, reason, links, nullptr);
}

bool CopyRegularFile(const QString& from, const QString& to, qint64 limit, QString& reason) {
    return CopyRegularFileAt(AT_FDCWD, from, to, limit, reason);
}

// The source is read with links refused and its mode captured; the target is made with O_EXCL and
// O_NOFOLLOW at 0600, so an existing name or a link there fails with the system's error and
// nothing is replaced.
bool CopyRegularFileAt(int folder, const QString& from, const QString& to, qint64 limit, QString& reason) {
    QByteArray bytes;
    mode_t mode = 0;
    if (!ReadFileAt(folder, from, limit, bytes, reason, Links::Refuse, &mode)) {
        return false;
    }
    const QByteArray target = QFile::encodeName(to);
    const Descriptor fd(
        ::openat(folder, target.constData(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600));
    if (fd.get() < 0) {
        reason = QString::fromLocal8Bit(std::strerror(errno));
        return false;
    }
    const char* data = bytes.constData();
    qint64 left = bytes.size();
    while (left > 0) {
        const ssize_t written = ::write(fd.get(), data, static_cast<size_t>(left));
        if (written < 0 && errno == EINTR) {
            continue;
        }
        // A write of zero bytes sets no errno, so it is reported as EIO.
        if (written <= 0) {
            if (written == 0) {
                errno = EIO;
            }
            break;
        }
        data += written;
        left -= written;
    }
    // The checks short-circuit, so errno comes from whichever step failed; the target, made by
    // this call, is then unlinked so no partial copy remains. The 07777 mask keeps setuid, setgid
    // and sticky along with the permission bits.
    if (left > 0 || ::fchmod(fd.get(), mode & 07777) != 0 || ::fsync(fd.get()) != 0) {
        reason = QString::fromLocal8Bit(std::strerror(errno));
        ::unlinkat(folder, target.constData(), 0);
        return false;
    }
    return true;
}

// Links are followed here, as in ReadRegularFile's default.
QByteArray ReadRegularFileOrThrow(const QString& path, qint64 limit) {
    QByteArray bytes;
    QString reason;
    if (!ReadRegularFile(path, limit, bytes, reason)) {
        throw IOException(QStringLiteral("The file \"%1\" could not be read: %2.").arg(path, reason));
    }
    return bytes;
}

}  // namespace platform
