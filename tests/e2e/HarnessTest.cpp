// What the end-to-end harness gives the program it starts, and how it finds the processes the program started.
#include "e2e/ProgramUnderXvfb.h"
#include "support/ProcessWatch.h"
#include "support/TestFolder.h"

#include <gtest/gtest.h>
#include <signal.h>
#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonObject>
#include <QProcess>
#include <QThread>
#include <array>
#include <atomic>
#include <memory>
#include <thread>
#include <utility>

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

/// The name of a process's program, as /proc tells it.
QString NameOf(qint64 pid) {
    QFile file(QStringLiteral("/proc/%1/comm").arg(pid));
    return file.open(QIODevice::ReadOnly) ? QString::fromLocal8Bit(file.readAll().trimmed()) : QString();
}

/// The processes running on the HOME given, by number and name.
QStringList ProcessesOnHome(const QString& home) {
    QStringList found;
    for (const pid_t pid : testing_support::ProcessesCarrying("HOME=" + home.toLocal8Bit())) {
        found << QStringLiteral("%1 %2").arg(pid).arg(NameOf(pid));
    }
    return found;
}

const QStringList kWindowManagers{QStringLiteral("openbox"), QStringLiteral("icewm"), QStringLiteral("fluxbox"),
                                  QStringLiteral("twm")};

/// Whether the frame holds the client and is larger: a window manager's title bar and borders around it.
bool Framed(const QRect& frame, const QRect& client) {
    return !client.isNull() && frame.contains(client) && frame != client;
}

/// Waits until the window manager has framed the window; the frame and the client last read.
std::pair<QRect, QRect> WaitForFrame(e2e::ProgramUnderXvfb& program, const QString& window) {
    QRect frame;
    QRect client;
    QElapsedTimer clock;
    clock.start();
    while (clock.elapsed() < 60000) {
        client = program.ClientGeometry(window);
        frame = program.FrameGeometry(window);
        if (Framed(frame, client)) {
            break;
        }
        QThread::msleep(100);
    }
    return {frame, client};
}

/// Where the program has its main window (without its frame), as its state tells.
QPoint TopLeftOf(const QJsonObject& state) {
    const QJsonArray geometry = state["windowGeometry"].toArray();
    return geometry.size() == 4 ? QPoint(geometry[0].toInt(), geometry[1].toInt()) : QPoint(-1, -1);
}

std::string Text(const QRect& r) {
    return QStringLiteral("%1,%2 %3x%4").arg(r.x()).arg(r.y()).arg(r.width()).arg(r.height()).toStdString();
}

/// Why an end-to-end test cannot run here; empty when it can.
QString MissingForWindowManager(e2e::WindowManager which) {
    QStringList missing = e2e::MissingTools();
    if (!e2e::ProgramUnderXvfb::WindowManagerInstalled(which)) {
        missing << e2e::ProgramUnderXvfb::WindowManagerName(which);
    }
    return missing.join(QLatin1Char(' '));
}

// A road that fails beside the programs it started, and one that passes, in a copy of this test program
// that a test below runs with this variable set; they are not tests of this program otherwise.
constexpr char kRoadsBesideProgramsVariable[] = "FOLIVANT_HARNESS_ROADS_BESIDE_PROGRAMS";

/// A program in the folder's "program" that writes the words and ends at once.
void LayOutTalkingProgram(const testing_support::TestFolder& folder, const QByteArray& words) {
    const QString path = folder.WriteFile(QStringLiteral("program/Folivant2"), "#!/bin/sh\necho '" + words + "'\n");
    QFile::setPermissions(path, QFile::permissions(path) | QFileDevice::ExeOwner);
}

/// A harness that lives on past the road that made it, until the last road ends it.
std::unique_ptr<testing_support::TestFolder> lastingFolder;
std::unique_ptr<e2e::ProgramUnderXvfb> lastingProgram;

class RoadBesidePrograms : public ::testing::Test {
  public:
    enum class Road { FailsBesideTwo, PassesBesideOne, EndsTheLastingOne };
    explicit RoadBesidePrograms(Road road) : road_(road) {}

    void TestBody() override {
        if (road_ == Road::EndsTheLastingOne) {
            lastingProgram.reset();
            lastingFolder.reset();
            return;
        }
        testing_support::TestFolder folder;
        {
            e2e::ProgramUnderXvfb gone(folder);
            LayOutTalkingProgram(folder, road_ == Road::FailsBesideTwo ? "words of a program gone before the failure"
                                                                       : "words of a program beside a passing road");
            gone.Start();
        }
        if (road_ == Road::FailsBesideTwo) {
            lastingFolder = std::make_unique<testing_support::TestFolder>();
            lastingProgram = std::make_unique<e2e::ProgramUnderXvfb>(*lastingFolder);
            LayOutTalkingProgram(*lastingFolder, "words of a program alive past the failure");
            lastingProgram->Start();
            ADD_FAILURE() << "a failure on purpose";
        }
    }

  private:
    Road road_;
};

[[maybe_unused]] const bool kRoadsBesideProgramsRegistered = [] {
    if (qEnvironmentVariableIsEmpty(kRoadsBesideProgramsVariable)) {
        return false;
    }
    for (const auto& [name, road] : {std::pair{"FailsBesideTwo", RoadBesidePrograms::Road::FailsBesideTwo},
                                     std::pair{"PassesBesideOne", RoadBesidePrograms::Road::PassesBesideOne},
                                     std::pair{"EndsTheLastingOne", RoadBesidePrograms::Road::EndsTheLastingOne}}) {
        ::testing::RegisterTest("RoadBesidePrograms", name, nullptr, nullptr, __FILE__, __LINE__,
                                [road]() -> ::testing::Test* { return new RoadBesidePrograms(road); });
    }
    return true;
}();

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

class HarnessUnderEachWindowManager : public ::testing::TestWithParam<e2e::WindowManager> {};

TEST_P(HarnessUnderEachWindowManager, FramesTheMainWindowAndLeavesNothingRunning) {
    const QString missing = MissingForWindowManager(GetParam());
    if (!missing.isEmpty()) {
        GTEST_SKIP() << "missing: " << missing.toStdString();
    }
    testing_support::TestFolder folder;
    ASSERT_FALSE(e2e::CopyProgram(folder).isEmpty());
    const QString home = folder.PathOf(QStringLiteral("home"));
    {
        e2e::ProgramUnderXvfb program(folder);
        program.UseWindowManager(GetParam());
        ASSERT_TRUE(program.Start());
        // The one asked for, alone, on the test's fresh HOME: the settings of the user who runs the tests stay
        // out.
        QStringList running;
        for (const qint64 pid : e2e::DescendantsOf(QCoreApplication::applicationPid())) {
            if (kWindowManagers.contains(NameOf(pid))) {
                running << NameOf(pid);
                EXPECT_EQ(EnvironmentOf(pid, "HOME"), home.toLocal8Bit());
            }
        }
        EXPECT_EQ(running, QStringList{e2e::ProgramUnderXvfb::WindowManagerName(GetParam())});
        const auto [frame, client] = WaitForFrame(program, program.State()["windowId"].toString());
        EXPECT_TRUE(Framed(frame, client)) << "frame " << Text(frame) << ", client " << Text(client);
        EXPECT_EQ(program.Quit(), 0);
        // Nothing else on the test's HOME: a message window the window manager put up (fluxbox's wallpaper setter
        // does when it finds no program to set it with) would stand in front of the program's.
        QStringList others;
        for (const QString& process : ProcessesOnHome(home)) {
            if (!QStringList{running.value(0), QStringLiteral("Folivant2"), QStringLiteral("folivant-keeper")}.contains(
                    process.section(QLatin1Char(' '), 1))) {
                others << process;
            }
        }
        EXPECT_EQ(others.join(QStringLiteral("; ")).toStdString(), "");
    }
    // Once the harness has gone, nothing it started runs on: a message window from fluxbox's wallpaper setter was
    // seen running after its window manager and X server had ended.
    QStringList left;
    QElapsedTimer clock;
    clock.start();
    while (!(left = ProcessesOnHome(home)).isEmpty() && clock.elapsed() < 60000) {
        QThread::msleep(100);
    }
    EXPECT_EQ(left.join(QStringLiteral("; ")).toStdString(), "");
}

INSTANTIATE_TEST_SUITE_P(HarnessTest, HarnessUnderEachWindowManager,
                         ::testing::Values(e2e::WindowManager::Openbox, e2e::WindowManager::IceWM,
                                           e2e::WindowManager::Fluxbox, e2e::WindowManager::Twm),
                         [](const ::testing::TestParamInfo<e2e::WindowManager>& info) {
                             return e2e::ProgramUnderXvfb::WindowManagerName(info.param).toStdString();
                         });

/// A copy of the program in a fresh folder, to run under openbox; skipped where openbox or a tool is missing.
class HarnessUnderOpenbox : public ::testing::Test {
  protected:
    void SetUp() override {
        const QString missing = MissingForWindowManager(e2e::WindowManager::Openbox);
        if (!missing.isEmpty()) {
            GTEST_SKIP() << "missing: " << missing.toStdString();
        }
        ASSERT_FALSE(e2e::CopyProgram(folder).isEmpty());
        harness = std::make_unique<e2e::ProgramUnderXvfb>(folder);
        harness->UseWindowManager();
    }

    testing_support::TestFolder folder;
    // Ends before the folder it runs in.
    std::unique_ptr<e2e::ProgramUnderXvfb> harness;
};

TEST_F(HarnessUnderOpenbox, StartReturnsOnceTheProgramIsUpWhileTheWindowManagerIsHeldStill) {
    e2e::ProgramUnderXvfb& program = *harness;
    // Longer than any wait of the harness: the window manager is still held as the test reads the window.
    program.HoldWindowManagerStill(30 * 60 * 1000);
    ASSERT_TRUE(program.Start());
    const QString window = program.State()["windowId"].toString();
    const QRect client = program.ClientGeometry(window);
    const QRect frame = program.FrameGeometry(window);
    EXPECT_FALSE(client.isNull());
    EXPECT_FALSE(Framed(frame, client)) << "frame " << Text(frame) << ", client " << Text(client);
    // Going, the harness lets the window manager go on at once: the test ends without waiting out the hold.
}

TEST_F(HarnessUnderOpenbox, AWindowManagerHeldStillGoesOnAtTheTimeGivenAndFramesTheWindow) {
    e2e::ProgramUnderXvfb& program = *harness;
    constexpr int kHoldMs = 3000;
    program.HoldWindowManagerStill(kHoldMs);
    QElapsedTimer sinceStart;
    sinceStart.start();
    ASSERT_TRUE(program.Start());
    const auto [frame, client] = WaitForFrame(program, program.State()["windowId"].toString());
    EXPECT_TRUE(Framed(frame, client)) << "frame " << Text(frame) << ", client " << Text(client);
    // Held, nothing frames the window: not before the time given has passed since the program's start.
    EXPECT_GE(sinceStart.elapsed(), kHoldMs);
    EXPECT_EQ(program.Quit(), 0);
}

class HarnessMoveWatch : public ::testing::TestWithParam<bool> {};

TEST_P(HarnessMoveWatch, TellsAMoveMadeAfterItsFirstReadOnceTheProgramHasEnded) {
    const bool underWindowManager = GetParam();
    const QString missing = underWindowManager ? MissingForWindowManager(e2e::WindowManager::Openbox)
                                               : e2e::MissingTools().join(QLatin1Char(' '));
    if (!missing.isEmpty()) {
        GTEST_SKIP() << "missing: " << missing.toStdString();
    }
    testing_support::TestFolder folder;
    ASSERT_FALSE(e2e::CopyProgram(folder).isEmpty());
    e2e::ProgramUnderXvfb program(folder);
    program.WatchWindowMoves();
    if (underWindowManager) {
        program.UseWindowManager();
    }
    ASSERT_TRUE(program.Start());
    const QString window = program.State()["windowId"].toString();
    const QRect before = underWindowManager ? WaitForFrame(program, window).second : program.ClientGeometry(window);
    ASSERT_FALSE(before.isNull());
    const QStringList firstRead = program.WindowMovesOnScreen();

    ASSERT_TRUE(program.MoveWindow(window, before.topLeft() + QPoint(40, 30)));
    QRect after = before;
    QElapsedTimer clock;
    clock.start();
    while (after.topLeft() == before.topLeft() && clock.elapsed() < 60000) {
        QThread::msleep(100);
        after = program.ClientGeometry(window);
    }
    ASSERT_NE(after.topLeft(), before.topLeft());
    // Quit points at the window where the state has it: once the program has seen its move.
    EXPECT_TRUE(program.WaitForState([&after](const QJsonObject& s) { return TopLeftOf(s) == after.topLeft(); }));
    // What moved on screen: the window manager's frame, or the window itself without one.
    const QPoint moved = (underWindowManager ? program.FrameGeometry(window) : after).topLeft();
    const QString arrival = QStringLiteral("-> %1,%2").arg(moved.x()).arg(moved.y());
    EXPECT_TRUE(firstRead.filter(arrival).isEmpty()) << firstRead.join("; ").toStdString();

    program.ClickControl(QStringLiteral("pageArea"));  // the keys go where the pointer is
    EXPECT_EQ(program.Quit(), 0);
    const QStringList moves = program.WindowMovesOnScreen();
    EXPECT_EQ(moves.filter(arrival).size(), 1) << arrival.toStdString() << " in " << moves.join("; ").toStdString();
}

INSTANTIATE_TEST_SUITE_P(HarnessTest, HarnessMoveWatch, ::testing::Values(false, true),
                         [](const ::testing::TestParamInfo<bool>& info) {
                             return std::string(info.param ? "UnderOpenbox" : "WithoutWindowManager");
                         });

TEST(HarnessTest, AFailedTestShowsWhatEachProgramItStartedWroteOnce) {
    if (!e2e::MissingTools().isEmpty()) {
        GTEST_SKIP() << "missing: " << e2e::MissingTools().join(' ').toStdString();
    }
    QProcess roads;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    for (const QString& name : env.keys()) {
        // Not the report files nor the choice of tests this program was run with.
        if (name.startsWith(QLatin1String("GTEST_"))) {
            env.remove(name);
        }
    }
    env.insert(QLatin1String(kRoadsBesideProgramsVariable), QStringLiteral("1"));
    roads.setProcessEnvironment(env);
    roads.setProcessChannelMode(QProcess::MergedChannels);
    roads.start(QCoreApplication::applicationFilePath(), {QStringLiteral("--gtest_filter=RoadBesidePrograms.*")});
    ASSERT_TRUE(roads.waitForFinished(300000));
    const QString told = QString::fromLocal8Bit(roads.readAll());
    EXPECT_NE(roads.exitCode(), 0) << told.toStdString();
    const QString header = QStringLiteral("----- What the program under test on :");
    EXPECT_EQ(told.count(header), 2) << told.toStdString();
    EXPECT_EQ(told.count(QStringLiteral("words of a program gone before the failure")), 1) << told.toStdString();
    EXPECT_EQ(told.count(QStringLiteral("words of a program alive past the failure")), 1) << told.toStdString();
    EXPECT_EQ(told.count(QStringLiteral("words of a program beside a passing road")), 0) << told.toStdString();
    // Beside the failure, before the road's end is told.
    EXPECT_LT(told.indexOf(header), told.indexOf(QStringLiteral("[  FAILED  ] RoadBesidePrograms.FailsBesideTwo")))
        << told.toStdString();
}
