// What the end-to-end harness gives the program it starts, and how it finds the processes the program started.
#include "e2e/ProgramUnderXvfb.h"
#include "support/TestFolder.h"

#include <gtest/gtest.h>
#include <signal.h>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QThread>
#include <array>
#include <atomic>
#include <thread>

namespace {

/// The program's environment variable as the running process has it; empty when it has none.
QByteArray EnvironmentOf(qint64 pid, const QByteArray& name) {
    QFile file(QStringLiteral("/proc/%1/environ").arg(pid));
    if (!file.open(QIODevice::ReadOnly)) {
        return {};
    }
    for (const QByteArray& entry : file.readAll().split('\0')) {
        if (entry.startsWith(name + '=')) {
            return entry.mid(name.size() + 1);
        }
    }
    return {};
}

}  // namespace

TEST(HarnessTest, TheProgramGetsASessionBusAddressOfItsOwnThatFailsAtOnce) {
    const QStringList missing = e2e::MissingTools();
    if (!missing.isEmpty()) {
        GTEST_SKIP() << "missing: " << missing.join(' ').toStdString();
    }
    testing_support::TestFolder folder;
    ASSERT_FALSE(e2e::CopyProgram(folder).isEmpty());
    e2e::ProgramUnderXvfb program(folder);
    ASSERT_TRUE(program.Start()) << program.Output().toStdString();

    // With no address, libdbus would start a bus on the fly by forking the program.
    const QByteArray address = EnvironmentOf(program.ProcessId(), "DBUS_SESSION_BUS_ADDRESS");
    ASSERT_TRUE(address.startsWith("unix:path=")) << address.toStdString();
    EXPECT_FALSE(QFileInfo::exists(QString::fromLocal8Bit(address.mid(10))));
    EXPECT_TRUE(address.contains(folder.Path().toLocal8Bit())) << "not the program's own";
    program.ClickControl(QStringLiteral("pageArea"));  // the keys go where the pointer is
    EXPECT_EQ(program.Quit(), 0) << program.Output().toStdString();
}

TEST(HarnessTest, FindsEveryProcessAProgramStartedWhateverItsName) {
    testing_support::TestFolder folder;
    // A child whose name holds blanks and parentheses, as /proc shows it amid the other fields, and a
    // grandchild.
    const QString oddName = folder.PathOf(QStringLiteral("sl) 1 (x"));
    ASSERT_TRUE(QFile::link(QStringLiteral("/bin/sleep"), oddName));
    QProcess shell;
    shell.start(QStringLiteral("sh"),
                {QStringLiteral("-c"), QStringLiteral("\"$0\" 300 & sh -c 'sleep 300; :' & wait"), oddName});
    ASSERT_TRUE(shell.waitForStarted());
    QList<qint64> found;
    QElapsedTimer clock;
    clock.start();
    while ((found = e2e::DescendantsOf(shell.processId())).size() < 3 && clock.elapsed() < 60000) {
        QThread::msleep(20);
    }
    EXPECT_EQ(found.size(), 3);
    for (const qint64 pid : found) {
        ::kill(static_cast<pid_t>(pid), SIGKILL);
    }
    shell.kill();
    shell.waitForFinished();
}

TEST(HarnessTest, XServersStartedAtTheSameTimeEachGetADisplayOfTheirOwn) {
    if (!e2e::MissingTools().isEmpty()) {
        GTEST_SKIP() << "missing: " << e2e::MissingTools().join(' ').toStdString();
    }
    // Test programs run side by side start their servers at the same moment; threads of one process make
    // that moment certain, and make every start look at the same display numbers first.
    constexpr int kServers = 4;
    std::array<QString, kServers> names;
    std::array<bool, kServers> stillServing{};
    std::array<std::thread, kServers> starts;
    std::atomic<int> started{0};
    for (int i = 0; i < kServers; ++i) {
        starts[i] = std::thread([&, i] {
            e2e::XvfbDisplay display;
            if (display.Start(QSize(64, 64))) {
                names[i] = display.Name();
            }
            ++started;
            while (started < kServers) {
                QThread::msleep(10);
            }
            stillServing[i] = display.Serving();
        });
    }
    for (std::thread& start : starts) {
        start.join();
    }
    for (int i = 0; i < kServers; ++i) {
        EXPECT_FALSE(names[i].isEmpty()) << i;
        EXPECT_TRUE(stillServing[i]) << names[i].toStdString();
        for (int j = 0; j < i; ++j) {
            EXPECT_NE(names[i], names[j]) << names[i].toStdString();
        }
    }
}
