#pragma once

#include <sys/types.h>

namespace platform {

/// Starts the keeper executable ("folivant-keeper") for this program, with `keeperEnd` as its end of the socket
/// it is told the groups on: its own process group, default signal handling, nothing else of this program's
/// descriptors, and a command line that names nothing of this program. Its process id; 0 when it could not be
/// started (told on the standard error).
pid_t StartKeeperProcess(int keeperEnd);

}  // namespace platform
