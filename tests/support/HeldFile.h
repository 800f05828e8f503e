#pragma once

#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>
#include <QFile>
#include <QString>

namespace testing_support {

/// A file (made when missing) locked with flock through an opening of its own while the object lives. A lock
/// belongs to its opening, so this holder excludes every other opening as another process would.
class HeldFile {
  public:
    explicit HeldFile(const QString& path)
        : fd_(::open(QFile::encodeName(path).constData(), O_RDWR | O_CREAT | O_CLOEXEC, 0600)) {}
    ~HeldFile() {
        if (fd_ >= 0) {
            ::close(fd_);
        }
    }
    HeldFile(const HeldFile&) = delete;
    HeldFile& operator=(const HeldFile&) = delete;

    /// Takes the lock without waiting; false when someone else holds it.
    bool Lock() const { return fd_ >= 0 && ::flock(fd_, LOCK_EX | LOCK_NB) == 0; }

  private:
    int fd_;
};

}  // namespace testing_support
