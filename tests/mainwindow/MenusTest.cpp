// The window's menu commands and its enabling rule, state by state.
#include "MainWindowFixture.h"

#include "appservices/MenuItem.h"

#include <QSignalBlocker>

class MenusTest : public MainWindowFixture {};

// Each case builds one state on a fresh window, then runs the enabling rule and compares every
// command's flag. Across the table, ChangeDic 2 and 3 are off only in edition mode, and the page
// commands are off only when the PDF view is null while viewer 0 is shown.
TEST_F(MenusTest, TheEnablingRuleFollowsTheWindowsState) {
    struct Expected {
        bool pages, setGroup, editMode, browseMode, changeDic01, changeDic23, fromPdf;
    };
    struct Case {
        const char* state;
        std::function<void(MainWindow*)> make;
        Expected expected;
    };
    // Group "Full" holds one dictionary, X. "Empty" is a group folder with no dictionary in it.
    WriteDictionary("Full", "X");
    folder.MakeFolder("program/DictionaryGroupFolder/Empty");
    const Case cases[] = {
        {"no group yet", [](MainWindow*) {}, {true, false, false, false, false, true, false}},
        {"a group without dictionaries",
         [this](MainWindow* w) { ChooseGroup(w, "Empty"); },
         {true, true, false, false, false, true, false}},
        {"browsing a dictionary",
         [this](MainWindow* w) { ChooseGroup(w, "Full"); },
         {true, true, true, false, true, true, true}},
        {"edition mode",
         [this](MainWindow* w) {
             ChooseGroup(w, "Full");
             w->ModeConfiguration(1);
         },
         {true, false, false, true, false, false, false}},
        {"after the order dialog rewrote the group",
         [this](MainWindow* w) {
             ChooseGroup(w, "Full");
             QSignalBlocker quiet(w->DicPU);
             w->DicPU->SetListIndex(-1);
         },
         {true, true, true, false, true, true, false}},
        {"the PDF view shown but not made",
         [](MainWindow* w) { w->PDFView = nullptr; },
         {false, false, false, false, false, true, false}},
        {"the canvas shown without a PDF view",
         [](MainWindow* w) {
             w->PDFView = nullptr;
             w->ViewerIndex = 1;
         },
         {true, false, false, false, false, true, false}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.state);
        MainWindow* window = NewWindow();
        // The view pointer is kept here because two cases null it. It is put back before the
        // window closes.
        MyPDFView* view = window->PDFView;
        c.make(window);
        // The rule sets it whatever it was.
        window->EditStartSearch()->SetEnabled(false);
        window->Event_EnableMenuItems();
        const Expected& e = c.expected;
        // The eight page commands, codes 0 to 7, always share one expected value.
        for (int code = 0; code <= 7; ++code) {
            EXPECT_EQ(window->PageManipulation(code)->Enabled(), e.pages) << code;
        }
        EXPECT_EQ(window->DictionarySetdictionarygroup()->Enabled(), e.setGroup);
        EXPECT_EQ(window->FileEditDictionaryMode()->Enabled(), e.editMode);
        EXPECT_EQ(window->FileBrowsemode()->Enabled(), e.browseMode);
        EXPECT_EQ(window->ChangeDic(0)->Enabled(), e.changeDic01);
        EXPECT_EQ(window->ChangeDic(1)->Enabled(), e.changeDic01);
        EXPECT_EQ(window->ChangeDic(2)->Enabled(), e.changeDic23);
        EXPECT_EQ(window->ChangeDic(3)->Enabled(), e.changeDic23);
        EXPECT_EQ(window->DicAppWinfromPDF()->Enabled(), e.fromPdf);
        EXPECT_TRUE(window->EditStartSearch()->Enabled());
        // Restores the view, viewer 0 and browse mode, so every window closes from an ordinary
        // browse state whatever its case changed.
        window->PDFView = view;
        window->ViewerIndex = 0;
        window->ModeConfiguration(0);
        window->close();
    }
    // Drops any dialogs recorded while the cases ran, since this test checks none of them.
    dialogs.shown.clear();
}

// The twelve names must all be bound. Only eight of them are run below.
TEST_F(MenusTest, TwelveCommandsAreBoundAndReportThemselvesHandled) {
    MainWindow* window = NewWindow();
    const char* const names[] = {"PageManipulation",
                                 "DictionarySetdictionarygroup",
                                 "FileEditDictionaryMode",
                                 "FileBrowsemode",
                                 "ChangeDic",
                                 "EditSearchPDF",
                                 "DicAppWinfromPDF",
                                 "EditSelectAll",
                                 "EditStartSearch",
                                 "DictionaryExportdictionaries",
                                 "DictionaryOpenDictionaryGroupFolder",
                                 "DicAppWinLatin"};
    for (const char* name : names) {
        EXPECT_TRUE(window->MenuHandlers().Has(name)) << name;
    }
    // Commands that need no state, run with none.
    for (const char* name : {"PageManipulation", "FileEditDictionaryMode", "FileBrowsemode", "ChangeDic",
                             "EditSearchPDF", "EditSelectAll", "EditStartSearch", "DicAppWinfromPDF"}) {
        // The bound handler is called with 0. A true result is the handler reporting the command
        // as handled.
        EXPECT_TRUE((*window->MenuHandlers().Find(name))(0)) << name;
    }
    // Run with no group or dictionary, none of the eight commands may show a dialog.
    EXPECT_TRUE(dialogs.shown.isEmpty());
}

TEST_F(MenusTest, FocusCommandsAndSelectAll) {
    MainWindow* window = NewWindow();
    window->Show();
    // Focus only moves inside an active window, so the window is shown and waited on before the
    // focus commands run.
    ASSERT_TRUE(QTest::qWaitForWindowActive(window, 60000));
    EXPECT_TRUE(window->_EditSearchPDF_Action());
    EXPECT_TRUE(window->SearchPDF->hasFocus());
    EXPECT_TRUE(window->_EditStartSearch_Action());
    EXPECT_TRUE(window->SearchTF->hasFocus());
    // Select All selects the focused field's text, from the keys as from the menu.
    window->SearchTF->setText("amicus");
    // With the text deselected, the full selection checked next can only come from Ctrl+A.
    window->SearchTF->deselect();
    QTest::keyClick(window->SearchTF, Qt::Key_A, Qt::ControlModifier);
    EXPECT_EQ(window->SearchTF->selectedText(), "amicus");
}
