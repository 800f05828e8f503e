#include "platform/FolderLock.h"

#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>
#include <cerrno>

namespace platform {

FolderLock::~FolderLock() {
    if (fd_ >= 0) {
        ::close(fd_);
    }
}

std::unique_ptr<FolderLock> FolderLock::Take(int folder) {
    auto lock = std::make_unique<FolderLock>();
    // The folder itself carries the hold, so nothing is added to it; each opening is a hold of its own,
    // so two windows of one program exclude each other as two programs do.
    const int fd = ::openat(folder, ".", O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0) {
        return lock;
    }
    int taken = 0;
    do {
        taken = ::flock(fd, LOCK_EX | LOCK_NB);
    } while (taken != 0 && errno == EINTR);
    if (taken != 0) {
        const bool busy = errno == EWOULDBLOCK;
        ::close(fd);
        if (busy) {
            return nullptr;
        }
        return lock;
    }
    lock->fd_ = fd;
    return lock;
}

}  // namespace platform
