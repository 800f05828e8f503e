// The shared bar's commands reached by real key presses, whichever window of the program is in front.
#include "app/AppFixture.h"

#include "appservices/MainMenuBar.h"
#include "display/HeadWordWin.h"
#include "reference/DictionaryAppWindow.h"
#include "tools/AdvancedWindow.h"

#include <QLineEdit>
#include <QMainWindow>
#include <QMenu>
#include <QMenuBar>
#include <QTest>
#include <vector>

namespace {

/// A window that binds one command and enables its item by a rule the test sets, as a main window
/// enables its page commands from its own state.
class CommandWindow : public QMainWindow, public MenuHandlerHost {
  public:
    CommandWindow() {
        setAttribute(Qt::WA_DeleteOnClose);
        MainMenuBar::Instance().InstallInto(menuBar());
        field = new QLineEdit(this);
        setCentralWidget(field);
        handlers.Bind(QStringLiteral("PageManipulation"), [this](int index) {
            chosen.push_back(index);
            return true;
        });
        resize(300, 200);
    }
    MenuHandlerTable& MenuHandlers() override { return handlers; }
    void Event_EnableMenuItems() override {
        for (int index = 0; index < 8; ++index) {
            MainMenuBar::Instance().Lookup(QStringLiteral("PageManipulation"), index)->SetEnabled(pageCommandsAllowed);
        }
    }

    QLineEdit* field = nullptr;
    MenuHandlerTable handlers;
    bool pageCommandsAllowed = true;
    // A std::vector: Qt 6.4's QList comparison hands memcmp a null pointer for two empty lists,
    // which the undefined-behaviour sanitizer stops on.
    std::vector<int> chosen;
};

}  // namespace

class MenuKeysTest : public AppFixture {
  protected:
    void SetUp() override {
        AppFixture::SetUp();
        OpenFolders();
    }

    /// Brings the window to the front and waits until it is the active one.
    static void Front(QWidget* window) {
        window->show();
        window->raise();
        window->activateWindow();
        ASSERT_TRUE(QTest::qWaitForWindowActive(window, 60000));
    }

    /// A key press as the user makes it, delivered to the focused control of the active window.
    static void Press(Qt::Key key, Qt::KeyboardModifiers modifiers = Qt::ControlModifier) {
        QWidget* target = QApplication::focusWidget() ? QApplication::focusWidget() : QApplication::activeWindow();
        ASSERT_TRUE(target);
        QTest::keyClick(target, key, modifiers);
    }
};

TEST_F(MenuKeysTest, ApplicationCommandsAnswerWhicheverWindowIsInFront) {
    ThisAppModule::MakeMainWindow();
    ThisAppModule::MakeMainWindow();
    const struct {
        const char* name;
        std::function<QWidget*()> open;
    } fronts[] = {
        {"main window", [] { return static_cast<QWidget*>(ThisAppModule::MainWindows[1].data()); }},
        {"lookup window", [] { return static_cast<QWidget*>(DictionaryAppWindow::Instance()); }},
        {"index builder", [] { return static_cast<QWidget*>(AdvancedWindow::Instance()); }},
        // The headword window never takes the keys: shown over the main window it serves, that one keeps them.
        {"main window under the headword window",
         [] {
             QWidget* main = ThisAppModule::MainWindows[1].data();
             HeadWordWin::Instance(main);
             return main;
         }},
    };
    for (const auto& front : fronts) {
        SCOPED_TRACE(front.name);
        QWidget* window = front.open();
        Front(window);

        // Ctrl+N: a new main window in the lowest free slot.
        const int before = OpenSlotCount();
        Press(Qt::Key_N);
        ASSERT_EQ(OpenSlotCount(), before + 1);
        ThisAppModule::MainWindows[before + 1]->close();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);

        // Ctrl+2: the second main window comes to the front.
        Front(window);
        Press(Qt::Key_2);
        EXPECT_TRUE(QTest::qWaitForWindowActive(ThisAppModule::MainWindows[2], 60000));

        // Ctrl+D: the lookup window is shown and comes to the front.
        Front(window);
        Press(Qt::Key_D);
        ASSERT_TRUE(DictionaryAppWindow::Existing());
        EXPECT_TRUE(QTest::qWaitForWindowActive(DictionaryAppWindow::Existing(), 60000));

        // Ctrl+Shift+M: the lookup window shrinks to its strip; the active main window comes forward.
        Front(window);
        Press(Qt::Key_M, Qt::ControlModifier | Qt::ShiftModifier);
        EXPECT_EQ(DictionaryAppWindow::Existing()->Height(), DictionaryAppWindow::kStripHeight);
        DictionaryAppWindow::Existing()->close();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }
}

TEST_F(MenuKeysTest, MenuKeysWinOverTheTextFieldInFront) {
    auto* window = new CommandWindow();
    Front(window);
    window->field->setText(QStringLiteral("amor"));
    window->field->setFocus();
    window->field->setCursorPosition(1);

    Press(Qt::Key_Right);
    Press(Qt::Key_Left, Qt::ControlModifier | Qt::AltModifier);
    EXPECT_EQ(window->chosen, (std::vector<int>{1, 4}));
    EXPECT_EQ(window->field->cursorPosition(), 1) << "the caret did not move";
    EXPECT_EQ(window->field->text(), "amor");

    // Keys that are no menu's stay with the field.
    Press(Qt::Key_End, Qt::NoModifier);
    EXPECT_EQ(window->field->cursorPosition(), 4);
    EXPECT_EQ(window->chosen.size(), 2u);
}

TEST_F(MenuKeysTest, TheStateAtTheKeyPressDecidesWhetherAnItemTakesItsKey) {
    // The enabled state last shown may be out of date: the window's state changed since.
    const struct {
        bool allowedNow;
        bool shownEnabled;
        bool runs;
    } cases[] = {
        {true, true, true},
        {true, false, true},
        {false, true, false},
        {false, false, false},
    };
    auto* window = new CommandWindow();
    Front(window);
    window->field->setFocus();
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << "allowed now " << c.allowedNow << ", shown enabled " << c.shownEnabled);
        window->chosen.clear();
        window->field->setText(QStringLiteral("amor"));
        window->field->setCursorPosition(1);
        window->pageCommandsAllowed = c.allowedNow;
        MainMenuBar::Instance().Lookup(QStringLiteral("PageManipulation"), 1)->SetEnabled(c.shownEnabled);

        Press(Qt::Key_Right);
        EXPECT_EQ(window->chosen, c.runs ? std::vector<int>{1} : std::vector<int>{});
        // A disabled command leaves the key to the field, as a key of no menu.
        EXPECT_EQ(window->field->cursorPosition(), c.runs ? 1 : 4);
    }
}

TEST_F(MenuKeysTest, ItemKeysWorkWhileAMenuOfTheBarIsOpen) {
    // An open menu holds the keyboard. An item's key closes every open menu and runs the item, as with no menu
    // open; a key of a disabled item leaves the menu open and runs nothing.
    auto* window = new CommandWindow();
    int quits = 0;
    window->handlers.Bind(QStringLiteral("FileQuit"), [&quits](int) {
        ++quits;
        return true;
    });
    // Wide enough for every menu of the bar to have its title there.
    window->resize(900, 200);
    Front(window);
    window->field->setFocus();
    const struct {
        const char* menu;
        const char* subMenu;  ///< an item of the menu whose own menu is opened too; nullptr for none
        Qt::Key key;
        bool pageCommandsAllowed;
        int quits;
        std::vector<int> pages;
    } cases[] = {
        {"FileMenu", nullptr, Qt::Key_Q, true, 1, {}},
        {"PDFMenu", nullptr, Qt::Key_Q, true, 1, {}},
        {"PDFMenu", nullptr, Qt::Key_Right, true, 0, {1}},
        {"SpecialMenu", "SpecialSearchonDicAppWin", Qt::Key_Q, true, 1, {}},
        {"EditMenu", nullptr, Qt::Key_Up, false, 0, {}},
    };
    MainMenuBar& bar = MainMenuBar::Instance();
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << c.menu << " open, key "
                                        << QKeySequence(c.key | Qt::ControlModifier).toString().toStdString());
        quits = 0;
        window->chosen.clear();
        window->pageCommandsAllowed = c.pageCommandsAllowed;
        QMenu* menu = bar.Child(QLatin1String(c.menu))->Menu();
        QTest::mouseClick(window->menuBar(), Qt::LeftButton, {},
                          window->menuBar()->actionGeometry(menu->menuAction()).center());
        ASSERT_TRUE(WaitUntil([menu] { return QApplication::activePopupWidget() == menu; }));
        if (c.subMenu) {
            MenuItem* holder = bar.Lookup(QLatin1String(c.subMenu));
            menu->setActiveAction(holder->Action());
            QTest::keyClick(menu, Qt::Key_Right);
            ASSERT_TRUE(WaitUntil([holder] { return QApplication::activePopupWidget() == holder->Menu(); }));
        }

        QTest::keyClick(QApplication::activePopupWidget(), c.key, Qt::ControlModifier);
        EXPECT_EQ(quits, c.quits);
        EXPECT_EQ(window->chosen, c.pages);
        const bool ran = c.quits > 0 || !c.pages.empty();
        EXPECT_EQ(QApplication::activePopupWidget() == nullptr, ran);
        while (QWidget* popup = QApplication::activePopupWidget()) {
            popup->close();
        }
    }
}
