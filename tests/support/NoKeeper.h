#pragma once

#include "platform/KeeperProcess.h"
#include "platform/ProgramKeeper.h"
#include "support/EventLoopWait.h"
#include "support/ProcessTable.h"
#include "support/TestFolder.h"

#include <signal.h>
#include <unistd.h>
#include <QFile>
#include <QString>
#include <optional>
#include <string>

namespace testing_support {

/// This test program's keeper is gone, noticed and let go of: the next start of an outside program needs a new
/// one.
inline void DropKeeper() {
    if (const pid_t keeper = LiveKeeperOf(::getpid()); keeper > 0) {
        ::kill(keeper, SIGKILL);
    }
    ProcessEventsUntil([] { return KeepersOf(::getpid()).empty(); });
}

/// The keeper at that path is used again, and one watches.
inline void RestoreKeeper(const std::string& path) {
    platform::UseKeeperAt(path);
    // A keeper that failed holds off the next start a while: started again as soon as it may be.
    ProcessEventsUntil([] {
        platform::CheckProgramKeeper();
        return LiveKeeperOf(::getpid()) > 0;
    });
}

/// While it lives, this test program has no keeper of the outside programs and none can be started (its
/// executable is looked for at a path where there is none): every outside program is left unrun, as when the
/// keeper is missing. Afterwards the keeper used before is back, and watches.
class NoKeeper {
  public:
    explicit NoKeeper(const QString& missingPath) : kept_(platform::KeeperExecutable()) {
        platform::UseKeeperAt(missingPath.toStdString());
        DropKeeper();
    }
    ~NoKeeper() { RestoreKeeper(kept_); }
    NoKeeper(const NoKeeper&) = delete;
    NoKeeper& operator=(const NoKeeper&) = delete;

  private:
    std::string kept_;
};

/// While it lives, a new keeper of this test program is started but says that it watches only once this is
/// gone: a start of an outside program meanwhile waits for it however long its time limit is, as behind a
/// keeper that a busy machine starts slowly. Afterwards that keeper watches.
class HeldKeeper {
  public:
    HeldKeeper() : kept_(platform::KeeperExecutable()) {
        const QByteArray go = folder_.PathOf(QStringLiteral("go")).toLocal8Bit();
        const QString script = folder_.WriteFile(QStringLiteral("held-keeper.sh"),
                                                 "#!/bin/sh\nuntil [ -e '" + go + "' ]; do sleep 0.05; done\nexec '" +
                                                     QByteArray::fromStdString(kept_) + "' \"$@\"\n");
        QFile::setPermissions(script, QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
        platform::UseKeeperAt(script.toStdString());
        DropKeeper();
    }
    ~HeldKeeper() {
        folder_.WriteFile(QStringLiteral("go"), {});
        RestoreKeeper(kept_);
    }
    HeldKeeper(const HeldKeeper&) = delete;
    HeldKeeper& operator=(const HeldKeeper&) = delete;

  private:
    TestFolder folder_;
    std::string kept_;
};

/// While it lives, no keeper watches this test program: a new one is held (HeldKeeper), or none can be started
/// (NoKeeper, its executable looked for at the missing path).
class KeeperNotWatching {
  public:
    KeeperNotWatching(bool held, const QString& missingPath) {
        if (held) {
            held_.emplace();
        } else {
            none_.emplace(missingPath);
        }
    }

  private:
    std::optional<HeldKeeper> held_;
    std::optional<NoKeeper> none_;
};

}  // namespace testing_support
