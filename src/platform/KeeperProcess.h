#pragma once

#include <sys/types.h>
#include <string>

namespace platform {

/// Starts the keeper executable ("folivant-keeper") for this program, with `keeperEnd` as its end of the socket
/// it is told the groups on: its own process group, default signal handling, nothing else of this program's
/// descriptors, and a command line that names nothing of this program. Its process id; 0 when it could not be
/// started (told on the standard error).
pid_t StartKeeperProcess(int keeperEnd);

/// The keeper's executable that a start runs: the one beside this program's own executable (where the build
/// and the installation put it), unless UseKeeperAt named another.
std::string KeeperExecutable();

/// A program that does not live beside a keeper (a test program in its build folder) names the one it uses,
/// before it starts any outside program.
void UseKeeperAt(const std::string& path);

}  // namespace platform
