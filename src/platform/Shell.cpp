#include "platform/Shell.h"

#include <signal.h>
#include <unistd.h>
#include <QFileInfo>
#include <QMetaObject>
#include <QProcess>
#include <QStandardPaths>

namespace platform {

namespace {

/// A process set up as every outside program is run: output and errors merged, input from nowhere, and a
/// process group of its own, so that stopping it also stops what a script started (a hung tool under sh).
void Prepare(QProcess& process) {
    process.setProcessChannelMode(QProcess::MergedChannels);
    process.setStandardInputFile(QProcess::nullDevice());
    process.setChildProcessModifier([] { setpgid(0, 0); });
}

void KillGroup(QProcess& process) {
    if (process.processId() > 0) {
        ::kill(-static_cast<pid_t>(process.processId()), SIGKILL);
    }
    process.kill();
}

void TakeExit(QProcess& process, ShellResult& result) {
    result.output = QString::fromUtf8(process.readAll());
    if (process.exitStatus() == QProcess::NormalExit) {
        result.exitCode = process.exitCode();
    }
}

}  // namespace

ShellResult RunProgram(const QString& program, const QStringList& arguments, int timeoutMs) {
    ShellResult result;
    QProcess process;
    Prepare(process);
    process.start(program, arguments, QIODevice::ReadOnly);
    if (!process.waitForStarted()) {
        result.output = process.errorString();
        return result;
    }
    result.started = true;
    if (!process.waitForFinished(timeoutMs)) {
        result.timedOut = true;
        KillGroup(process);
        process.waitForFinished();
    }
    TakeExit(process, result);
    return result;
}

ProgramRun::ProgramRun(const QString& program, const QStringList& arguments,
                       std::function<void(const ShellResult&)> done, QObject* parent)
    : ProgramRun(program, arguments, QString(), std::move(done), parent) {}

ProgramRun::ProgramRun(const QString& program, const QStringList& arguments, const QString& workingFolder,
                       std::function<void(const ShellResult&)> done, QObject* parent)
    : QObject(parent), process_(std::make_unique<QProcess>()), done_(std::move(done)) {
    Prepare(*process_);
    process_->setWorkingDirectory(workingFolder);
    connect(process_.get(), &QProcess::finished, this, [this] {
        ShellResult result;
        result.started = true;
        TakeExit(*process_, result);
        // Queued, so that `done` runs after the process has told its end, not inside that signal.
        QMetaObject::invokeMethod(
            this, [this, result] { Finish(result); }, Qt::QueuedConnection);
    });
    connect(process_.get(), &QProcess::errorOccurred, this, [this](QProcess::ProcessError error) {
        if (error != QProcess::FailedToStart) {
            return;  // a crash or a read error still ends in finished()
        }
        ShellResult result;
        result.output = process_->errorString();
        // Queued too: a program that cannot start is told from inside start(), before the caller holds the run.
        QMetaObject::invokeMethod(
            this, [this, result] { Finish(result); }, Qt::QueuedConnection);
    });
    process_->start(program, arguments, QIODevice::ReadOnly);
}

ProgramRun::~ProgramRun() {
    Stop();
}

void ProgramRun::Stop() {
    finished_ = true;
    done_ = nullptr;
    if (!process_ || process_->state() == QProcess::NotRunning) {
        return;
    }
    process_->disconnect(this);
    KillGroup(*process_);
    // The killed program is collected when its end comes, without the window waiting for it.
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

void ProgramRun::Finish(const ShellResult& result) {
    if (finished_) {
        return;
    }
    finished_ = true;
    // The callback may drop this run (with deleteLater) and replace its own function: call a copy.
    auto done = std::move(done_);
    done_ = nullptr;
    if (done) {
        done(result);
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
