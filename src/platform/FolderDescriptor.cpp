#include "platform/FolderDescriptor.h"

#include <dirent.h>
#include <fcntl.h>
#include <QFile>
#include <cerrno>

namespace platform {

namespace {

// O_NONBLOCK: were the name a FIFO, O_DIRECTORY refuses it anyway before any wait.
constexpr int kFolderFlags = O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC;

}  // namespace

Descriptor OpenFolder(const QString& path) {
    return Descriptor(::open(QFile::encodeName(path).constData(), kFolderFlags));
}

Descriptor OpenChildFolder(int parent, const QString& name) {
    return Descriptor(::openat(parent, QFile::encodeName(name).constData(), kFolderFlags));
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

bool DeleteTreeAt(int folder, const QString& name) {
    const QByteArray encoded = QFile::encodeName(name);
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
            emptied = DeleteTreeAt(inner.get(), entry) && emptied;
        }
    }
    return ::unlinkat(folder, encoded.constData(), AT_REMOVEDIR) == 0 && emptied;
}

}  // namespace platform
