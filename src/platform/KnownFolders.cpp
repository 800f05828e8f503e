#include "platform/KnownFolders.h"

#include <sys/stat.h>
#include <unistd.h>
#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QStandardPaths>
#include <cstdlib>
#include <map>
#include <mutex>

namespace platform {
namespace {

std::map<SpecialFolder, FolderItem>& overrides() {
    static std::map<SpecialFolder, FolderItem> map;
    return map;
}

FolderItem ExistingOrNull(const QString& path) {
    if (path.isEmpty() || !QFileInfo(path).isDir()) {
        return {};
    }
    return FolderItem(path);
}

// A folder that nobody else can reach into: a real folder (not a link), ours, mode 0700.
bool IsPrivateFolder(const QString& path) {
    struct stat st {};
    return ::lstat(QFile::encodeName(path).constData(), &st) == 0 && S_ISDIR(st.st_mode) && st.st_uid == getuid() &&
           (st.st_mode & 07777) == 0700;
}

// The session's own runtime folder when it has one: no temporary-folder cleaner empties it, and no other user
// can make anything in it.
QString RuntimeCandidate() {
    const QByteArray runtime = qgetenv("XDG_RUNTIME_DIR");
    struct stat st {};
    if (!runtime.startsWith('/') || ::lstat(runtime.constData(), &st) != 0 || !S_ISDIR(st.st_mode) ||
        st.st_uid != getuid() || (st.st_mode & 077) != 0) {
        return {};
    }
    return QFile::decodeName(runtime) + QStringLiteral("/folivant2");
}

// Our folder for temporary files (the Latin tool's script, extracted pages, rendered pages). It is checked at
// every use, not only when first made: a cleaner may remove it while the program runs, and another user may
// then make a folder of the same name and put files of theirs in it. A folder that fails the check is never
// used; a fresh one takes its place.
FolderItem PrivateTemporaryFolder() {
    const QString candidates[] = {RuntimeCandidate(), QDir::tempPath() + QStringLiteral("/folivant2-%1").arg(getuid())};
    for (const QString& candidate : candidates) {
        if (candidate.isEmpty()) {
            continue;
        }
        // An existing folder is taken only as it stands: never chmod-ed into shape, since whatever another user
        // put in it while it was open to them would stay.
        ::mkdir(QFile::encodeName(candidate).constData(), 0700);
        if (IsPrivateFolder(candidate)) {
            return FolderItem(candidate);
        }
    }
    // Someone else holds the usual name: a new folder of a random name, made 0700 by mkdtemp, kept while it
    // stays private.
    static std::mutex mutex;
    static QString fallback;
    const std::lock_guard<std::mutex> lock(mutex);
    if (fallback.isEmpty() || !IsPrivateFolder(fallback)) {
        QByteArray pattern = QFile::encodeName(QDir::tempPath() + QStringLiteral("/folivant2-XXXXXX"));
        fallback = ::mkdtemp(pattern.data()) ? QFile::decodeName(pattern) : QString();
    }
    return fallback.isEmpty() || !IsPrivateFolder(fallback) ? FolderItem() : FolderItem(fallback);
}

QString ApplicationFolderPath() {
    if (QCoreApplication::instance()) {
        return QCoreApplication::applicationDirPath();
    }
    return QFileInfo(QFile::symLinkTarget(QStringLiteral("/proc/self/exe"))).path();
}

}  // namespace

FolderItem GetSpecialFolder(SpecialFolder kind) {
    auto found = overrides().find(kind);
    if (found != overrides().end()) {
        return found->second;
    }
    switch (kind) {
        case SpecialFolder::Preferences: {
            // A new account may not have its configuration folder yet; it is ours to make, not a reason to
            // fall back to somewhere odd.
            const QString config = QStandardPaths::writableLocation(QStandardPaths::GenericConfigLocation);
            if (!config.isEmpty() && !QFileInfo(config).exists()) {
                QDir().mkpath(config);
                QFile::setPermissions(config, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
            }
            return ExistingOrNull(config);
        }
        case SpecialFolder::Desktop: {
            FolderItem desktop = ExistingOrNull(QStandardPaths::writableLocation(QStandardPaths::DesktopLocation));
            return desktop ? desktop : ExistingOrNull(QDir::homePath());
        }
        case SpecialFolder::ApplicationFolder:
            return FolderItem(ApplicationFolderPath());
        case SpecialFolder::Temporary:
            return PrivateTemporaryFolder();
        case SpecialFolder::ApplicationData: {
            QString base = QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation);
            return base.isEmpty() ? FolderItem() : FolderItem(base + QStringLiteral("/Folivant2"));
        }
    }
    return {};
}

bool IsOwnedPrivately(const QString& path) {
    struct stat st {};
    if (::lstat(QFile::encodeName(path).constData(), &st) != 0 || S_ISLNK(st.st_mode) || st.st_uid != getuid()) {
        return false;
    }
    // A file may be writable by its group (a umask of 002 makes it so): inside a folder that only we can
    // enter, nobody of the group can reach it.
    const mode_t othersWrite = S_ISDIR(st.st_mode) ? (S_IWGRP | S_IWOTH) : S_IWOTH;
    return (st.st_mode & othersWrite) == 0;
}

void OverrideSpecialFolder(SpecialFolder kind, std::optional<FolderItem> folder) {
    if (folder) {
        overrides()[kind] = *folder;
    } else {
        overrides().erase(kind);
    }
}

}  // namespace platform
