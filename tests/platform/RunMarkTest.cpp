/*
 * Checks how a run's mark, the process id with an optional dotted suffix, names the run's page
 * folders and render files, and how a sweep of the temporary folder removes what ended runs left
 * while keeping what running runs and this run own. A fixture points the Temporary special folder
 * at a fresh test folder for each test and clears it afterwards. Its helpers leave a run's files,
 * look for them and make a run's hold, an empty file named by the mark under the runs folder. A
 * test locks a hold to make its run count as running.
 */
#include "platform/RunMark.h"

#include "platform/KnownFolders.h"
#include "platform/LeftoversSweep.h"
#include "platform/PageFileFolder.h"
#include "support/HeldFile.h"
#include "support/TestFolder.h"

#include <gtest/gtest.h>
#include <QCoreApplication>
#include <QFile>
#include <QFileInfo>

namespace {

using testing_support::HeldFile;
using testing_support::TestFolder;

// A page folder name is a mark, a dash and a number. A render file name is the render prefix, the
// mark, then two dash-separated numbers. Capitals in the suffix, a word in place of the number, or
// no dash make a name neither.
TEST(RunMark, MarksNamePageFoldersAndRenderFilesOfEveryFormAndNothingElse) {
    const struct {
        const char* name;
        const char* pageFolderMark;
        const char* renderFileMark;
    } cases[] = {
        {"4711.k2j3za-3", "4711.k2j3za", ""},
        {"4711-3", "4711", ""},
        {"Folivant-CurrImage-4711.k2j3za-1-7.tif", "", "4711.k2j3za"},
        {"Folivant-CurrImage-4711-0-2.png", "", "4711"},
        {"Folivant-CurrImage.png", "", ""},
        {"notanumber-1", "", ""},
        {"12", "", ""},
        {"4711.K2-3", "", ""},
        {"shared.png", "", ""},
        {"Folivant_temps.sh", "", ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(platform::MarkOfPageFolder(c.name), QString(c.pageFolderMark));
        EXPECT_EQ(platform::MarkOfRenderFile(c.name), QString(c.renderFileMark));
    }
}

class RunLeftovers : public ::testing::Test {
  protected:
    void SetUp() override {
        // The sweep and the folder-name helpers work in this test's folder, not in the real
        // temporary folder; TearDown clears the override with nullopt so no later test gets this
        // path.
        platform::OverrideSpecialFolder(platform::SpecialFolder::Temporary, FolderItem(temporary.Path()));
    }
    void TearDown() override { platform::OverrideSpecialFolder(platform::SpecialFolder::Temporary, std::nullopt); }
    /// A run's page folder (with a page in it) and render file.
    void Leave(const QString& mark) const {
        temporary.WriteFile(QStringLiteral("Folivant2-temp/%1-1/Dbook1.pdf").arg(mark), "a page");
        temporary.WriteFile(QStringLiteral("Folivant-CurrImage-%1-1-7.tif").arg(mark), "a render");
    }
    bool LeftOf(const QString& mark) const {
        const bool folder = QFileInfo::exists(temporary.PathOf(QStringLiteral("Folivant2-temp/%1-1").arg(mark)));
        const bool render =
            QFileInfo::exists(temporary.PathOf(QStringLiteral("Folivant-CurrImage-%1-1-7.tif").arg(mark)));
        // A mark's folder and render file must go or stay together: a sweep that removed only one
        // fails here even where the false result looks right.
        EXPECT_EQ(folder, render) << mark.toStdString();
        return folder && render;
    }
    QString Hold(const QString& mark) const {
        // The hold is an empty file; a test locks it through HeldFile when its run must count as
        // running.
        return temporary.WriteFile(QStringLiteral("Folivant2-runs/") + mark, QByteArray());
    }
    TestFolder temporary;
};

TEST_F(RunLeftovers, ThisRunHoldsItsMarkAndNamesItsPageFoldersWithIt) {
    const QString mark = platform::RunMark();
    EXPECT_EQ(platform::RunMark(), mark);
    // The mark begins with the process id and a dot, and the sweep test shows marks judged by that
    // number.
    EXPECT_TRUE(mark.startsWith(QString::number(QCoreApplication::applicationPid()) + "."));
    EXPECT_EQ(platform::MarkOfPageFolder(platform::NewPageFolderName()), mark);
    // The hold was taken in the temporary folder of the run's first call, perhaps another test's.
    HeldFile ours(temporary.PathOf(QStringLiteral("Folivant2-runs/") + mark));
    // The hold is here only if this test made the run's first call; then a second lock on it must
    // fail, because the run keeps it locked.
    if (QFileInfo::exists(temporary.PathOf(QStringLiteral("Folivant2-runs/") + mark))) {
        EXPECT_FALSE(ours.Lock()) << "the run's hold is not held";
    }
}

TEST_F(RunLeftovers, WhatEndedRunsLeftGoesAndNothingOfARunningRun) {
    // Process numbers beyond any system's limit run nowhere; 1 runs everywhere.
    const QString ended = QStringLiteral("2147483000.ended");
    const QString endedWithoutHold = QStringLiteral("2147483001.gone");
    const QString endedBeforeHolds = QStringLiteral("2147483002");
    const QString endedNumberReused = QStringLiteral("1.reused");  // its number now belongs to a running process
    const QString running = QStringLiteral("2147483003.running");
    const QString runningBeforeHolds = QStringLiteral("1");
    for (const QString& mark :
         {ended, endedWithoutHold, endedBeforeHolds, endedNumberReused, running, runningBeforeHolds}) {
        Leave(mark);
    }
    // Holds go to only three marks and are left unlocked. 1.reused must still be swept though
    // process 1 runs, so an unlocked hold outweighs a running number. The marks without holds are
    // judged by their number alone.
    Hold(ended);
    Hold(endedNumberReused);
    // A hold whose run left no files must still be removed, as the check of the runs folder at the
    // end shows.
    Hold(QStringLiteral("2147483004.nothingleft"));
    const HeldFile runningHold(Hold(running));
    // The locked hold stands for a live run: its files must stay even though its number runs
    // nowhere.
    ASSERT_TRUE(runningHold.Lock());
    const QString own = platform::NewPageFolderName();
    temporary.WriteFile(QStringLiteral("Folivant2-temp/") + own + "/Dbook1.pdf", "this run's page");
    const QString ownRender = QStringLiteral("Folivant-CurrImage-%1-0-1.tif").arg(platform::RunMark());
    temporary.WriteFile(ownRender, "this run's render");
    // Names close to run names but of no run: the sweep must leave each of them.
    const QStringList others = {"Folivant2-temp/shared.png", "Folivant2-temp/notanumber-1/x", "Folivant_temps.sh",
                                "Folivant2-words/x", "Folivant-CurrImage.png"};
    for (const QString& other : others) {
        temporary.WriteFile(other, "not a run's");
    }

    platform::RemoveLeftoversOfEndedRuns(FolderItem(temporary.Path()));

    for (const QString& mark : {ended, endedWithoutHold, endedBeforeHolds, endedNumberReused}) {
        EXPECT_FALSE(LeftOf(mark)) << mark.toStdString();
    }
    for (const QString& mark : {running, runningBeforeHolds}) {
        EXPECT_TRUE(LeftOf(mark)) << mark.toStdString();
    }
    EXPECT_TRUE(QFileInfo::exists(temporary.PathOf(QStringLiteral("Folivant2-temp/") + own)));
    EXPECT_TRUE(QFileInfo::exists(temporary.PathOf(ownRender)));
    for (const QString& other : others) {
        EXPECT_TRUE(QFileInfo::exists(temporary.PathOf(other))) << other.toStdString();
    }
    // Once this run's own hold is taken out, only the locked one may remain: the holds of
    // 2147483000.ended, 1.reused and 2147483004.nothingleft go.
    QStringList holds = testing_support::EntryNames(temporary.PathOf(QStringLiteral("Folivant2-runs")));
    holds.removeAll(platform::RunMark());
    EXPECT_EQ(holds, QStringList{running});
}

}  // namespace
