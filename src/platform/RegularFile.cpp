#include "platform/RegularFile.h"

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

QString SizeText(qint64 bytes) {
    if (bytes >= (1 << 20) && bytes % (1 << 20) == 0) {
        return QStringLiteral("%1 MB").arg(bytes >> 20);
    }
    return QStringLiteral("%1 bytes").arg(bytes);
}

class Descriptor {
  public:
    explicit Descriptor(int fd) : fd_(fd) {}
    ~Descriptor() {
        if (fd_ >= 0) {
            ::close(fd_);
        }
    }
    Descriptor(const Descriptor&) = delete;
    Descriptor& operator=(const Descriptor&) = delete;
    int get() const { return fd_; }

  private:
    int fd_;
};

}  // namespace

bool IsRegularFile(const QString& path) {
    struct stat st {};
    return !path.isEmpty() && ::stat(QFile::encodeName(path).constData(), &st) == 0 && S_ISREG(st.st_mode);
}

bool ReadRegularFile(const QString& path, qint64 limit, QByteArray& bytes, QString& reason) {
    bytes.clear();
    // O_NONBLOCK: opening a FIFO for reading would otherwise wait for a writer that may never come.
    const Descriptor fd(::open(QFile::encodeName(path).constData(), O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC));
    if (fd.get() < 0) {
        reason = QString::fromLocal8Bit(std::strerror(errno));
        return false;
    }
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
    const int flags = ::fcntl(fd.get(), F_GETFL);
    if (flags >= 0) {
        ::fcntl(fd.get(), F_SETFL, flags & ~O_NONBLOCK);
    }
    // A file that grows while it is read is still held to the limit.
    bytes.resize(static_cast<qsizetype>(st.st_size) + 1);
    qint64 total = 0;
    for (;;) {
        if (total == bytes.size()) {
            if (total > limit) {
                bytes.clear();
                reason = QStringLiteral("it is larger than %1").arg(SizeText(limit));
                return false;
            }
            bytes.resize(static_cast<qsizetype>(std::min<qint64>(limit + 1, std::max<qint64>(total * 2, 4096))));
        }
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
    bytes.resize(static_cast<qsizetype>(total));
    return true;
}

QByteArray ReadRegularFileOrThrow(const QString& path, qint64 limit) {
    QByteArray bytes;
    QString reason;
    if (!ReadRegularFile(path, limit, bytes, reason)) {
        throw IOException(QStringLiteral("The file \"%1\" could not be read: %2.").arg(path, reason));
    }
    return bytes;
}

}  // namespace platform
