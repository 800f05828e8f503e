// The keeper kills every group it was told of before the program died, also when the program died with the
// keeper's word (that it watches) still unread: closing a socket with unread data in it makes the keeper's next
// read fail, ahead of the groups queued for it. The owner here is a second copy of this test program that drives
// the real keeper directly: it starts it, tells it a group while it is stopped, and dies.
#include "platform/KeeperProcess.h"
#include "platform/keeper/KeeperNews.h"
#include "support/ProcessTable.h"
#include "support/ProcessWatch.h"
#include "support/TestFolder.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/socket.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>
#include <QCoreApplication>
#include <QFile>
#include <QProcess>
#include <QScopeGuard>
#include <QThread>
#include <cstdlib>
#include <vector>

extern char** environ;

namespace {

/// Where the owner writes "<victim> <keeper>" before it dies.
constexpr char kIdsVariable[] = "FOLIVANT_TEST_KEEPER_OWNER_IDS";
/// "1": the owner reads the keeper's word before it tells the group.
constexpr char kReadsWordVariable[] = "FOLIVANT_TEST_KEEPER_OWNER_READS_WORD";

/// A `sleep` leading a process group of its own: what the keeper must kill.
pid_t StartVictim() {
    posix_spawnattr_t attributes;
    posix_spawnattr_init(&attributes);
    posix_spawnattr_setflags(&attributes, POSIX_SPAWN_SETPGROUP);
    posix_spawnattr_setpgroup(&attributes, 0);
    char sleep[] = "sleep";
    char seconds[] = "600";
    char* const arguments[] = {sleep, seconds, nullptr};
    pid_t victim = 0;
    const int failed = posix_spawnp(&victim, "sleep", nullptr, &attributes, arguments, environ);
    posix_spawnattr_destroy(&attributes);
    return failed == 0 ? victim : 0;
}

// Runs only as the owner that the test below starts.
TEST(KeeperOwner, TellsItsKeeperAGroupAndDies) {
    const QString ids = qEnvironmentVariable(kIdsVariable);
    if (ids.isEmpty()) {
        GTEST_SKIP() << "only as the owner of the test below";
    }
    const pid_t victim = StartVictim();
    ASSERT_GT(victim, 0);
    int ends[2];
    ASSERT_EQ(::socketpair(AF_UNIX, SOCK_SEQPACKET | SOCK_CLOEXEC, 0, ends), 0);
    const pid_t keeper = platform::StartKeeperProcess(ends[1]);
    ::close(ends[1]);
    ASSERT_GT(keeper, 0);
    // Its word is there: it watches this program.
    pollfd word{ends[0], POLLIN, 0};
    ASSERT_EQ(::poll(&word, 1, 60000), 1);
    if (qEnvironmentVariable(kReadsWordVariable) == QLatin1String("1")) {
        char watching = 0;
        ASSERT_EQ(::recv(ends[0], &watching, 1, 0), 1);
        ASSERT_EQ(watching, keeper::kWatching);
    }
    // Stopped, so that the group is still unread when this program dies.
    ::kill(keeper, SIGSTOP);
    int status = 0;
    ASSERT_EQ(::waitpid(keeper, &status, WUNTRACED), keeper);
    ASSERT_TRUE(WIFSTOPPED(status));
    keeper::News news;
    news.kind = keeper::kKeepGroups;
    news.leaders[0] = victim;
    ASSERT_EQ(::send(ends[0], &news, keeper::NewsSize(1), MSG_NOSIGNAL), keeper::NewsSize(1));
    QFile file(ids);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(QByteArray::number(victim) + ' ' + QByteArray::number(keeper));
    file.close();
    std::_Exit(0);
}

TEST(KeeperReading, EveryGroupToldBeforeTheProgramDiedIsKilledWhetherOrNotItReadTheKeepersWord) {
    for (const bool readsWord : {false, true}) {
        SCOPED_TRACE(readsWord ? "the word read" : "the word unread");
        testing_support::TestFolder folder;
        const QString ids = folder.PathOf(QStringLiteral("ids"));
        QProcess owner;
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        environment.insert(QString::fromLatin1(kIdsVariable), ids);
        environment.insert(QString::fromLatin1(kReadsWordVariable), readsWord ? QStringLiteral("1") : QString());
        owner.setProcessEnvironment(environment);
        owner.setProcessChannelMode(QProcess::MergedChannels);
        owner.start(QCoreApplication::applicationFilePath(),
                    {QStringLiteral("--gtest_filter=KeeperOwner.TellsItsKeeperAGroupAndDies")});
        ASSERT_TRUE(owner.waitForFinished(120000));
        const QList<QByteArray> told = folder.ReadFile(QStringLiteral("ids")).split(' ');
        ASSERT_EQ(told.size(), 2) << owner.readAll().toStdString();
        const pid_t victim = told[0].toInt();
        const pid_t keeper = told[1].toInt();
        ASSERT_GT(victim, 0);
        ASSERT_GT(keeper, 0);
        // What the kernel does for a stopped process whose parent died, where no other process adopts it.
        ::kill(keeper, SIGCONT);

        EXPECT_TRUE(testing_support::ProcessEnds(victim, 10000)) << "the group told outlived the program";
        EXPECT_TRUE(testing_support::ProcessEnds(keeper, 10000)) << "the keeper outlived the program";
        ::kill(-victim, SIGKILL);
        ::kill(keeper, SIGKILL);
    }
}

/// Waits for the child's end, however busy the machine; its wait status, or -1 when it has not ended by then.
int EndOf(pid_t child, int milliseconds) {
    for (int waited = 0; waited <= milliseconds; waited += 20) {
        int status = 0;
        if (::waitpid(child, &status, WNOHANG) == child) {
            return status;
        }
        usleep(20000);
    }
    return -1;
}

// A keeper started by hand may find on descriptor 3 something other than the program's socket. Where it cannot
// be that socket, or the socket was never connected, the keeper refuses it at once.
TEST(KeeperReading, AKeeperGivenSomethingElseThanItsSocketNeitherRunsOnNorKeepsAProcessorBusy) {
    const struct {
        const char* name;
        /// Makes the descriptor to hand over; every descriptor made goes to `held`, closed after the case (a pipe's
        /// or a socket's other end stays open until then).
        int (*make)(const testing_support::TestFolder& folder, std::vector<int>& held);
    } cases[] = {
        {"/dev/null",
         [](const testing_support::TestFolder&, std::vector<int>& held) {
             return held.emplace_back(::open("/dev/null", O_RDWR | O_CLOEXEC));
         }},
        {"a regular file",
         [](const testing_support::TestFolder& folder, std::vector<int>& held) {
             const QByteArray path = folder.WriteFile(QStringLiteral("news"), "not a socket").toLocal8Bit();
             return held.emplace_back(::open(path.constData(), O_RDWR | O_CLOEXEC));
         }},
        {"a pipe's read end",
         [](const testing_support::TestFolder&, std::vector<int>& held) {
             int ends[2] = {-1, -1};
             ::pipe2(ends, O_CLOEXEC);
             held.push_back(ends[1]);
             return held.emplace_back(ends[0]);
         }},
        {"a connected stream socket",
         [](const testing_support::TestFolder&, std::vector<int>& held) {
             int ends[2] = {-1, -1};
             ::socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, ends);
             held.push_back(ends[0]);
             return held.emplace_back(ends[1]);
         }},
        {"an unconnected packet socket",
         [](const testing_support::TestFolder&, std::vector<int>& held) {
             return held.emplace_back(::socket(AF_UNIX, SOCK_SEQPACKET | SOCK_CLOEXEC, 0));
         }},
    };
    const std::string keeperPath = platform::KeeperExecutable();
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        testing_support::TestFolder folder;
        std::vector<int> held;
        const int news = c.make(folder, held);
        ASSERT_GE(news, 0);
        // The owner: a shell that starts the keeper as its child, tells its process id, and waits for it.
        const QByteArray told = folder.PathOf(QStringLiteral("keeper.pid")).toLocal8Bit();
        posix_spawn_file_actions_t actions;
        posix_spawn_file_actions_init(&actions);
        posix_spawn_file_actions_adddup2(&actions, news, keeper::kNewsDescriptor);
        char sh[] = "sh";
        char minusC[] = "-c";
        char script[] = "\"$0\" $$ & echo $! > \"$1.part\" && mv \"$1.part\" \"$1\"; wait $!";
        char* const arguments[] = {
            sh, minusC, script, const_cast<char*>(keeperPath.c_str()), const_cast<char*>(told.constData()), nullptr};
        pid_t owner = 0;
        const int failed = posix_spawnp(&owner, "sh", &actions, nullptr, arguments, environ);
        posix_spawn_file_actions_destroy(&actions);
        const auto closeHeld = qScopeGuard([&held] {
            for (const int descriptor : held) {
                ::close(descriptor);
            }
        });
        ASSERT_EQ(failed, 0);
        pid_t keeper = 0;
        for (int waited = 0; keeper <= 0 && waited < 30000; waited += 20) {
            QThread::msleep(20);
            keeper = folder.ReadFile(QStringLiteral("keeper.pid")).trimmed().toInt();
        }
        EXPECT_GT(keeper, 0);

        // The owner ends with its keeper, with the keeper's exit status.
        const int status = EndOf(owner, 30000);
        EXPECT_TRUE(status != -1 && WIFEXITED(status) && WEXITSTATUS(status) == 2)
            << "the keeper went on running, or ended otherwise: " << status;
        if (status == -1) {
            if (keeper > 0) {
                ::kill(keeper, SIGKILL);
            }
            ::kill(owner, SIGKILL);
            EndOf(owner, 30000);
        }
    }
}

}  // namespace
