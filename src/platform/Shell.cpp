#include "platform/Shell.h"

#include "platform/ChildLifetime.h"

#include <QFileInfo>
#include <QMetaObject>
#include <QProcess>
#include <QStandardPaths>
#include <QTimer>

namespace platform {

namespace {

/// What a run that could not be tied to this program's end gives.
ShellResult Untied(bool keeperLate, int timeLimitMs) {
    ShellResult result;
    result.untied = true;
    result.keeperLate = keeperLate;
    result.timeLimitMs = timeLimitMs;
    result.output = QStringLiteral("The program was not started: ") + result.WhyUntied();
    return result;
}

/// A process set up as every outside program is run: output and errors merged, input from nowhere.
void Prepare(QProcess& process) {
    process.setProcessChannelMode(QProcess::MergedChannels);
    process.setStandardInputFile(QProcess::nullDevice());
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
            // The limit bounds the caller's whole wait, a start still waiting for a keeper included: such a start
            // would otherwise come after the limit, and the program run with none.
            if (DropPendingStart(*process_)) {
                Finish(Untied(true, timeLimitMs_));
                return;
            }
            timedOut_ = true;
            KillGroup(*process_);  // its end then comes through finished()
        });
        limit_->start(options.timeoutMs);
    }
    StartTiedToThisProgram(*process_, program, arguments, [this] { Finish(Untied(false, timeLimitMs_)); });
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
    if (process_) {
        DropPendingStart(*process_);  // a program not started yet never is
    }
    if (!process_ || process_->state() == QProcess::NotRunning) {
        return;
    }
    process_->disconnect(this);
    KillGroup(*process_);
    // Deleting a running QProcess waits for it: the killed program is collected when its end comes, without
    // the window waiting for it.
    LetGoOnceEnded(std::move(process_));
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
    if (EndedUntied(*process_)) {
        QMetaObject::invokeMethod(
            this, [this] { Finish(Untied(false, timeLimitMs_)); }, Qt::QueuedConnection);
        return;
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

QString ShellResult::WhyUntied() const {
    if (!untied) {
        return {};
    }
    // The keeper was only slower than the limit: nothing says it could not be started.
    if (keeperLate) {
        return QStringLiteral(
                   "its time limit of %1 seconds passed while Folivant2 waited for folivant-keeper, which makes sure "
                   "that it ends with Folivant2.")
            .arg(timeLimitMs / 1000.0);
    }
    return QString::fromLatin1(kUntiedReason);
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
