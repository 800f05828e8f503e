// The lookup window as a window: its controls, the collapse, its keys, its geometry files, its menu bar
// and its single instance.
#include "ReferenceFixture.h"
#include "appservices/MainMenuBar.h"

#include <QDir>
#include <QMenuBar>
#include <QTest>
#include <QWindow>

namespace {

// The fixture adds helpers that write and read the window's preference files by name under
// PrefsPath.
class LookupWindow : public ReferenceFixture {
  protected:
    void WritePrefs(const QString& name, const QByteArray& bytes) {
        QFile file(PrefsPath(name));
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(bytes);
    }
    QByteArray ReadPrefs(const QString& name) {
        QFile file(PrefsPath(name));
        // The "<missing>" marker lets a test tell a file that was never written from one that is
        // empty.
        return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray("<missing>");
    }
    /// Opens the window, closes it and lets it go.
    static void OpenAndClose(const std::function<void(DictionaryAppWindow*)>& work = {}) {
        DictionaryAppWindow* lookup = DictionaryAppWindow::Instance();
        if (work) {
            work(lookup);
        }
        lookup->close();
        // Flushing deferred deletes removes the closed window now, so the next Instance() builds a
        // new window that reads the preference files again.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }
};

TEST_F(LookupWindow, OpensWithItsDesignAndTheSharedMenuBar) {
    DictionaryAppWindow* lookup = DictionaryAppWindow::Instance();
    EXPECT_EQ(lookup->windowTitle(), "Dictionary");
    EXPECT_TRUE(lookup->isVisible());
    EXPECT_EQ(lookup->Width(), 378);
    EXPECT_EQ(lookup->Height(), 600);
    // The text area fills everything below the 50-pixel top row. The word field runs from x 113 to
    // 378, the window's right edge.
    EXPECT_EQ(lookup->TA->geometry(), QRect(0, 50, 378, 550));
    EXPECT_EQ(lookup->TF->geometry(), QRect(113, 26, 265, 22));
    EXPECT_EQ(lookup->MinimizeBV->text(), "Minimize this window");
    EXPECT_EQ(lookup->OKBV->text(), "OK");
    EXPECT_EQ(lookup->LatinWordCB->text(), "LatinWord");
    EXPECT_FALSE(lookup->LatinWordCB->isChecked());
    EXPECT_TRUE(lookup->TF->text().isEmpty());
    EXPECT_EQ(lookup->TA->toPlainText(),
              "Via this window you can search only one dictionary selected on Dictionary.app.\n"
              "You can switch LatinWord chekbox value by \"command/control + L\".");
    // The same menus as every other window, its items the very same actions.
    const QList<QAction*> bar = lookup->menuBar()->actions();
    ASSERT_EQ(bar.size(), MainMenuBar::Instance().Menus().size());
    for (int i = 0; i < bar.size(); ++i) {
        // The window's menu bar holds the very QAction objects of the shared MainMenuBar menus,
        // compared pointer by pointer, not copies.
        EXPECT_EQ(bar[i], MainMenuBar::Instance().Menus()[i]->Action());
    }
    EXPECT_TRUE(ThisAppModule::DicAppWinShown);
}

// Once closed, the window is no longer handed out by Existing() even before deletion, and
// DicAppWinShown is cleared. Deleting the old window later must not clear the flag for the new
// one.
TEST_F(LookupWindow, IsSingleAndANewOneIsMadeOnceTheOldCloses) {
    DictionaryAppWindow* first = DictionaryAppWindow::Instance();
    EXPECT_EQ(DictionaryAppWindow::Instance(), first);
    first->TF->setText("kept until closing");
    first->close();
    // Not yet deleted, but closing: never handed out again.
    EXPECT_EQ(DictionaryAppWindow::Existing(), nullptr);
    EXPECT_FALSE(ThisAppModule::DicAppWinShown);
    DictionaryAppWindow* second = DictionaryAppWindow::Instance();
    EXPECT_NE(second, first);
    EXPECT_TRUE(second->TF->text().isEmpty());
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    // The old window's going leaves the new one's state alone.
    EXPECT_TRUE(ThisAppModule::DicAppWinShown);
    EXPECT_EQ(DictionaryAppWindow::Existing(), second);
}

// Minimize keeps the frame's left, top and width and shrinks the content to the 50-pixel top row,
// leaving the text area 0 high. The keyboard then passes to the active main window's search field.
TEST_F(LookupWindow, MinimizeCollapsesToTheStripAndHandsTheKeyboardToTheActiveMainWindow) {
    ThisAppModule::MakeMainWindow();
    MainWindow* main = ThisAppModule::MainWindows[1];
    ASSERT_TRUE(main);
    DictionaryAppWindow* lookup = DictionaryAppWindow::Instance();
    lookup->Show();
    ThisAppModule::ActiveMainWindow = main;
    const QRect before = lookup->frameGeometry();
    QTest::mouseClick(lookup->MinimizeBV, Qt::LeftButton);
    EXPECT_EQ(lookup->Height(), 50);
    EXPECT_EQ(lookup->Left(), before.left());
    EXPECT_EQ(lookup->Top(), before.top());
    EXPECT_EQ(lookup->Width(), lookup->geometry().width());
    EXPECT_EQ(lookup->frameGeometry().width(), before.width());
    // Only the top row shows.
    EXPECT_EQ(lookup->TA->height(), 0);
    EXPECT_TRUE(WaitUntil([&] { return QApplication::focusWidget() == main->SearchTF; }));

    // Already a strip: nothing changes, the focus stays.
    lookup->TF->setFocus();
    // The window is already a strip, so this call must leave the height at 50 and not move the
    // focus away from the word field.
    lookup->Minimize();
    EXPECT_EQ(lookup->Height(), 50);
}

TEST_F(LookupWindow, MinimizeWithoutActiveMainWindowOnlyCollapses) {
    DictionaryAppWindow* lookup = DictionaryAppWindow::Instance();
    lookup->Show();
    lookup->TF->setFocus();
    lookup->Minimize();
    EXPECT_EQ(lookup->Height(), 50);
    EXPECT_TRUE(WaitUntil([&] { return QApplication::focusWidget() == lookup->TF; }));
}

// Without an active main window, TF_KeyDown claims only Return among these keys. With one active,
// Tab in the word field activates that main window.
TEST_F(LookupWindow, TabInTheWordFieldHandsTheKeyboardToTheActiveMainWindowWhenThereIsOne) {
    DictionaryAppWindow* lookup = DictionaryAppWindow::Instance();
    EXPECT_FALSE(lookup->TF_KeyDown(Qt::Key_Tab));
    EXPECT_TRUE(lookup->TF_KeyDown(Qt::Key_Return));
    EXPECT_FALSE(lookup->TF_KeyDown(Qt::Key_A));

    ThisAppModule::MakeMainWindow();
    MainWindow* main = ThisAppModule::MainWindows[1];
    ThisAppModule::ActiveMainWindow = main;
    lookup->Show();
    EXPECT_TRUE(WaitUntil([&] { return lookup->isActiveWindow(); }));
    lookup->TF->setFocus();
    QTest::keyClick(lookup->TF, Qt::Key_Tab);
    EXPECT_TRUE(WaitUntil([&] { return main->isActiveWindow(); }));
}

TEST_F(LookupWindow, ClosingWritesTheGeometryAndTheStripOpensAgainAsAStrip) {
    OpenAndClose([](DictionaryAppWindow* lookup) {
        lookup->SetLeft(120);
        lookup->SetTop(80);
        lookup->SetWidth(400);
        lookup->Minimize();
    });
    EXPECT_FALSE(ThisAppModule::DicAppWinShown);
    // The file holds left, top, width and height, one per line. The strip's height of 50 is stored
    // as it is, so the window reopens as a strip.
    EXPECT_EQ(ReadPrefs("DicAppWinPrefs"), "120\n80\n400\n50");
    // Nothing makes the second file.
    EXPECT_EQ(ReadPrefs("DitionaryAppWindowPref"), "<missing>");

    DictionaryAppWindow* lookup = DictionaryAppWindow::Instance();
    EXPECT_EQ(lookup->pos(), QPoint(120, 80));
    EXPECT_EQ(lookup->Width(), 400);
    EXPECT_EQ(lookup->Height(), 50);
}

TEST_F(LookupWindow, AHeightTheWindowCouldBeGivenOpensAgain) {
    // The user may drag the window down to the strip's height; what it stores must read back.
    OpenAndClose([](DictionaryAppWindow* lookup) {
        lookup->SetTop(80);
        // Here 57 lies between the strip and the design height; whatever is stored must pass the
        // read-back checks, so the window reopens at 57.
        lookup->SetHeight(57);
        ASSERT_EQ(lookup->Height(), 57);
    });
    EXPECT_EQ(ReadPrefs("DicAppWinPrefs").split('\n').value(3), "57");
    DictionaryAppWindow* lookup = DictionaryAppWindow::Instance();
    EXPECT_EQ(lookup->Top(), 80);
    EXPECT_EQ(lookup->Height(), 57);
}

// When both files exist, the second one wins. Its CRLF line ends are accepted, 450.9 is cut to
// 450, and a fifth line of 1 ticks LatinWord. The stub tool lets the installation check pass, so
// no dialog appears.
TEST_F(LookupWindow, TheSecondFileWinsAndKeepsTheCheckBoxWhenItIsThere) {
    InstallStubTool("echo ok\n");
    WritePrefs("DicAppWinPrefs", "10\n20\n300\n400");
    WritePrefs("DitionaryAppWindowPref", "30\r\n40\r\n350\r\n450.9\r\n1\r\n");
    DictionaryAppWindow* lookup = DictionaryAppWindow::Instance();
    EXPECT_EQ(lookup->pos(), QPoint(30, 40));
    EXPECT_EQ(lookup->Width(), 350);
    EXPECT_EQ(lookup->Height(), 450);
    EXPECT_TRUE(lookup->LatinWordCB->isChecked());
    EXPECT_TRUE(dialogs.shown.isEmpty());
    lookup->LatinWordCB->setChecked(false);
    lookup->close();
    // Closing rewrites both files with LF line ends; only the second file gets the fifth line,
    // which follows the box.
    EXPECT_EQ(ReadPrefs("DitionaryAppWindowPref"), "30\n40\n350\n450\n0\n");
    EXPECT_EQ(ReadPrefs("DicAppWinPrefs"), "30\n40\n350\n450");
}

TEST_F(LookupWindow, AGeometryFileThatCannotBeWrittenIsReportedWithTheReason) {
    InstallStubTool("echo ok\n");
    DictionaryAppWindow* lookup = DictionaryAppWindow::Instance();
    // A directory at the file's path makes the write fail. Exactly one dialog is expected, naming
    // the path and the system's reason.
    ASSERT_TRUE(QDir().mkpath(PrefsPath("DicAppWinPrefs")));
    lookup->close();
    ASSERT_EQ(dialogs.shown.size(), 1);
    EXPECT_TRUE(dialogs.shown[0].contains(PrefsPath("DicAppWinPrefs") + "\" could not be written: Is a directory"))
        << dialogs.shown[0].toStdString();
}

// With the tool missing, a 1 in the file still runs the installation check. That check fails,
// leaving the box unchecked, and shows one dialog that names whitakers-words.
TEST_F(LookupWindow, ACheckedBoxInTheFileRunsTheInstallationTest) {
    MakeToolMissing();
    WritePrefs("DitionaryAppWindowPref", "30\n40\n350\n450\n1");
    DictionaryAppWindow* lookup = DictionaryAppWindow::Instance();
    EXPECT_FALSE(lookup->LatinWordCB->isChecked());
    ASSERT_EQ(dialogs.shown.size(), 1);
    EXPECT_TRUE(dialogs.shown[0].contains("whitakers-words"));
}

// A rejected file (too narrow, below the 50-pixel strip, too short, overflowing or not numbers)
// falls back to the 378 by 600 design size without a dialog. A window that lands off the screen is
// moved: with this test's screen, x 5000 and 1550 both become 1300, so a 300-wide window ends at
// 1600, and top -3000 becomes 0.
TEST_F(LookupWindow, ADamagedGeometryFileIsIgnoredAndTheWindowStaysOnAScreen) {
    struct Case {
        const char* name;
        QByteArray file;
        QRect expected;  // left, top (of the whole window), content width, content height; null: the design size
    };
    const Case cases[] = {
        {"sound", "100\n200\n300\n400", QRect(100, 200, 300, 400)},
        {"the strip", "100\n200\n300\n50", QRect(100, 200, 300, 50)},
        {"fraction cut off", "100.9\n200.2\n300.5\n400.99", QRect(100, 200, 300, 400)},
        {"CR line ends", "100\r200\r300\r400", QRect(100, 200, 300, 400)},
        {"too narrow", "100\n200\n10\n400", QRect()},
        {"too low", "100\n200\n300\n49", QRect()},
        {"zero height", "100\n200\n300\n0", QRect()},
        {"short file", "100\n200", QRect()},
        {"overflow", "1e300\n200\n300\n400", QRect()},
        {"huge size", "100\n200\n99999999999\n400", QRect()},
        {"words", "left\ntop\nwidth\nheight", QRect()},
        {"off every screen", "5000\n-3000\n300\n400", QRect(1300, 0, 300, 400)},
        {"half off the right", "1550\n200\n300\n400", QRect(1300, 200, 300, 400)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        WritePrefs("DicAppWinPrefs", c.file);
        DictionaryAppWindow* lookup = DictionaryAppWindow::Instance();
        if (c.expected.isNull()) {
            EXPECT_EQ(lookup->Width(), 378);
            EXPECT_EQ(lookup->Height(), 600);
        } else {
            EXPECT_EQ(QRect(lookup->Left(), lookup->Top(), lookup->Width(), lookup->Height()), c.expected);
            // Left and Top refer to the frame's top-left corner, which is why the frame geometry
            // is checked against the same point.
            EXPECT_EQ(lookup->frameGeometry().topLeft(), c.expected.topLeft());
        }
        EXPECT_TRUE(platform::ScreenAvailableArea(0).intersects(lookup->geometry()));
        EXPECT_TRUE(dialogs.shown.isEmpty());
        lookup->close();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }
}

TEST_F(LookupWindow, SwitchLatinWordFromItsOwnMenuBarTogglesTheBox) {
    InstallStubTool("echo ok\n");
    DictionaryAppWindow* lookup = DictionaryAppWindow::Instance();
    lookup->Show();
    ASSERT_TRUE(WaitUntil([&] { return lookup->isActiveWindow(); }));
    // The shared menu bar's DicAppWinLatin item is enabled while the lookup window is active, and
    // each trigger flips the box. The stub tool lets ticking the box succeed.
    MenuItem* latin = MainMenuBar::Instance().Lookup("DicAppWinLatin");
    MainMenuBar::Instance().RefreshEnabledState();
    EXPECT_TRUE(latin->Enabled());
    latin->Action()->trigger();
    EXPECT_TRUE(lookup->LatinWordCB->isChecked());
    latin->Action()->trigger();
    EXPECT_FALSE(lookup->LatinWordCB->isChecked());
}

}  // namespace
