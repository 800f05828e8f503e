#include "platform/PageFileFolder.h"

#include "platform/KnownFolders.h"
#include "platform/PlatformErrors.h"
#include "platform/ZipArchive.h"

#include <signal.h>
#include <QCoreApplication>
#include <QRegularExpression>
#include <atomic>
#include <cerrno>

namespace platform {

namespace {

/// Removes the consumers' folders of processes that have ended (a copy that crashed, or quit with its
/// windows' pages still there).
void RemoveFoldersOfEndedCopies(const FolderItem& shared) {
    static const QRegularExpression ownName(QStringLiteral("^([0-9]+)-[0-9]+$"));
    const qint64 self = QCoreApplication::applicationPid();
    for (const FolderItem& entry : shared.Entries()) {
        const QRegularExpressionMatch match = ownName.match(entry.Name());
        if (!match.hasMatch()) {
            continue;
        }
        const qint64 pid = match.captured(1).toLongLong();
        if (pid != self && pid > 0 && ::kill(static_cast<pid_t>(pid), 0) != 0 && errno == ESRCH) {
            entry.DeleteTree();
        }
    }
}

}  // namespace

QString NewPageFolderName() {
    static std::atomic<int> next{1};
    return QStringLiteral("%1-%2").arg(QCoreApplication::applicationPid()).arg(next++);
}

FolderItem PrepareOwnPageFolder(const QString& name) {
    const FolderItem shared = MakeZipExtractionFolder(GetSpecialFolder(SpecialFolder::Temporary));
    static QString tidied;
    if (tidied != shared.NativePath()) {
        tidied = shared.NativePath();
        RemoveFoldersOfEndedCopies(shared);
    }
    const FolderItem own = shared.ExactChild(name);
    MakeFolderInPlace(own);
    EmptyFolder(own);
    return own;
}

void RemoveOwnPageFolder(const QString& name) {
    const FolderItem temporary = GetSpecialFolder(SpecialFolder::Temporary);
    if (temporary.IsNull() || name.isEmpty()) {
        return;
    }
    const FolderItem own = ZipExtractionFolder(temporary).ExactChild(name);
    if (own.Exists() || own.Alias()) {
        own.DeleteTree();
    }
}

}  // namespace platform
