#include "platform/RunMark.h"

#include "platform/Descriptor.h"
#include "platform/FolderDescriptor.h"
#include "platform/KnownFolders.h"
#include "platform/RunHolds.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#include <QCoreApplication>
#include <QFile>
#include <QRandomGenerator>
#include <QRegularExpression>
#include <cerrno>

namespace platform {

namespace {

// The process number, and the random part of marks that come with a hold.
const QString kMarkPattern = QStringLiteral("([0-9]+)(?:\\.[0-9a-z]+)?");

/// This run's mark and, when it could be taken, its hold with the folders it lies in, kept open until the
/// process ends: the end of the run removes the hold from where it was made, whatever stands at those names
/// by then.
struct Hold {
    QString mark;
    Descriptor temporary;
    Descriptor holds;
    Descriptor file;
};

/// Makes a new mark and holds it; the mark without a hold when the folder takes no file.
Hold TakeHold() {
    const QString pid = QString::number(QCoreApplication::applicationPid());
    const auto newMark = [&pid] {
        return pid + QLatin1Char('.') + QString::number(QRandomGenerator::system()->generate(), 36);
    };
    Hold hold;
    const FolderItem temporary = GetSpecialFolder(SpecialFolder::Temporary);
    if (!temporary.IsNull()) {
        hold.temporary = OpenFolder(temporary.NativePath());
    }
    if (hold.temporary.valid()) {
        hold.holds = OpenHoldsFolder(hold.temporary.get(), MissingHoldsFolder::Make);
    }
    for (int attempt = 0; attempt < 16 && hold.holds.valid(); ++attempt) {
        hold.mark = newMark();
        const QByteArray name = QFile::encodeName(hold.mark);
        Descriptor file(
            ::openat(hold.holds.get(), name.constData(), O_RDWR | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600));
        if (!file.valid()) {
            if (errno == EEXIST) {
                continue;
            }
            break;
        }
        // A sweep may take the new file for an ended run's between its making and its lock, and remove it:
        // the hold counts only when the file locked is still the one of that name.
        struct stat held {};
        struct stat named {};
        if (LockWithoutWaiting(file.get()) && ::fstat(file.get(), &held) == 0 &&
            ::fstatat(hold.holds.get(), name.constData(), &named, AT_SYMLINK_NOFOLLOW) == 0 &&
            held.st_dev == named.st_dev && held.st_ino == named.st_ino) {
            hold.file = std::move(file);
            return hold;
        }
    }
    if (hold.mark.isEmpty()) {
        hold.mark = newMark();
    }
    return hold;
}

const Hold& OwnHold() {
    static const Hold hold = TakeHold();
    return hold;
}

}  // namespace

QString RunMark() {
    return OwnHold().mark;
}

void LetGoOfRunHold() {
    const Hold& hold = OwnHold();
    if (!hold.file.valid()) {
        return;
    }
    ::unlinkat(hold.holds.get(), QFile::encodeName(hold.mark).constData(), 0);
    // The folder goes when no other run holds anything there.
    ::unlinkat(hold.temporary.get(), QFile::encodeName(kHoldsFolderName).constData(), AT_REMOVEDIR);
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

QString MarkOfHold(const QString& name) {
    static const QRegularExpression mark(QStringLiteral("^") + kMarkPattern + QStringLiteral("$"));
    return mark.match(name).hasMatch() ? name : QString();
}

}  // namespace platform
