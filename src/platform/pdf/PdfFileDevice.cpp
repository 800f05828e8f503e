#include "platform/pdf/PdfFileDevice.h"

#include <unistd.h>

#include <cerrno>

namespace platform {

PdfFileDevice::PdfFileDevice(const QString& path, void (*beforeRead)()) : file_(path), beforeRead_(beforeRead) {}

bool PdfFileDevice::open(OpenMode mode) {
    if (mode != QIODevice::ReadOnly || !file_.open(QIODevice::ReadOnly | QIODevice::Unbuffered)) {
        return false;
    }
    size_ = file_.size();
    offset_ = 0;
    // Unbuffered: poppler keeps a buffer of its own, and a second one here would only copy every byte again.
    return QIODevice::open(QIODevice::ReadOnly | QIODevice::Unbuffered);
}

void PdfFileDevice::close() {
    QIODevice::close();
    file_.close();
}

bool PdfFileDevice::seek(qint64 pos) {
    if (!QIODevice::seek(pos)) {
        return false;
    }
    offset_ = pos;
    return true;
}

qint64 PdfFileDevice::readData(char* data, qint64 maxSize) {
    if (beforeRead_ != nullptr) {
        beforeRead_();
    }
    ssize_t read;
    do {
        read = pread(file_.handle(), data, static_cast<size_t>(maxSize), offset_);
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
