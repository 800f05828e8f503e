#include "platform/KeeperProcess.h"

#include "platform/keeper/KeeperNews.h"

#include <fcntl.h>
#include <limits.h>
#include <signal.h>
#include <spawn.h>
#include <unistd.h>
#include <QtGlobal>
#include <cerrno>
#include <cstring>
#include <mutex>
#include <string>

extern char** environ;

namespace platform {

namespace {

struct ChosenKeeper {
    std::mutex mutex;
    std::string path;  ///< empty: the one beside this program
};

ChosenKeeper& Chosen() {
    static ChosenKeeper* const chosen = new ChosenKeeper;  // never destroyed: a start may come at the very end
    return *chosen;
}

/// The keeper beside this program's own executable; empty when that executable cannot be named.
const std::string& KeeperBesideThisProgram() {
    static const std::string path = [] {
        char self[PATH_MAX];
        const ssize_t size = ::readlink("/proc/self/exe", self, sizeof self - 1);
        if (size <= 0) {
            return std::string();
        }
        const std::string executable(self, static_cast<std::size_t>(size));
        return executable.substr(0, executable.rfind('/') + 1) + keeper::kProgramName;
    }();
    return path;
}

}  // namespace

std::string KeeperExecutable() {
    std::lock_guard lock(Chosen().mutex);
    return Chosen().path.empty() ? KeeperBesideThisProgram() : Chosen().path;
}

void UseKeeperAt(const std::string& path) {
    std::lock_guard lock(Chosen().mutex);
    Chosen().path = path;
}

pid_t StartKeeperProcess(int keeperEnd) {
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, keeperEnd, keeper::kNewsDescriptor);
    posix_spawn_file_actions_addopen(&actions, STDIN_FILENO, "/dev/null", O_RDONLY, 0);
    posix_spawn_file_actions_addopen(&actions, STDOUT_FILENO, "/dev/null", O_WRONLY, 0);
    posix_spawn_file_actions_addclosefrom_np(&actions, keeper::kNewsDescriptor + 1);
    // Out of the terminal's foreground group, so that a Ctrl+C does not end it before this program's own ending
    // has ended the outside programs; with none of this program's signal handling, and the signals it ignores
    // blocked until it does.
    posix_spawnattr_t attributes;
    posix_spawnattr_init(&attributes);
    posix_spawnattr_setflags(&attributes, POSIX_SPAWN_SETPGROUP | POSIX_SPAWN_SETSIGDEF | POSIX_SPAWN_SETSIGMASK);
    posix_spawnattr_setpgroup(&attributes, 0);
    sigset_t every;
    sigfillset(&every);
    posix_spawnattr_setsigdefault(&attributes, &every);
    sigset_t blocked;
    sigemptyset(&blocked);
    for (const int signal : keeper::kIgnoredSignals) {
        sigaddset(&blocked, signal);
    }
    sigaddset(&blocked, keeper::kWakeSignal);
    posix_spawnattr_setsigmask(&attributes, &blocked);
    // glibc's posix_spawn shares this program's memory until the execution (no copy of its pages): it costs the
    // same at any size of this program.
    const std::string owner = std::to_string(::getpid());
    char* const arguments[] = {const_cast<char*>(keeper::kProgramName), const_cast<char*>(owner.c_str()), nullptr};
    pid_t keeper = 0;
    const std::string path = KeeperExecutable();
    const int failed =
        path.empty() ? ENOENT : posix_spawn(&keeper, path.c_str(), &actions, &attributes, arguments, environ);
    posix_spawnattr_destroy(&attributes);
    posix_spawn_file_actions_destroy(&actions);
    if (failed != 0) {
        qWarning("Folivant2: no outside program can be run: %s, looked for %s as \"%s\", could not be started (%s).",
                 keeper::kProgramName,
                 path == KeeperBesideThisProgram() ? "beside the program" : "where this program named it", path.c_str(),
                 std::strerror(failed));
        return 0;
    }
    return keeper;
}

}  // namespace platform
