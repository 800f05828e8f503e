#include "platform/RunMark.h"

#include "platform/BackgroundJob.h"
#include "platform/KnownFolders.h"
#include "platform/ZipArchive.h"

#include <fcntl.h>
#include <signal.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>
#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QRandomGenerator>
#include <QRegularExpression>
#include <QSet>
#include <cerrno>
#include <map>

namespace platform {

namespace {

const QString kHoldsFolderName = QStringLiteral("Folivant2-runs");
// The process number, and the random part of marks that come with a hold.
const QString kMarkPattern = QStringLiteral("([0-9]+)(?:\\.[0-9a-z]+)?");

bool IsMark(const QString& name) {
    static const QRegularExpression mark(QStringLiteral("^") + kMarkPattern + QStringLiteral("$"));
    return mark.match(name).hasMatch();
}

QByteArray HoldPath(const QString& temporary, const QString& mark) {
    return QFile::encodeName(temporary + QLatin1Char('/') + kHoldsFolderName + QLatin1Char('/') + mark);
}

bool TakeLock(int fd) {
    int taken = 0;
    do {
        taken = ::flock(fd, LOCK_EX | LOCK_NB);
    } while (taken != 0 && errno == EINTR);
    return taken == 0;
}

/// Makes a new mark and holds it; the mark without a hold when the folder takes no file.
QString TakeHold() {
    const QString pid = QString::number(QCoreApplication::applicationPid());
    const FolderItem temporary = GetSpecialFolder(SpecialFolder::Temporary);
    QString mark;
    for (int attempt = 0; attempt < 16; ++attempt) {
        mark = pid + QLatin1Char('.') + QString::number(QRandomGenerator::system()->generate(), 36);
        if (temporary.IsNull()) {
            break;
        }
        ::mkdir(QFile::encodeName(temporary.NativePath() + QLatin1Char('/') + kHoldsFolderName).constData(), 0700);
        const QByteArray path = HoldPath(temporary.NativePath(), mark);
        const int fd = ::open(path.constData(), O_RDWR | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600);
        if (fd < 0) {
            if (errno == EEXIST) {
                continue;
            }
            break;
        }
        // A sweep may take the new file for an ended run's between its making and its lock, and remove it:
        // the hold counts only when the file locked is still the one of that name.
        struct stat held {};
        struct stat named {};
        if (TakeLock(fd) && ::fstat(fd, &held) == 0 && ::lstat(path.constData(), &named) == 0 &&
            held.st_dev == named.st_dev && held.st_ino == named.st_ino) {
            return mark;  // the descriptor stays open, and the lock held, until the process ends
        }
        ::close(fd);
    }
    return mark;
}

/// Whether the run of the mark runs; the hold of an ended run is taken, so that it can be removed.
class Runs {
  public:
    Runs(const QString& temporary, const QString& own) : temporary_(temporary), own_(own) {}
    ~Runs() {
        for (const auto& [mark, fd] : ended_) {
            if (fd >= 0) {
                ::unlink(HoldPath(temporary_, mark).constData());
                ::close(fd);
            }
        }
    }
    Runs(const Runs&) = delete;
    Runs& operator=(const Runs&) = delete;

    bool Running(const QString& mark) {
        if (mark.isEmpty() || mark == own_ || running_.contains(mark)) {
            return true;
        }
        if (ended_.contains(mark)) {
            return false;
        }
        const int fd = ::open(HoldPath(temporary_, mark).constData(), O_RDONLY | O_NOFOLLOW | O_CLOEXEC);
        bool running = false;
        if (fd >= 0) {
            running = !TakeLock(fd);
        } else if (errno == ENOENT) {
            // No hold: a mark of the process number alone. Another user's process of that number is not ours.
            const pid_t pid = static_cast<pid_t>(mark.section(QLatin1Char('.'), 0, 0).toLongLong());
            running = pid <= 0 || ::kill(pid, 0) == 0;
        } else {
            running = true;  // a hold that cannot be looked at is not taken for an ended run's
        }
        if (running) {
            if (fd >= 0) {
                ::close(fd);
            }
            running_.insert(mark);
        } else {
            ended_.emplace(mark, fd);
        }
        return running;
    }

  private:
    QString temporary_;
    QString own_;
    QSet<QString> running_;
    std::map<QString, int> ended_;  ///< the ended runs' holds, locked here, or -1 for none
};

}  // namespace

QString RunMark() {
    static const QString mark = TakeHold();
    return mark;
}

void LetGoOfRunHold() {
    const FolderItem temporary = GetSpecialFolder(SpecialFolder::Temporary);
    if (temporary.IsNull()) {
        return;
    }
    ::unlink(HoldPath(temporary.NativePath(), RunMark()).constData());
    // The folder goes when no other run holds anything there.
    ::rmdir(QFile::encodeName(temporary.NativePath() + QLatin1Char('/') + kHoldsFolderName).constData());
}

QString MarkOfPageFolder(const QString& name) {
    static const QRegularExpression folder(QStringLiteral("^(") + kMarkPattern + QStringLiteral(")-[0-9]+$"));
    return folder.match(name).captured(1);
}

QString MarkOfRenderFile(const QString& name) {
    static const QRegularExpression file(QStringLiteral("^") + QRegularExpression::escape(kRenderFilePrefix) +
                                         QStringLiteral("-(") + kMarkPattern + QStringLiteral(")-"));
    return file.match(name).captured(1);
}

void RemoveLeftoversOfEndedRuns(const FolderItem& temporary, std::stop_token stop) {
    if (temporary.IsNull()) {
        return;
    }
    Runs runs(temporary.NativePath(), RunMark());
    const auto sweep = [&](const FolderItem& folder, QString (*markOf)(const QString&)) {
        if (!folder.Directory() || folder.Alias()) {
            return;
        }
        for (const FolderItem& entry : folder.Entries()) {
            if (stop.stop_requested()) {
                return;
            }
            const QString mark = markOf(entry.Name());
            if (!mark.isEmpty() && !runs.Running(mark)) {
                entry.DeleteTree();
            }
        }
    };
    sweep(ZipExtractionFolder(temporary), &MarkOfPageFolder);
    sweep(temporary, &MarkOfRenderFile);
    // The holds of runs that ended with nothing left; those of the runs swept go with `runs`.
    sweep(temporary.ExactChild(kHoldsFolderName), [](const QString& name) { return IsMark(name) ? name : QString(); });
}

void RemoveLeftoversOfEndedRunsBeside() {
    RunMark();
    const FolderItem temporary = GetSpecialFolder(SpecialFolder::Temporary);
    RunBeside(
        QCoreApplication::instance(),
        [temporary](std::stop_token stop) { RemoveLeftoversOfEndedRuns(temporary, stop); }, [] {},
        // A sweep that failed leaves what it did not remove for the next start to try again.
        [](std::exception_ptr) {})
        .Release();
}

}  // namespace platform
