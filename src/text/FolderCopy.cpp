#include "text/Fi_Module.h"
#include "text/ResolvedEntry.h"

#include "platform/BackgroundJob.h"
#include "platform/Dialogs.h"
#include "platform/FolderDescriptor.h"
#include "platform/PlatformErrors.h"
#include "platform/WholeFileWriter.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <QCoreApplication>
#include <QEventLoop>
#include <QFile>
#include <QFileInfo>
#include <QPair>
#include <QPointer>
#include <QSet>
#include <cerrno>
#include <cstring>
#include <memory>
#include <optional>

namespace Fi_Module {
namespace {

/// Which file or folder stands somewhere, whatever it is called or wherever it was moved.
using FileKey = QPair<quint64, quint64>;

FileKey KeyOf(const struct stat& st) {
    return FileKey{static_cast<quint64>(st.st_dev), static_cast<quint64>(st.st_ino)};
}

/// What the path leads to, links followed; nothing when nothing.
std::optional<FileKey> KeyOfPath(const QString& path) {
    struct stat st {};
    if (::stat(QFile::encodeName(path).constData(), &st) != 0) {
        return std::nullopt;
    }
    return KeyOf(st);
}

/// What stands at the name in the open folder, a link as the link; nothing when nothing.
std::optional<FileKey> KeyAt(int folder, const QString& name) {
    struct stat st {};
    if (::fstatat(folder, QFile::encodeName(name).constData(), &st, AT_SYMLINK_NOFOLLOW) != 0) {
        return std::nullopt;
    }
    return KeyOf(st);
}

struct CopyRun {
    QSet<QString> foldersOnPath;  ///< canonical paths of the source folders being copied, outermost first
    QSet<FileKey> foldersMade;    ///< the folders this copy made
    QStringList failures;         ///< what went wrong, for the message
    bool hasOwner = false;        ///< the copy stops when its owner is gone
    QPointer<QObject> owner;
    bool stopped = false;
};

/// Whether the copy is to stop: its owner went while the window's events were served, or a file's copy was
/// stopped.
bool Stopping(CopyRun& run) {
    run.stopped = run.stopped || (run.hasOwner && run.owner.isNull());
    return run.stopped;
}

void Fail(CopyRun& run, const QString& what) {
    run.failures << what;
}

QString Quoted(const QString& path) {
    return QLatin1Char('"') + path + QLatin1Char('"');
}

/// The folder that a link (or any entry) leads to when it is, or holds, a folder of the copy under way: a
/// link to the dictionary's own group, to a folder above it or to "/" would copy the disk, not the
/// dictionary. Empty when the entry leads elsewhere.
QString LeadsBackOver(const QFileInfo& resolved, const QSet<QString>& foldersOnPath) {
    if (!resolved.isDir()) {
        return {};
    }
    const QString canonical = resolved.canonicalFilePath();
    for (const QString& onPath : foldersOnPath) {
        if (IsOrLiesInside(onPath, canonical)) {
            return canonical;
        }
    }
    return {};
}

/// Lets repaints and timers run between entries of a long copy, without taking the user's input.
void Yield() {
    QCoreApplication::processEvents(QEventLoop::ExcludeUserInputEvents);
}

/// Copies a file's content in a worker while the window thread serves its own events (not the user's input,
/// as between entries): a scanned book of hundreds of megabytes takes seconds to read, write and put on the
/// disk. The file is written below the open destination folder, which the worker holds for itself. False when
/// it was not copied; run.stopped then tells a stop from a failure.
bool CopyFileBeside(const QString& sourcePath, int destination, const QString& name, const QString& shownTarget,
                    CopyRun& run) {
    struct Copied {
        bool done = false;
        QString failure;
    };
    if (Stopping(run)) {
        return false;
    }
    // The worker may outlive this wait (the owner gone): it keeps the folder open as long as it writes.
    const auto folder = std::make_shared<platform::Descriptor>(::fcntl(destination, F_DUPFD_CLOEXEC, 0));
    if (!folder->valid()) {
        Fail(run, QStringLiteral("%1 could not be written: %2")
                      .arg(Quoted(shownTarget), QString::fromLocal8Bit(std::strerror(errno))));
        return false;
    }
    QEventLoop wait;
    std::optional<Copied> copied;
    const auto partial = std::make_shared<platform::PartialFile>();
    platform::Job job = platform::RunBeside(
        &wait,
        [sourcePath, folder, name, shownTarget, partial](std::stop_token stop) {
            Copied result;
            result.done =
                platform::CopyWholeFile(sourcePath, folder->get(), name, shownTarget, result.failure, stop, partial);
            return result;
        },
        [&copied, &wait](Copied result) {
            copied = std::move(result);
            wait.quit();
        },
        [&copied, &wait](const std::exception_ptr& failure) {
            copied = Copied{false, platform::MessageOf(failure)};
            wait.quit();
        });
    // The wait also ends when no result can come: the owner gone, the job's end without a result (every job
    // stopped), the program quitting (which ends every event loop).
    job.WhenEnded([&wait] { wait.quit(); });
    if (run.hasOwner) {
        QObject::connect(run.owner, &QObject::destroyed, &wait, &QEventLoop::quit);
    }
    wait.exec(QEventLoop::ExcludeUserInputEvents);
    if (!copied) {
        // The job, as its handle goes, stops between two chunks, but the program may end before it gets
        // there: the half-written file goes now, from the folder it is in.
        partial->Remove();
        run.stopped = true;
        return false;
    }
    if (!copied->done) {
        Fail(run, copied->failure);
    }
    return copied->done;
}

/// Copies source (links already followed) under the given name into the open destination folder, whose path as
/// the user knows it is destinationShown; shownPath is the path the user knows the source by. Whatever is
/// made is made below the destination's descriptor, each folder made opened without following a link, so
/// nothing lands elsewhere when a folder on the way is moved or replaced meanwhile. False when something could
/// not be copied.
bool CopyItem(const FolderItem& source, const QString& shownPath, int destination, const QString& destinationShown,
              const QString& name, CopyRun& run) {
    const QString shownTarget = destinationShown + QLatin1Char('/') + name;
    const QFileInfo sourceInfo(source.NativePath());
    const std::optional<FileKey> sourceKey = KeyOfPath(source.NativePath());
    if (sourceKey && sourceKey == KeyAt(destination, name)) {
        Fail(run, QStringLiteral("%1 cannot be copied onto itself.").arg(Quoted(shownPath)));
        return false;
    }

    if (sourceInfo.isDir()) {
        const platform::Descriptor made = platform::MakeChildFolder(destination, name);
        if (!made.valid()) {
            Fail(run, QStringLiteral("the folder %1 could not be made.").arg(Quoted(shownTarget)));
            return false;
        }
        struct stat madeStat {};
        if (::fstat(made.get(), &madeStat) == 0) {
            run.foldersMade.insert(KeyOf(madeStat));
        }
        const QString sourceCanonical = sourceInfo.canonicalFilePath();
        run.foldersOnPath.insert(sourceCanonical);
        bool complete = true;
        for (const FolderItem& entry : source.Entries()) {
            Yield();
            if (Stopping(run)) {
                break;
            }
            const FolderItem resolved = detail::ResolvedEntry(entry);
            const QFileInfo resolvedInfo(resolved.NativePath());
            // The copy itself, when it lies inside the source, is not copied again.
            if (resolvedInfo.isDir()) {
                const std::optional<FileKey> key = KeyOfPath(resolved.NativePath());
                if (key && run.foldersMade.contains(*key)) {
                    continue;
                }
            }
            if (const QString over = LeadsBackOver(resolvedInfo, run.foldersOnPath); !over.isEmpty()) {
                Fail(run, QStringLiteral("%1 was left out: it leads to %2, which holds what is being copied.")
                              .arg(Quoted(entry.NativePath()), Quoted(over)));
                complete = false;
                continue;
            }
            // One entry that cannot be copied does not keep the others from being copied.
            complete = CopyItem(resolved, entry.NativePath(), made.get(), shownTarget, entry.Name(), run) && complete;
        }
        run.foldersOnPath.remove(sourceCanonical);
        return complete && !run.stopped;
    }

    if (sourceInfo.isFile()) {
        return CopyFileBeside(source.NativePath(), destination, name, shownTarget, run);
    }

    if (!sourceInfo.exists()) {
        Fail(run, QStringLiteral("%1 does not exist (or is a link to an item that does not).").arg(Quoted(shownPath)));
    } else {
        Fail(run, QStringLiteral("%1 is neither a file nor a folder.").arg(Quoted(shownPath)));
    }
    return false;
}

void CollectReads(const QFileInfo& folder, QSet<QString>& foldersOnPath, QStringList& reads) {
    const QString canonical = folder.canonicalFilePath();
    foldersOnPath.insert(canonical);
    for (const FolderItem& entry : FolderItem(canonical).Entries()) {
        const QFileInfo resolved(detail::ResolvedEntry(entry).NativePath());
        if (!LeadsBackOver(resolved, foldersOnPath).isEmpty()) {
            continue;
        }
        if (entry.Alias() && resolved.exists()) {
            reads << resolved.canonicalFilePath();
        }
        if (resolved.isDir()) {
            CollectReads(resolved, foldersOnPath, reads);
        }
    }
    foldersOnPath.remove(canonical);
}

}  // namespace

bool IsOrLiesInside(const QString& path, const QString& folder) {
    if (folder.isEmpty() || path.isEmpty()) {
        return false;
    }
    return path == folder || path.startsWith(folder.endsWith(QLatin1Char('/')) ? folder : folder + QLatin1Char('/'));
}

QStringList ItemsACopyReads(const FolderItem& source) {
    const QFileInfo info(detail::ResolvedEntry(source).NativePath());
    if (source.IsNull() || !info.exists()) {
        return {};
    }
    QStringList reads{info.canonicalFilePath()};
    if (info.isDir()) {
        QSet<QString> foldersOnPath;
        CollectReads(info, foldersOnPath, reads);
    }
    reads.removeDuplicates();
    return reads;
}

CopyResult mFiMod_CopyFileOrFolderTo_Complete(const FolderItem& source, int destinationFolder,
                                              const QString& destinationShown, QObject* owner) {
    if (source.IsNull()) {
        throw platform::NilObjectException(QStringLiteral("mFiMod_CopyFileOrFolderTo_Complete: no item"));
    }
    CopyRun run;
    run.hasOwner = owner != nullptr;
    run.owner = owner;
    CopyResult result;
    if (destinationFolder < 0) {
        Fail(run, QStringLiteral("the destination folder %1 does not exist.").arg(Quoted(destinationShown)));
    } else if (CopyItem(detail::ResolvedEntry(source), source.NativePath(), destinationFolder, destinationShown,
                        source.Name(), run)) {
        result.copy = FolderItem(destinationShown).ExactChild(source.Name());
    }
    result.stopped = run.stopped;
    if (result.copy.IsNull() && !result.stopped) {
        result.failure = run.failures.join(QStringLiteral("; "));
    }
    return result;
}

CopyResult mFiMod_CopyFileOrFolderTo_Complete(const FolderItem& source, const FolderItem& destinationFolder,
                                              QObject* owner) {
    if (source.IsNull() || destinationFolder.IsNull()) {
        throw platform::NilObjectException(QStringLiteral("mFiMod_CopyFileOrFolderTo_Complete: no item"));
    }
    // Reached once: the whole copy lands in the folder the path leads to now.
    const platform::Descriptor destination = platform::OpenChosenFolder(destinationFolder.NativePath());
    return mFiMod_CopyFileOrFolderTo_Complete(source, destination.get(), destinationFolder.NativePath(), owner);
}

FolderItem mFiMod_CopyFileOrFolderTo_Complete(const FolderItem& source, const FolderItem& destinationFolder) {
    const CopyResult result = mFiMod_CopyFileOrFolderTo_Complete(source, destinationFolder, nullptr);
    if (result.copy.IsNull() && !result.stopped) {
        platform::MsgBox(QStringLiteral("The copy of %1 into %2 failed: %3")
                             .arg(Quoted(source.NativePath()), Quoted(destinationFolder.NativePath()), result.failure));
    }
    return result.copy;
}

QString mFiMod_CopyFileOrFolderTo_Complete(const QString& sourcePath, const QString& destinationFolderPath) {
    return mFiMod_CopyFileOrFolderTo_Complete(FolderItem(sourcePath), FolderItem(destinationFolderPath)).NativePath();
}

QFileInfo mFiMod_CopyFileOrFolderTo_Complete(const QFileInfo& source, const QFileInfo& destinationFolder) {
    const FolderItem copy = mFiMod_CopyFileOrFolderTo_Complete(
        source.filePath().isEmpty() ? FolderItem() : FolderItem(source),
        destinationFolder.filePath().isEmpty() ? FolderItem() : FolderItem(destinationFolder));
    return copy.IsNull() ? QFileInfo() : copy.Info();
}

}  // namespace Fi_Module
