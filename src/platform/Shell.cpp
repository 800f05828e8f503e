#include "platform/Shell.h"

#include <poll.h>
#include <signal.h>
#include <sys/prctl.h>
#include <sys/syscall.h>
#include <unistd.h>
#include <QFileInfo>
#include <QMetaObject>
#include <QProcess>
#include <QStandardPaths>
#include <QTimer>
#include <algorithm>
#include <mutex>
#include <set>

namespace platform {

namespace {

/// The process groups of the outside programs still running, each named by its leader.
struct LiveGroups {
    std::mutex mutex;
    std::set<pid_t> leaders;
};

LiveGroups& Live() {
    static LiveGroups live;
    return live;
}

void Forget(pid_t leader) {
    std::lock_guard lock(Live().mutex);
    Live().leaders.erase(leader);
}

/// Keeps the group of a started process until the process has ended and been collected: its number may then
/// go to a stranger.
void Remember(QProcess& process) {
    const pid_t leader = static_cast<pid_t>(process.processId());
    if (leader <= 0) {
        return;
    }
    {
        std::lock_guard lock(Live().mutex);
        Live().leaders.insert(leader);
    }
    QObject::connect(&process, &QProcess::finished, &process, [leader] { Forget(leader); });
    QObject::connect(&process, &QProcess::errorOccurred, &process, [leader](QProcess::ProcessError error) {
        if (error == QProcess::FailedToStart) {
            Forget(leader);
        }
    });
}

/// The watcher of one outside program: a process of the program's group, made before the program is executed,
/// that waits for the end of this program or of the outside program. When this program has ended (a crash,
/// SIGKILL) it kills the whole group, the program and everything the program started, which a parent-death
/// signal on the program alone would leave running (pdftk's java under its shell wrapper); when the outside
/// program ended by itself it just goes. Only system calls here: it is made from the half-made child, which
/// still shares this program's memory.
[[noreturn]] void Watch(int ownerEnd, int programEnd) {
    // Nothing else stays open here: a copy of the program's output, or of its start report, would keep this
    // program waiting on them.
    const unsigned low = static_cast<unsigned>(std::min(ownerEnd, programEnd));
    const unsigned high = static_cast<unsigned>(std::max(ownerEnd, programEnd));
    if (low > 0) {
        close_range(0, low - 1, 0);
    }
    if (high > low + 1) {
        close_range(low + 1, high - 1, 0);
    }
    close_range(high + 1, ~0U, 0);
    pollfd ends[2] = {{ownerEnd, POLLIN, 0}, {programEnd, POLLIN, 0}};
    while (poll(ends, 2, -1) < 0) {
    }
    // The outside program dies at once when this program dies (its parent-death signal), and may be seen
    // ended a moment before this program is: a short wait tells the two apart.
    pollfd owner{ownerEnd, POLLIN, 0};
    if ((ends[0].revents & POLLIN) || poll(&owner, 1, 500) > 0) {
        kill(0, SIGKILL);
    }
    _exit(0);
}

/// Runs in the child between its making and the program's execution, which share this program's memory
/// until then: only system calls. The child leads a process group of its own, dies with this program (the
/// death signal follows the forking thread, the window thread, which lives as long as the program), and gets
/// a watcher for what it will start.
void PrepareChild(pid_t owner) {
    // This program's own handlers would report a signal sent to the child as one sent to this program.
    for (const int ending : {SIGTERM, SIGINT, SIGHUP}) {
        ::signal(ending, SIG_DFL);
    }
    setpgid(0, 0);
    prctl(PR_SET_PDEATHSIG, SIGKILL);
    // The owner may have died before the death signal was asked for: then it never comes.
    if (getppid() != owner) {
        _exit(127);
    }
    // Both closed when the program is executed.
    const int ownerEnd = static_cast<int>(syscall(SYS_pidfd_open, owner, 0));
    const int programEnd = static_cast<int>(syscall(SYS_pidfd_open, getpid(), 0));
    if (ownerEnd >= 0 && programEnd >= 0 && syscall(SYS_clone, SIGCHLD, nullptr, nullptr, nullptr, nullptr) == 0) {
        Watch(ownerEnd, programEnd);
    }
}

/// A process set up as every outside program is run: output and errors merged, input from nowhere, and a
/// process group of its own, so that stopping it, or the death of this program, also stops what a script
/// started (a hung tool under sh).
void Prepare(QProcess& process) {
    process.setProcessChannelMode(QProcess::MergedChannels);
    process.setStandardInputFile(QProcess::nullDevice());
    process.setChildProcessModifier([owner = getpid()] { PrepareChild(owner); });
}

void KillGroup(QProcess& process) {
    if (process.processId() > 0) {
        ::kill(-static_cast<pid_t>(process.processId()), SIGKILL);
    }
    process.kill();
}

}  // namespace

ProgramRun::ProgramRun(const QString& program, const QStringList& arguments, Done done, QObject* parent)
    : ProgramRun(program, arguments, ProgramOptions{}, std::move(done), parent) {}

ProgramRun::ProgramRun(const QString& program, const QStringList& arguments, const QString& workingFolder, Done done,
                       QObject* parent)
    : ProgramRun(program, arguments, ProgramOptions{workingFolder, -1, {}}, std::move(done), parent) {}

ProgramRun::ProgramRun(const QString& program, const QStringList& arguments, ProgramOptions options, Done done,
                       QObject* parent)
    : QObject(parent),
      process_(std::make_unique<QProcess>()),
      done_(std::move(done)),
      output_(std::move(options.output)),
      timeLimitMs_(options.timeoutMs) {
    Prepare(*process_);
    process_->setWorkingDirectory(options.workingFolder);
    // Read as it comes: a talkative program never blocks on a full pipe, and `output` sees it at once.
    connect(process_.get(), &QProcess::readyRead, this, [this] { TakeOutput(); });
    connect(process_.get(), &QProcess::finished, this, [this] { Ended(); });
    connect(process_.get(), &QProcess::errorOccurred, this, [this](QProcess::ProcessError error) {
        if (error != QProcess::FailedToStart) {
            return;  // a crash or a read error still ends in finished()
        }
        ShellResult result;
        result.output = process_->errorString();
        // Queued: a program that cannot start is told from inside start(), before the caller holds the run.
        QMetaObject::invokeMethod(
            this, [this, result] { Finish(result); }, Qt::QueuedConnection);
    });
    if (options.timeoutMs >= 0) {
        limit_ = new QTimer(this);
        limit_->setSingleShot(true);
        connect(limit_, &QTimer::timeout, this, [this] {
            timedOut_ = true;
            KillGroup(*process_);  // its end then comes through finished()
        });
        limit_->start(options.timeoutMs);
    }
    process_->start(program, arguments, QIODevice::ReadOnly);
    Remember(*process_);
}

ProgramRun::~ProgramRun() {
    Stop();
}

void ProgramRun::Stop() {
    finished_ = true;
    done_ = nullptr;
    if (limit_) {
        limit_->stop();
    }
    if (!process_ || process_->state() == QProcess::NotRunning) {
        return;
    }
    process_->disconnect(this);
    KillGroup(*process_);
    // Deleting a running QProcess waits for it: the killed program is collected when its end comes, without
    // the window waiting for it.
    QProcess* dying = process_.release();
    connect(dying, &QProcess::finished, dying, &QObject::deleteLater);
}

void ProgramRun::Stop(std::function<void()> ended) {
    QProcess* dying = process_ && process_->state() != QProcess::NotRunning ? process_.get() : nullptr;
    Stop();
    if (!ended) {
        return;
    }
    if (!dying) {
        ended();
        return;
    }
    // The dying process outlives this run: it is deleted once its end has come, after `ended`.
    connect(dying, &QProcess::finished, dying, [ended] { ended(); });
}

void ProgramRun::TakeOutput() {
    QByteArray piece = process_->readAll();
    if (outputCut_) {
        return;  // what a stopped program still had in the pipe
    }
    if (piece.size() > kKeptOutputBytes - written_.size()) {
        piece.truncate(kKeptOutputBytes - written_.size());
        outputCut_ = true;
        KillGroup(*process_);  // its end then comes through finished()
    }
    written_ += piece;
    if (output_ && !finished_ && !piece.isEmpty()) {
        const QString text = pieces_(piece);
        if (!text.isEmpty()) {
            output_(text);
        }
    }
}

void ProgramRun::Ended() {
    TakeOutput();
    if (finished_) {
        return;  // stopped from inside `output`
    }
    if (limit_) {
        limit_->stop();
    }
    ShellResult result;
    result.started = true;
    result.timedOut = timedOut_;
    result.outputCut = outputCut_;
    result.timeLimitMs = timeLimitMs_;
    result.output = QString::fromUtf8(written_);
    if (process_->exitStatus() == QProcess::NormalExit && !timedOut_ && !outputCut_) {
        result.exitCode = process_->exitCode();
    }
    // Queued, so that `done` runs after the process has told its end, not inside that signal.
    QMetaObject::invokeMethod(
        this, [this, result] { Finish(result); }, Qt::QueuedConnection);
}

void ProgramRun::Finish(const ShellResult& result) {
    if (finished_) {
        return;
    }
    finished_ = true;
    if (limit_) {
        limit_->stop();
    }
    // The callback may drop this run (with deleteLater) and replace its own function: call a copy.
    auto done = std::move(done_);
    done_ = nullptr;
    if (done) {
        done(result);
    }
}

QString ShellResult::WhyStopped() const {
    if (outputCut) {
        return QStringLiteral("The program was stopped: it wrote more than %1 MiB; the rest of its output was dropped.")
            .arg(kKeptOutputBytes >> 20);
    }
    if (timedOut) {
        return QStringLiteral("The program was stopped: it had not ended within %1 seconds.").arg(timeLimitMs / 1000.0);
    }
    return {};
}

void EndAllPrograms() {
    std::lock_guard lock(Live().mutex);
    for (const pid_t leader : Live().leaders) {
        ::kill(-leader, SIGKILL);
    }
}

QString FindProgram(const QString& name, const QString& fallbackPath) {
    QString found = QStandardPaths::findExecutable(name);
    if (!found.isEmpty()) {
        return found;
    }
    if (!fallbackPath.isEmpty()) {
        QFileInfo info(fallbackPath);
        if (info.isFile() && info.isExecutable()) {
            return fallbackPath;
        }
    }
    return {};
}

}  // namespace platform
