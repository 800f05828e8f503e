// The keeper kills every group it was told of before the program died, also when the program died with the
// keeper's word (that it watches) still unread: closing a socket with unread data in it makes the keeper's next
// read fail, ahead of the groups queued for it. The owner here is a second copy of this test program that drives
// the real keeper directly: it starts it, tells it a group while it is stopped, and dies.
#include "platform/KeeperProcess.h"
#include "platform/keeper/KeeperNews.h"
#include "support/ProcessWatch.h"
#include "support/TestFolder.h"

#include <gtest/gtest.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>
#include <QCoreApplication>
#include <QFile>
#include <QProcess>
#include <cstdlib>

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

}  // namespace
