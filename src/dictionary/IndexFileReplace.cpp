#include "dictionary/IndexFileReplace.h"

#include "platform/PlatformErrors.h"
#include "platform/WholeFileWriter.h"
#include "text/Fi_Module.h"

#include <fcntl.h>
#include <unistd.h>
#include <QFile>
#include <QFileInfo>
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

std::vector<FolderItem> ReplaceIndexFiles(const std::vector<IndexFileChange>& changes) {
    FileOperations& ops = fileOperations();
    std::vector<Staged> staged(changes.size());
    for (size_t i = 0; i < changes.size(); ++i) {
        if (changes[i].file.IsNull()) {
            throw platform::NilObjectException(QStringLiteral("no file to write"));
        }
        staged[i].target = changes[i].file.NativePath();
    }

    // 1. The new contents, beside their files.
    for (size_t i = 0; i < changes.size(); ++i) {
        try {
            staged[i].temporary = ops.WriteTemporary(staged[i].target, changes[i].bytes);
        } catch (const platform::PlatformException& e) {
            RemoveAll(ops, staged, 0, true, false);
            throw platform::IOException(QStringLiteral("The file \"%1\" cannot be written: %2\nNothing was changed.")
                                            .arg(staged[i].target, e.Message()));
        }
    }

    // 2. A second name for every former file.
    for (size_t i = 0; i < changes.size(); ++i) {
        if (!Present(staged[i].target)) {
            continue;
        }
        // A file replaced alone without a backup needs no second name: nothing would have to be put back.
        if (!changes[i].keepBackup && changes.size() == 1) {
            continue;
        }
        const FolderItem folder = changes[i].file.Parent();
        const QString kept =
            changes[i].keepBackup
                ? folder.ExactChild(Fi_Module::mFiMod_GetUniqueFileName(changes[i].file.Name(), folder)).NativePath()
                : HiddenFreeName(staged[i].target);
        try {
            ops.Link(staged[i].target, kept);
        } catch (const platform::PlatformException& e) {
            RemoveAll(ops, staged, 0, true, true);
            throw platform::IOException(
                QStringLiteral("The backup \"%1\" of \"%2\" cannot be made: %3\nNothing was changed.")
                    .arg(kept, staged[i].target, e.Message()));
        }
        staged[i].kept = kept;
        staged[i].keptIsBackup = changes[i].keepBackup;
    }

    // 3. The new files take the names, one after the other.
    for (size_t i = 0; i < changes.size(); ++i) {
        try {
            ops.Rename(staged[i].temporary, staged[i].target);
        } catch (const platform::PlatformException& e) {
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
                }
            }
            RemoveAll(ops, staged, i, true, true);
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
    for (const IndexFileChange& change : changes) {
        SyncFolder(change.file.Parent().NativePath());
    }
    return backups;
}

}  // namespace dictionary
