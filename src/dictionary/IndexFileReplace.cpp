#include "dictionary/IndexFileReplace.h"

#include "dictionary/ReplaceRecord.h"

#include "platform/FolderDescriptor.h"
#include "platform/PlatformErrors.h"
#include "platform/RegularFile.h"
#include "platform/WholeFileWriter.h"
#include "text/Fi_Module.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#include <QFile>
#include <cerrno>
#include <cstring>

namespace dictionary {
namespace {

QString SystemError(int error) {
    return QString::fromLocal8Bit(strerror(error));
}

SystemFileOperations systemOperations;
FileOperations* installed = nullptr;

using platform::PresentAt;
using platform::SyncFolderAt;

QString InFolder(const QString& folder, const QString& name) {
    return folder + QLatin1Char('/') + name;
}

/// The folder of one replacement: where its work happens, and the path the user knows it by.
struct Folder {
    int fd;
    QString shown;
    /// The path of an entry, for messages.
    QString Shown(const QString& name) const { return InFolder(shown, name); }
};

/// Which file stands at a name (a link as the link), so that a replacement can tell its own new files.
struct FileId {
    dev_t device = 0;
    ino_t inode = 0;
    bool known = false;
};

FileId IdOf(int folder, const QString& name) {
    struct stat st {};
    if (::fstatat(folder, QFile::encodeName(name).constData(), &st, AT_SYMLINK_NOFOLLOW) != 0) {
        return {};
    }
    return {st.st_dev, st.st_ino, true};
}

bool SameFile(const FileId& a, const FileId& b) {
    return a.known && b.known && a.device == b.device && a.inode == b.inode;
}

/// Names in the replacement's folder.
struct Staged {
    QString target;
    QString temporary;
    /// The former file's second name; empty when there was no former file.
    QString kept;
    bool keptIsBackup = false;
    /// The new file this replacement wrote.
    FileId written;
};

void RemoveAll(FileOperations& ops, const Folder& folder, const std::vector<Staged>& staged, size_t from,
               bool temporaries, bool kept) {
    for (size_t i = from; i < staged.size(); ++i) {
        if (temporaries && !staged[i].temporary.isEmpty()) {
            ops.Remove(folder.fd, staged[i].temporary);
        }
        if (kept && !staged[i].kept.isEmpty()) {
            ops.Remove(folder.fd, staged[i].kept);
        }
    }
}

ReplaceRecord RecordOf(bool forward, const QString& mark, const std::vector<Staged>& staged) {
    ReplaceRecord record{forward, mark, {}};
    for (const Staged& s : staged) {
        record.files.push_back({s.target, s.temporary, s.kept, s.keptIsBackup});
    }
    return record;
}

/// Puts the record in place whole (a new file renamed over the name) and makes it last.
void WriteIntent(FileOperations& ops, const Folder& folder, const ReplaceRecord& record) {
    const QString written = TemporaryName(kRecordName, record.mark);
    ops.WriteTemporary(folder.fd, kRecordName, written, RecordBytes(record));
    try {
        ops.Rename(folder.fd, written, kRecordName);
    } catch (const platform::PlatformException&) {
        ops.Remove(folder.fd, written);
        throw;
    }
    SyncFolderAt(folder.fd);
}

void RemoveIntent(FileOperations& ops, const Folder& folder) {
    SyncFolderAt(folder.fd);
    ops.Remove(folder.fd, kRecordName);
    SyncFolderAt(folder.fd);
}

/// Removes the new and former files that replacements cut off left behind under their own names; a file of
/// any other name (".VelDicHeadWord.orig", ".format.bak") is the user's and stays.
void RemoveLeftovers(FileOperations& ops, const Folder& folder) {
    for (const QString& entry : platform::EntryNamesAt(folder.fd)) {
        if (!IsReplacementName(entry)) {
            continue;
        }
        struct stat st {};
        if (::fstatat(folder.fd, QFile::encodeName(entry).constData(), &st, AT_SYMLINK_NOFOLLOW) == 0 &&
            S_ISREG(st.st_mode)) {
            ops.Remove(folder.fd, entry);
        }
    }
}

/// Gives the former file its name back and drops its second name (which, as a hard link, a rename onto the
/// same file would leave in place).
void PutBack(FileOperations& ops, const Folder& folder, const Staged& s) {
    ops.Rename(folder.fd, s.kept, s.target);
    if (PresentAt(folder.fd, s.kept)) {
        ops.Remove(folder.fd, s.kept);
    }
}

/// Carries out the record found in the folder, whose hold the caller has.
bool FinishHeld(FileOperations& ops, const Folder& folder) {
    ReplaceRecord record;
    QString reason;
    switch (ReadRecord(folder.fd, record, reason)) {
        case RecordState::Absent:
            return false;
        case RecordState::Refused:
            // Not a replacement's own: obeying it could remove, overwrite or move any file of the folder.
            SetRecordAside(folder.fd);
            return false;
        case RecordState::Unreadable:
            throw platform::IOException(QStringLiteral("The interrupted save in \"%1\" cannot be finished: \"%2\" "
                                                       "could not be read: %3.")
                                            .arg(folder.shown, folder.Shown(kRecordName), reason));
        case RecordState::Obeyable:
            break;
    }
    std::vector<Staged> staged;
    for (const RecordedFile& file : record.files) {
        staged.push_back({file.target, file.temporary, file.kept, file.keptIsBackup, {}});
    }
    const auto present = [&folder](const QString& name) { return PresentAt(folder.fd, name); };
    try {
        if (record.forward) {
            // Every new file was whole on the disk before the intent was written: the save can be finished.
            for (const Staged& s : staged) {
                if (!present(s.temporary)) {
                    continue;  // already in place
                }
                if (!s.kept.isEmpty() && !present(s.kept) && present(s.target)) {
                    ops.Link(folder.fd, s.target, s.kept);
                }
                ops.Rename(folder.fd, s.temporary, s.target);
            }
            for (const Staged& s : staged) {
                if (!s.kept.isEmpty() && !s.keptIsBackup && present(s.kept)) {
                    ops.Remove(folder.fd, s.kept);
                }
            }
        } else {
            // A save that failed was being undone: the former files take their names again.
            for (const Staged& s : staged) {
                if (!s.kept.isEmpty() && present(s.kept)) {
                    PutBack(ops, folder, s);
                } else if (s.kept.isEmpty() && !present(s.temporary)) {
                    ops.Remove(folder.fd, s.target);
                }
                if (present(s.temporary)) {
                    ops.Remove(folder.fd, s.temporary);
                }
            }
        }
    } catch (const platform::PlatformException& e) {
        throw platform::IOException(
            QStringLiteral("The interrupted save in \"%1\" cannot be finished: %2").arg(folder.shown, e.Message()));
    }
    RemoveIntent(ops, folder);
    return true;
}

QString Quoted(const QStringList& paths) {
    if (paths.isEmpty()) {
        return QStringLiteral("none");
    }
    return QLatin1Char('"') + paths.join(QStringLiteral("\", \"")) + QLatin1Char('"');
}

/// The replacement's record was finished or replaced by another program meanwhile (a file system that keeps
/// no holds): nothing is undone and no backup removed, as the files now hold what that program made of them.
/// Done when every file holds its new content; otherwise throws, saying which do.
std::vector<FolderItem> TakenOver(FileOperations& ops, const Folder& folder, const std::vector<Staged>& staged) {
    QStringList placed;
    QStringList notPlaced;
    std::vector<FolderItem> backups;
    for (const Staged& s : staged) {
        const bool done = SameFile(IdOf(folder.fd, s.target), s.written);
        (done ? placed : notPlaced) << folder.Shown(s.target);
        if (!s.temporary.isEmpty() && SameFile(IdOf(folder.fd, s.temporary), s.written)) {
            ops.Remove(folder.fd, s.temporary);
        }
        if (s.keptIsBackup && PresentAt(folder.fd, s.kept)) {
            backups.emplace_back(folder.Shown(s.kept));
        }
    }
    if (notPlaced.isEmpty()) {
        for (const Staged& s : staged) {
            if (!s.kept.isEmpty() && !s.keptIsBackup) {
                ops.Remove(folder.fd, s.kept);
            }
        }
        return backups;
    }
    throw platform::IOException(QStringLiteral("Another program took over the replacement of the files in \"%1\" "
                                               "before it was done.\nThey hold the new content: %2.\nThey do not: "
                                               "%3.\nNo backup was removed.")
                                    .arg(folder.shown, Quoted(placed), Quoted(notPlaced)));
}

}  // namespace

void SystemFileOperations::WriteTemporary(int folder, const QString& target, const QString& temporary,
                                          const QByteArray& bytes) {
    platform::WholeFileWriter out(folder, target, temporary);
    if (!out.Open() || !out.Write(bytes) || out.Detach().isEmpty()) {
        throw platform::IOException(out.ErrorString());
    }
}

int SystemFileOperations::HardLink(int folder, const QString& from, const QString& to) {
    // No AT_SYMLINK_FOLLOW: a link at the name is given the second name as the link itself.
    return ::linkat(folder, QFile::encodeName(from).constData(), folder, QFile::encodeName(to).constData(), 0) == 0
               ? 0
               : errno;
}

void SystemFileOperations::Link(int folder, const QString& from, const QString& to) {
    const int linkError = HardLink(folder, from, to);
    if (linkError == 0) {
        return;
    }
    // A name already taken is never overwritten.
    if (linkError == EEXIST) {
        throw platform::IOException(SystemError(linkError));
    }
    // A file system without hard links, or one that refuses them for another user's file, gets a copy: of a
    // plain file only, and no larger than an index file can be, so that a FIFO or a device at the name never
    // holds the save up and a huge file is never copied.
    QString reason;
    if (!platform::CopyRegularFileAt(folder, from, to, platform::FileLimit::kIndex, reason)) {
        // The caller names the file: here it is only a name in a folder reached elsewhere.
        throw platform::IOException(
            QStringLiteral("it can be neither linked (%1) nor copied: %2").arg(SystemError(linkError), reason));
    }
}

void SystemFileOperations::Rename(int folder, const QString& from, const QString& to) {
    if (::renameat(folder, QFile::encodeName(from).constData(), folder, QFile::encodeName(to).constData()) != 0) {
        throw platform::IOException(SystemError(errno));
    }
}

bool SystemFileOperations::Remove(int folder, const QString& name) {
    return ::unlinkat(folder, QFile::encodeName(name).constData(), 0) == 0;
}

FileOperations& fileOperations() {
    return installed ? *installed : systemOperations;
}

void InstallFileOperations(FileOperations* operations) {
    installed = operations;
}

QByteArray IndexFileBytes(const QStringList& lines, bool lastLineEnd) {
    QByteArray bytes;
    for (qsizetype i = 0; i < lines.size(); ++i) {
        bytes += lines[i].toUtf8();
        if (lastLineEnd || i + 1 < lines.size()) {
            bytes += '\n';
        }
    }
    return bytes;
}

bool FinishInterruptedReplace(const FolderItem& folder) {
    if (folder.IsNull()) {
        return false;
    }
    const platform::Descriptor opened = platform::OpenChosenFolder(folder.NativePath());
    if (!opened.valid() || !PresentAt(opened.get(), kRecordName)) {
        return false;
    }
    FileOperations& ops = fileOperations();
    const std::unique_ptr<platform::FolderLock> hold = ops.HoldFolder(opened.get());
    if (!hold) {
        return false;  // the replacement is running in another window or program, not cut off
    }
    return FinishHeld(ops, {opened.get(), folder.NativePath()});
}

namespace {

/// The common folder of the changes (its path as the items give it), after checking that they are index
/// files of one folder.
QString CheckedFolder(const std::vector<IndexFileChange>& changes) {
    for (const IndexFileChange& change : changes) {
        if (change.file.IsNull()) {
            throw platform::NilObjectException(QStringLiteral("no file to write"));
        }
        // Only index files: a record naming any other file would not be obeyed after a crash.
        if (!IsIndexFileName(change.file.Name())) {
            throw platform::IOException(
                QStringLiteral("\"%1\" is not an index file: it is not replaced.").arg(change.file.NativePath()));
        }
    }
    if (changes.empty()) {
        return {};
    }
    const QString folder = changes.front().file.Parent().NativePath();
    for (const IndexFileChange& change : changes) {
        if (change.file.Parent().NativePath() != folder) {
            throw platform::IOException(
                QStringLiteral("The files \"%1\" and \"%2\" are not in one folder: they cannot be replaced together.")
                    .arg(changes.front().file.NativePath(), change.file.NativePath()));
        }
    }
    return folder;
}

std::vector<FolderItem> ReplaceIn(const Folder& folder, const std::vector<IndexFileChange>& changes) {
    FileOperations& ops = fileOperations();
    std::vector<Staged> staged(changes.size());
    for (size_t i = 0; i < changes.size(); ++i) {
        staged[i].target = changes[i].file.Name();
    }

    const std::unique_ptr<platform::FolderLock> hold = ops.HoldFolder(folder.fd);
    if (!hold) {
        throw platform::IOException(
            QStringLiteral("The files in \"%1\" cannot be replaced now: another window or program is saving into "
                           "this folder.\nNothing was changed.")
                .arg(folder.shown));
    }
    // What a save cut off earlier left here is dealt with first: its intent finished, its new files removed.
    FinishHeld(ops, folder);
    RemoveLeftovers(ops, folder);
    const QString mark = NewMark();

    // 1. The new contents, beside their files, on the disk.
    for (size_t i = 0; i < changes.size(); ++i) {
        const QString temporary = TemporaryName(staged[i].target, mark);
        try {
            ops.WriteTemporary(folder.fd, staged[i].target, temporary, changes[i].bytes);
        } catch (const platform::PlatformException& e) {
            RemoveAll(ops, folder, staged, 0, true, false);
            throw platform::IOException(QStringLiteral("The file \"%1\" cannot be written: %2\nNothing was changed.")
                                            .arg(folder.Shown(staged[i].target), e.Message()));
        }
        staged[i].temporary = temporary;
        staged[i].written = IdOf(folder.fd, temporary);
    }

    // 2. The second name each former file will get.
    for (size_t i = 0; i < changes.size(); ++i) {
        if (!PresentAt(folder.fd, staged[i].target)) {
            continue;
        }
        // A file replaced alone without a backup needs no second name: nothing would have to be put back.
        if (!changes[i].keepBackup && changes.size() == 1) {
            continue;
        }
        staged[i].kept = changes[i].keepBackup ? Fi_Module::mFiMod_GetUniqueFileNameAt(staged[i].target, folder.fd)
                                               : FormerName(staged[i].target, mark);
        staged[i].keptIsBackup = changes[i].keepBackup;
    }

    // 3. The intent, so that a crash from here on is finished by whoever next opens the folder. A file that
    // changes alone needs none: its rename is already one step.
    const bool withIntent = changes.size() > 1;
    if (withIntent) {
        try {
            SyncFolderAt(folder.fd);
            WriteIntent(ops, folder, RecordOf(true, mark, staged));
        } catch (const platform::PlatformException& e) {
            RemoveAll(ops, folder, staged, 0, true, false);
            throw platform::IOException(
                QStringLiteral("The files in \"%1\" cannot be replaced: %2\nNothing was changed.")
                    .arg(folder.shown, e.Message()));
        }
    }
    // Whether the record is still this replacement's own, not finished by another program meanwhile.
    const auto ownRecord = [&] { return !withIntent || RecordMark(folder.fd) == mark; };

    // 4. A second name for every former file.
    for (size_t i = 0; i < changes.size(); ++i) {
        if (staged[i].kept.isEmpty()) {
            continue;
        }
        try {
            ops.Link(folder.fd, staged[i].target, staged[i].kept);
        } catch (const platform::PlatformException& e) {
            if (!ownRecord()) {
                return TakenOver(ops, folder, staged);
            }
            for (size_t j = 0; j < i; ++j) {
                if (!staged[j].kept.isEmpty()) {
                    ops.Remove(folder.fd, staged[j].kept);
                }
            }
            RemoveAll(ops, folder, staged, 0, true, false);
            if (withIntent) {
                RemoveIntent(ops, folder);
            }
            throw platform::IOException(
                QStringLiteral("The backup \"%1\" of \"%2\" cannot be made: %3\nNothing was changed.")
                    .arg(folder.Shown(staged[i].kept), folder.Shown(staged[i].target), e.Message()));
        }
    }

    // 5. The new files take the names, one after the other.
    for (size_t i = 0; i < changes.size(); ++i) {
        try {
            ops.Rename(folder.fd, staged[i].temporary, staged[i].target);
        } catch (const platform::PlatformException& e) {
            if (!ownRecord()) {
                return TakenOver(ops, folder, staged);
            }
            // Whoever finds the folder cut off while this is undone must undo it too, not finish it.
            if (withIntent) {
                try {
                    WriteIntent(ops, folder, RecordOf(false, mark, staged));
                } catch (const platform::PlatformException&) {
                }
            }
            QStringList notRestored;
            for (size_t j = i; j-- > 0;) {
                if (staged[j].kept.isEmpty()) {
                    if (!ops.Remove(folder.fd, staged[j].target)) {
                        notRestored
                            << QStringLiteral("\"%1\" could not be removed again.").arg(folder.Shown(staged[j].target));
                    }
                    continue;
                }
                try {
                    ops.Rename(folder.fd, staged[j].kept, staged[j].target);
                } catch (const platform::PlatformException& again) {
                    notRestored << QStringLiteral("\"%1\" could not be put back (%2): its former content is in \"%3\".")
                                       .arg(folder.Shown(staged[j].target), again.Message(),
                                            folder.Shown(staged[j].kept));
                    staged[j].kept.clear();  // kept where the message says
                }
            }
            RemoveAll(ops, folder, staged, 0, false, true);
            RemoveAll(ops, folder, staged, i, true, false);
            if (withIntent) {
                RemoveIntent(ops, folder);
            }
            QString message = QStringLiteral("The file \"%1\" cannot be replaced: %2\n")
                                  .arg(folder.Shown(staged[i].target), e.Message());
            message +=
                notRestored.isEmpty() ? QStringLiteral("Nothing was changed.") : notRestored.join(QLatin1Char('\n'));
            throw platform::IOException(message);
        }
    }

    std::vector<FolderItem> backups;
    for (const Staged& s : staged) {
        if (s.kept.isEmpty()) {
            continue;
        }
        if (s.keptIsBackup) {
            backups.emplace_back(folder.Shown(s.kept));
        } else {
            ops.Remove(folder.fd, s.kept);
        }
    }
    // The renames are made to last before the intent goes: a power cut then finds the new files or the intent.
    // A record another program wrote in its place meanwhile is that program's to remove.
    if (withIntent && ownRecord()) {
        RemoveIntent(ops, folder);
    } else {
        SyncFolderAt(folder.fd);
    }
    return backups;
}

}  // namespace

std::vector<FolderItem> ReplaceIndexFiles(const std::vector<IndexFileChange>& changes) {
    const QString folder = CheckedFolder(changes);
    if (changes.empty()) {
        return {};
    }
    // Reached once: whatever is renamed around the folder from here on, every step below happens in it.
    const platform::Descriptor opened = platform::OpenChosenFolder(folder);
    if (!opened.valid()) {
        throw platform::IOException(QStringLiteral("The file \"%1\" cannot be written: %2\nNothing was changed.")
                                        .arg(changes.front().file.NativePath(), SystemError(errno)));
    }
    return ReplaceIn({opened.get(), folder}, changes);
}

std::vector<FolderItem> ReplaceIndexFiles(int folder, const std::vector<IndexFileChange>& changes) {
    const QString shown = CheckedFolder(changes);
    if (changes.empty()) {
        return {};
    }
    if (folder < 0) {
        throw platform::IOException(
            QStringLiteral("The file \"%1\" cannot be written: its folder could not be opened.\nNothing was changed.")
                .arg(changes.front().file.NativePath()));
    }
    return ReplaceIn({folder, shown}, changes);
}

}  // namespace dictionary
