#include "platform/Shell.h"

#include <signal.h>
#include <unistd.h>
#include <QFileInfo>
#include <QProcess>
#include <QStandardPaths>

namespace platform {

ShellResult RunProgram(const QString& program, const QStringList& arguments, int timeoutMs) {
    ShellResult result;
    QProcess process;
    process.setProcessChannelMode(QProcess::MergedChannels);
    process.setStandardInputFile(QProcess::nullDevice());
    // A group of its own, so a time-out also stops what a script started (a hung tool under sh).
    process.setChildProcessModifier([] { setpgid(0, 0); });
    process.start(program, arguments, QIODevice::ReadOnly);
    if (!process.waitForStarted()) {
        result.output = process.errorString();
        return result;
    }
    result.started = true;
    if (!process.waitForFinished(timeoutMs)) {
        result.timedOut = true;
        ::kill(-static_cast<pid_t>(process.processId()), SIGKILL);
        process.kill();
        process.waitForFinished();
    }
    result.output = QString::fromUtf8(process.readAll());
    if (process.exitStatus() == QProcess::NormalExit) {
        result.exitCode = process.exitCode();
    }
    return result;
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
