// What runs of the built program that were killed leave in the private temporary folder, and the next start.
#include "e2e/ProgramUnderXvfb.h"
#include "support/EventLoopWait.h"
#include "support/HeldFile.h"
#include "support/ProcessWatch.h"
#include "support/SampleDictionaries.h"

#include <gtest/gtest.h>
#include <signal.h>
#include <QDir>
#include <QFile>
#include <QFileInfo>

namespace {

/// A user's program folder with the built program and the sample dictionaries, and the private temporary
/// folder as the program makes it in the runtime folder.
class LeftoversRoadTest : public ::testing::Test {
  protected:
    void SetUp() override {
        if (const QStringList missing = e2e::MissingTools(); !missing.isEmpty()) {
            GTEST_SKIP() << "missing: " << missing.join(' ').toStdString();
        }
        ASSERT_FALSE(e2e::CopyProgram(folder).isEmpty());
        ASSERT_FALSE(sample_data::WriteSampleDictionaryGroups(folder.PathOf("program")).isEmpty());
        ASSERT_TRUE(QFile::setPermissions(privateFolder,
                                          QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner));
    }
    /// What a run of that mark leaves: the page its window had open, and a render.
    void Leave(const QString& mark) const {
        folder.WriteFile("runtime/folivant2/Folivant2-temp/" + mark + "-1/Dbook1.pdf", "a page");
        folder.WriteFile("runtime/folivant2/Folivant-CurrImage-" + mark + "-1-1.tif", "a render");
    }
    bool LeftOf(const QString& mark) const {
        return QFileInfo::exists(privateFolder + "/Folivant2-temp/" + mark + "-1") ||
               QFileInfo::exists(privateFolder + "/Folivant-CurrImage-" + mark + "-1-1.tif");
    }

    testing_support::TestFolder folder;
    const QString privateFolder = folder.MakeFolder("runtime/folivant2");
    const QString holds = privateFolder + "/Folivant2-runs";
};

}  // namespace

TEST_F(LeftoversRoadTest, AStartRemovesWhatAKilledRunLeftAndNothingOfARunningOne) {
    QString killedMark;
    {
        e2e::ProgramUnderXvfb killed(folder);
        ASSERT_TRUE(killed.Start()) << killed.Output().toStdString();
        ASSERT_TRUE(
            testing_support::ProcessEventsUntil([&] { return QDir(holds).entryList(QDir::Files).size() == 1; }, 20000));
        killedMark = QDir(holds).entryList(QDir::Files).first();
        // The pages its windows had open when it was killed.
        Leave(killedMark);
        const pid_t pid = killedMark.section('.', 0, 0).toInt();
        ASSERT_GT(pid, 0);
        ASSERT_EQ(::kill(pid, SIGKILL), 0);
        ASSERT_TRUE(testing_support::ProcessEnds(pid, 20000));
    }
    ASSERT_TRUE(LeftOf(killedMark));
    // Another copy that runs: its hold is held (here by the test).
    const QString runningMark = "2147483003.running";
    const testing_support::HeldFile runningHold(holds + "/" + runningMark);
    ASSERT_TRUE(runningHold.Lock());
    Leave(runningMark);

    // The next start must not be taken for on screen by the state the killed run wrote.
    QFile::remove(folder.PathOf("state/state.json"));
    e2e::ProgramUnderXvfb next(folder);
    ASSERT_TRUE(next.Start()) << next.Output().toStdString();
    EXPECT_TRUE(testing_support::ProcessEventsUntil(
        [&] { return !LeftOf(killedMark) && !QFileInfo::exists(holds + "/" + killedMark); }, 20000))
        << "what the killed run left is still there";
    EXPECT_TRUE(LeftOf(runningMark));
    // Without a window manager a click gives the main window the keyboard.
    next.ClickControl("SearchTF");
    EXPECT_EQ(next.Quit(), 0) << next.Output().toStdString();
    EXPECT_TRUE(LeftOf(runningMark));
}

TEST_F(LeftoversRoadTest, AHoldsFolderPlantedAsALinkLeadsTheProgramNowhere) {
    // A folder of the user's, with files named as the holds of runs are, one of them the hold of a run that
    // left pages behind; the holds folder's name is a link to it.
    const QString users = folder.MakeFolder("users");
    const QString endedMark = "2147483000.ended";
    for (const QString& name : {endedMark, QString("2025"), QString("letters/1")}) {
        folder.WriteFile("users/" + name, "the user's " + name.toUtf8());
    }
    const auto usersFolder = [&] {
        QStringList seen;
        for (const QString& name : {endedMark, QString("2025"), QString("letters/1")}) {
            seen << name + "=" + QString::fromUtf8(folder.ReadFile("users/" + name));
        }
        seen << testing_support::EntryNames(users) << testing_support::EntryNames(users + "/letters");
        return seen.join(", ").toStdString();
    };
    const std::string before = usersFolder();
    ASSERT_TRUE(QFile::link(users, holds));
    Leave(endedMark);

    e2e::ProgramUnderXvfb program(folder);
    ASSERT_TRUE(program.Start()) << program.Output().toStdString();
    // Its hold, taken before its window showed, is in a holds folder of the private folder's own; its sweep
    // removes what the ended run left.
    EXPECT_FALSE(QFileInfo(holds).isSymLink());
    EXPECT_EQ(QDir(holds).entryList(QDir::Files).size(), 1);
    EXPECT_TRUE(testing_support::ProcessEventsUntil([&] { return !LeftOf(endedMark); }, 20000))
        << "the sweep did not remove what the ended run left";
    const pid_t pid = static_cast<pid_t>(program.ProcessId());
    ASSERT_GT(pid, 0);
    ASSERT_EQ(::kill(pid, SIGTERM), 0);
    EXPECT_EQ(program.WaitForEnd(), 0) << program.Output().toStdString();

    EXPECT_EQ(usersFolder(), before);
    EXPECT_FALSE(QFileInfo(holds).isSymLink());
}
