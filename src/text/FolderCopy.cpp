#include "text/Fi_Module.h"
#include "text/ResolvedEntry.h"

#include "platform/Dialogs.h"
#include "platform/PlatformErrors.h"
#include "platform/WholeFileWriter.h"

#include <QFile>
#include <QFileInfo>
#include <QSet>

namespace Fi_Module {
namespace {

struct CopyRun {
    QSet<QString> foldersOnPath;  ///< canonical paths of the source folders being copied, outermost first
    QSet<QString> foldersMade;    ///< canonical paths of the folders this copy made
    QStringList failures;         ///< what went wrong, for the message
};

void Fail(CopyRun& run, const QString& what) {
    run.failures << what;
}

QString Quoted(const QString& path) {
    return QLatin1Char('"') + path + QLatin1Char('"');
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
            const FolderItem resolved = detail::ResolvedEntry(entry);
            const QFileInfo resolvedInfo(resolved.NativePath());
            if (resolvedInfo.isDir()) {
                // A link back up the tree, or the copy itself when it lies inside the source, would
                // never end.
                const QString canonical = resolvedInfo.canonicalFilePath();
                if (run.foldersOnPath.contains(canonical) || run.foldersMade.contains(canonical)) {
                    continue;
                }
            }
            // One entry that cannot be copied does not keep the others from being copied.
            complete = !CopyItem(resolved, entry.NativePath(), target, entry.Name(), run).IsNull() && complete;
        }
        run.foldersOnPath.remove(sourceCanonical);
        return complete ? target : FolderItem();
    }

    if (sourceInfo.isFile()) {
        QString failure;
        if (!platform::CopyWholeFile(source.NativePath(), target.NativePath(), failure)) {
            Fail(run, failure);
            return {};
        }
        return target;
    }

    if (!sourceInfo.exists()) {
        Fail(run, QStringLiteral("%1 does not exist (or is a link to an item that does not).").arg(Quoted(shownPath)));
    } else {
        Fail(run, QStringLiteral("%1 is neither a file nor a folder.").arg(Quoted(shownPath)));
    }
    return {};
}

}  // namespace

FolderItem mFiMod_CopyFileOrFolderTo_Complete(const FolderItem& source, const FolderItem& destinationFolder,
                                              QString& failure) {
    if (source.IsNull() || destinationFolder.IsNull()) {
        throw platform::NilObjectException(QStringLiteral("mFiMod_CopyFileOrFolderTo_Complete: no item"));
    }
    CopyRun run;
    FolderItem copy;
    if (!destinationFolder.Directory()) {
        Fail(run,
             QStringLiteral("the destination folder %1 does not exist.").arg(Quoted(destinationFolder.NativePath())));
    } else {
        copy = CopyItem(detail::ResolvedEntry(source), source.NativePath(), destinationFolder, source.Name(), run);
    }
    failure = copy.IsNull() ? run.failures.join(QStringLiteral("; ")) : QString();
    return copy;
}

FolderItem mFiMod_CopyFileOrFolderTo_Complete(const FolderItem& source, const FolderItem& destinationFolder) {
    QString failure;
    const FolderItem copy = mFiMod_CopyFileOrFolderTo_Complete(source, destinationFolder, failure);
    if (copy.IsNull()) {
        platform::MsgBox(QStringLiteral("The copy of %1 into %2 failed: %3")
                             .arg(Quoted(source.NativePath()), Quoted(destinationFolder.NativePath()), failure));
    }
    return copy;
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
