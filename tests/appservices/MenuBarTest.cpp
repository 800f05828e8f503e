// The one menu bar: menus, items, texts, shortcuts, icons, item sets and lookups.
#include "app/AppFixture.h"

#include "appservices/MainMenuBar.h"

#include <QMenu>
#include <QMenuBar>
#include <functional>

namespace {

// One expected child: its name, its index or kNone, and its text and shortcut exactly as the bar
// stores them, for example "Cmd+N".
struct Row {
    const char* name;
    int index;
    QString text;
    QString shortcut;
};

// Checks a menu's title and its children in order. Every child must be auto-enabled, visible
// unless it is the Window template, and a separator exactly when its text is "-".
void ExpectMenu(const QString& name, const QString& text, const QList<Row>& expected) {
    const MenuItem* menu = MainMenuBar::Instance().Child(name);
    // An ASSERT failure here returns only from this helper, so the calling test goes on to check
    // its other menus.
    ASSERT_TRUE(menu) << name.toStdString();
    EXPECT_EQ(menu->Text(), text);
    ASSERT_EQ(menu->Children().size(), expected.size()) << name.toStdString();
    for (int i = 0; i < expected.size(); ++i) {
        const MenuItem* item = menu->Children()[i];
        SCOPED_TRACE(item->Name().toStdString());
        EXPECT_EQ(item->Name(), QLatin1String(expected[i].name));
        EXPECT_EQ(item->Index(), expected[i].index);
        EXPECT_EQ(item->Text(), expected[i].text);
        EXPECT_EQ(item->Shortcut(), expected[i].shortcut);
        EXPECT_TRUE(item->AutoEnabled());
        // Only the Window menu's template is hidden.
        EXPECT_EQ(item->Visible(), item->Name() != "WindowDicGroupWindow");
        EXPECT_EQ(item->Action()->isSeparator(), expected[i].text == "-");
    }
}

// kNone is the index carried by items that are not members of an indexed set.
constexpr int kNone = MenuItem::kNoIndex;

}  // namespace

class MenuBarTest : public AppFixture {};

TEST_F(MenuBarTest, MenusAndItemsInOrder) {
    const QList<MenuItem*>& menus = MainMenuBar::Instance().Menus();
    QStringList names;
    QList<int> indexes;
    for (const MenuItem* menu : menus) {
        names << menu->Name();
        indexes << menu->Index();
    }
    EXPECT_EQ(names, (QStringList{"FileMenu", "EditMenu", "PDFMenu", "DictionaryManipulation", "WindosManipulation",
                                  "SpecialMenu"}));
    // The PDF and Special menus carry their places in the bar; the other menus carry no index.
    EXPECT_EQ(indexes, (QList<int>{kNone, kNone, 1, kNone, kNone, 4}));

    ExpectMenu("FileMenu", "ファイル",
               {{"FileNewmainwindow", kNone, "New main window", "Cmd+N"},
                {"UntitledSeparator1", kNone, "-", ""},
                {"FileEditDictionaryMode", kNone, "Dictionary edition mode", ""},
                {"FileBrowsemode", kNone, "Browse mode", ""},
                {"UntitledSeparator2", kNone, "-", ""},
                {"FileQuit", kNone, "終了", "Cmd+Q"}});
    ExpectMenu("EditMenu", "編集",
               {{"EditUndo", kNone, "取り消す", "Cmd+Z"},
                {"EditSeparator1", kNone, "-", ""},
                {"EditCut", kNone, "カット", "Cmd+X"},
                {"EditCopy", kNone, "コピー", "Cmd+C"},
                {"EditPaste", kNone, "貼り付け", "Cmd+V"},
                {"EditClear", kNone, "削除", ""},
                {"EditSeparator2", kNone, "-", ""},
                {"EditSelectAll", kNone, "すべてを選択", "Cmd+A"},
                {"EditStartSearch", kNone, "Start Search", "Cmd+S"},
                {"EditSearchPDF", kNone, "Find in PDF", "Cmd+F"}});
    // PageManipulation is one name shared by eight members, indexes 0 to 7, and Lookup picks among
    // them by index.
    ExpectMenu("PDFMenu", "PDF",
               {{"PageManipulation", 0, "Previous page", "Cmd+LEFTARROW"},
                {"PageManipulation", 1, "Next page", "Cmd+RIGHTARROW"},
                {"PageManipulation", 2, "Page top", "Cmd+UPARROW"},
                {"PageManipulation", 3, "Page bottom", "Cmd+DOWNARROW"},
                {"PageManipulation", 4, "Forward", "Cmd+Option+LEFTARROW"},
                {"PageManipulation", 5, "Backward", "Cmd+Option+RIGHTARROW"},
                {"PageManipulation", 6, "First page", ""},
                {"PageManipulation", 7, "Last page", ""},
                {"UntitledSeparator3", kNone, "-", ""},
                {"PDFOpenwithSkim", kNone, "Open with Skim", ""}});
    // ChangeDic members appear in the order 1, 0, 3, 2, so a member's position in the menu is not
    // its index.
    ExpectMenu("DictionaryManipulation", "Dictionary",
               {{"ChangeDic", 1, "Previous Dictionary", "Cmd+Shift+UPARROW"},
                {"ChangeDic", 0, "Next Dictionary", "Cmd+Shift+DOWNARROW"},
                {"ChangeDic", 3, "Prev. Dic. + delete search word", "Cmd+Option+UPARROW"},
                {"ChangeDic", 2, "Next. Dic. + delete search word", "Cmd+Option+DOWNARROW"},
                {"UntitledSeparator", kNone, "-", ""},
                {"DictionarySetdictionarygroup", kNone, "Set dictionary group ...", ""},
                {"DictionaryOpenDictionaryGroupFolder", kNone, "Open 'DictionaryGroupFolder'", ""},
                {"DictionaryExportdictionaries", kNone, "Export dictionaries ...", ""}});
    // Before any window is made, the Window menu holds only the hidden template at index 0.
    ExpectMenu("WindosManipulation", "Window", {{"WindowDicGroupWindow", 0, "MainWindow", ""}});
    ExpectMenu("SpecialMenu", "Special",
               {{"SpecialOpenpreferencesfolder", kNone, "Open preferences folder", ""},
                {"UntitledSeparator4", kNone, "-", ""},
                {"SpecialAdvanced", kNone, "Advanced ...", ""},
                {"UntitledSeparator0", kNone, "-", ""},
                {"SpecialDictionaryAppWindow", kNone, "Show DicAppWin ...", "Cmd+d"},
                {"DicAppWinMinimize", kNone, "Minimize DicAppWin", "Cmd+Shift+M"},
                {"DicAppWinLatin", kNone, "switch LatinWord", "Cmd+L"},
                {"SpecialSearchonDicAppWin", kNone, "DicAppWin search the word", ""},
                {"SpecialMinimizeMainWindow", kNone, "MinimizeMainWindow", ""},
                {"FitToScreen", kNone, "Fit the windwo to the screen", ""},
                {"MoveTo2dWin", kNone, "Move to the 2d window", ""},
                {"UntitledSeparator5", kNone, "-", ""},
                {"SpecialBurstapdffile", kNone, "Split a pdf file", ""}});
    // SpecialSearchonDicAppWin is itself a holder of two child items.
    const MenuItem* holder = MainMenuBar::Instance().Lookup("SpecialSearchonDicAppWin");
    ASSERT_EQ(holder->Children().size(), 2);
    EXPECT_EQ(holder->Children()[0]->Text(), "of the PDF");
    EXPECT_EQ(holder->Children()[1]->Text(), "of the TextField ");
}

// The stored "Cmd" becomes Ctrl and "Option" becomes Alt, while Shift is kept; the lower-case
// "Cmd+d" still gives Ctrl+D. None of these items has an icon.
TEST_F(MenuBarTest, ShortcutsBecomeCtrlAndAlt) {
    const struct {
        const char* name;
        QKeySequence keys;
    } cases[] = {
        {"FileNewmainwindow", QKeySequence(Qt::CTRL | Qt::Key_N)},
        {"FileEditDictionaryMode", QKeySequence()},
        {"FileBrowsemode", QKeySequence()},
        {"FileQuit", QKeySequence(Qt::CTRL | Qt::Key_Q)},
        {"EditUndo", QKeySequence(Qt::CTRL | Qt::Key_Z)},
        {"EditCut", QKeySequence(Qt::CTRL | Qt::Key_X)},
        {"EditCopy", QKeySequence(Qt::CTRL | Qt::Key_C)},
        {"EditPaste", QKeySequence(Qt::CTRL | Qt::Key_V)},
        {"EditClear", QKeySequence()},
        {"EditSelectAll", QKeySequence(Qt::CTRL | Qt::Key_A)},
        {"EditStartSearch", QKeySequence(Qt::CTRL | Qt::Key_S)},
        {"EditSearchPDF", QKeySequence(Qt::CTRL | Qt::Key_F)},
        {"PDFOpenwithSkim", QKeySequence()},
        {"DictionarySetdictionarygroup", QKeySequence()},
        {"DictionaryOpenDictionaryGroupFolder", QKeySequence()},
        {"DictionaryExportdictionaries", QKeySequence()},
        {"SpecialOpenpreferencesfolder", QKeySequence()},
        {"SpecialAdvanced", QKeySequence()},
        {"SpecialDictionaryAppWindow", QKeySequence(Qt::CTRL | Qt::Key_D)},
        {"DicAppWinMinimize", QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_M)},
        {"DicAppWinLatin", QKeySequence(Qt::CTRL | Qt::Key_L)},
        {"SpecialSearchonDicAppWin", QKeySequence()},
        {"DicAppWinfromPDF", QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_D)},
        {"DicAppWinfromTF", QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::ALT | Qt::Key_D)},
        {"SpecialMinimizeMainWindow", QKeySequence()},
        {"FitToScreen", QKeySequence()},
        {"MoveTo2dWin", QKeySequence()},
        {"SpecialBurstapdffile", QKeySequence()},
    };
    for (const auto& c : cases) {
        const MenuItem* item = MainMenuBar::Instance().Lookup(QLatin1String(c.name));
        ASSERT_TRUE(item) << c.name;
        EXPECT_EQ(item->Action()->shortcut(), c.keys) << c.name;
        EXPECT_TRUE(item->Icon().isNull()) << c.name;
        // Only the items whose names begin with DicAppWinfrom sit under SpecialSearchonDicAppWin;
        // every other listed item has another parent menu.
        EXPECT_EQ(item->ParentMenu()->Name() == "SpecialSearchonDicAppWin",
                  QLatin1String(c.name).startsWith(QLatin1String("DicAppWinfrom")));
    }
    // Indexes 0 to 3 use Ctrl with an arrow, 4 and 5 use Ctrl+Alt with Left and Right, and 6 and 7
    // have no shortcut. Only indexes 0 to 3 carry icons.
    const QKeySequence pageKeys[] = {
        QKeySequence(Qt::CTRL | Qt::Key_Left),
        QKeySequence(Qt::CTRL | Qt::Key_Right),
        QKeySequence(Qt::CTRL | Qt::Key_Up),
        QKeySequence(Qt::CTRL | Qt::Key_Down),
        QKeySequence(Qt::CTRL | Qt::ALT | Qt::Key_Left),
        QKeySequence(Qt::CTRL | Qt::ALT | Qt::Key_Right),
        QKeySequence(),
        QKeySequence(),
    };
    for (int index = 0; index < 8; ++index) {
        const MenuItem* item = MainMenuBar::Instance().Lookup("PageManipulation", index);
        ASSERT_TRUE(item);
        EXPECT_EQ(item->Action()->shortcut(), pageKeys[index]) << index;
        EXPECT_EQ(!item->Icon().isNull(), index <= 3) << index;
    }
    // Index 0 is Ctrl+Shift+Down and index 1 is Ctrl+Shift+Up, which follows the menu order in
    // which index 1 comes first.
    const QKeySequence changeDicKeys[] = {
        QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_Down),
        QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_Up),
        QKeySequence(Qt::CTRL | Qt::ALT | Qt::Key_Down),
        QKeySequence(Qt::CTRL | Qt::ALT | Qt::Key_Up),
    };
    for (int index = 0; index < 4; ++index) {
        const MenuItem* item = MainMenuBar::Instance().Lookup("ChangeDic", index);
        ASSERT_TRUE(item);
        EXPECT_EQ(item->Action()->shortcut(), changeDicKeys[index]) << index;
        EXPECT_TRUE(item->Icon().isNull()) << index;
    }
}

// Lookup matches names exactly, letter case included, and answers null for an unknown name or
// index. It also finds menus: one without an index matches only a lookup given no index, so
// FileMenu at 0 fails.
TEST_F(MenuBarTest, LookupsAndTheHiddenTemplate) {
    MainMenuBar& bar = MainMenuBar::Instance();
    EXPECT_EQ(&bar, &MainMenuBar::Instance());
    EXPECT_FALSE(bar.Lookup("NoSuchItem"));
    EXPECT_FALSE(bar.Lookup("specialdictionaryappwindow"));
    EXPECT_FALSE(bar.Lookup("ChangeDic", 4));
    EXPECT_EQ(bar.Lookup("PDFMenu", 1), bar.Child("PDFMenu"));
    EXPECT_EQ(bar.Lookup("SpecialMenu", 4), bar.Child("SpecialMenu"));
    EXPECT_EQ(bar.Lookup("SpecialMenu"), bar.Child("SpecialMenu"));
    EXPECT_FALSE(bar.Lookup("PDFMenu", 4));
    EXPECT_FALSE(bar.Lookup("FileMenu", 0));
    EXPECT_EQ(bar.Lookup("ChangeDic", 1), bar.Child("DictionaryManipulation")->Children()[0]);
    const MenuItem* templateItem = bar.Lookup("WindowDicGroupWindow", 0);
    ASSERT_TRUE(templateItem);
    EXPECT_FALSE(templateItem->Visible());
    // With no window made, the Window menu has no index 1, so WindowDicGroupWindow(1) throws
    // NilObjectException.
    EXPECT_FALSE(bar.Lookup("WindowDicGroupWindow", 1));
    EXPECT_THROW(app->WindowDicGroupWindow(1), platform::NilObjectException);
}

// Every main window shows the same menu items, so a change to one item is seen in every window's
// bar.
TEST_F(MenuBarTest, OneItemStateShowsInEveryWindowsBar) {
    OpenFolders();
    ThisAppModule::MakeMainWindow();
    ThisAppModule::MakeMainWindow();
    QMenuBar* first = ThisAppModule::MainWindows[1]->menuBar();
    QMenuBar* second = ThisAppModule::MainWindows[2]->menuBar();
    // The two bars hold the same QAction objects, which is what lets the action lists be compared
    // directly.
    ASSERT_EQ(first->actions(), second->actions());

    MenuItem* entry = &app->WindowDicGroupWindow(1);
    entry->SetText("Old French");
    // The Window menu is the bar's fifth action, index 4, after File, Edit, PDF and Dictionary.
    QMenu* windowMenu = first->actions()[4]->menu();
    ASSERT_TRUE(windowMenu);
    EXPECT_EQ(windowMenu, second->actions()[4]->menu());
    QStringList shown;
    for (QAction* action : windowMenu->actions()) {
        if (action->isVisible()) {
            shown << action->text();
        }
    }
    // Setting the text changes only what is shown; the entry keeps its slot shortcut "1".
    EXPECT_EQ(shown, (QStringList{"Old French", "Main window 2"}));
    EXPECT_EQ(entry->KeyboardShortcut(), "1");
}

// Triggering an item runs the active window's handler bound to the item's name, matched without
// regard to letter case, and passes the item's index. An item the window does not handle falls to
// the application's binding.
TEST_F(MenuBarTest, ChoosingAnItemRunsTheActiveWindowsCommandThenTheApplications) {
    OpenFolders();
    ThisAppModule::MakeMainWindow();
    MainWindow* window = ThisAppModule::MainWindows[1];
    window->Show();
    ASSERT_TRUE(QTest::qWaitForWindowActive(window, 60000));

    QList<int> chosen;
    window->MenuHandlers().Bind("pagemanipulation", [&chosen](int index) {
        chosen << index;
        return true;
    });
    // States are refreshed after binding, so the item is enabled by the new handler before it is
    // triggered.
    MainMenuBar::Instance().RefreshEnabledState();
    MainMenuBar::Instance().Lookup("PageManipulation", 1)->Action()->trigger();
    EXPECT_EQ(chosen, QList<int>{1});

    // The application binds "specialDictionaryAppWindow"; the item is SpecialDictionaryAppWindow.
    ASSERT_FALSE(ThisAppModule::DicAppWinShown);
    app->SpecialDictionaryAppWindow().Action()->trigger();
    EXPECT_TRUE(ThisAppModule::DicAppWinShown);

    // Nothing is bound to "Open with Skim": it cannot be chosen.
    MainMenuBar::Instance().RefreshEnabledState();
    // An item with no handler in the window or in the application is disabled once states are
    // refreshed.
    EXPECT_FALSE(MainMenuBar::Instance().Lookup("PDFOpenwithSkim")->Enabled());
}

TEST_F(MenuBarTest, SeparatorsDrawAsPlainLines) {
    // Each separator of the bar, between two items, against a separator as the platform makes it.
    auto drawn = [](QAction* separator) {
        QMenu menu;
        menu.addAction(QStringLiteral("above"));
        if (separator) {
            menu.addAction(separator);
        } else {
            menu.addSeparator();
        }
        menu.addAction(QStringLiteral("below"));
        menu.resize(menu.sizeHint());
        return menu.grab().toImage();
    };
    const QImage plain = drawn(nullptr);
    int separators = 0;
    // The walk recurses into children, so separators in submenus are checked too. Each one must
    // hold the value "-" and draw pixel for pixel like the platform separator.
    std::function<void(const QList<MenuItem*>&)> visit = [&](const QList<MenuItem*>& items) {
        for (MenuItem* item : items) {
            if (item->IsSeparator()) {
                ++separators;
                EXPECT_EQ(item->Value(), "-");
                EXPECT_TRUE(drawn(item->Action()) == plain) << item->Name().toStdString();
            }
            visit(item->Children());
        }
    };
    visit(MainMenuBar::Instance().Menus());
    // At least one separator must be found, so a walk that visits nothing cannot pass.
    EXPECT_GT(separators, 0);
}
