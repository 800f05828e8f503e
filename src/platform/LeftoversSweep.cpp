#include "platform/LeftoversSweep.h"

#include "platform/BackgroundJob.h"
#include "platform/Descriptor.h"
#include "platform/FolderDescriptor.h"
#include "platform/KnownFolders.h"
#include "platform/RunHolds.h"
#include "platform/RunMark.h"
#include "platform/ZipArchive.h"

#include <fcntl.h>
#include <signal.h>
#include <unistd.h>
#include <QCoreApplication>
#include <QFile>
#include <QSet>
#include <cerrno>
#include <map>

namespace platform {

namespace {

/// Whether the run of the mark runs; the hold of an ended run is taken, so that it can be removed.
class Runs {
  public:
    Runs(Descriptor holds, const QString& own) : holds_(std::move(holds)), own_(own) {}
    ~Runs() {
        for (const auto& [mark, hold] : ended_) {
            if (hold.valid()) {
                ::unlinkat(holds_.get(), QFile::encodeName(mark).constData(), 0);
            }
        }
    }
    Runs(const Runs&) = delete;
    Runs& operator=(const Runs&) = delete;

    int Holds() const { return holds_.get(); }

    bool Running(const QString& mark) {
        if (mark.isEmpty() || mark == own_ || running_.contains(mark)) {
            return true;
        }
        if (ended_.contains(mark)) {
            return false;
        }
        const QByteArray name = QFile::encodeName(mark);
        // O_NONBLOCK: a FIFO at a hold's name is opened without waiting for a writer.
        Descriptor hold(holds_.valid()
                            ? ::openat(holds_.get(), name.constData(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC)
                            : -1);
        bool running = false;
        if (hold.valid()) {
            running = !LockWithoutWaiting(hold.get());
        } else if (!holds_.valid() || errno == ENOENT || errno == ELOOP) {
            if (holds_.valid() && errno == ELOOP) {
                ::unlinkat(holds_.get(), name.constData(), 0);  // a link is no hold
            }
            // No hold: a mark of the process number alone, or holds that cannot be looked at. Another user's
            // process of that number is not ours.
            const pid_t pid = static_cast<pid_t>(mark.section(QLatin1Char('.'), 0, 0).toLongLong());
            running = pid <= 0 || ::kill(pid, 0) == 0;
        } else {
            running = true;  // a hold that cannot be looked at is not taken for an ended run's
        }
        if (running) {
            running_.insert(mark);
        } else {
            ended_.emplace(mark, std::move(hold));
        }
        return running;
    }

  private:
    Descriptor holds_;
    QString own_;
    QSet<QString> running_;
    std::map<QString, Descriptor> ended_;  ///< the ended runs' holds, locked here, or none
};

}  // namespace

void RemoveLeftoversOfEndedRuns(const FolderItem& temporary, std::stop_token stop) {
    if (temporary.IsNull()) {
        return;
    }
    const Descriptor folder = OpenFolder(temporary.NativePath());
    if (!folder.valid()) {
        return;
    }
    // This run's hold first: it may make the holds folder.
    const QString own = RunMark();
    Runs runs(OpenHoldsFolder(folder.get(), MissingHoldsFolder::Leave), own);
    const auto sweep = [&](int swept, QString (*markOf)(const QString&)) {
        for (const QString& name : EntryNamesAt(swept)) {
            if (stop.stop_requested()) {
                return;
            }
            const QString mark = markOf(name);
            if (!mark.isEmpty() && !runs.Running(mark)) {
                DeleteTreeAt(swept, name);
            }
        }
    };
    const Descriptor pageFolders = OpenChildFolder(folder.get(), ZipExtractionFolder(temporary).Name());
    sweep(pageFolders.get(), &MarkOfPageFolder);
    sweep(folder.get(), &MarkOfRenderFile);
    // The holds of runs that ended with nothing left; those of the runs swept go with `runs`.
    for (const QString& name : EntryNamesAt(runs.Holds())) {
        if (stop.stop_requested()) {
            return;
        }
        runs.Running(MarkOfHold(name));
    }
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
