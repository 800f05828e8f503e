// What an outside program, and what it started, do when the program that ran it dies without its teardown (a
// crash, SIGKILL): they end with it, whatever befell the keeper of the outside programs before (killed,
// stopped, flooded, unable to watch the program by a pidfd). And a tool that cannot be tied to the program is
// not run, and its run says so. The owner is a second copy of this test program, which the test troubles and
// kills.
#include "platform/KeeperProcess.h"
#include "platform/Shell.h"
#include "support/EventLoopWait.h"
#include "support/ProcessTable.h"
#include "support/ProcessWatch.h"
#include "support/RunProgram.h"
#include "support/SystemCallRefusal.h"
#include "support/TestFolder.h"

#include <gtest/gtest.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/syscall.h>
#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <functional>
#include <memory>
#include <vector>

namespace {

/// The owner's files: "<this>.ids", "<this>.ended" ...
constexpr char kFilesVariable[] = "FOLIVANT_TEST_OWNER_FILES";
constexpr char kModeVariable[] = "FOLIVANT_TEST_OWNER_MODE";
/// The keeper the owner uses, when not the one built: a path, or "beside" for the one beside its executable.
constexpr char kKeeperVariable[] = "FOLIVANT_TEST_OWNER_KEEPER";
constexpr char kKeeperBeside[] = "beside";

/// Far more tools started at once than a keeper's socket holds unread.
constexpr int kBurst = 300;

// What the owner does.
constexpr char kTwoTools[] = "two tools";
constexpr char kTwoToolsWithoutPidfd[] = "two tools, pidfd_open refused";
/// A first tool that ends (it starts the keeper), ".ready", then on ".go" the tools.
constexpr char kTwoToolsOnGo[] = "two tools on go";
constexpr char kBurstOnGo[] = "a burst on go";
constexpr char kOneToolWithoutSocket[] = "one tool, socketpair refused";
/// A first tool that ends, then sendto is refused (the keeper's socket stays full), then one tool.
constexpr char kOneToolWithoutSending[] = "one tool, sendto refused";
constexpr char kOneTool[] = "one tool";
/// Two tools; then, while the window thread is busy, the keeper is killed and a third start that finds none is
/// dropped once the job it asked has started a new keeper: a silent one, or the one built.
constexpr char kDroppedStartSilentKeeper[] = "a start dropped, its keeper silent";
constexpr char kDroppedStartBuiltKeeper[] = "a start dropped, its keeper the one built";

void Append(const QString& path, const QByteArray& line) {
    QFile file(path);
    if (file.open(QIODevice::Append)) {
        file.write(line + '\n');
    }
}

/// The whole lines of the file (a line still being written is not one yet).
QList<QByteArray> FileLines(const QString& path) {
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) {
        return {};
    }
    QList<QByteArray> lines = file.readAll().split('\n');
    lines.removeLast();
    return lines;
}

/// Waits without handling any event, as a window thread busy with something else.
bool WaitBusy(const std::function<bool()>& condition) {
    for (int waited = 0; waited < 60000 && !condition(); waited += 2) {
        usleep(2000);
    }
    return condition();
}

bool Ended(pid_t pid) {
    for (const testing_support::ProcessEntry& entry : testing_support::AllProcesses()) {
        if (entry.pid == pid) {
            return entry.state == 'Z';
        }
    }
    return true;
}

/// The tools run; then, with no event handled, their keeper dies and a start that finds none asks a job for a new
/// one, and is dropped once that job has started it.
void DropAStartAsTheKeeperIsReplaced(const QString& files, bool silent,
                                     std::function<void(const platform::ShellResult&)> tellEnd) {
    const QString started = files + QStringLiteral(".silent");
    const QString script = files + QStringLiteral(".silent.sh");
    QFile file(script);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write("#!/bin/sh\necho $$ > \"" + started.toUtf8() + ".part\" && mv \"" + started.toUtf8() + ".part\" \"" +
               started.toUtf8() + "\"\nexec sleep 600\n");
    file.close();
    QFile::setPermissions(script, QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);

    const pid_t keeper = testing_support::LiveKeeperOf(getpid());
    ASSERT_GT(keeper, 0);
    ::kill(keeper, SIGKILL);
    ASSERT_TRUE(WaitBusy([keeper] { return Ended(keeper); }));
    const std::string built = platform::KeeperExecutable();
    if (silent) {
        platform::UseKeeperAt(script.toStdString());
    }
    auto dropped = std::make_unique<platform::ProgramRun>(
        QStringLiteral("sh"), QStringList{QStringLiteral("-c"), QStringLiteral("echo ran > \"$0\""), files + ".ran"},
        std::move(tellEnd));
    ASSERT_TRUE(WaitBusy([&] {
        const pid_t now = testing_support::LiveKeeperOf(getpid());
        return silent ? QFileInfo::exists(started) : now > 0 && now != keeper;
    }));
    platform::UseKeeperAt(built);
    dropped.reset();
    Append(files + QStringLiteral(".dropped"), {});
}

// Runs only as the owner that the tests below start, trouble and kill. Its tools are scripts that start a child
// of their own, as pdftk's shell wrapper starts java (only the keeper can end that child), tell both ids in
// ".ids" and wait; every run that ends tells so in ".ended".
TEST(ProgramOwner, StartsToolsAndWaitsToBeKilled) {
    const QString files = qEnvironmentVariable(kFilesVariable);
    if (files.isEmpty()) {
        GTEST_SKIP() << "only as the owner of the tests below";
    }
    const QByteArray mode = qgetenv(kModeVariable);
    if (qEnvironmentVariableIsSet(kKeeperVariable)) {
        const QByteArray keeper = qgetenv(kKeeperVariable);
        platform::UseKeeperAt(keeper == kKeeperBeside ? std::string() : keeper.toStdString());
    }
    if (mode == kTwoToolsWithoutPidfd) {
        ASSERT_TRUE(testing_support::RefuseSystemCall(SYS_pidfd_open, ENOSYS));
        ASSERT_EQ(syscall(SYS_pidfd_open, getpid(), 0), -1);
    }
    if (mode == kOneToolWithoutSocket) {
        ASSERT_TRUE(testing_support::RefuseSystemCall(SYS_socketpair, EMFILE));
    }
    if (mode == kTwoToolsOnGo || mode == kBurstOnGo || mode == kOneToolWithoutSending) {
        ASSERT_EQ(testing_support::RunProgram(QStringLiteral("true"), {}).exitCode, 0);
    }
    if (mode == kOneToolWithoutSending) {
        ASSERT_TRUE(testing_support::RefuseSystemCall(SYS_sendto, EAGAIN));
    }
    if (mode == kTwoToolsOnGo || mode == kBurstOnGo) {
        Append(files + QStringLiteral(".ready"), {});
        ASSERT_TRUE(testing_support::ProcessEventsUntil(
            [&] { return QFileInfo::exists(files + QStringLiteral(".go")); }, 120000));
    }
    const auto tellEnd = [files](const platform::ShellResult& result) {
        Append(files + QStringLiteral(".ended"),
               (result.untied ? QByteArray("untied: ") : QByteArray("ended: ")) + result.output.toUtf8());
    };
    int tools = 2;
    QString script = QStringLiteral("sleep 600 & echo $$ $! >> \"$0\"; wait");
    QString argument = files + QStringLiteral(".ids");
    if (mode == kOneToolWithoutSocket || mode == kOneToolWithoutSending || mode == kOneTool) {
        tools = 1;
        script = QStringLiteral("echo ran > \"$0\"");
        argument = files + QStringLiteral(".ran");
    }
    if (mode == kBurstOnGo) {
        tools = kBurst;
        rlimit descriptors{};
        getrlimit(RLIMIT_NOFILE, &descriptors);
        descriptors.rlim_cur = descriptors.rlim_max;  // a few for each run
        setrlimit(RLIMIT_NOFILE, &descriptors);
    }
    std::vector<std::unique_ptr<platform::ProgramRun>> runs;
    for (int i = 0; i < tools; ++i) {
        runs.push_back(std::make_unique<platform::ProgramRun>(
            QStringLiteral("sh"), QStringList{QStringLiteral("-c"), script, argument}, tellEnd));
    }
    if (mode == kDroppedStartSilentKeeper || mode == kDroppedStartBuiltKeeper) {
        ASSERT_TRUE(testing_support::ProcessEventsUntil([&] { return FileLines(argument).size() == tools; }));
        DropAStartAsTheKeeperIsReplaced(files, mode == kDroppedStartSilentKeeper, tellEnd);
    }
    testing_support::ProcessEventsUntil([] { return false; }, 120000);
}

/// The owner: this test program again, running the test above in the mode given; with the keeper given (see
/// kKeeperVariable) when there is one, and from a copy of this program's executable when one is given.
class Owner {
  public:
    Owner(const testing_support::TestFolder& folder, const char* mode, const QString& keeper = {},
          const QString& program = QCoreApplication::applicationFilePath())
        : files_(folder.PathOf(QStringLiteral("owner"))) {
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        environment.insert(QString::fromLatin1(kFilesVariable), files_);
        environment.insert(QString::fromLatin1(kModeVariable), QString::fromLatin1(mode));
        if (!keeper.isEmpty()) {
            environment.insert(QString::fromLatin1(kKeeperVariable), keeper);
        }
        process_.setProcessEnvironment(environment);
        process_.setProcessChannelMode(QProcess::MergedChannels);
        process_.start(program, {QStringLiteral("--gtest_filter=ProgramOwner.StartsToolsAndWaitsToBeKilled")});
        process_.waitForStarted(10000);
    }
    ~Owner() { Kill(); }

    pid_t Pid() const { return static_cast<pid_t>(process_.processId()); }
    QList<QByteArray> Lines(const char* suffix) const { return FileLines(files_ + QLatin1String(suffix)); }
    /// The processes its tools told in ".ids": each tool and the child it started.
    std::vector<pid_t> Started() const {
        std::vector<pid_t> started;
        for (const QByteArray& line : Lines(".ids")) {
            for (const QByteArray& id : line.simplified().split(' ')) {
                started.push_back(id.toInt());
            }
        }
        return started;
    }
    /// Waits until the files together have that many lines, or the owner has ended.
    bool WaitForLines(std::initializer_list<const char*> suffixes, int count) {
        const auto counted = [&] {
            qsizetype lines = 0;
            for (const char* suffix : suffixes) {
                lines += Lines(suffix).size();
            }
            return lines;
        };
        testing_support::ProcessEventsUntil(
            [&] { return counted() >= count || process_.state() == QProcess::NotRunning; }, 120000);
        return counted() >= count;
    }
    void Go() { Append(files_ + QStringLiteral(".go"), {}); }
    void Kill() {
        if (process_.state() != QProcess::NotRunning) {
            ::kill(Pid(), SIGKILL);
            process_.waitForFinished(10000);
        }
    }
    std::string Output() { return process_.readAll().toStdString(); }

  private:
    QString files_;
    QProcess process_;
};

/// Whether the process is stopped now.
bool Stopped(pid_t pid) {
    for (const testing_support::ProcessEntry& entry : testing_support::AllProcesses()) {
        if (entry.pid == pid) {
            return entry.state == 'T';
        }
    }
    return false;
}

/// Stops the process, and waits until it is stopped.
bool Stop(pid_t pid) {
    ::kill(pid, SIGSTOP);
    return testing_support::ProcessEventsUntil([pid] { return Stopped(pid); });
}

/// What the kernel sends a stopped process whose group the death of its parent has orphaned: SIGHUP, then
/// SIGCONT. Sent here too, as the kernel does not where another process of the session adopts the keeper, and
/// as a debugger that lets go of it continues it.
void HangUpAndContinue(pid_t keeper) {
    if (Stopped(keeper)) {
        ::kill(keeper, SIGHUP);
        ::kill(keeper, SIGCONT);
    }
}

/// Waits until the keeper has made ready and waits for news (or the program's end).
bool WaitsForNews(pid_t keeper) {
    return testing_support::ProcessEventsUntil([keeper] { return testing_support::BlockedIn(keeper, SYS_ppoll); });
}

bool Collected(pid_t owner, pid_t keeper) {
    for (const testing_support::ProcessEntry& entry : testing_support::KeepersOf(owner)) {
        if (entry.pid == keeper) {
            return false;
        }
    }
    return true;
}

/// What the owner's keeper says on the terminal when a new one kept silent past its time and was let go.
constexpr char kKeeperSilentTooLong[] = "did not say in time that it watches the program";

/// The killed keeper is collected, and a new one, told of the tools before it runs, watches in its place by then.
/// On a machine too busy for the new one to say within its time that it watches, the owner lets it go, says so
/// and starts another soon after: the next one is waited for then.
void ExpectReplacedOnceCollected(Owner& owner, pid_t killed) {
    EXPECT_TRUE(testing_support::ProcessEventsUntil([&] { return Collected(owner.Pid(), killed); }));
    const auto replaced = [&] {
        const pid_t now = testing_support::LiveKeeperOf(owner.Pid());
        return now > 0 && now != killed;
    };
    if (replaced()) {
        return;
    }
    const std::string said = owner.Output();
    ASSERT_NE(said.find(kKeeperSilentTooLong), std::string::npos) << "no keeper in the killed one's place: " << said;
    EXPECT_TRUE(testing_support::ProcessEventsUntil(replaced)) << said;
}

struct Trouble {
    const char* name;
    const char* mode;
    int tools;
    /// Done to the keeper before the owner is told to go (the modes "on go").
    std::function<void(pid_t owner, pid_t keeper)> beforeTheTools;
    /// Done to the keeper while the tools run.
    std::function<void(Owner& owner, pid_t keeper)> whileTheToolsRun;
    /// Done to the keeper once the owner is dead.
    std::function<void(pid_t keeper)> afterTheOwnersDeath;
};

TEST(ProgramOwnerDeath, WhatTheToolsStartedEndsWithTheProgramWhateverBefellTheKeeper) {
    const auto killed = std::make_shared<pid_t>(0);
    const Trouble troubles[] = {
        {"nothing",
         kTwoTools,
         2,
         {},
         [](Owner&, pid_t keeper) {
             // The pidfd is how it watches the program here: the next case is the other way.
             EXPECT_TRUE(WaitsForNews(keeper));
             EXPECT_TRUE(testing_support::HoldsPidfd(keeper));
         },
         {}},
        {"pidfd_open refused",
         kTwoToolsWithoutPidfd,
         2,
         {},
         [](Owner&, pid_t keeper) {
             EXPECT_TRUE(WaitsForNews(keeper));
             EXPECT_FALSE(testing_support::HoldsPidfd(keeper));
         },
         {}},
        {"killed while the tools run",
         kTwoTools,
         2,
         {},
         [](Owner& owner, pid_t keeper) {
             ::kill(keeper, SIGKILL);
             // Replaced at once, however soon after its own start it was killed: a new one, told of the tools
             // before it runs, watches before the old one is collected. The owner is killed right then.
             ExpectReplacedOnceCollected(owner, keeper);
         },
         {}},
        {"killed as the tools start",
         kTwoToolsOnGo,
         2,
         [killed](pid_t, pid_t keeper) {
             // The owner is told to start its tools at once: a start may find the keeper alive, dying or gone.
             *killed = keeper;
             ::kill(keeper, SIGKILL);
         },
         [killed](Owner& owner, pid_t) { ExpectReplacedOnceCollected(owner, *killed); },
         {}},
        {"killed before the tools start",
         kTwoToolsOnGo,
         2,
         [](pid_t owner, pid_t keeper) {
             ::kill(keeper, SIGKILL);
             // Noticed and collected, though no tool runs to be told to a new one.
             EXPECT_TRUE(testing_support::ProcessEventsUntil([&] { return Collected(owner, keeper); }));
         },
         {},
         {}},
        {"stopped when the program dies",
         kTwoTools,
         2,
         {},
         [](Owner&, pid_t keeper) { EXPECT_TRUE(Stop(keeper)); },
         HangUpAndContinue},
        {"stopped during a burst of starts",
         kBurstOnGo,
         kBurst,
         [](pid_t, pid_t keeper) { EXPECT_TRUE(Stop(keeper)); },
         {},
         HangUpAndContinue},
    };
    for (const Trouble& trouble : troubles) {
        SCOPED_TRACE(trouble.name);
        testing_support::TestFolder folder;
        Owner owner(folder, trouble.mode);
        if (trouble.beforeTheTools) {
            ASSERT_TRUE(owner.WaitForLines({".ready"}, 1)) << owner.Output();
            const pid_t keeper = testing_support::LiveKeeperOf(owner.Pid());
            ASSERT_GT(keeper, 0);
            trouble.beforeTheTools(owner.Pid(), keeper);
            owner.Go();
        }
        ASSERT_TRUE(owner.WaitForLines({".ids", ".ended"}, trouble.tools)) << owner.Output();
        // Every tool either runs, or was not run and its run said why: none runs unknown to the keeper.
        for (const QByteArray& ended : owner.Lines(".ended")) {
            EXPECT_TRUE(ended.startsWith("untied: ")) << ended.toStdString();
        }
        const std::vector<pid_t> started = owner.Started();
        ASSERT_FALSE(started.empty());
        const pid_t keeper = testing_support::LiveKeeperOf(owner.Pid());
        ASSERT_GT(keeper, 0) << "the owner has no keeper";
        if (trouble.whileTheToolsRun) {
            trouble.whileTheToolsRun(owner, keeper);
        }
        const pid_t lastKeeper = testing_support::LiveKeeperOf(owner.Pid());

        owner.Kill();
        if (trouble.afterTheOwnersDeath) {
            trouble.afterTheOwnersDeath(lastKeeper);
        }
        for (const pid_t id : started) {
            EXPECT_TRUE(testing_support::ProcessEnds(id, 10000))
                << "the process " << id << " outlived the program that ran it";
        }
        EXPECT_TRUE(testing_support::ProcessEnds(lastKeeper, 10000)) << "the keeper outlived the program it kept";
    }
}

// A start dropped while the job it asked starts a new keeper (its run stopped, its window closed, its time up):
// the keeper that job started is watched all the same, and replaced when it goes; one that kept silent is
// followed by another. Whatever the tools that run started ends with the program.
TEST(ProgramOwnerDeath, AStartDroppedWhileItsKeeperIsStartedLeavesNoToolUnwatched) {
    for (const char* mode : {kDroppedStartSilentKeeper, kDroppedStartBuiltKeeper}) {
        SCOPED_TRACE(mode);
        testing_support::TestFolder folder;
        Owner owner(folder, mode);
        ASSERT_TRUE(owner.WaitForLines({".dropped"}, 1)) << owner.Output();
        const std::vector<pid_t> started = owner.Started();
        ASSERT_EQ(started.size(), 4u);
        EXPECT_TRUE(testing_support::ProcessEventsUntil([&] { return testing_support::LiveKeeperOf(owner.Pid()) > 0; }))
            << "no keeper watches the tools";
        if (mode == kDroppedStartBuiltKeeper) {
            const pid_t keeper = testing_support::LiveKeeperOf(owner.Pid());
            ::kill(keeper, SIGKILL);
            EXPECT_TRUE(testing_support::ProcessEventsUntil([&] {
                const pid_t now = testing_support::LiveKeeperOf(owner.Pid());
                return now > 0 && now != keeper;
            })) << "the keeper killed was not replaced";
        }
        owner.Kill();
        for (const pid_t id : started) {
            EXPECT_TRUE(testing_support::ProcessEnds(id, 10000))
                << "the process " << id << " outlived the program that ran it";
        }
        EXPECT_FALSE(QFileInfo::exists(folder.PathOf(QStringLiteral("owner.ran"))));
    }
}

// No keeper could be started (no descriptor left), or the tool's child could not tell it of its group (its
// socket stayed full): the tool is not run, and its run tells why instead of anything a tool would write.
TEST(ProgramOwnerDeath, AToolThatCannotBeTiedToTheProgramIsNotRunAndItsRunSaysSo) {
    for (const char* mode : {kOneToolWithoutSocket, kOneToolWithoutSending}) {
        SCOPED_TRACE(mode);
        testing_support::TestFolder folder;
        Owner owner(folder, mode);
        ASSERT_TRUE(owner.WaitForLines({".ended"}, 1)) << owner.Output();
        const QByteArray ended = owner.Lines(".ended").value(0);
        EXPECT_TRUE(ended.startsWith("untied: The program was not started: ")) << ended.toStdString();
        EXPECT_TRUE(ended.contains("folivant-keeper")) << ended.toStdString();
        EXPECT_FALSE(QFileInfo::exists(folder.PathOf(QStringLiteral("owner.ran"))));
    }
}

/// An executable script in the folder: a keeper of another kind than the one built.
QString KeeperScript(const testing_support::TestFolder& folder, const QByteArray& body) {
    const QString path = folder.WriteFile(QStringLiteral("keeper.sh"), "#!/bin/sh\n" + body + '\n');
    QFile::setPermissions(path, QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
    return path;
}

/// The one tool the owner ran: whether it ran, and what its run told.
struct OneToolRun {
    bool ran = false;
    QByteArray ended;
    std::string output;
};

OneToolRun RunOneTool(const testing_support::TestFolder& folder, const QString& keeper,
                      const QString& program = QCoreApplication::applicationFilePath()) {
    Owner owner(folder, kOneTool, keeper, program);
    OneToolRun run;
    owner.WaitForLines({".ended"}, 1);
    run.ended = owner.Lines(".ended").value(0);
    run.ran = QFileInfo::exists(folder.PathOf(QStringLiteral("owner.ran")));
    owner.Kill();  // all it wrote is read
    run.output = owner.Output();
    return run;
}

// A keeper is trusted with a tool's group only once it has said that it watches the program: one that ends at
// once (of another version, refusing its arguments) or never says so leaves the tool unrun, and its run says
// why.
TEST(ProgramOwnerDeath, AToolRunsOnlyOnceAKeeperHasSaidThatItWatches) {
    const struct {
        const char* name;
        QByteArray script;  ///< the keeper, when not the one built
        bool runs;
    } cases[] = {
        {"a keeper that ends at once", "exit 0", false},
        {"a keeper that never answers", "exec sleep 600", false},
        {"the keeper built, which answers", {}, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        testing_support::TestFolder folder;
        const OneToolRun run = RunOneTool(folder, c.script.isNull() ? QString() : KeeperScript(folder, c.script));
        EXPECT_EQ(run.ran, c.runs) << run.output;
        if (c.runs) {
            EXPECT_EQ(run.ended, "ended: ") << run.output;
        } else {
            EXPECT_EQ(run.ended, "untied: The program was not started: " + QByteArray(platform::kUntiedReason))
                << run.output;
        }
    }
}

// The program looks for its keeper beside its own executable, and nowhere else: copied alone, it runs no tool
// and says where it looked; with the keeper copied beside it, it runs them.
TEST(ProgramOwnerDeath, TheKeeperIsLookedForBesideTheProgramOnly) {
    for (const bool beside : {false, true}) {
        SCOPED_TRACE(beside ? "with the keeper beside" : "alone");
        testing_support::TestFolder folder;
        const QString program = folder.MakeFolder(QStringLiteral("program")) + QStringLiteral("/owner");
        const QString keeper = folder.PathOf(QStringLiteral("program/folivant-keeper"));
        ASSERT_TRUE(QFile::copy(QCoreApplication::applicationFilePath(), program));
        if (beside) {
            ASSERT_TRUE(QFile::copy(QString::fromStdString(platform::KeeperExecutable()), keeper));
        }
        const OneToolRun run = RunOneTool(folder, QString::fromLatin1(kKeeperBeside), program);
        EXPECT_EQ(run.ran, beside) << run.output;
        const std::string said = "no outside program can be run: folivant-keeper, looked for beside the program as \"" +
                                 QFileInfo(keeper).absoluteDir().canonicalPath().toStdString() +
                                 "/folivant-keeper\", could not be started";
        EXPECT_EQ(run.output.find(said) != std::string::npos, !beside) << run.output;
        EXPECT_TRUE(run.ended.startsWith(beside ? "ended: " : "untied: ")) << run.ended.toStdString();
    }
}

}  // namespace
