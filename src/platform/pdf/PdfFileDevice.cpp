/*
 * Implements a read-only QIODevice over a raw file descriptor. open takes the file's size from
 * fstat, seek records the offset, and each readData makes one pread at that offset after running
 * the optional hook. The descriptor's own position is never moved, so offset_ alone decides where
 * bytes come from. Writes always return -1.
 */
#include "platform/pdf/PdfFileDevice.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#include <QFile>

#include <cerrno>

namespace platform {

PdfFileDevice::PdfFileDevice(const QString& path, void (*beforeRead)()) : path_(path), beforeRead_(beforeRead) {}

PdfFileDevice::~PdfFileDevice() {
    close();
}

bool PdfFileDevice::open(OpenMode mode) {
    // A second open while a descriptor is held fails rather than replacing it.
    if (mode != QIODevice::ReadOnly || fd_ >= 0) {
        return false;
    }
    int fd;
    do {
        fd = ::open(QFile::encodeName(path_).constData(), O_RDONLY | O_CLOEXEC | O_NOCTTY);
    } while (fd < 0 && errno == EINTR);
    struct stat st {};
    if (fd < 0 || ::fstat(fd, &st) != 0) {
        if (fd >= 0) {
            ::close(fd);
        }
        return false;
    }
    fd_ = fd;
    size_ = st.st_size;
    offset_ = 0;
    // Unbuffered: poppler keeps a buffer of its own, and a second one here would only copy every byte again.
    return QIODevice::open(QIODevice::ReadOnly | QIODevice::Unbuffered);
}

void PdfFileDevice::close() {
    QIODevice::close();
    if (fd_ >= 0) {
        ::close(fd_);
        fd_ = -1;
    }
}

bool PdfFileDevice::seek(qint64 pos) {
    if (!QIODevice::seek(pos)) {
        return false;
    }
    // readData gives pread its position explicitly, so the offset must follow every accepted seek.
    offset_ = pos;
    return true;
}

qint64 PdfFileDevice::readData(char* data, qint64 maxSize) {
    if (beforeRead_ != nullptr) {
        beforeRead_();
    }
    ssize_t read;
    do {
        // A read at or past the end returns 0, which is taken as end of file; a read interrupted
        // by a signal is retried.
        read = pread(fd_, data, static_cast<size_t>(maxSize), offset_);
    } while (read < 0 && errno == EINTR);
    if (read < 0) {
        return -1;
    }
    offset_ += read;
    return read;
}

qint64 PdfFileDevice::writeData(const char*, qint64) {
    return -1;
}

}  // namespace platform
