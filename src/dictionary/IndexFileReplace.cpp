#include "dictionary/IndexFileReplace.h"

#include "dictionary/ReplaceRecord.h"

#include "platform/PlatformErrors.h"
#include "platform/RegularFile.h"
#include "platform/WholeFileWriter.h"
#include "text/Fi_Module.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>

namespace dictionary {
namespace {

QString SystemError(int error) {
    return QString::fromLocal8Bit(strerror(error));
}

void SyncFolder(const QString& folder) {
    const int fd = ::open(QFile::encodeName(folder).constData(), O_RDONLY | O_DIRECTORY);
    if (fd >= 0) {
        ::fsync(fd);
        ::close(fd);
    }
}

SystemFileOperations systemOperations;
FileOperations* installed = nullptr;

/// Whether something stands at the name, a dangling link included.
bool Present(const QString& path) {
    const QFileInfo info(path);
    return info.exists() || info.isSymLink();
}

QString InFolder(const QString& folder, const QString& name) {
    return folder + QLatin1Char('/') + name;
}

QString NameOf(const QString& path) {
    return path.isEmpty() ? QString() : QFileInfo(path).fileName();
}

/// Which file stands at a name (a link as the link), so that a replacement can tell its own new files.
struct FileId {
    dev_t device = 0;
    ino_t inode = 0;
    bool known = false;
};

FileId IdOf(const QString& path) {
    struct stat st {};
    if (::lstat(QFile::encodeName(path).constData(), &st) != 0) {
        return {};
    }
    return {st.st_dev, st.st_ino, true};
}

bool SameFile(const FileId& a, const FileId& b) {
    return a.known && b.known && a.device == b.device && a.inode == b.inode;
}

struct Staged {
    QString target;
    QString temporary;
    /// The former file's second name; empty when there was no former file.
    QString kept;
    bool keptIsBackup = false;
    /// The new file this replacement wrote.
    FileId written;
};

void RemoveAll(FileOperations& ops, const std::vector<Staged>& staged, size_t from, bool temporaries, bool kept) {
    for (size_t i = from; i < staged.size(); ++i) {
        if (temporaries && !staged[i].temporary.isEmpty()) {
            ops.Remove(staged[i].temporary);
        }
        if (kept && !staged[i].kept.isEmpty()) {
            ops.Remove(staged[i].kept);
        }
    }
}

ReplaceRecord RecordOf(bool forward, const QString& mark, const std::vector<Staged>& staged) {
    ReplaceRecord record{forward, mark, {}};
    for (const Staged& s : staged) {
        record.files.push_back({NameOf(s.target), NameOf(s.temporary), NameOf(s.kept), s.keptIsBackup});
    }
    return record;
}

/// Puts the record in place whole (a new file renamed over the name) and makes it last.
void WriteIntent(FileOperations& ops, const QString& folder, const ReplaceRecord& record) {
    const QString intent = InFolder(folder, kRecordName);
    const QString written = InFolder(folder, TemporaryName(kRecordName, record.mark));
    ops.WriteTemporary(intent, written, RecordBytes(record));
    try {
        ops.Rename(written, intent);
    } catch (const platform::PlatformException&) {
        ops.Remove(written);
        throw;
    }
    SyncFolder(folder);
}

void RemoveIntent(FileOperations& ops, const QString& folder) {
    SyncFolder(folder);
    ops.Remove(InFolder(folder, kRecordName));
    SyncFolder(folder);
}

/// Removes the new and former files that replacements cut off left behind under their own names; a file of
/// any other name (".VelDicHeadWord.orig", ".format.bak") is the user's and stays.
void RemoveLeftovers(FileOperations& ops, const QString& folder) {
    const QStringList entries = QDir(folder).entryList(QDir::Files | QDir::Hidden | QDir::System);
    for (const QString& entry : entries) {
        if (!IsReplacementName(entry)) {
            continue;
        }
        struct stat st {};
        if (::lstat(QFile::encodeName(InFolder(folder, entry)).constData(), &st) == 0 && S_ISREG(st.st_mode)) {
            ops.Remove(InFolder(folder, entry));
        }
    }
}

/// Gives the former file its name back and drops its second name (which, as a hard link, a rename onto the
/// same file would leave in place).
void PutBack(FileOperations& ops, const Staged& s) {
    ops.Rename(s.kept, s.target);
    if (Present(s.kept)) {
        ops.Remove(s.kept);
    }
}

/// Carries out the record found in the folder, whose hold the caller has.
bool FinishHeld(FileOperations& ops, const QString& path) {
    ReplaceRecord record;
    QString reason;
    switch (ReadRecord(path, record, reason)) {
        case RecordState::Absent:
            return false;
        case RecordState::Refused:
            // Not a replacement's own: obeying it could remove, overwrite or move any file of the folder.
            SetRecordAside(path);
            return false;
        case RecordState::Unreadable:
            throw platform::IOException(QStringLiteral("The interrupted save in \"%1\" cannot be finished: \"%2\" "
                                                       "could not be read: %3.")
                                            .arg(path, InFolder(path, kRecordName), reason));
        case RecordState::Obeyable:
            break;
    }
    std::vector<Staged> staged;
    for (const RecordedFile& file : record.files) {
        staged.push_back({InFolder(path, file.target),
                          InFolder(path, file.temporary),
                          file.kept.isEmpty() ? QString() : InFolder(path, file.kept),
                          file.keptIsBackup,
                          {}});
    }
    try {
        if (record.forward) {
            // Every new file was whole on the disk before the intent was written: the save can be finished.
            for (const Staged& s : staged) {
                if (!Present(s.temporary)) {
                    continue;  // already in place
                }
                if (!s.kept.isEmpty() && !Present(s.kept) && Present(s.target)) {
                    ops.Link(s.target, s.kept);
                }
                ops.Rename(s.temporary, s.target);
            }
            for (const Staged& s : staged) {
                if (!s.kept.isEmpty() && !s.keptIsBackup && Present(s.kept)) {
                    ops.Remove(s.kept);
                }
            }
        } else {
            // A save that failed was being undone: the former files take their names again.
            for (const Staged& s : staged) {
                if (!s.kept.isEmpty() && Present(s.kept)) {
                    PutBack(ops, s);
                } else if (s.kept.isEmpty() && !Present(s.temporary)) {
                    ops.Remove(s.target);
                }
                if (Present(s.temporary)) {
                    ops.Remove(s.temporary);
                }
            }
        }
    } catch (const platform::PlatformException& e) {
        throw platform::IOException(
            QStringLiteral("The interrupted save in \"%1\" cannot be finished: %2").arg(path, e.Message()));
    }
    RemoveIntent(ops, path);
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
std::vector<FolderItem> TakenOver(FileOperations& ops, const QString& folder, const std::vector<Staged>& staged) {
    QStringList placed;
    QStringList notPlaced;
    std::vector<FolderItem> backups;
    for (const Staged& s : staged) {
        const bool done = SameFile(IdOf(s.target), s.written);
        (done ? placed : notPlaced) << s.target;
        if (!s.temporary.isEmpty() && SameFile(IdOf(s.temporary), s.written)) {
            ops.Remove(s.temporary);
        }
        if (s.keptIsBackup && Present(s.kept)) {
            backups.emplace_back(s.kept);
        }
    }
    if (notPlaced.isEmpty()) {
        for (const Staged& s : staged) {
            if (!s.kept.isEmpty() && !s.keptIsBackup) {
                ops.Remove(s.kept);
            }
        }
        return backups;
    }
    throw platform::IOException(QStringLiteral("Another program took over the replacement of the files in \"%1\" "
                                               "before it was done.\nThey hold the new content: %2.\nThey do not: "
                                               "%3.\nNo backup was removed.")
                                    .arg(folder, Quoted(placed), Quoted(notPlaced)));
}

}  // namespace

void SystemFileOperations::WriteTemporary(const QString& target, const QString& temporary, const QByteArray& bytes) {
    platform::WholeFileWriter out(target, temporary);
    if (!out.Open() || !out.Write(bytes) || out.Detach().isEmpty()) {
        throw platform::IOException(out.ErrorString());
    }
}

int SystemFileOperations::HardLink(const QString& from, const QString& to) {
    // No AT_SYMLINK_FOLLOW: a link at the name is given the second name as the link itself.
    return ::linkat(AT_FDCWD, QFile::encodeName(from).constData(), AT_FDCWD, QFile::encodeName(to).constData(), 0) == 0
               ? 0
               : errno;
}

void SystemFileOperations::Link(const QString& from, const QString& to) {
    const int linkError = HardLink(from, to);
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
    if (!platform::CopyRegularFile(from, to, platform::FileLimit::kIndex, reason)) {
        throw platform::IOException(QStringLiteral("\"%1\" can be neither linked (%2) nor copied: %3")
                                        .arg(from, SystemError(linkError), reason));
    }
}

void SystemFileOperations::Rename(const QString& from, const QString& to) {
    if (std::rename(QFile::encodeName(from).constData(), QFile::encodeName(to).constData()) != 0) {
        throw platform::IOException(SystemError(errno));
    }
}

bool SystemFileOperations::Remove(const QString& path) {
    return ::unlink(QFile::encodeName(path).constData()) == 0;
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
    const QString path = folder.NativePath();
    if (!Present(InFolder(path, kRecordName))) {
        return false;
    }
    FileOperations& ops = fileOperations();
    const std::unique_ptr<platform::FolderLock> hold = ops.HoldFolder(path);
    if (!hold) {
        return false;  // the replacement is running in another window or program, not cut off
    }
    return FinishHeld(ops, path);
}

std::vector<FolderItem> ReplaceIndexFiles(const std::vector<IndexFileChange>& changes) {
    FileOperations& ops = fileOperations();
    std::vector<Staged> staged(changes.size());
    for (size_t i = 0; i < changes.size(); ++i) {
        if (changes[i].file.IsNull()) {
            throw platform::NilObjectException(QStringLiteral("no file to write"));
        }
        staged[i].target = changes[i].file.NativePath();
        // Only index files: a record naming any other file would not be obeyed after a crash.
        if (!IsIndexFileName(NameOf(staged[i].target))) {
            throw platform::IOException(
                QStringLiteral("\"%1\" is not an index file: it is not replaced.").arg(staged[i].target));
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
                    .arg(staged.front().target, change.file.NativePath()));
        }
    }

    const std::unique_ptr<platform::FolderLock> hold = ops.HoldFolder(folder);
    if (!hold) {
        throw platform::IOException(
            QStringLiteral("The files in \"%1\" cannot be replaced now: another window or program is saving into "
                           "this folder.\nNothing was changed.")
                .arg(folder));
    }
    // What a save cut off earlier left here is dealt with first: its intent finished, its new files removed.
    FinishHeld(ops, folder);
    RemoveLeftovers(ops, folder);
    const QString mark = NewMark();

    // 1. The new contents, beside their files, on the disk.
    for (size_t i = 0; i < changes.size(); ++i) {
        const QString temporary = InFolder(folder, TemporaryName(NameOf(staged[i].target), mark));
        try {
            ops.WriteTemporary(staged[i].target, temporary, changes[i].bytes);
        } catch (const platform::PlatformException& e) {
            RemoveAll(ops, staged, 0, true, false);
            throw platform::IOException(QStringLiteral("The file \"%1\" cannot be written: %2\nNothing was changed.")
                                            .arg(staged[i].target, e.Message()));
        }
        staged[i].temporary = temporary;
        staged[i].written = IdOf(temporary);
    }

    // 2. The second name each former file will get.
    for (size_t i = 0; i < changes.size(); ++i) {
        if (!Present(staged[i].target)) {
            continue;
        }
        // A file replaced alone without a backup needs no second name: nothing would have to be put back.
        if (!changes[i].keepBackup && changes.size() == 1) {
            continue;
        }
        const FolderItem parent = changes[i].file.Parent();
        staged[i].kept =
            changes[i].keepBackup
                ? parent.ExactChild(Fi_Module::mFiMod_GetUniqueFileName(changes[i].file.Name(), parent)).NativePath()
                : InFolder(folder, FormerName(NameOf(staged[i].target), mark));
        staged[i].keptIsBackup = changes[i].keepBackup;
    }

    // 3. The intent, so that a crash from here on is finished by whoever next opens the folder. A file that
    // changes alone needs none: its rename is already one step.
    const bool withIntent = changes.size() > 1;
    if (withIntent) {
        try {
            SyncFolder(folder);
            WriteIntent(ops, folder, RecordOf(true, mark, staged));
        } catch (const platform::PlatformException& e) {
            RemoveAll(ops, staged, 0, true, false);
            throw platform::IOException(
                QStringLiteral("The files in \"%1\" cannot be replaced: %2\nNothing was changed.")
                    .arg(folder, e.Message()));
        }
    }
    // Whether the record is still this replacement's own, not finished by another program meanwhile.
    const auto ownRecord = [&] { return !withIntent || RecordMark(folder) == mark; };

    // 4. A second name for every former file.
    for (size_t i = 0; i < changes.size(); ++i) {
        if (staged[i].kept.isEmpty()) {
            continue;
        }
        try {
            ops.Link(staged[i].target, staged[i].kept);
        } catch (const platform::PlatformException& e) {
            if (!ownRecord()) {
                return TakenOver(ops, folder, staged);
            }
            for (size_t j = 0; j < i; ++j) {
                if (!staged[j].kept.isEmpty()) {
                    ops.Remove(staged[j].kept);
                }
            }
            RemoveAll(ops, staged, 0, true, false);
            if (withIntent) {
                RemoveIntent(ops, folder);
            }
            throw platform::IOException(
                QStringLiteral("The backup \"%1\" of \"%2\" cannot be made: %3\nNothing was changed.")
                    .arg(staged[i].kept, staged[i].target, e.Message()));
        }
    }

    // 5. The new files take the names, one after the other.
    for (size_t i = 0; i < changes.size(); ++i) {
        try {
            ops.Rename(staged[i].temporary, staged[i].target);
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
                    if (!ops.Remove(staged[j].target)) {
                        notRestored << QStringLiteral("\"%1\" could not be removed again.").arg(staged[j].target);
                    }
                    continue;
                }
                try {
                    ops.Rename(staged[j].kept, staged[j].target);
                } catch (const platform::PlatformException& again) {
                    notRestored << QStringLiteral("\"%1\" could not be put back (%2): its former content is in \"%3\".")
                                       .arg(staged[j].target, again.Message(), staged[j].kept);
                    staged[j].kept.clear();  // kept where the message says
                }
            }
            RemoveAll(ops, staged, 0, false, true);
            RemoveAll(ops, staged, i, true, false);
            if (withIntent) {
                RemoveIntent(ops, folder);
            }
            QString message =
                QStringLiteral("The file \"%1\" cannot be replaced: %2\n").arg(staged[i].target, e.Message());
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
            backups.emplace_back(s.kept);
        } else {
            ops.Remove(s.kept);
        }
    }
    // The renames are made to last before the intent goes: a power cut then finds the new files or the intent.
    // A record another program wrote in its place meanwhile is that program's to remove.
    if (withIntent && ownRecord()) {
        RemoveIntent(ops, folder);
    } else {
        SyncFolder(folder);
    }
    return backups;
}

}  // namespace dictionary
