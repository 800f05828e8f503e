#include "platform/BackgroundProgram.h"

#include <signal.h>
#include <unistd.h>
#include <QProcess>
#include <utility>

namespace platform {

BackgroundProgram::BackgroundProgram(const QString& program, const QStringList& arguments, int timeoutMs, Done done)
    : process_(new QProcess()), done_(std::move(done)) {
    process_->setProcessChannelMode(QProcess::MergedChannels);
    process_->setStandardInputFile(QProcess::nullDevice());
    // A group of its own, so a time-out also stops what a script started (a hung tool under sh).
    process_->setChildProcessModifier([] { setpgid(0, 0); });
    // Read as it comes, so a talkative program never blocks on a full pipe.
    QObject::connect(process_, &QProcess::readyRead, &context_, [this] { output_ += process_->readAll(); });
    QObject::connect(process_, &QProcess::finished, &context_, [this](int exitCode, QProcess::ExitStatus status) {
        ShellResult result;
        result.started = true;
        result.timedOut = timedOut_;
        result.output = QString::fromUtf8(output_ + process_->readAll());
        if (status == QProcess::NormalExit) {
            result.exitCode = exitCode;
        }
        Finish(std::move(result));
    });
    QObject::connect(process_, &QProcess::errorOccurred, &context_, [this](QProcess::ProcessError error) {
        if (error == QProcess::FailedToStart) {
            ShellResult result;
            result.output = process_->errorString();
            Finish(std::move(result));
        }
    });
    timer_.setSingleShot(true);
    QObject::connect(&timer_, &QTimer::timeout, &context_, [this] {
        timedOut_ = true;
        StopEverything();
    });
    process_->start(program, arguments, QIODevice::ReadOnly);
    if (timeoutMs >= 0 && process_->state() != QProcess::NotRunning) {
        timer_.start(timeoutMs);
    }
}

BackgroundProgram::~BackgroundProgram() {
    QObject::disconnect(process_, nullptr, &context_, nullptr);
    QProcess* process = process_;
    if (process->state() == QProcess::NotRunning) {
        process->deleteLater();
        return;
    }
    // Deleting a running QProcess waits for it; a killed program ends at once, and is reaped later.
    StopEverything();
    QObject::connect(process, &QProcess::finished, process, &QObject::deleteLater);
}

void BackgroundProgram::StopEverything() {
    const qint64 pid = process_->processId();
    if (pid > 0) {
        ::kill(-static_cast<pid_t>(pid), SIGKILL);
    }
    process_->kill();
}

void BackgroundProgram::Finish(ShellResult result) {
    timer_.stop();
    if (!done_) {
        return;
    }
    // From the event loop, so that the result may drop this object while QProcess is still inside its signal.
    QTimer::singleShot(0, &context_,
                       [done = std::exchange(done_, nullptr), result = std::move(result)] { done(result); });
}

}  // namespace platform
