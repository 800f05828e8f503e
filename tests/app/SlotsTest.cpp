// Main-window slots, their Window-menu entries, activation and closing.
#include "AppFixture.h"

#include "appservices/MainMenuBar.h"
#include "display/HeadWordWin.h"
#include "display/MyPDFView.h"

#include <QFileInfo>
#include <QTest>

// Fixture for the main-window slot tests. The base SetUp runs first, then OpenFolders, so every
// test starts with no main window open, as the first test's empty Window-menu check shows.
class SlotsTest : public AppFixture {
  protected:
    void SetUp() override {
        AppFixture::SetUp();
        OpenFolders();
    }

    // Finds a Window-menu entry by the template's name and an index. The tests expect slot n to
    // map to index n, index 0 to be the hidden template, and a null result for a slot with no
    // window.
    static MenuItem* Entry(int index) {
        return MainMenuBar::Instance().Lookup(QStringLiteral("WindowDicGroupWindow"), index);
    }

    // Closing alone is not enough for the checks that follow. Flushing deferred deletions runs any
    // pending deleteLater, so on return the slot table, the menu entry and ActiveMainWindow
    // already reflect the closed window.
    static void Close(int slot) {
        ThisAppModule::MainWindows[slot]->close();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }

    /// The texts of the Window menu's shown lines, in order.
    static QStringList ShownWindowEntries() {
        QStringList texts;
        // Walks the children of the WindosManipulation menu and keeps only the visible ones, so
        // the hidden template entry never appears in the result.
        for (MenuItem* item : MainMenuBar::Instance().Child(QStringLiteral("WindosManipulation"))->Children()) {
            if (item->Visible()) {
                texts << item->Text();
            }
        }
        return texts;
    }
};

// Slots fill from 1 upward, and a freed slot is reused before a higher one: after making 1, 2 and
// 3 and closing 2, the next window gets 2, not 4.
TEST_F(SlotsTest, WindowsTakeTheLowestFreeSlotWithTheirEntry) {
    // Before any window is made, the Window menu's only child is the hidden template, so no entry
    // is shown.
    EXPECT_TRUE(ShownWindowEntries().isEmpty());
    for (int i = 0; i < 3; ++i) {
        ThisAppModule::MakeMainWindow();
    }
    for (int slot = 1; slot <= 3; ++slot) {
        ASSERT_TRUE(ThisAppModule::MainWindows[slot]);
        EXPECT_EQ(ThisAppModule::MainWindows[slot]->MyMainWinIDNum, slot);
        ASSERT_TRUE(Entry(slot));
        EXPECT_EQ(Entry(slot)->Text(), QStringLiteral("Main window %1").arg(slot));
        EXPECT_EQ(Entry(slot)->KeyboardShortcut(), QString::number(slot));
        // For slot 3, Qt::Key_0 + 3 is Qt::Key_3 because Qt's digit key codes are consecutive, so
        // the action's shortcut is Ctrl+3, matching the KeyboardShortcut text "3".
        EXPECT_EQ(Entry(slot)->Action()->shortcut(), QKeySequence(Qt::CTRL | Qt::Key(Qt::Key_0 + slot)));
    }
    EXPECT_EQ(ShownWindowEntries(), (QStringList{"Main window 1", "Main window 2", "Main window 3"}));

    Close(2);
    // After Close(2), slot 2 is null and its entry is gone, while entries 1 and 3 keep their
    // numbers; the remaining entries are not renumbered.
    EXPECT_FALSE(ThisAppModule::MainWindows[2]);
    EXPECT_FALSE(Entry(2));
    EXPECT_EQ(ShownWindowEntries(), (QStringList{"Main window 1", "Main window 3"}));

    ThisAppModule::MakeMainWindow();
    ASSERT_TRUE(ThisAppModule::MainWindows[2]);
    EXPECT_EQ(ThisAppModule::MainWindows[2]->MyMainWinIDNum, 2);
    ASSERT_TRUE(Entry(2));
    EXPECT_EQ(Entry(2)->Text(), "Main window 2");
    EXPECT_EQ(Entry(2)->KeyboardShortcut(), "2");
}

// At most nine main windows can be open. A tenth attempt shows one message and leaves the count at
// nine, while a window made after a close takes the freed slot without another message.
TEST_F(SlotsTest, TenthWindowIsRefusedUntilOneCloses) {
    for (int i = 0; i < 9; ++i) {
        ThisAppModule::MakeMainWindow();
    }
    EXPECT_EQ(OpenSlotCount(), 9);
    EXPECT_TRUE(dialogs.shown.isEmpty());

    // With all nine slots taken, the menu action answers false and reports through the installed
    // dialogs rather than throwing.
    EXPECT_FALSE(app->_FileNewmainwindow_Action());
    EXPECT_EQ(dialogs.shown, QStringList{"You cant make more than 9 main windows."});
    EXPECT_EQ(OpenSlotCount(), 9);

    // Closing slot 5 frees exactly that slot, so the next MakeMainWindow lands in slot 5 and the
    // count is back to nine.
    Close(5);
    ThisAppModule::MakeMainWindow();
    EXPECT_EQ(OpenSlotCount(), 9);
    EXPECT_EQ(ThisAppModule::MainWindows[5]->MyMainWinIDNum, 5);
    EXPECT_EQ(dialogs.shown.size(), 1);

    // Making and closing any number of times never reaches the limit.
    for (int round = 0; round < 12; ++round) {
        // Each round frees slot 9 and fills it again, so the count never goes above nine and the
        // dialog count stays at one.
        Close(9);
        ThisAppModule::MakeMainWindow();
    }
    EXPECT_EQ(dialogs.shown.size(), 1);
}

// ThisAppModule::ActiveMainWindow tracks the active window: closing an inactive window leaves it
// unchanged, and closing the active one clears it to null.
TEST_F(SlotsTest, ActivationAndClosingKeepTheActiveWindow) {
    ThisAppModule::MakeMainWindow();
    ThisAppModule::MakeMainWindow();
    MainWindow* first = ThisAppModule::MainWindows[1];
    MainWindow* second = ThisAppModule::MainWindows[2];
    first->Show();
    // Show does not make the window active at once, so the test waits up to 60 seconds for the
    // platform to activate it.
    ASSERT_TRUE(QTest::qWaitForWindowActive(first, 60000));
    EXPECT_EQ(ThisAppModule::ActiveMainWindow, first);
    // Focus in the search field is polled for, because it arrives once the window is active, not
    // at Show.
    EXPECT_TRUE(WaitUntil([first] { return first->SearchTF->hasFocus(); }));

    Close(2);
    (void)second;
    EXPECT_EQ(ThisAppModule::ActiveMainWindow, first);
    Close(1);
    EXPECT_FALSE(ThisAppModule::ActiveMainWindow);
}

// Choosing an entry restores its window from minimized and activates it. For a slot with no
// window, 3 after its close or 12 beyond the nine slots, the action still answers true instead of
// failing.
TEST_F(SlotsTest, WindowMenuEntryBringsItsWindowToTheFront) {
    for (int i = 0; i < 4; ++i) {
        ThisAppModule::MakeMainWindow();
    }
    ThisAppModule::MainWindows[4]->showMinimized();
    EXPECT_TRUE(app->_WindowDicGroupWindow_Action(4));
    EXPECT_FALSE(ThisAppModule::MainWindows[4]->isMinimized());
    ASSERT_TRUE(QTest::qWaitForWindowActive(ThisAppModule::MainWindows[4], 60000));

    Close(3);
    EXPECT_TRUE(app->_WindowDicGroupWindow_Action(3));
    EXPECT_TRUE(app->_WindowDicGroupWindow_Action(12));
}

// Closing must free the slot, remove the entry and clear the active window even when writing the
// window's preferences fails. The failure shows one box naming the MainWindowPrefs path, and slot
// 1 can be used again afterwards.
TEST_F(SlotsTest, FailedPreferenceWriteStillFreesTheSlotAndIsReported) {
    ThisAppModule::MakeMainWindow();
    MainWindow* window = ThisAppModule::MainWindows[1];
    window->Show();
    ASSERT_TRUE(QTest::qWaitForWindowActive(window, 60000));
    // A folder where the geometry file must be written.
    folder.MakeFolder("config/Tamlin_SoftWare/Folivant2/MainWindowPrefs/blocked");

    Close(1);

    EXPECT_FALSE(ThisAppModule::MainWindows[1]);
    EXPECT_FALSE(Entry(1));
    EXPECT_FALSE(ThisAppModule::ActiveMainWindow);
    ASSERT_EQ(dialogs.shown.size(), 1);
    EXPECT_TRUE(dialogs.shown[0].startsWith("Something wrong !\n"));
    EXPECT_TRUE(dialogs.shown[0].contains("MainWindowPrefs"));

    ThisAppModule::MakeMainWindow();
    EXPECT_TRUE(ThisAppModule::MainWindows[1]);
}

// A new window is 700 by 550 and its bar has six menus. The viewer host sits at y 60 and fills the
// remaining 490 pixels of height, and it stays hidden until the first mouse move.
TEST_F(SlotsTest, WindowHasItsDesignSizeAndHiddenControls) {
    ThisAppModule::MakeMainWindow();
    MainWindow* window = ThisAppModule::MainWindows[1];
    ASSERT_TRUE(QTest::qWaitForWindowExposed(window, 60000));
    EXPECT_EQ(window->Width(), 700);
    EXPECT_EQ(window->Height(), 550);
    EXPECT_EQ(window->menuBar()->actions().size(), 6);
    EXPECT_FALSE(window->viewer->isVisible());
    EXPECT_EQ(window->viewer->geometry(), QRect(0, 60, 700, 490));
    EXPECT_FALSE(window->FiveKSel->isVisible());
    EXPECT_TRUE(window->HeadwordWinCB->isChecked());
    EXPECT_EQ(window->HeadwordWinCB->text(), "Show input on the PDF.");

    // The view host follows the window and makes its view when first shown.
    window->SetWidth(900);
    window->SetHeight(650);
    // After a resize to 900 by 650 the host keeps its 60-pixel offset and becomes 900 by 590. The
    // check polls because the new size is applied through the event loop.
    EXPECT_TRUE(WaitUntil([window] { return window->viewer->width() == 900 && window->viewer->height() == 590; }));
    QTest::mouseMove(window->centralWidget(), QPoint(300, 300));
    // Event_MouseMove is called directly as well as the synthetic move, so the host's first-show
    // step runs whether or not the platform delivers the synthetic event.
    window->Event_MouseMove(300, 300);
    EXPECT_TRUE(window->viewer->isVisible());
    ASSERT_TRUE(window->viewer->View());
    // The view the host makes is the window's PDFView, and it covers the whole host.
    EXPECT_EQ(window->viewer->View(), static_cast<QWidget*>(window->PDFView));
    EXPECT_EQ(window->viewer->View()->size(), window->viewer->size());
}

// The headword window is found through HeadWordWin::Existing, and the checkbox only toggles its
// visibility. The test closes it and flushes deletions so it does not carry into later tests.
TEST_F(SlotsTest, HeadwordCheckBoxShowsAndHidesTheHeadwordWindow) {
    ThisAppModule::MakeMainWindow();
    MainWindow* window = ThisAppModule::MainWindows[1];
    window->HeadwordWinCB->setChecked(false);
    // Unchecking hides the headword window without deleting it, so Existing still returns it.
    ASSERT_TRUE(HeadWordWin::Existing());
    EXPECT_FALSE(HeadWordWin::Existing()->isVisible());
    window->HeadwordWinCB->setChecked(true);
    EXPECT_TRUE(HeadWordWin::Existing()->isVisible());
    HeadWordWin::Existing()->close();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
}
