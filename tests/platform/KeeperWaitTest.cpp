// The window thread never waits for a keeper of the outside programs: a new keeper that is slow to say that it
// watches the program (here one that never says so) is waited for beside the window, and the window's events go
// on meanwhile.
#include "platform/BackgroundJob.h"
#include "platform/KeeperProcess.h"
#include "platform/ProgramKeeper.h"
#include "platform/Shell.h"
#include "support/EventLoopWait.h"
#include "support/NoKeeper.h"
#include "support/ProcessTable.h"
#include "support/ProcessWatch.h"
#include "support/RunProgram.h"
#include "support/TestFolder.h"

#include <gtest/gtest.h>
#include <signal.h>
#include <unistd.h>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QTimer>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string>

namespace {

/// A keeper script that tells its process id in the file named, once that file is whole, then does `then`.
QString KeeperScript(const testing_support::TestFolder& folder, const QString& started, const QByteArray& then) {
    const QByteArray told = started.toUtf8();
    const QString path = folder.WriteFile(
        QFileInfo(started).completeBaseName() + QStringLiteral(".sh"),
        "#!/bin/sh\necho $$ > \"" + told + ".part\" && mv \"" + told + ".part\" \"" + told + "\"\n" + then + "\n");
    QFile::setPermissions(path, QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
    return path;
}

/// A keeper that tells its process id in the file named and never says that it watches.
QString SilentKeeper(const testing_support::TestFolder& folder, const QString& started) {
    return KeeperScript(folder, started, "exec sleep 600");
}

bool Alive(pid_t pid) {
    for (const testing_support::ProcessEntry& entry : testing_support::LiveProcesses()) {
        if (entry.pid == pid) {
            return true;
        }
    }
    return false;
}

/// This program's keeper is gone, noticed and let go of (no tool runs, so none replaces it).
void WithoutKeeper() {
    if (const pid_t keeper = testing_support::LiveKeeperOf(getpid()); keeper > 0) {
        ::kill(keeper, SIGKILL);
    }
    ASSERT_TRUE(testing_support::ProcessEventsUntil([] { return testing_support::KeepersOf(getpid()).empty(); }));
}

/// One tool that runs until it is stopped: sleeping, once the file named is there.
std::unique_ptr<platform::ProgramRun> LongTool(const QString& running, std::optional<platform::ShellResult>& ended) {
    return std::make_unique<platform::ProgramRun>(
        QStringLiteral("sh"),
        QStringList{QStringLiteral("-c"), QStringLiteral("echo > \"$0\"; exec sleep 600"), running},
        [&ended](const platform::ShellResult& result) { ended = result; });
}

struct Occasion {
    const char* name;
    /// Makes a new keeper be started, with the silent keeper in place (`useSilent`), from the window thread.
    std::function<void(const QString& running, std::optional<platform::ShellResult>& ended,
                       std::unique_ptr<platform::ProgramRun>& tool, const std::function<void()>& useSilent)>
        startAKeeper;
    /// Whether the tool's run ends untied (it could not be tied to the program).
    bool toolUntied;
};

TEST(KeeperWait, TheWindowsEventsGoOnWhileANewKeeperIsWaitedFor) {
    const Occasion occasions[] = {
        {"the keeper killed while a tool runs",
         [](const QString& running, std::optional<platform::ShellResult>& ended,
            std::unique_ptr<platform::ProgramRun>& tool, const std::function<void()>& useSilent) {
             tool = LongTool(running, ended);
             ASSERT_TRUE(testing_support::ProcessEventsUntil([&] { return QFileInfo::exists(running); }));
             const pid_t keeper = testing_support::LiveKeeperOf(getpid());
             ASSERT_GT(keeper, 0);
             useSilent();
             // Its end is noticed from the event loop, which then replaces it.
             ::kill(keeper, SIGKILL);
         },
         false},
        {"the program's own start of its keeper",
         [](const QString&, std::optional<platform::ShellResult>&, std::unique_ptr<platform::ProgramRun>&,
            const std::function<void()>& useSilent) {
             WithoutKeeper();
             useSilent();
             platform::StartProgramKeeper();
         },
         false},
        {"a tool started while there is no keeper",
         [](const QString& running, std::optional<platform::ShellResult>& ended,
            std::unique_ptr<platform::ProgramRun>& tool, const std::function<void()>& useSilent) {
             WithoutKeeper();
             useSilent();
             tool = LongTool(running, ended);
         },
         true},
    };
    const std::string kept = platform::KeeperExecutable();
    for (const Occasion& occasion : occasions) {
        SCOPED_TRACE(occasion.name);
        testing_support::TestFolder folder;
        const QString started = folder.PathOf(QStringLiteral("silent.pid"));
        const QString silent = SilentKeeper(folder, started);
        const QString running = folder.PathOf(QStringLiteral("running"));
        std::optional<platform::ShellResult> ended;
        std::unique_ptr<platform::ProgramRun> tool;
        occasion.startAKeeper(running, ended, tool, [&] { platform::UseKeeperAt(silent.toStdString()); });
        ASSERT_FALSE(HasFatalFailure());

        ASSERT_TRUE(testing_support::ProcessEventsUntil([&] { return QFileInfo::exists(started); }));
        const pid_t silentKeeper = folder.ReadFile(QStringLiteral("silent.pid")).trimmed().toInt();
        ASSERT_GT(silentKeeper, 0);
        // Posted once the silent keeper runs: the window thread handles it while the keeper is still waited for,
        // not once the wait is over and the keeper has been let go of.
        std::optional<bool> waitedForWhenHandled;
        QTimer::singleShot(0, [&] { waitedForWhenHandled = Alive(silentKeeper); });
        ASSERT_TRUE(testing_support::ProcessEventsUntil([&] { return waitedForWhenHandled.has_value(); }));
        EXPECT_TRUE(*waitedForWhenHandled) << "the event was handled only once the silent keeper was let go of";

        // It is let go of once it has kept silent too long; a tool waiting for it is then not run.
        EXPECT_TRUE(testing_support::ProcessEnds(silentKeeper, 60000));
        if (occasion.toolUntied) {
            ASSERT_TRUE(testing_support::ProcessEventsUntil([&] { return ended.has_value(); }));
            EXPECT_TRUE(ended->untied) << ended->output.toStdString();
            EXPECT_FALSE(QFileInfo::exists(running));
        }
        tool.reset();
        platform::UseKeeperAt(kept);
        // A keeper that failed holds off the next start a while: started again as soon as it may be.
        ASSERT_TRUE(testing_support::ProcessEventsUntil([] {
            platform::CheckProgramKeeper();
            return testing_support::LiveKeeperOf(getpid()) > 0;
        }));
    }
}

}  // namespace

TEST(KeeperWait, ATimeLimitThatPassesWhileTheStartWaitsForAKeeperEndsTheRunAndNothingStartsAfterIt) {
    testing_support::TestFolder folder;
    const std::string kept = platform::KeeperExecutable();
    // Answers a while after its start, well beyond the limit below.
    const QString late = KeeperScript(folder, folder.PathOf(QStringLiteral("late.pid")),
                                      "sleep 1\nexec \"" + QByteArray::fromStdString(kept) + "\" \"$@\"");
    WithoutKeeper();
    platform::UseKeeperAt(late.toStdString());

    const QString running = folder.PathOf(QStringLiteral("running"));
    std::optional<platform::ShellResult> ended;
    platform::ProgramRun tool(
        QStringLiteral("sh"),
        QStringList{QStringLiteral("-c"), QStringLiteral("echo > \"$0\"; exec sleep 600"), running},
        platform::ProgramOptions{{}, 300, {}}, [&ended](const platform::ShellResult& result) { ended = result; });
    ASSERT_TRUE(testing_support::ProcessEventsUntil([&] { return ended.has_value(); }));
    EXPECT_TRUE(ended->untied) << ended->output.toStdString();
    EXPECT_FALSE(ended->started);

    // Once a keeper watches again (the late one, or the one built, however long either takes), programs run; the
    // start dropped at the limit never comes.
    platform::UseKeeperAt(kept);
    ASSERT_TRUE(testing_support::ProcessEventsUntil([] {
        platform::CheckProgramKeeper();
        return testing_support::RunProgram(QStringLiteral("true"), {}).exitCode == 0;
    }));
    EXPECT_FALSE(QFileInfo::exists(running));
}

// A keeper only slower than a run's limit is not one that could not be had: the run says which it was.
TEST(KeeperWait, ARunNotStartedSaysWhetherItsLimitPassedWhileTheKeeperWasWaitedFor) {
    const struct {
        const char* name;
        bool held;  ///< the new keeper answers only after the run; else there is none
        int limitMs;
        bool keeperLate;
        QString says;
    } cases[] = {
        {"the keeper waited for", true, 300, true,
         QStringLiteral("The program was not started: its time limit of 0.3 seconds passed while Folivant2 waited "
                        "for folivant-keeper, which makes sure that it ends with Folivant2.")},
        // A limit no busy machine reaches: the missing keeper is told first.
        {"no keeper", false, 600000, false,
         QStringLiteral("The program was not started: ") + QString::fromLatin1(platform::kUntiedReason)},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        testing_support::TestFolder folder;
        const testing_support::KeeperNotWatching notWatching(
            c.held, folder.PathOf(QStringLiteral("no-keeper/folivant-keeper")));
        const platform::ShellResult run = testing_support::RunProgram(QStringLiteral("true"), {}, c.limitMs);
        EXPECT_TRUE(run.untied);
        EXPECT_FALSE(run.started);
        EXPECT_FALSE(run.timedOut);
        EXPECT_EQ(run.keeperLate, c.keeperLate);
        EXPECT_EQ(run.output, c.says);
        EXPECT_EQ(QStringLiteral("The program was not started: ") + run.WhyUntied(), c.says);
        EXPECT_TRUE(run.WhyStopped().isEmpty()) << run.WhyStopped().toStdString();
    }
}

/// What the program says on the terminal meanwhile; from any thread.
class TerminalLines {
  public:
    TerminalLines() {
        {
            std::lock_guard lock(mutex_);
            lines_.clear();
        }
        previous_ = qInstallMessageHandler(Record);
    }
    ~TerminalLines() { qInstallMessageHandler(previous_); }
    static QString All() {
        std::lock_guard lock(mutex_);
        return lines_.join(QLatin1Char('\n'));
    }

  private:
    static void Record(QtMsgType, const QMessageLogContext&, const QString& line) {
        std::lock_guard lock(mutex_);
        lines_ << line;
    }
    static inline std::mutex mutex_;
    static inline QStringList lines_;
    QtMessageHandler previous_;
};

TEST(KeeperWait, OnlyAKeeperThatFailsByItselfBeforeItSaysThatItWatchesHoldsOffTheNextStart) {
    const struct {
        const char* name;
        const char* then;  ///< what the keeper does once it has told its process id
        bool killed;       ///< killed by the test
        bool holdsOff;
        const char* said;  ///< on the terminal
    } cases[] = {
        // What it waits with does not hold its socket, so that its death shows there at once.
        {"killed from outside", "sleep 600 3>&-", true, false, "was killed before it said that it watches the program"},
        {"ended", "exit 0", false, true, "ended without saying that it watches the program"},
        {"crashed without a core", "ulimit -c 0; kill -SEGV $$", false, true,
         "ended without saying that it watches the program"},
    };
    const std::string kept = platform::KeeperExecutable();
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        testing_support::TestFolder folder;
        const QString started = folder.PathOf(QStringLiteral("keeper.pid"));
        const QString keeper = KeeperScript(folder, started, c.then);
        WithoutKeeper();
        const TerminalLines terminal;
        platform::UseKeeperAt(keeper.toStdString());
        platform::StartProgramKeeper();
        if (c.killed) {
            ASSERT_TRUE(testing_support::ProcessEventsUntil([&] { return QFileInfo::exists(started); }));
            const pid_t pid = folder.ReadFile(QStringLiteral("keeper.pid")).trimmed().toInt();
            ASSERT_GT(pid, 0);
            ::kill(pid, SIGKILL);
        }
        ASSERT_TRUE(testing_support::ProcessEventsUntil([] { return platform::JobsRunning() == 0; }));
        EXPECT_TRUE(TerminalLines::All().contains(QString::fromLatin1(c.said))) << TerminalLines::All().toStdString();
        QElapsedTimer sinceTheFailure;
        sinceTheFailure.start();

        platform::UseKeeperAt(kept);
        const platform::ShellResult run = testing_support::RunProgram(QStringLiteral("true"), {});
        if (c.holdsOff) {
            // Held off for a second: a machine too busy to ask within it may see the program run.
            if (sinceTheFailure.elapsed() < 500) {
                EXPECT_TRUE(run.untied) << run.output.toStdString();
            }
        } else {
            EXPECT_FALSE(run.untied) << run.output.toStdString();
            EXPECT_EQ(run.exitCode, 0) << run.output.toStdString();
        }
        // A start held off is made as soon as it may be.
        ASSERT_TRUE(testing_support::ProcessEventsUntil([] {
            platform::CheckProgramKeeper();
            return testing_support::LiveKeeperOf(getpid()) > 0;
        }));
    }
}
