#pragma once

#include <sys/types.h>
#include <unistd.h>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QString>
#include <vector>

namespace testing_support {

/// A live process as /proc tells it.
struct ProcessEntry {
    pid_t pid = 0;
    pid_t parent = 0;
    pid_t group = 0;
    char state = '?';  ///< "R", "S", "T" (stopped), "Z" (ended, not collected) ...
    QString program;   ///< what it executes
};

/// The state field of a "pid (name) state parent group ..." line of /proc/N/stat; the name may hold spaces and
/// parentheses, so the fields are read after the last ')'. Empty when the line holds none.
inline QList<QByteArray> StatFieldsAfterName(const QByteArray& line) {
    const qsizetype nameEnd = line.lastIndexOf(')');
    return nameEnd < 0 ? QList<QByteArray>() : line.mid(nameEnd + 2).split(' ');
}

/// The process's state as /proc tells it now ("R", "S", "T" stopped, "Z" ...); '?' when it is gone.
inline char StateOf(pid_t pid) {
    QFile stat(QStringLiteral("/proc/%1/stat").arg(pid));
    if (!stat.open(QIODevice::ReadOnly)) {
        return '?';
    }
    const QList<QByteArray> fields = StatFieldsAfterName(stat.readAll());
    return fields.isEmpty() || fields[0].isEmpty() ? '?' : fields[0][0];
}

/// Every process, zombies included.
inline std::vector<ProcessEntry> AllProcesses() {
    std::vector<ProcessEntry> found;
    for (const QString& name : QDir(QStringLiteral("/proc")).entryList(QDir::Dirs | QDir::NoDotAndDotDot)) {
        bool isNumber = false;
        const pid_t pid = name.toInt(&isNumber);
        QFile stat(QStringLiteral("/proc/%1/stat").arg(pid));
        if (!isNumber || !stat.open(QIODevice::ReadOnly)) {
            continue;
        }
        const QList<QByteArray> fields = StatFieldsAfterName(stat.readAll());
        if (fields.size() < 3 || fields[0].isEmpty()) {
            continue;
        }
        found.push_back({pid, fields[1].toInt(), fields[2].toInt(), fields[0][0],
                         QFileInfo(QStringLiteral("/proc/%1/exe").arg(pid)).symLinkTarget()});
    }
    return found;
}

/// Every process but the zombies.
inline std::vector<ProcessEntry> LiveProcesses() {
    std::vector<ProcessEntry> live = AllProcesses();
    std::erase_if(live, [](const ProcessEntry& entry) { return entry.state == 'Z'; });
    return live;
}

inline std::vector<pid_t> GroupMembers(pid_t group) {
    std::vector<pid_t> members;
    for (const ProcessEntry& entry : LiveProcesses()) {
        if (entry.group == group) {
            members.push_back(entry.pid);
        }
    }
    return members;
}

/// The keepers of the outside programs ("folivant-keeper") that the process started, zombies included.
inline std::vector<ProcessEntry> KeepersOf(pid_t owner) {
    std::vector<ProcessEntry> keepers;
    for (const ProcessEntry& entry : AllProcesses()) {
        if (entry.parent == owner && QFileInfo(entry.program).fileName() == QLatin1String("folivant-keeper")) {
            keepers.push_back(entry);
        }
    }
    return keepers;
}

/// The live keeper of the process; 0 when it has none.
inline pid_t LiveKeeperOf(pid_t owner) {
    for (const ProcessEntry& keeper : KeepersOf(owner)) {
        if (keeper.state != 'Z') {
            return keeper.pid;
        }
    }
    return 0;
}

/// Whether the process is blocked in that system call now (a number of <sys/syscall.h>).
inline bool BlockedIn(pid_t pid, long systemCall) {
    QFile call(QStringLiteral("/proc/%1/syscall").arg(pid));
    return call.open(QIODevice::ReadOnly) &&
           call.readAll().split(' ').value(0).trimmed() == QByteArray::number(systemCall);
}

/// Whether the process holds a descriptor of a process (pidfd_open's kind).
inline bool HoldsPidfd(pid_t pid) {
    const QString folder = QStringLiteral("/proc/%1/fd").arg(pid);
    for (const QString& name : QDir(folder).entryList(QDir::AllEntries | QDir::System | QDir::NoDotAndDotDot)) {
        char target[64] = {};
        const QByteArray path = (folder + QLatin1Char('/') + name).toLocal8Bit();
        if (::readlink(path.constData(), target, sizeof target - 1) > 0 && QByteArray(target) == "anon_inode:[pidfd]") {
            return true;
        }
    }
    return false;
}

}  // namespace testing_support
