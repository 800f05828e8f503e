// The application's menu commands and its enabling rule.
#include "AppFixture.h"

#include "appservices/MainMenuBar.h"
#include "display/HeadWordWin.h"
#include "platform/PdfPageCount.h"
#include "platform/PopplerPageCount.h"
#include "reference/DictionaryAppWindow.h"
#include "support/EventLoopWait.h"
#include "support/PdfFixture.h"
#include "support/StubPdftk.h"
#include "tools/AdvancedWindow.h"

#include <QDir>
#include <QPointer>
#include <QTest>
#include <functional>

// Each test starts from the folders a finished start-up leaves, with no main window made yet.
class CommandsTest : public AppFixture {
  protected:
    void SetUp() override {
        AppFixture::SetUp();
        OpenFolders();
    }
    // Reads the item's state as last set by RefreshEnabledState or Event_EnableMenuItems; Lookup
    // is assumed to find every name the tests pass.
    static bool EnabledItem(const char* name) { return MainMenuBar::Instance().Lookup(QLatin1String(name))->Enabled(); }
};

// Open first, then closed: each pass checks that the flag and the three lookup-window items follow
// the window's state.
TEST_F(CommandsTest, LookupWindowItemsFollowTheWindow) {
    // Its opening and closing set the flag that the enabling rule reads (the rule itself: the table below).
    for (const bool open : {true, false}) {
        if (open) {
            EXPECT_TRUE(app->_specialDictionaryAppWindow_Action());
        } else {
            // Existing returns the window opened in the first pass; after this close none is left,
            // which the last check confirms.
            DictionaryAppWindow::Existing()->close();
        }
        EXPECT_EQ(ThisAppModule::DicAppWinShown, open);
        // The flag alone changes no item; only the refresh applies the enabling rule to the menu.
        MainMenuBar::Instance().RefreshEnabledState();
        for (const char* name : {"DicAppWinMinimize", "DicAppWinfromTF", "DicAppWinLatin"}) {
            EXPECT_EQ(EnabledItem(name), open) << name;
        }
    }
    EXPECT_FALSE(DictionaryAppWindow::Existing());
}

// Three windows fill slots 1 to 3, and slot 2 is closed and deleted before the rule runs. Slots 1
// and 3 are disabled by hand, so passing shows that Event_EnableMenuItems enables them again.
TEST_F(CommandsTest, WindowEntriesOfFilledSlotsAreEnabled) {
    for (int i = 0; i < 3; ++i) {
        ThisAppModule::MakeMainWindow();
    }
    ThisAppModule::MainWindows[2]->close();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    app->WindowDicGroupWindow(1).SetEnabled(false);
    app->WindowDicGroupWindow(3).SetEnabled(false);
    app->Event_EnableMenuItems();
    EXPECT_TRUE(app->WindowDicGroupWindow(1).Enabled());
    EXPECT_TRUE(app->WindowDicGroupWindow(3).Enabled());
}

// Each command launches its folder in the file manager, and the recording desktop keeps the paths
// in call order.
TEST_F(CommandsTest, FoldersOpenInTheFileManager) {
    EXPECT_TRUE(app->_SpecialOpenpreferencesfolder_Action());
    EXPECT_TRUE(app->_DictionaryOpenDictionaryGroupFolder_Action());
    EXPECT_EQ(desktop.launched, (QStringList{ThisAppModule::MyPreferencesFolder.NativePath(),
                                             ThisAppModule::DicGroupeFolder.NativePath()}));
    // With the preferences folder null, the command throws instead of launching anything.
    ThisAppModule::MyPreferencesFolder = FolderItem();
    EXPECT_THROW(app->_SpecialOpenpreferencesfolder_Action(), platform::NilObjectException);
}

// The screen's available area starts at y 25 and is 875 high. Fitting puts each window at left 10
// and top 55 (25 plus 30), and shortens only a window that would pass the area's bottom.
TEST_F(CommandsTest, WindowPlacementCommands) {
    platform::OverrideScreens(std::vector<QRect>{QRect(0, 25, 1400, 875)});
    ThisAppModule::MakeMainWindow();
    ThisAppModule::MakeMainWindow();
    MainWindow* tall = ThisAppModule::MainWindows[1];
    MainWindow* small = ThisAppModule::MainWindows[2];
    tall->SetHeight(900);
    tall->SetLeft(300);
    small->SetLeft(500);
    small->SetTop(400);
    // The whole window, menu-bar row included, ends at the bottom of the available area.
    EXPECT_TRUE(app->_FitToScreen_Action());
    EXPECT_EQ(tall->Top(), 55);
    EXPECT_EQ(tall->Left(), 10);
    // 25 plus 875 minus 1 is 899, the last row of the area; the menu-bar row and frame take part
    // of the height, so the client height stays below 845.
    EXPECT_EQ(tall->frameGeometry().bottom(), 25 + 875 - 1);
    EXPECT_LT(tall->Height(), 845);
    EXPECT_EQ(small->Top(), 55);
    EXPECT_EQ(small->Left(), 10);
    // The small window already fits, so only its place changes.
    EXPECT_EQ(small->Height(), 550);

    // One screen: nothing moves.
    EXPECT_TRUE(app->_MoveTo2dWin_Action());
    EXPECT_EQ(small->Left(), 10);

    // The second screen starts at x 1400 and is 700 high; the tall window goes to 1410 and 30 and
    // is shortened so its frame ends at row 699.
    platform::OverrideScreens(std::vector<QRect>{QRect(0, 25, 1400, 875), QRect(1400, 0, 1000, 700)});
    EXPECT_TRUE(app->_MoveTo2dWin_Action());
    EXPECT_EQ(tall->Left(), 1410);
    EXPECT_EQ(tall->Top(), 30);
    EXPECT_EQ(tall->frameGeometry().bottom(), 699);
    const int fitted = tall->Height();
    EXPECT_EQ(small->Height(), 550);

    // Shrinking works on the active window only, and keeps its place.
    EXPECT_TRUE(app->_SpecialMinimizeMainWindow_Action());
    EXPECT_EQ(tall->Height(), fitted);
    tall->SetWidth(1000);
    ThisAppModule::ActiveMainWindow = tall;
    // Once the tall window is active, shrinking sets it to 700 by 550 and keeps its left and top.
    EXPECT_TRUE(app->_SpecialMinimizeMainWindow_Action());
    EXPECT_EQ(tall->Width(), 700);
    EXPECT_EQ(tall->Height(), 550);
    EXPECT_EQ(tall->Left(), 1410);
    EXPECT_EQ(tall->Top(), 30);
}

TEST_F(CommandsTest, SplitAsksForAFileAndAFolderAndHandsBothToTheSplit) {
    // Page counting goes through the Poppler counter for this test; the installation at the end
    // replaces it with an empty counter.
    platform::InstallPopplerPageCounter();
    const QString pdf = folder.PathOf("in/book.pdf");
    QDir().mkpath(folder.PathOf("in"));
    ASSERT_TRUE(testing_support::WriteTextPdf(pdf, {"one", "two"}));
    const QString out = folder.MakeFolder("pages");
    const QString fileQuestion = "Please select a pdf file which you want to split.";
    const QString folderQuestion = "Where do you want to save the separated files ? Please select a folder. ";

    // Each case lists what the file and folder dialogs answer, every message the user is shown in
    // order, and whether the split tool ran.
    const struct {
        const char* name;
        std::vector<QString> chosen;  // the file, then the folder; a missing one is a cancelled dialog
        QStringList shown;
        bool splits;
    } cases[] = {
        {"file dialog cancelled", {}, {fileQuestion}, false},
        {"folder dialog cancelled", {pdf}, {fileQuestion, folderQuestion}, false},
        {"both chosen", {pdf, out}, {fileQuestion, folderQuestion, "The process is finished: \nstub ran\n"}, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // A fresh folder and stub tool per case, so a run from an earlier case cannot count here.
        testing_support::TestFolder run;
        testing_support::StubPdftk pdftk(run, 0);
        dialogs.shown.clear();
        dialogs.openFilters.clear();
        // The scripted dialogs answer in queue order; once the queue is empty, a dialog acts as
        // cancelled.
        for (const QString& path : c.chosen) {
            dialogs.chosen.push_back(FolderItem(path));
        }
        EXPECT_TRUE(app->_SpecialBurstapdffile_Action());
        // The split runs beside the window and tells its end later.
        testing_support::ProcessEventsUntil([&] { return dialogs.shown.size() >= c.shown.size(); });
        EXPECT_EQ(dialogs.shown, c.shown);
        // Only the file dialog has a filter, so the list stays this single entry in every case.
        EXPECT_EQ(dialogs.openFilters, QStringList{"application/pdf (*.pdf)"});
        EXPECT_EQ(pdftk.Ran(), c.splits);
        if (c.splits) {
            // The stub records its arguments one per line: the chosen file, then burst, output and
            // the page-name pattern.
            EXPECT_EQ(pdftk.Arguments(), QStringList({pdf, "burst", "output", "%01d.pdf"}).join('\n') + '\n');
        }
    }
    platform::InstallPdfPageCounter({});
}

// The Advanced window has a 600 by 400 content area, and a second command returns the same
// instance.
TEST_F(CommandsTest, LookupAndIndexWindowsAreSingle) {
    EXPECT_TRUE(app->_SpecialAdvanced_Action());
    AdvancedWindow* advanced = AdvancedWindow::Instance();
    EXPECT_EQ(advanced->windowTitle(), "Advanced");
    EXPECT_EQ(advanced->centralWidget()->size(), QSize(600, 400));
    EXPECT_TRUE(app->_SpecialAdvanced_Action());
    EXPECT_EQ(AdvancedWindow::Instance(), advanced);

    ThisAppModule::MakeMainWindow();
    MainWindow* main = ThisAppModule::MainWindows[1];
    ThisAppModule::ActiveMainWindow = main;
    // With the lookup window not open yet, this command opens it at a content height of 50,
    // leaving the main window active.
    EXPECT_TRUE(app->_DicAppWinMinimize_Action());
    DictionaryAppWindow* lookup = DictionaryAppWindow::Existing();
    ASSERT_TRUE(lookup);
    EXPECT_EQ(lookup->height() - lookup->menuBar()->sizeHint().height(), 50);
    // A second call keeps the height at 50 instead of changing it again.
    EXPECT_TRUE(app->_DicAppWinMinimize_Action());
    EXPECT_EQ(lookup->Height(), 50);
    EXPECT_EQ(ThisAppModule::ActiveMainWindow, main);

    lookup->TF->setText("amor");
    // The command selects the lookup field's whole text, here the word just typed.
    EXPECT_TRUE(app->_DicAppWinfromTF_Action());
    EXPECT_EQ(lookup->TF->selectedText(), "amor");
}

// For each window, the first instance must still exist but no longer be handed out; after deferred
// deletion it is gone and the second instance stays current.
TEST_F(CommandsTest, AClosingSingleWindowIsNotHandedOutAgain) {
    // Closed, a window is gone at once, though Qt deletes it only at the next turn of the event loop:
    // asking again in the same turn makes a new window.
    const struct {
        const char* name;
        std::function<QWidget*()> get;
        bool* flag;
    } windows[] = {
        {"lookup window", [] { return static_cast<QWidget*>(DictionaryAppWindow::Instance()); },
         &ThisAppModule::DicAppWinShown},
        {"index builder", [] { return static_cast<QWidget*>(AdvancedWindow::Instance()); }, nullptr},
        {"headword window", [] { return static_cast<QWidget*>(HeadWordWin::Instance()); },
         &ThisAppModule::HeadWordWinShown},
    };
    for (const auto& w : windows) {
        SCOPED_TRACE(w.name);
        QPointer<QWidget> first = w.get();
        first->close();
        QWidget* second = w.get();
        ASSERT_TRUE(first) << "not deleted yet";
        EXPECT_NE(second, first.data());
        EXPECT_TRUE(second->isVisible());
        EXPECT_EQ(w.get(), second);
        // This deletes the first window; its end must neither replace the second instance nor
        // clear the shared flag.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        EXPECT_FALSE(first);
        EXPECT_EQ(w.get(), second);
        if (w.flag) {
            EXPECT_TRUE(*w.flag) << "the old window's end leaves the new one's flag";
        }
        second->close();
        // This removes the second window so the next case starts with none open.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }
}

// Real activation is needed here, and the 60000 ms limit is only reached by a hang.
TEST_F(CommandsTest, MinimizingTheLookupWindowBringsTheActiveMainWindowForward) {
    ThisAppModule::MakeMainWindow();
    MainWindow* main = ThisAppModule::MainWindows[1];
    main->Show();
    ASSERT_TRUE(QTest::qWaitForWindowActive(main, 60000));
    ASSERT_EQ(ThisAppModule::ActiveMainWindow, main);
    EXPECT_TRUE(app->_specialDictionaryAppWindow_Action());
    DictionaryAppWindow* lookup = DictionaryAppWindow::Existing();
    ASSERT_TRUE(QTest::qWaitForWindowActive(lookup, 60000));

    EXPECT_TRUE(app->_DicAppWinMinimize_Action());
    EXPECT_TRUE(QTest::qWaitForWindowActive(main, 60000));
    // Focus arrives asynchronously after activation, so the test waits for the main window's
    // search field.
    EXPECT_TRUE(WaitUntil([main] { return main->SearchTF->hasFocus(); }));
    EXPECT_EQ(ThisAppModule::ActiveMainWindow, main);
}

// The enabling rule either enables an item, sets it to match the lookup window's state, or leaves
// it as it was. Every pairing of the flag and a prior state is tried, so each kind shows its rule.
TEST_F(CommandsTest, EnablingRuleSetsItsItemsAndLeavesTheOthers) {
    enum class Rule { Enabled, FollowsLookupWindow, Untouched };
    const struct {
        const char* name;
        Rule rule;
    } cases[] = {
        {"FileNewmainwindow", Rule::Enabled},
        {"SpecialOpenpreferencesfolder", Rule::Enabled},
        {"SpecialSearchonDicAppWin", Rule::Enabled},
        {"SpecialBurstapdffile", Rule::Enabled},
        {"SpecialAdvanced", Rule::Enabled},
        {"DictionaryOpenDictionaryGroupFolder", Rule::Enabled},
        {"DicAppWinMinimize", Rule::FollowsLookupWindow},
        {"DicAppWinfromTF", Rule::FollowsLookupWindow},
        {"DicAppWinLatin", Rule::FollowsLookupWindow},
        {"SpecialDictionaryAppWindow", Rule::Untouched},
        {"SpecialMinimizeMainWindow", Rule::Untouched},
        {"FitToScreen", Rule::Untouched},
        {"MoveTo2dWin", Rule::Untouched},
        {"FileEditDictionaryMode", Rule::Untouched},
        {"EditStartSearch", Rule::Untouched},
        {"DicAppWinfromPDF", Rule::Untouched},
    };
    for (const bool lookupOpen : {false, true}) {
        for (const bool before : {false, true}) {
            SCOPED_TRACE(testing::Message() << "lookup open " << lookupOpen << ", enabled before " << before);
            for (const auto& c : cases) {
                // The prior state is set on every item, so Untouched items must keep exactly this
                // value.
                MainMenuBar::Instance().Lookup(QLatin1String(c.name))->SetEnabled(before);
            }
            ThisAppModule::DicAppWinShown = lookupOpen;
            app->Event_EnableMenuItems();
            for (const auto& c : cases) {
                const bool expected = c.rule == Rule::Enabled               ? true
                                      : c.rule == Rule::FollowsLookupWindow ? lookupOpen
                                                                            : before;
                EXPECT_EQ(EnabledItem(c.name), expected) << c.name;
            }
        }
    }
    // The last pass leaves the flag true; it is set back so the lookup window counts as closed
    // again.
    ThisAppModule::DicAppWinShown = false;
}
