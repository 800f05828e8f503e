#include "dictionary/IndexFileReplace.h"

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
#include <QUrl>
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

class RealFileOperations final : public FileOperations {
  public:
    QString WriteTemporary(const QString& target, const QByteArray& bytes) override {
        platform::WholeFileWriter out(target);
        QString finished;
        if (!out.Open() || !out.Write(bytes) || (finished = out.Detach()).isEmpty()) {
            throw platform::IOException(out.ErrorString());
        }
        return finished;
    }

    void Link(const QString& from, const QString& to) override {
        const QByteArray source = QFile::encodeName(from);
        // No AT_SYMLINK_FOLLOW: a link at the name is given the second name as the link itself.
        if (::linkat(AT_FDCWD, source.constData(), AT_FDCWD, QFile::encodeName(to).constData(), 0) == 0) {
            return;
        }
        const int linkError = errno;
        // Only a file system without hard links gets a copy; a name already taken is never overwritten.
        if (linkError != EEXIST && !QFileInfo(from).isSymLink() && !QFileInfo::exists(to) && QFile::copy(from, to)) {
            return;
        }
        throw platform::IOException(SystemError(linkError));
    }

    void Rename(const QString& from, const QString& to) override {
        if (std::rename(QFile::encodeName(from).constData(), QFile::encodeName(to).constData()) != 0) {
            throw platform::IOException(SystemError(errno));
        }
    }

    bool Remove(const QString& path) override { return ::unlink(QFile::encodeName(path).constData()) == 0; }
};

RealFileOperations realOperations;
FileOperations* installed = nullptr;

/// Whether something stands at the name, a dangling link included.
bool Present(const QString& path) {
    const QFileInfo info(path);
    return info.exists() || info.isSymLink();
}

/// A free hidden name beside the file, for a former file that is kept only until the replacement is done.
QString HiddenFreeName(const QString& target) {
    const QFileInfo info(target);
    const QString base = info.path() + QStringLiteral("/.%1.previous").arg(info.fileName());
    QString name = base;
    for (int n = 1; Present(name); ++n) {
        name = base + QString::number(n);
    }
    return name;
}

struct Staged {
    QString target;
    QString temporary;
    /// The former file's second name; empty when there was no former file.
    QString kept;
    bool keptIsBackup = false;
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

/// The intent file of a replacement that is under way: written, whole, before the first former file gets its
/// second name, and removed after the last new file took its name. Whoever finds it (the next opening, the
/// next save) knows the replacement was cut off and how to finish it ("forward") or undo it ("undo").
const QString kIntentName = QStringLiteral(".folivant2-replacing");
const QByteArray kIntentHeader = "Folivant2 index replacement";

QString InFolder(const QString& folder, const QString& name) {
    return folder + QLatin1Char('/') + name;
}

QString NameOf(const QString& path) {
    return path.isEmpty() ? QString() : QFileInfo(path).fileName();
}

QByteArray IntentBytes(const QByteArray& mode, const std::vector<Staged>& staged) {
    QByteArray bytes = kIntentHeader + '\n' + mode + '\n';
    for (const Staged& s : staged) {
        bytes += QUrl::toPercentEncoding(NameOf(s.target)) + '\t' + QUrl::toPercentEncoding(NameOf(s.temporary)) +
                 '\t' + QUrl::toPercentEncoding(NameOf(s.kept)) + '\t' + (s.keptIsBackup ? '1' : '0') + '\n';
    }
    return bytes;
}

/// Puts the intent file in place whole (a new file renamed over the name) and makes it last.
void WriteIntent(FileOperations& ops, const QString& folder, const QByteArray& mode,
                 const std::vector<Staged>& staged) {
    const QString intent = InFolder(folder, kIntentName);
    const QString written = ops.WriteTemporary(intent, IntentBytes(mode, staged));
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
    ops.Remove(InFolder(folder, kIntentName));
    SyncFolder(folder);
}

/// A hidden new file that a replacement cut off left behind: "." + a file's name + "." + the random suffix
/// the writer gives it.
bool IsLeftoverTemporary(const QString& entry, const QStringList& fileNames) {
    for (const QString& name : fileNames) {
        const QString prefix = QLatin1Char('.') + name + QLatin1Char('.');
        if (!entry.startsWith(prefix) || entry.size() == prefix.size()) {
            continue;
        }
        const QStringView suffix = QStringView(entry).mid(prefix.size());
        if (std::all_of(suffix.begin(), suffix.end(), [](QChar c) {
                return (c >= QLatin1Char('0') && c <= QLatin1Char('9')) ||
                       (c >= QLatin1Char('a') && c <= QLatin1Char('z'));
            })) {
            return true;
        }
    }
    return false;
}

void RemoveLeftoverTemporaries(FileOperations& ops, const QString& folder, QStringList fileNames) {
    fileNames << QStringLiteral("VelDicHeadWord") << QStringLiteral("VelDicImage") << QStringLiteral("VelDicTOC")
              << QStringLiteral("VelDicPimg") << QStringLiteral("format") << kIntentName;
    const QStringList entries = QDir(folder).entryList(QDir::Files | QDir::Hidden | QDir::System);
    for (const QString& entry : entries) {
        if (!entry.startsWith(QLatin1Char('.')) || !IsLeftoverTemporary(entry, fileNames)) {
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

}  // namespace

FileOperations& fileOperations() {
    return installed ? *installed : realOperations;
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
    const QString intent = InFolder(path, kIntentName);
    if (!Present(intent)) {
        return false;
    }
    FileOperations& ops = fileOperations();
    QByteArray bytes;
    QString reason;
    if (!platform::ReadRegularFile(intent, 1 << 16, bytes, reason)) {
        throw platform::IOException(QStringLiteral("The interrupted save in \"%1\" cannot be finished: \"%2\" "
                                                   "could not be read: %3.")
                                        .arg(path, intent, reason));
    }
    QList<QByteArray> lines = bytes.split('\n');
    const bool wellFormed =
        lines.size() >= 2 && lines[0] == kIntentHeader && (lines[1] == "forward" || lines[1] == "undo");
    std::vector<Staged> staged;
    for (qsizetype i = 2; wellFormed && i < lines.size(); ++i) {
        const QList<QByteArray> fields = lines[i].split('\t');
        if (fields.size() != 4) {
            continue;
        }
        Staged s;
        const QString names[] = {QUrl::fromPercentEncoding(fields[0]), QUrl::fromPercentEncoding(fields[1]),
                                 QUrl::fromPercentEncoding(fields[2])};
        // Only plain names of this folder: the file is ours, but nothing in it may lead elsewhere.
        if (std::any_of(std::begin(names), std::end(names),
                        [](const QString& n) {
                            return n.contains(QLatin1Char('/')) || n == QLatin1String(".") || n == QLatin1String("..");
                        }) ||
            names[0].isEmpty() || names[1].isEmpty()) {
            continue;
        }
        s.target = InFolder(path, names[0]);
        s.temporary = InFolder(path, names[1]);
        s.kept = names[2].isEmpty() ? QString() : InFolder(path, names[2]);
        s.keptIsBackup = fields[3] == "1";
        staged.push_back(s);
    }
    // A file that is no intent of ours (it is written whole before it counts) is dropped: nothing was begun.
    if (!wellFormed) {
        RemoveIntent(ops, path);
        return false;
    }
    try {
        if (lines[1] == "forward") {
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

std::vector<FolderItem> ReplaceIndexFiles(const std::vector<IndexFileChange>& changes) {
    FileOperations& ops = fileOperations();
    std::vector<Staged> staged(changes.size());
    QStringList fileNames;
    for (size_t i = 0; i < changes.size(); ++i) {
        if (changes[i].file.IsNull()) {
            throw platform::NilObjectException(QStringLiteral("no file to write"));
        }
        staged[i].target = changes[i].file.NativePath();
        fileNames << changes[i].file.Name();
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

    // What a save cut off earlier left here is dealt with first: its intent finished, its new files removed.
    FinishInterruptedReplace(changes.front().file.Parent());
    RemoveLeftoverTemporaries(ops, folder, fileNames);

    // 1. The new contents, beside their files, on the disk.
    for (size_t i = 0; i < changes.size(); ++i) {
        try {
            staged[i].temporary = ops.WriteTemporary(staged[i].target, changes[i].bytes);
        } catch (const platform::PlatformException& e) {
            RemoveAll(ops, staged, 0, true, false);
            throw platform::IOException(QStringLiteral("The file \"%1\" cannot be written: %2\nNothing was changed.")
                                            .arg(staged[i].target, e.Message()));
        }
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
                : HiddenFreeName(staged[i].target);
        staged[i].keptIsBackup = changes[i].keepBackup;
    }

    // 3. The intent, so that a crash from here on is finished by whoever next opens the folder. A file that
    // changes alone needs none: its rename is already one step.
    const bool withIntent = changes.size() > 1;
    if (withIntent) {
        try {
            SyncFolder(folder);
            WriteIntent(ops, folder, "forward", staged);
        } catch (const platform::PlatformException& e) {
            RemoveAll(ops, staged, 0, true, false);
            throw platform::IOException(
                QStringLiteral("The files in \"%1\" cannot be replaced: %2\nNothing was changed.")
                    .arg(folder, e.Message()));
        }
    }

    // 4. A second name for every former file.
    for (size_t i = 0; i < changes.size(); ++i) {
        if (staged[i].kept.isEmpty()) {
            continue;
        }
        try {
            ops.Link(staged[i].target, staged[i].kept);
        } catch (const platform::PlatformException& e) {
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
            // Whoever finds the folder cut off while this is undone must undo it too, not finish it.
            if (withIntent) {
                try {
                    WriteIntent(ops, folder, "undo", staged);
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
    if (withIntent) {
        RemoveIntent(ops, folder);
    } else {
        SyncFolder(folder);
    }
    return backups;
}

}  // namespace dictionary
