#pragma once

#include <signal.h>
#include <sys/types.h>
#include <unistd.h>
#include <QFile>
#include <QString>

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

}  // namespace testing_support
