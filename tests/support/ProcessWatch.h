#pragma once

#include <signal.h>
#include <sys/types.h>
#include <unistd.h>
#include <QDir>
#include <QFile>
#include <QString>
#include <vector>

namespace testing_support {

/// Whether the process has ended within the time given. A killed process may stay a zombie of its
/// parent for a moment: that counts as ended.
inline bool ProcessEnds(pid_t pid, int milliseconds = 60000) {
    auto ended = [pid] {
        QFile stat(QStringLiteral("/proc/%1/stat").arg(pid));
        return ::kill(pid, 0) != 0 || !stat.open(QIODevice::ReadOnly) || stat.readAll().contains(") Z ");
    };
    for (int waited = 0; waited < milliseconds && !ended(); waited += 20) {
        usleep(20000);
    }
    return ended();
}

/// The live processes (zombies aside) whose environment holds the entry ("NAME=value"): every process
/// that a program started with that entry, and all those started in turn, wherever they were re-parented.
inline std::vector<pid_t> ProcessesCarrying(const QByteArray& entry) {
    std::vector<pid_t> found;
    for (const QString& name : QDir(QStringLiteral("/proc")).entryList(QDir::Dirs | QDir::NoDotAndDotDot)) {
        bool isNumber = false;
        const pid_t pid = name.toInt(&isNumber);
        if (!isNumber || pid == getpid()) {
            continue;
        }
        QFile environment(QStringLiteral("/proc/%1/environ").arg(pid));
        if (environment.open(QIODevice::ReadOnly) && environment.readAll().split('\0').contains(entry)) {
            found.push_back(pid);
        }
    }
    return found;
}

/// Whether every process carrying the entry has ended within the time given.
inline bool ProcessesCarryingEnd(const QByteArray& entry, int milliseconds = 10000) {
    for (int waited = 0; waited < milliseconds && !ProcessesCarrying(entry).empty(); waited += 20) {
        usleep(20000);
    }
    return ProcessesCarrying(entry).empty();
}

}  // namespace testing_support
