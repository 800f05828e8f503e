#include "text/Fi_Module.h"
#include "text/ResolvedEntry.h"

#include "platform/BackgroundJob.h"
#include "platform/Dialogs.h"
#include "platform/PlatformErrors.h"
#include "platform/WholeFileWriter.h"

#include <QCoreApplication>
#include <QEventLoop>
#include <QFile>
#include <QFileInfo>
#include <QPointer>
#include <QSet>
#include <memory>
#include <optional>

namespace Fi_Module {
namespace {

struct CopyRun {
    QSet<QString> foldersOnPath;  ///< canonical paths of the source folders being copied, outermost first
    QSet<QString> foldersMade;    ///< canonical paths of the folders this copy made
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
/// disk. False when it was not copied; run.stopped then tells a stop from a failure.
bool CopyFileBeside(const QString& sourcePath, const QString& targetPath, CopyRun& run) {
    struct Copied {
        bool done = false;
        QString failure;
    };
    if (Stopping(run)) {
        return false;
    }
    QEventLoop wait;
    std::optional<Copied> copied;
    const auto partial = std::make_shared<platform::PartialFile>();
    platform::Job job = platform::RunBeside(
        &wait,
        [sourcePath, targetPath, partial](std::stop_token stop) {
            Copied result;
            result.done = platform::CopyWholeFile(sourcePath, targetPath, result.failure, stop, partial);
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
        // there: the half-written file goes now.
        partial->Remove();
        run.stopped = true;
        return false;
    }
    if (!copied->done) {
        Fail(run, copied->failure);
    }
    return copied->done;
}

/// Copies source (links already followed) into the destination folder under the given name; shownPath is
/// the path the user knows the source by. The null item when something could not be copied.
FolderItem CopyItem(const FolderItem& source, const QString& shownPath, const FolderItem& destinationFolder,
                    const QString& name, CopyRun& run) {
    const FolderItem target = destinationFolder.ExactChild(name);
    const QFileInfo sourceInfo(source.NativePath());
    const QString sourceCanonical = sourceInfo.canonicalFilePath();
    if (!sourceCanonical.isEmpty() && sourceCanonical == QFileInfo(target.NativePath()).canonicalFilePath()) {
        Fail(run, QStringLiteral("%1 cannot be copied onto itself.").arg(Quoted(shownPath)));
        return {};
    }

    if (sourceInfo.isDir()) {
        if (!target.CreateAsFolder()) {
            Fail(run, QStringLiteral("the folder %1 could not be made.").arg(Quoted(target.NativePath())));
            return {};
        }
        run.foldersMade.insert(QFileInfo(target.NativePath()).canonicalFilePath());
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
            if (resolvedInfo.isDir() && run.foldersMade.contains(resolvedInfo.canonicalFilePath())) {
                continue;
            }
            if (const QString over = LeadsBackOver(resolvedInfo, run.foldersOnPath); !over.isEmpty()) {
                Fail(run, QStringLiteral("%1 was left out: it leads to %2, which holds what is being copied.")
                              .arg(Quoted(entry.NativePath()), Quoted(over)));
                complete = false;
                continue;
            }
            // One entry that cannot be copied does not keep the others from being copied.
            complete = !CopyItem(resolved, entry.NativePath(), target, entry.Name(), run).IsNull() && complete;
        }
        run.foldersOnPath.remove(sourceCanonical);
        return complete && !run.stopped ? target : FolderItem();
    }

    if (sourceInfo.isFile()) {
        return CopyFileBeside(source.NativePath(), target.NativePath(), run) ? target : FolderItem();
    }

    if (!sourceInfo.exists()) {
        Fail(run, QStringLiteral("%1 does not exist (or is a link to an item that does not).").arg(Quoted(shownPath)));
    } else {
        Fail(run, QStringLiteral("%1 is neither a file nor a folder.").arg(Quoted(shownPath)));
    }
    return {};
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

CopyResult mFiMod_CopyFileOrFolderTo_Complete(const FolderItem& source, const FolderItem& destinationFolder,
                                              QObject* owner) {
    if (source.IsNull() || destinationFolder.IsNull()) {
        throw platform::NilObjectException(QStringLiteral("mFiMod_CopyFileOrFolderTo_Complete: no item"));
    }
    CopyRun run;
    run.hasOwner = owner != nullptr;
    run.owner = owner;
    CopyResult result;
    if (!destinationFolder.Directory()) {
        Fail(run,
             QStringLiteral("the destination folder %1 does not exist.").arg(Quoted(destinationFolder.NativePath())));
    } else {
        result.copy =
            CopyItem(detail::ResolvedEntry(source), source.NativePath(), destinationFolder, source.Name(), run);
    }
    result.stopped = run.stopped;
    if (result.copy.IsNull() && !result.stopped) {
        result.failure = run.failures.join(QStringLiteral("; "));
    }
    return result;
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
