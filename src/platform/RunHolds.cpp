#include "platform/RunHolds.h"

#include "platform/FolderDescriptor.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>
#include <QFile>
#include <cerrno>

namespace platform {

Descriptor OpenHoldsFolder(int temporary, MissingHoldsFolder missing) {
    const QByteArray name = QFile::encodeName(kHoldsFolderName);
    // Each round puts one thing right; what another process changes meanwhile gets a few more rounds.
    for (int round = 0; round < 4; ++round) {
        Descriptor holds = OpenChildFolder(temporary, kHoldsFolderName);
        if (holds.valid()) {
            struct stat st {};
            if (::fstat(holds.get(), &st) != 0) {
                return {};
            }
            // Holds are made, locked and removed in it.
            if ((st.st_mode & 0700) != 0700 && st.st_uid == ::geteuid()) {
                ::fchmod(holds.get(), 0700);
            }
            return holds;
        }
        switch (errno) {
            case ENOENT:
                if (missing == MissingHoldsFolder::Leave ||
                    (::mkdirat(temporary, name.constData(), 0700) != 0 && errno != EEXIST)) {
                    return {};
                }
                break;
            case ELOOP:
            case ENOTDIR:
                // A link (whatever it points to stays as it is), a file or a FIFO: no holds folder.
                if (::unlinkat(temporary, name.constData(), 0) != 0 && errno != ENOENT) {
                    return {};
                }
                break;
            case EACCES:
                // A folder of ours that cannot be read. Never a link: that is refused before the change.
                if (::fchmodat(temporary, name.constData(), 0700, AT_SYMLINK_NOFOLLOW) != 0) {
                    return {};
                }
                break;
            default:
                return {};
        }
    }
    return {};
}

bool LockWithoutWaiting(int fd) {
    int taken = 0;
    do {
        taken = ::flock(fd, LOCK_EX | LOCK_NB);
    } while (taken != 0 && errno == EINTR);
    return taken == 0;
}

}  // namespace platform
