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

TEST(LeftoversRoadTest, AStartRemovesWhatAKilledRunLeftAndNothingOfARunningOne) {
    const QStringList missing = e2e::MissingTools();
    if (!missing.isEmpty()) {
        GTEST_SKIP() << "missing: " << missing.join(' ').toStdString();
    }
    testing_support::TestFolder folder;
    ASSERT_FALSE(e2e::CopyProgram(folder).isEmpty());
    ASSERT_FALSE(sample_data::WriteSampleDictionaryGroups(folder.PathOf("program")).isEmpty());
    // The user's private temporary folder, as the program makes it in the runtime folder.
    const QString privateFolder = folder.MakeFolder("runtime/folivant2");
    ASSERT_TRUE(
        QFile::setPermissions(privateFolder, QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner));
    const QString holds = privateFolder + "/Folivant2-runs";
    const auto leave = [&folder](const QString& mark) {
        folder.WriteFile("runtime/folivant2/Folivant2-temp/" + mark + "-1/Dbook1.pdf", "a page");
        folder.WriteFile("runtime/folivant2/Folivant-CurrImage-" + mark + "-1-1.tif", "a render");
    };
    const auto leftOf = [&privateFolder](const QString& mark) {
        return QFileInfo::exists(privateFolder + "/Folivant2-temp/" + mark + "-1") ||
               QFileInfo::exists(privateFolder + "/Folivant-CurrImage-" + mark + "-1-1.tif");
    };

    QString killedMark;
    {
        e2e::ProgramUnderXvfb killed(folder);
        ASSERT_TRUE(killed.Start()) << killed.Output().toStdString();
        ASSERT_TRUE(
            testing_support::ProcessEventsUntil([&] { return QDir(holds).entryList(QDir::Files).size() == 1; }, 20000));
        killedMark = QDir(holds).entryList(QDir::Files).first();
        // The pages its windows had open when it was killed.
        leave(killedMark);
        const pid_t pid = killedMark.section('.', 0, 0).toInt();
        ASSERT_GT(pid, 0);
        ASSERT_EQ(::kill(pid, SIGKILL), 0);
        ASSERT_TRUE(testing_support::ProcessEnds(pid, 20000));
    }
    ASSERT_TRUE(leftOf(killedMark));
    // Another copy that runs: its hold is held (here by the test).
    const QString runningMark = "2147483003.running";
    const testing_support::HeldFile runningHold(holds + "/" + runningMark);
    ASSERT_TRUE(runningHold.Lock());
    leave(runningMark);

    // The next start must not be taken for on screen by the state the killed run wrote.
    QFile::remove(folder.PathOf("state/state.json"));
    e2e::ProgramUnderXvfb next(folder);
    ASSERT_TRUE(next.Start()) << next.Output().toStdString();
    EXPECT_TRUE(testing_support::ProcessEventsUntil(
        [&] { return !leftOf(killedMark) && !QFileInfo::exists(holds + "/" + killedMark); }, 20000))
        << "what the killed run left is still there";
    EXPECT_TRUE(leftOf(runningMark));
    // Without a window manager a click gives the main window the keyboard.
    next.ClickControl("SearchTF");
    EXPECT_EQ(next.Quit(), 0) << next.Output().toStdString();
    EXPECT_TRUE(leftOf(runningMark));
}
