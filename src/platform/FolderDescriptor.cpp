/*
 * Works on folders through descriptors rather than paths. A folder is opened once, either by path
 * or by name inside an open parent, and later listing, lookup, creation and removal go through the
 * *at system calls relative to it. Names pass through QFile's encodeName and decodeName at each
 * call. Paths for the user are read back from /proc/self/fd, checked against device, inode and
 * link count.
 */
#include "platform/FolderDescriptor.h"

#include "platform/FolderItem.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <QFile>
#include <algorithm>
#include <cerrno>
#include <climits>

namespace platform {

namespace {

// O_NONBLOCK: were the name a FIFO, O_DIRECTORY refuses it anyway before any wait.
constexpr int kFolderFlags = O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC;

QByteArray ProcPath(int fd) {
    return "/proc/self/fd/" + QByteArray::number(fd);
}

}  // namespace

Descriptor OpenFolder(const QString& path) {
    return Descriptor(::open(QFile::encodeName(path).constData(), kFolderFlags));
}

Descriptor OpenChosenFolder(const QString& path) {
    const QByteArray encoded = QFile::encodeName(path);
    // Dropping O_NOFOLLOW lets the last step of the chosen path be a link; every other flag stays.
    Descriptor folder(::open(encoded.constData(), kFolderFlags & ~O_NOFOLLOW));
    // A folder one may write into but not list is still a folder to work below.
    if (!folder.valid() && errno == EACCES) {
        // An O_PATH descriptor needs no read permission and still serves as the base for later
        // openat and mkdirat calls, though EntryNamesAt on it finds no names.
        folder = Descriptor(::open(encoded.constData(), O_PATH | O_DIRECTORY | O_CLOEXEC));
    }
    return folder;
}

Descriptor OpenChildFolder(int parent, const QString& name) {
    return Descriptor(::openat(parent, QFile::encodeName(name).constData(), kFolderFlags));
}

Descriptor MakeChildFolder(int parent, const QString& name) {
    // An entry already standing at the name is no error here; the open that follows decides,
    // refusing a link or a file there. The mode is further reduced by the umask.
    if (::mkdirat(parent, QFile::encodeName(name).constData(), 0777) != 0 && errno != EEXIST) {
        return Descriptor();
    }
    return OpenChildFolder(parent, name);
}

QStringList EntryNamesAt(int folder) {
    QStringList names;
    // A listing of its own: the folder's descriptor keeps its place for every other listing.
    const int listed = ::openat(folder, ".", kFolderFlags);
    if (listed < 0) {
        return names;
    }
    DIR* dir = ::fdopendir(listed);
    if (!dir) {
        ::close(listed);
        return names;
    }
    while (const dirent* entry = ::readdir(dir)) {
        const QByteArray name(entry->d_name);
        if (name != "." && name != "..") {
            names << QFile::decodeName(name);
        }
    }
    ::closedir(dir);
    return names;
}

bool PresentAt(int folder, const QString& name) {
    struct stat st {};
    return ::fstatat(folder, QFile::encodeName(name).constData(), &st, AT_SYMLINK_NOFOLLOW) == 0;
}

QString ChildNameAt(int folder, const QString& name) {
    if (PresentAt(folder, name)) {
        return name;
    }
    // Sorted by NameLess, so the first case-insensitive match is the lowest in UTF-8 byte order:
    // readme among README and ReadMe gives README, since E (0x45) sorts before e (0x65).
    QStringList names = EntryNamesAt(folder);
    std::sort(names.begin(), names.end(), FolderItem::NameLess);
    for (const QString& entry : names) {
        if (entry.compare(name, Qt::CaseInsensitive) == 0) {
            return entry;
        }
    }
    return name;
}

bool DeleteTreeAt(int folder, const QString& name) {
    const QByteArray encoded = QFile::encodeName(name);
    // A missing entry counts as removed. On a folder, unlinkat without AT_REMOVEDIR fails with
    // EISDIR, the only case that goes on to empty it; a link to a folder is unlinked here and
    // never entered.
    if (::unlinkat(folder, encoded.constData(), 0) == 0 || errno == ENOENT) {
        return true;
    }
    if (errno != EISDIR) {
        return false;
    }
    const Descriptor inner = OpenChildFolder(folder, name);
    bool emptied = inner.valid();
    if (emptied) {
        for (const QString& entry : EntryNamesAt(inner.get())) {
            // The recursive call runs first, so every entry is tried after a failure and the
            // failure is kept.
            emptied = DeleteTreeAt(inner.get(), entry) && emptied;
        }
    }
    return ::unlinkat(folder, encoded.constData(), AT_REMOVEDIR) == 0 && emptied;
}

QString CurrentPathOf(int folder) {
    if (folder < 0) {
        return {};
    }
    char target[PATH_MAX];
    const ssize_t size = ::readlink(ProcPath(folder).constData(), target, sizeof target);
    // A result that fills the whole buffer may be cut short, and a target not beginning with a
    // slash is no path.
    if (size <= 0 || static_cast<size_t>(size) >= sizeof target || target[0] != '/') {
        return {};
    }
    const QString path = QFile::decodeName(QByteArray(target, static_cast<qsizetype>(size)));
    // A folder removed meanwhile has no path any more: the system would still name its last one.
    struct stat st {};
    if (::fstat(folder, &st) == 0 && st.st_nlink == 0) {
        return {};
    }
    return path;
}

QString ShownPathOf(int folder, const QString& chosen) {
    struct stat opened {};
    struct stat named {};
    // stat follows links, so a chosen path reaching the folder through a user's link still matches
    // by device and inode; if the folder cannot be examined, the chosen path is kept.
    if (::fstat(folder, &opened) != 0 || (::stat(QFile::encodeName(chosen).constData(), &named) == 0 &&
                                          named.st_dev == opened.st_dev && named.st_ino == opened.st_ino)) {
        return chosen;
    }
    const QString now = CurrentPathOf(folder);
    return now.isEmpty() ? chosen : now;
}

QString DescriptorPath(int folder) {
    if (folder < 0 || ::access(ProcPath(folder).constData(), F_OK) != 0) {
        return {};
    }
    return QFile::decodeName(ProcPath(folder));
}

void SyncFolderAt(int folder) {
    // A folder opened only as a place (no read permission) cannot be flushed; its entries still reach the disk.
    if (folder >= 0) {
        ::fsync(folder);
    }
}

}  // namespace platform
