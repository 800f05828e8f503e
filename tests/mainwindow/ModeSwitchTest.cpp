// The switch between browse mode and dictionary edition mode: what each direction shows, hides, moves and
// sizes, the group rebuilt on the way back, and the headword window.
#include "MainWindowFixture.h"

#include "appservices/ErrorReport.h"
#include "display/HeadWordWin.h"
#include "display/NewSmartCanvas.h"

#include <QTabBar>
#include <QWindow>

class ModeSwitchTest : public MainWindowFixture {
  protected:
    // Closes any headword window still present and runs the deferred deletions before the
    // application fixture tears down, so the next test starts with no window left.
    void TearDown() override {
        if (HeadWordWin* window = HeadWordWin::Existing()) {
            window->close();
        }
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        MainWindowFixture::TearDown();
    }

    /// A window of 700 x 550 with group "A" (dictionaries X, Y, Z) chosen and "b" looked up in X.
    MainWindow* BrowsingWindow() {
        // Three dictionaries of three headwords each, one page per headword: "b" lands on page 2
        // of X and "c" on page 3.
        for (const char* name : {"X", "Y", "Z"}) {
            WriteDictionary("A", name, {"A", "B", "C"});
        }
        MainWindow* window = NewWindow();
        EXPECT_TRUE(ResizeContent(window, 700, 550));
        ChooseGroup(window, "A");
        TypeAndReturn(window, "b");
        return window;
    }
};

TEST_F(ModeSwitchTest, EditionModeAndBackAt700By550) {
    MainWindow* window = BrowsingWindow();
    window->setWindowTitle("before");
    EXPECT_TRUE(window->_FileEditDictionaryMode_Action());

    EXPECT_EQ(window->CurrentMode, 1);
    EXPECT_TRUE(window->BrowsePL->isHidden());
    EXPECT_FALSE(window->BrowsePL->isEnabled());
    EXPECT_FALSE(window->EditTabPanel->isHidden());
    // With content of 700 x 550, the panel is 373 wide from x 5, and its height is 540 (550 less
    // 10). The viewer starts at x 400 and takes the rest: 700 - 400 = 300 wide and 550 - 60 = 490
    // high.
    EXPECT_EQ(window->EditTabPanel->geometry(), QRect(5, 7, 373, 540));
    EXPECT_EQ(window->EditTabPanel->Value(), 0);
    EXPECT_EQ(window->viewer->geometry(), QRect(400, 60, 300, 490));
    // The fill selected the first rows, and the last one selected, the Word list's, names its page.
    EXPECT_EQ(window->windowTitle(), "PDF Page: Book.pdf#1 //Head Word: A");
    ASSERT_TRUE(ThisAppModule::HeadWordWinShown);
    HeadWordWin* headword = HeadWordWin::Existing();
    ASSERT_TRUE(headword);
    EXPECT_FALSE(headword->isHidden());
    // The headword window sits 15 below the window's top and 10 right of the viewer's left edge at
    // 400.
    EXPECT_EQ(headword->pos().y(), window->Top() + 15);
    EXPECT_EQ(headword->pos().x(), window->Left() + 400 + 10);

    // Asked again: only the title is emptied.
    window->setWindowTitle("written by the edition side");
    window->ModeConfiguration(1);
    EXPECT_EQ(window->windowTitle(), "");
    // A repeated request leaves the viewer exactly where the first one put it.
    EXPECT_EQ(window->viewer->geometry(), QRect(400, 60, 300, 490));

    // A row and a typed title give the return something to empty. They are also why one save
    // question is asked and answered No.
    window->LB(0)->AddRow({"1", "A"});
    window->EditTF(2)->setText("text");
    // The title typed is not saved: the user drops it.
    dialogs.answers.push_back(platform::Answer::No);
    EXPECT_TRUE(window->_FileBrowsemode_Action());
    // The single dialog is that save question, answered from the queued No.
    EXPECT_EQ(dialogs.shown.size(), 1);
    EXPECT_EQ(window->CurrentMode, 0);
    EXPECT_FALSE(window->BrowsePL->isHidden());
    EXPECT_TRUE(window->BrowsePL->isEnabled());
    EXPECT_EQ(window->viewer->geometry(), QRect(0, 60, 700, 490));
    EXPECT_TRUE(window->EditTabPanel->isHidden());
    // The hidden panel is parked off the left edge at x -405. Its height is 60 + 490 - 20 = 530,
    // taken from the browse viewer's bottom.
    EXPECT_EQ(window->EditTabPanel->geometry(), QRect(-405, 7, 373, 60 + 490 - 20));
    for (int i = 0; i < 3; ++i) {
        EXPECT_EQ(window->LB(i)->ListCount(), 0);
        EXPECT_EQ(window->EditTF(i)->text(), "");
    }
    // The headword window is deleted later, not at once, so deferred deletions run before its
    // absence is checked.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_FALSE(ThisAppModule::HeadWordWinShown);
    EXPECT_FALSE(HeadWordWin::Existing());

    // Asked again: nothing changes.
    window->ModeConfiguration(0);
    EXPECT_EQ(window->viewer->geometry(), QRect(0, 60, 700, 490));
    EXPECT_EQ(window->CurrentMode, 0);
}

// Each of 1, 2 and -1 enters edition mode, and each window is closed before the next value builds
// a new one.
TEST_F(ModeSwitchTest, EveryValueButZeroAsksForEditionMode) {
    for (int mode : {1, 2, -1}) {
        SCOPED_TRACE(mode);
        MainWindow* window = BrowsingWindow();
        window->ModeConfiguration(mode);
        EXPECT_EQ(window->CurrentMode, 1);
        window->ModeConfiguration(0);
        EXPECT_EQ(window->CurrentMode, 0);
        window->close();
    }
}

TEST_F(ModeSwitchTest, BackToBrowseModeOpensTheGroupsFirstDictionaryAndLooksTheWordUp) {
    MainWindow* window = BrowsingWindow();
    // Z is chosen and "c" is typed, so the way back must show X, the group's first dictionary, at
    // the word's page, not Z.
    ChooseDictionary(window, "Z");
    window->SearchTF->setText("c");
    window->ModeConfiguration(1);
    // Changed in this window since the group was chosen: saved before the lines are read back.
    window->DictionaryGroupPref[1] = "Y\t1\t1";
    // Going back, the group is rebuilt from its lines. The pop-up returns to row 0, and only
    // DicItems[0] is made.
    window->ModeConfiguration(0);
    EXPECT_EQ(window->DicPU->ListIndex(), 0);
    EXPECT_EQ(window->CurrentDicItemNum, 0);
    ASSERT_TRUE(window->DicItems[0]);
    EXPECT_FALSE(window->DicItems[2]);
    // "c" is X's third headword, one per page, so the lookup lands on page 3.
    EXPECT_EQ(window->DicItems[0]->PdfPageNum, 3);
    // The third tab field of the Y line set while in edition mode comes back as "1" after the save
    // and reload.
    EXPECT_EQ(window->DictionaryGroupPref[1].section('\t', 2, 2), "1");
}

TEST_F(ModeSwitchTest, APageWidthChosenBeforeEditionModeIsKeptAfterIt) {
    MainWindow* window = BrowsingWindow();
    // Segment 1 of the width control is chosen while browsing. It must survive the group rebuilt
    // on the way back.
    window->PDFPageSizeSelection->Click(1);
    window->ModeConfiguration(1);
    window->ModeConfiguration(0);
    ASSERT_TRUE(window->DicItems[0]);
    EXPECT_EQ(window->DicItems[0]->PDFdisplaysize, 1);
    EXPECT_EQ(window->PDFPageSizeSelection->SelectedSegment(), 1);
    window->close();
    // Closing writes the group's lines. Only X's line carries the changed 1s, and Y and Z keep 0
    // in both fields.
    EXPECT_EQ(ReadPref("A"), "X\t1\t1\nY\t0\t0\nZ\t0\t0");
}

TEST_F(ModeSwitchTest, AGroupFileThatCannotBeWrittenKeepsTheWindowInEditionMode) {
    MainWindow* window = BrowsingWindow();
    window->PDFPageSizeSelection->Click(1);
    window->ModeConfiguration(1);
    // A folder made at the group file's path makes the write fail with "Is a directory".
    folder.MakeFolder(PrefPath("A"));
    dialogs.shown.clear();
    // As the menu command runs it.
    ErrorReport::Guard([window] { window->_FileBrowsemode_Action(); });
    // The failed write aborts the switch: the mode stays 1 and the edition panel stays up. The
    // only dialog is the error report.
    EXPECT_EQ(window->CurrentMode, 1);
    EXPECT_FALSE(window->EditTabPanel->isHidden());
    EXPECT_TRUE(window->BrowsePL->isHidden());
    ASSERT_EQ(dialogs.shown.size(), 1);
    EXPECT_TRUE(dialogs.shown[0].contains("A.text\" could not be written: Is a directory"))
        << dialogs.shown[0].toStdString();
    // With the folder removed, the same switch succeeds, and the width chosen before edition mode
    // is still 1.
    QDir(folder.PathOf(PrefPath("A"))).removeRecursively();
    window->ModeConfiguration(0);
    EXPECT_EQ(window->CurrentMode, 0);
    EXPECT_EQ(window->DicItems[0]->PDFdisplaysize, 1);
}

TEST_F(ModeSwitchTest, TheSwitchFollowsTheWindowsSize) {
    MainWindow* window = BrowsingWindow();
    // At 900 x 650 the browse viewer is 900 wide and 650 - 60 = 590 high.
    ASSERT_TRUE(ResizeContent(window, 900, 650));
    ASSERT_EQ(window->viewer->geometry(), QRect(0, 60, 900, 590));
    window->ModeConfiguration(1);
    // Edition mode still starts the viewer at x 400, so it is 900 - 400 = 500 wide. The headword
    // window follows at Left + 410.
    EXPECT_EQ(window->viewer->geometry(), QRect(400, 60, 500, 590));
    EXPECT_EQ(window->EditTabPanel->geometry().left(), 5);
    EXPECT_EQ(HeadWordWin::Existing()->pos().x(), window->Left() + 410);
    window->ModeConfiguration(0);
    EXPECT_EQ(window->viewer->geometry(), QRect(0, 60, 900, 590));
    // The parked panel's height follows the new size: 60 + 590 - 20 = 630.
    EXPECT_EQ(window->EditTabPanel->geometry(), QRect(-405, 7, 373, 60 + 590 - 20));
    // Grown afterwards, the viewer follows the window on every side.
    ASSERT_TRUE(ResizeContent(window, 1000, 700));
    // At 1000 x 700 the viewer is 1000 wide and 700 - 60 = 640 high.
    EXPECT_EQ(window->viewer->geometry(), QRect(0, 60, 1000, 640));
}

TEST_F(ModeSwitchTest, NothingChangesWithoutAGroupOrADictionaryRow) {
    // No group has been chosen yet, so the request for edition mode is ignored.
    MainWindow* window = NewWindow();
    window->ModeConfiguration(1);
    EXPECT_EQ(window->CurrentMode, 0);
    EXPECT_FALSE(window->BrowsePL->isHidden());

    window = BrowsingWindow();
    // A press on the group pop-up empties it until a group is picked again.
    window->DicGrPU->showPopup();
    window->DicGrPU->hidePopup();
    ASSERT_EQ(window->DicGrPU->ListIndex(), -1);
    window->setWindowTitle("kept");
    // With the group pop-up at -1, the request is refused before anything else, so even the title
    // is left as it was.
    window->ModeConfiguration(1);
    EXPECT_EQ(window->CurrentMode, 0);
    EXPECT_EQ(window->windowTitle(), "kept");
}

TEST_F(ModeSwitchTest, TheCanvasInUseMovesBothWays) {
    WriteSampleGroups();
    MainWindow* window = NewWindow();
    ASSERT_TRUE(ResizeContent(window, 700, 550));
    ChooseGroup(window, "1 Latin");
    // Looking up "gallia" in "Atlas Antiquus" shows the canvas, viewer 1, not the PDF view.
    ChooseDictionary(window, "Atlas Antiquus");
    TypeAndReturn(window, "gallia");
    ASSERT_EQ(window->ViewerIndex, 1);
    window->ModeConfiguration(1);
    // The canvas in use takes the edition-side place. The unused viewer is shrunk to 5 x 5 at the
    // origin.
    EXPECT_EQ(window->Viewer_Canvas->geometry(), QRect(400, 60, 300, 490));
    EXPECT_EQ(window->viewer->geometry(), QRect(0, 0, 5, 5));
    EXPECT_EQ(HeadWordWin::Existing()->pos().x(), window->Left() + 410);
    window->ModeConfiguration(0);
    // The group's first dictionary is the canvas one again.
    EXPECT_EQ(window->Viewer_Canvas->geometry(), QRect(0, 60, 700, 490));
    // The panel height is 550 - 20 = 530, the same rule as at 700 x 550.
    EXPECT_EQ(window->EditTabPanel->height(), 530);
}

TEST_F(ModeSwitchTest, TheHeadwordBoxShowsAndHidesTheHeadwordWindow) {
    MainWindow* window = BrowsingWindow();
    window->ModeConfiguration(1);
    // Unchecking the box only hides the headword window. The shown flag stays true while the mode
    // lasts.
    window->HeadwordWinCB->setChecked(false);
    ASSERT_TRUE(HeadWordWin::Existing());
    EXPECT_TRUE(HeadWordWin::Existing()->isHidden());
    EXPECT_TRUE(ThisAppModule::HeadWordWinShown);
    window->ModeConfiguration(0);
    // Leaving edition mode deletes the window, so deferred deletions run before Existing is
    // checked.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_FALSE(HeadWordWin::Existing());
    // Shown again at the next entry, whatever the box says.
    window->ModeConfiguration(1);
    ASSERT_TRUE(HeadWordWin::Existing());
    EXPECT_FALSE(HeadWordWin::Existing()->isHidden());
}

TEST_F(ModeSwitchTest, TheHeadwordWindowSitsOverThePageWhenTheFillSwitchesTheViewer) {
    WriteSampleGroups();
    struct Case {
        const char* what;
        // With no dictionary (null), the case stays on the group's first dictionary, left in
        // viewer 0.
        const char* dictionary;  ///< chosen with an empty search field, after the canvas was shown
        int viewerBefore;
        int viewerAfter;
    };
    const Case cases[] = {
        {"a fresh start: the group's first dictionary opens in the canvas", nullptr, 0, 1},
        {"a PDF dictionary after the canvas", "Lexicon Latinum", 1, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        MainWindow* window = NewWindow();
        // At 760 x 580 the viewer in use is expected at x 400, 360 wide (760 - 400) and 520 high
        // (580 - 60).
        ASSERT_TRUE(ResizeContent(window, 760, 580));
        ChooseGroup(window, "1 Latin");
        if (c.dictionary) {
            // "gallia" first brings up the canvas, viewer 1. The field is then emptied, so
            // choosing the PDF dictionary looks nothing up.
            TypeAndReturn(window, "gallia");
            window->SearchTF->clear();
            ChooseDictionary(window, c.dictionary);
        }
        ASSERT_EQ(window->ViewerIndex, c.viewerBefore);
        window->ModeConfiguration(1);
        // Entering edition mode fills the lists, and that fill may switch the viewer. The geometry
        // and the headword window are checked after the switch.
        ASSERT_EQ(window->ViewerIndex, c.viewerAfter);
        EXPECT_EQ(window->ViewerInUse()->geometry(), QRect(400, 60, 360, 520));
        HeadWordWin* headword = HeadWordWin::Existing();
        ASSERT_TRUE(headword);
        EXPECT_EQ(headword->pos().x(), window->Left() + 400 + 10);
        EXPECT_EQ(headword->pos().y(), window->Top() + 15);
        window->ModeConfiguration(0);
        window->close();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }
}

/// Types the text as the keyboard does: into whatever has the application's keyboard focus. The widget that
/// took it; null when nothing had the focus (the keys were lost).
QWidget* TypeFromTheKeyboard(const QString& text) {
    // Returns null, and types nothing, when no widget of the application has the keyboard focus.
    QWidget* focus = QApplication::focusWidget();
    if (focus) {
        QTest::keyClicks(focus, text);
    }
    return focus;
}

TEST_F(ModeSwitchTest, TheKeysGoToTheFieldTheModeIsTypedInAfterEachSwitchThroughTheMenu) {
    const struct {
        const char* name;
        int tab;  ///< the edition panel's tab chosen before the switch
        QLineEdit* (*field)(MainWindow*);
    } cases[] = {
        {"tab Word: its headword field", 0, [](MainWindow* window) { return window->EditTF(0); }},
        {"tab Page number: the number to renumber from", 1, [](MainWindow* window) { return window->RecountTF; }},
        {"tab Table of contents: its title field", 2, [](MainWindow* window) { return window->EditTF(2); }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        MainWindow* window = BrowsingWindow();
        // The tab chosen while browsing decides which field edition mode gives the keyboard to.
        window->EditTabPanel->SetValue(c.tab);
        window->Show();
        ASSERT_TRUE(MakeActive(window));
        ASSERT_TRUE(window->SearchTF->hasFocus());
        // The menu's enabled flags are brought up to date before the command is triggered through
        // its action, as a user's menu choice would be.
        window->Event_EnableMenuItems();
        window->FileEditDictionaryMode()->Action()->trigger();
        ASSERT_EQ(window->CurrentMode, 1);
        QLineEdit* field = c.field(window);
        const QString before = field->text();  // the chosen row's value, or the first page number
        // The headword window appears beside it; the main window keeps, or gets back, the keyboard.
        ASSERT_TRUE(WaitUntil([window] { return QApplication::activeWindow() == window; }));
        EXPECT_EQ(TypeFromTheKeyboard("7"), field);
        EXPECT_EQ(field->text(), before + "7");
        // Back in the window after another took the keyboard: the same field.
        QWidget other;
        other.show();
        other.activateWindow();
        ASSERT_TRUE(QTest::qWaitForWindowActive(&other, 60000));
        ASSERT_TRUE(MakeActive(window));
        EXPECT_EQ(TypeFromTheKeyboard("8"), field);
        EXPECT_EQ(field->text(), before + "78");

        dialogs.answers.push_back(platform::Answer::No);  // an edit typed is not saved
        window->Event_EnableMenuItems();
        window->FileBrowsemode()->Action()->trigger();
        // Drops the No if no save question used it, so later dialogs in this loop see no stale
        // answer.
        dialogs.answers.clear();
        ASSERT_EQ(window->CurrentMode, 0);
        ASSERT_TRUE(MakeActive(window));
        EXPECT_EQ(TypeFromTheKeyboard("amo"), window->SearchTF);
        // Only the end is checked, because the search field already held the looked-up word before
        // "amo" was typed.
        EXPECT_TRUE(window->SearchTF->text().endsWith("amo")) << window->SearchTF->text().toStdString();
        window->close();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }
}

TEST_F(ModeSwitchTest, AfterAClickOnAnEditionTabTheKeysGoToThatTabsFieldAndNeverToTheViewerSwitch) {
    MainWindow* window = BrowsingWindow();
    window->Show();
    ASSERT_TRUE(MakeActive(window));
    window->ModeConfiguration(1);
    ASSERT_EQ(window->CurrentMode, 1);
    ASSERT_TRUE(WaitUntil([window] { return QApplication::activeWindow() == window; }));
    // Every step checks this index is unchanged: the typed Space must reach the field, not switch
    // the viewer.
    const int viewerIndex = window->ViewerIndex;
    const struct {
        const char* name;
        bool clickTheListFirst;  ///< the keyboard is in the shown tab's list when its tab is clicked
        int tab;
        QLineEdit* (*field)(MainWindow*);
    } steps[] = {
        {"Page number, from Word", false, 1, [](MainWindow* w) { return w->RecountTF; }},
        {"Table of contents, from Page number", false, 2, [](MainWindow* w) { return w->EditTF(2); }},
        {"Word, from Table of contents", false, 0, [](MainWindow* w) { return w->EditTF(0); }},
        {"Table of contents, from the Word list", true, 2, [](MainWindow* w) { return w->EditTF(2); }},
        {"Table of contents again, from its list", true, 2, [](MainWindow* w) { return w->EditTF(2); }},
        {"Page number, from the contents list", true, 1, [](MainWindow* w) { return w->RecountTF; }},
        {"Word, from the page number list", true, 0, [](MainWindow* w) { return w->EditTF(0); }},
    };
    QTabBar* tabs = window->EditTabPanel->TabBar();
    for (const auto& step : steps) {
        SCOPED_TRACE(step.name);
        if (step.clickTheListFirst) {
            // The list of the tab shown now is clicked first, so the keyboard is in that list when
            // the next tab is clicked.
            Listbox* list = window->LB(window->EditTabPanel->Value());
            QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, QPoint(5, 5));
            ASSERT_TRUE(list->hasFocus());
        }
        QTest::mouseClick(tabs, Qt::LeftButton, {}, tabs->tabRect(step.tab).center());
        ASSERT_EQ(window->EditTabPanel->Value(), step.tab);
        QLineEdit* field = step.field(window);
        const QString before = field->text();
        // The trailing Space is the key that could switch the viewer if the wrong control had the
        // focus.
        QWidget* typedInto = TypeFromTheKeyboard("7 ");
        EXPECT_EQ(typedInto, field) << (typedInto ? typedInto->objectName().toStdString() : "nothing");
        EXPECT_EQ(field->text(), before + "7 ");
        EXPECT_EQ(window->ViewerIndex, viewerIndex) << "a Space switched the viewer";
    }
    // The typed edits are marked saved, so leaving this window asks no save question, since this
    // test queues no answer for one.
    window->EditWordsUnsaved = false;
    window->EditContentsUnsaved = false;
}

TEST_F(ModeSwitchTest, NoControlOutOfSightTakesTheKeyboardInEitherMode) {
    MainWindow* window = BrowsingWindow();
    // Edition mode is checked first, then browse mode, on the same window, so the parked panel is
    // also covered.
    for (const int mode : {1, 0}) {
        SCOPED_TRACE(mode == 0 ? "browse mode" : "edition mode");
        window->ModeConfiguration(mode);
        ASSERT_EQ(window->CurrentMode, mode);
        const QRect inside = window->centralWidget()->rect();
        for (QWidget* control : window->centralWidget()->findChildren<QWidget*>()) {
            // Only controls that are visible and can take focus count. Hidden ones, like the
            // parked panel, are skipped.
            if (control->isVisibleTo(window) && control->focusPolicy() != Qt::NoFocus) {
                EXPECT_TRUE(InWindow(window, control).intersects(inside))
                    << control->objectName().toStdString() << " (" << control->metaObject()->className()
                    << ") can take the keyboard where nobody sees it";
            }
        }
    }
}

TEST_F(ModeSwitchTest, TheHeadwordWindowFloatsAboveTheWindowInEditionModeTheUserWorksIn) {
    MainWindow* first = BrowsingWindow();
    MainWindow* second = BrowsingWindow();
    for (MainWindow* window : {first, second}) {
        window->Show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(window, 60000));
    }
    // The strip counts as floating over a window when it serves that window and its native window
    // is transient to that window's.
    const auto floatsAbove = [](MainWindow* window) {
        const HeadWordWin* strip = HeadWordWin::Existing();
        return strip && strip->Served() == window && strip->windowHandle() &&
               strip->windowHandle()->transientParent() == window->windowHandle();
    };
    ASSERT_TRUE(MakeActive(first));
    first->ModeConfiguration(1);
    EXPECT_TRUE(floatsAbove(first));
    // A window being browsed does not show the strip: it stays with the window it serves.
    ASSERT_TRUE(MakeActive(second));
    // Activating the second window, still browsing, leaves the strip with the first.
    EXPECT_TRUE(floatsAbove(first));
    second->ModeConfiguration(1);
    EXPECT_TRUE(floatsAbove(second));
    // Once both windows are in edition mode, the strip follows the window made active.
    ASSERT_TRUE(MakeActive(first));
    EXPECT_TRUE(floatsAbove(first));
    EXPECT_FALSE(HeadWordWin::Existing()->isHidden());
    // It never takes the keyboard from the field typed in.
    EXPECT_EQ(QApplication::activeWindow(), first);
    ASSERT_TRUE(MakeActive(second));
    EXPECT_TRUE(floatsAbove(second));

    // The window it serves closes: the other window in edition mode keeps it, shown.
    second->close();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_TRUE(floatsAbove(first));
    EXPECT_FALSE(HeadWordWin::Existing()->isHidden());
    EXPECT_TRUE(ThisAppModule::HeadWordWinShown);
    // The last window leaves edition mode, so the strip is deleted once deferred deletions run.
    first->ModeConfiguration(0);
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_FALSE(HeadWordWin::Existing());
}
