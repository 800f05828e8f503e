#pragma once

#include "platform/KeeperProcess.h"
#include "platform/ProgramKeeper.h"
#include "support/EventLoopWait.h"
#include "support/ProcessTable.h"

#include <signal.h>
#include <unistd.h>
#include <QString>
#include <string>

namespace testing_support {

/// While it lives, this test program has no keeper of the outside programs and none can be started (its
/// executable is looked for at a path where there is none): every outside program is left unrun, as when the
/// keeper is missing. Afterwards the keeper used before is back, and watches.
class NoKeeper {
  public:
    explicit NoKeeper(const QString& missingPath) : kept_(platform::KeeperExecutable()) {
        platform::UseKeeperAt(missingPath.toStdString());
        if (const pid_t keeper = LiveKeeperOf(::getpid()); keeper > 0) {
            ::kill(keeper, SIGKILL);
        }
        // Noticed and let go of.
        ProcessEventsUntil([] { return KeepersOf(::getpid()).empty(); });
    }
    ~NoKeeper() {
        platform::UseKeeperAt(kept_);
        // A keeper that failed holds off the next start a while: started again as soon as it may be.
        ProcessEventsUntil([] {
            platform::CheckProgramKeeper();
            return LiveKeeperOf(::getpid()) > 0;
        });
    }
    NoKeeper(const NoKeeper&) = delete;
    NoKeeper& operator=(const NoKeeper&) = delete;

  private:
    std::string kept_;
};

}  // namespace testing_support
