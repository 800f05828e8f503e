#pragma once

#include <signal.h>
#include <sys/types.h>
#include <cstdint>

/// What the program tells its keeper ("folivant-keeper", KeeperMain.cpp), and how the keeper is started. One
/// message (a SOCK_SEQPACKET packet) is a kind followed by the process groups it is about, each named by its
/// leader:
///
///     {kKeepGroups, 4711}            a child about to execute its tool: kill group 4711 at the program's end
///     {kForgetGroups, 4711}          that group has ended; its number may go to a stranger now
///     {kKeepGroups, 4711, 4712, ...} a new keeper is told every group still alive
///
/// The keeper writes one message of its own, one byte, kWatching, once it watches the program: the program
/// trusts it with no group before.
namespace keeper {

/// The keeper's end of its socket, as it finds it when it starts: `folivant-keeper <program's pid>`.
inline constexpr int kNewsDescriptor = 3;

inline constexpr std::int32_t kKeepGroups = 1;
inline constexpr std::int32_t kForgetGroups = 2;

/// The keeper's word that it watches the program's end: from then on it kills the groups, whenever that end
/// comes.
inline constexpr char kWatching = 'w';

/// The most groups one message names.
inline constexpr int kMostLeadersPerNews = 1024;

struct News {
    std::int32_t kind = 0;
    pid_t leaders[kMostLeadersPerNews] = {};
};

/// The size of a message that names that many groups.
constexpr long NewsSize(int leaders) {
    return static_cast<long>(sizeof(std::int32_t) + sizeof(pid_t) * static_cast<unsigned>(leaders));
}

/// Signals the keeper ignores: a terminal's and a session's end are the program's, not the keeper's, which ends
/// by doing its work. A stopped keeper whose program dies is sent SIGHUP and SIGCONT by the kernel (its process
/// group has become orphaned): it must wake and kill, not die first. They reach it blocked, with SIGUSR1 (its
/// wake-up at the program's death), so that none ends it before it ignores them.
inline constexpr int kIgnoredSignals[] = {SIGHUP, SIGINT, SIGQUIT, SIGTSTP, SIGTTIN, SIGTTOU, SIGPIPE};
inline constexpr int kWakeSignal = SIGUSR1;

/// The name the keeper runs under (its argv[0]): nothing of the program's name or path, so that `pkill -f` or
/// `pidof` aimed at the program does not take the keeper with it.
inline constexpr char kProgramName[] = "folivant-keeper";

}  // namespace keeper
