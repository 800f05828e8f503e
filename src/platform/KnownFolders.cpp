#include "platform/KnownFolders.h"

#include <sys/stat.h>
#include <unistd.h>
#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <map>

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

// A folder of our own in the system's temporary folder: made with mode 0700, and used only when it is
// a real folder owned by us, so another user cannot plant links or files in what we extract.
FolderItem PrivateTemporaryFolder() {
    static QString chosen;
    if (!chosen.isEmpty() && QFileInfo(chosen).isDir()) {
        return FolderItem(chosen);
    }
    const QString candidate = QDir::tempPath() + QStringLiteral("/folivant2-%1").arg(getuid());
    const QByteArray native = QFile::encodeName(candidate);
    mkdir(native.constData(), 0700);
    struct stat st {};
    if (lstat(native.constData(), &st) == 0 && S_ISDIR(st.st_mode) && st.st_uid == getuid()) {
        chmod(native.constData(), 0700);
        chosen = candidate;
        return FolderItem(chosen);
    }
    // Someone else holds that name: fall back to a fresh, randomly named private folder.
    static QTemporaryDir fallback(QDir::tempPath() + QStringLiteral("/folivant2-XXXXXX"));
    if (fallback.isValid()) {
        chosen = fallback.path();
        return FolderItem(chosen);
    }
    return {};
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

void OverrideSpecialFolder(SpecialFolder kind, std::optional<FolderItem> folder) {
    if (folder) {
        overrides()[kind] = *folder;
    } else {
        overrides().erase(kind);
    }
}

}  // namespace platform
