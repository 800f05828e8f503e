// The keyboard after a pop-up list or menu of the main window closes: however it closes, what the user types
// next goes where it went before the click (the word field while browsing), not to the pop-up; a pop-up
// takes the keyboard only by Tab.
#include "MainWindowFixture.h"

#include <QAbstractItemView>
#include <QMenu>
#include <QTimer>

namespace {

/// The ways a pop-up's list closes.
enum class Closing { RowShownPickedAgain, Escape, ClickOutside, AnotherRow };

const char* NameOf(Closing closing) {
    switch (closing) {
        case Closing::RowShownPickedAgain:
            return "the row shown picked again";
        case Closing::Escape:
            return "Escape";
        case Closing::ClickOutside:
            return "a click outside";
        case Closing::AnotherRow:
            return "another row";
    }
    return "";
}

/// Closes the open list of the pop-up menu as the user does; another row is the one given, else the one
/// after the row shown.
void CloseList(PopupMenu* popup, Closing closing, int anotherRow = -1) {
    QAbstractItemView* list = popup->view();
    switch (closing) {
        case Closing::RowShownPickedAgain:
            QTest::keyClick(list, Qt::Key_Return);
            break;
        case Closing::Escape:
            QTest::keyClick(list, Qt::Key_Escape);
            break;
        case Closing::ClickOutside:
            // A press outside a pop-up window goes to the pop-up, which closes at it.
            QTest::mouseClick(list->window(), Qt::LeftButton, {}, QPoint(-20, -20));
            break;
        case Closing::AnotherRow:
            if (anotherRow < 0) {
                anotherRow = (popup->ListIndex() + 1) % popup->ListCount();
            }
            list->setCurrentIndex(list->model()->index(anotherRow, 0));
            QTest::keyClick(list, Qt::Key_Return);
            break;
    }
}

}  // namespace

class PopupKeyboardTest : public MainWindowFixture {
  protected:
    /// A window browsing "1 Latin", active, the keyboard in the word field.
    MainWindow* BrowsingWindow() {
        WriteSampleGroups();
        MainWindow* window = NewWindow();
        ChooseGroup(window, "1 Latin");
        window->Show();
        EXPECT_TRUE(MakeActive(window));
        window->SearchTF->setFocus();
        EXPECT_EQ(QApplication::focusWidget(), window->SearchTF);
        return window;
    }

    /// Clicks the pop-up menu as the user does, so that its list opens, and closes the list.
    static void ClickAndClose(PopupMenu* popup, Closing closing, int anotherRow = -1) {
        QTest::mouseClick(popup, Qt::LeftButton);
        ASSERT_TRUE(popup->view()->isVisible()) << "the list did not open";
        ASSERT_EQ(QApplication::activePopupWidget(), popup->view()->window());
        CloseList(popup, closing, anotherRow);
        ASSERT_FALSE(popup->view()->isVisible()) << "the list did not close";
    }

    /// The offscreen platform makes a pop-up's window the active one once it handles the pop-up's events,
    /// though the pop-up is hidden by then: the window is asked to be active until it is.
    static bool ActiveAgain(QWidget* window) {
        return WaitUntil([window] {
            if (QApplication::activeWindow() != window) {
                window->activateWindow();
            }
            return QApplication::activeWindow() == window;
        });
    }

    /// The window has the keyboard in the field given, also once it is the active window again.
    static void ExpectKeyboardIn(MainWindow* window, QWidget* field) {
        EXPECT_EQ(window->focusWidget(), field);
        ASSERT_TRUE(ActiveAgain(window));
        EXPECT_EQ(QApplication::focusWidget(), field);
    }
};

TEST_F(PopupKeyboardTest, AfterTheDictionaryListClosesTheKeyboardIsInTheWordField) {
    MainWindow* window = BrowsingWindow();
    const QString shown = window->DicPU->SelectedRowValue();
    // Another complete dictionary (a folder without index files would open edition mode).
    const int another = window->DicPU->findText(shown == "Lexicon Latinum" ? "Atlas Antiquus" : "Lexicon Latinum");
    for (const Closing closing :
         {Closing::RowShownPickedAgain, Closing::Escape, Closing::ClickOutside, Closing::AnotherRow}) {
        SCOPED_TRACE(NameOf(closing));
        const int before = window->DicPU->ListIndex();
        ClickAndClose(window->DicPU, closing, another);
        WaitForPdf(window);
        EXPECT_EQ(window->DicPU->ListIndex() != before, closing == Closing::AnotherRow);
        ExpectKeyboardIn(window, window->SearchTF);
        if (closing != Closing::AnotherRow) {
            EXPECT_EQ(window->DicPU->SelectedRowValue(), shown);
        }
    }

    // What the user types next is a word in the field: no letter chooses a dictionary.
    ChooseDictionary(window, "Atlas Antiquus");
    ClickAndClose(window->DicPU, Closing::RowShownPickedAgain);
    ASSERT_TRUE(ActiveAgain(window));
    QTest::keyClicks(QApplication::focusWidget(), "lexicon");
    EXPECT_EQ(window->SearchTF->text(), "lexicon");
    EXPECT_EQ(window->DicPU->SelectedRowValue(), "Atlas Antiquus");
}

TEST_F(PopupKeyboardTest, AfterTheGroupListClosesTheKeyboardIsInTheWordField) {
    MainWindow* window = BrowsingWindow();
    const QStringList dictionaries = Rows(window->DicPU);
    for (const Closing closing : {Closing::Escape, Closing::ClickOutside}) {
        SCOPED_TRACE(NameOf(closing));
        window->SearchTF->setText("ro");
        ClickAndClose(window->DicGrPU, closing);
        ExpectKeyboardIn(window, window->SearchTF);
        QTest::keyClicks(QApplication::focusWidget(), "ma");
        // The group shown stays, with its dictionaries and the word.
        EXPECT_EQ(window->SearchTF->text(), "roma");
        EXPECT_EQ(Rows(window->DicPU), dictionaries);
    }
    // A row chosen (the list shows no row selected after the press, so the first row is the one after it).
    ClickAndClose(window->DicGrPU, Closing::AnotherRow);
    WaitForPdf(window);
    EXPECT_EQ(window->DicGrPU->SelectedRowValue(), "1 Latin");
    ExpectKeyboardIn(window, window->SearchTF);
}

TEST_F(PopupKeyboardTest, APopUpTakesTheKeyboardByTabAndKeepsItAfterItsList) {
    MainWindow* window = BrowsingWindow();
    for (QWidget* popup : std::initializer_list<QWidget*>{window->DicPU, window->DicGrPU, window->ContentsBV}) {
        EXPECT_EQ(popup->focusPolicy(), Qt::TabFocus) << popup->objectName().toStdString();
    }
    // The word field, then the dictionaries, then the groups.
    QTest::keyClick(window->SearchTF, Qt::Key_Tab);
    ASSERT_EQ(QApplication::focusWidget(), window->DicPU);
    QTest::keyClick(window->DicPU, Qt::Key_Tab);
    ASSERT_EQ(QApplication::focusWidget(), window->DicGrPU);
    QTest::keyClick(window->DicGrPU, Qt::Key_Tab, Qt::ShiftModifier);
    ASSERT_EQ(QApplication::focusWidget(), window->DicPU);

    // Opened from the keyboard and closed, the list leaves the keyboard on its pop-up, where it was.
    QTest::keyClick(window->DicPU, Qt::Key_F4);
    ASSERT_TRUE(window->DicPU->view()->isVisible());
    CloseList(window->DicPU, Closing::Escape);
    ExpectKeyboardIn(window, window->DicPU);
}

TEST_F(PopupKeyboardTest, AfterAButtonsMenuClosesTheKeyboardIsInTheWordField) {
    MainWindow* window = BrowsingWindow();
    ChooseDictionary(window, "Lexicon Latinum");
    ASSERT_TRUE(window->ContentsBV->isEnabled());
    ASSERT_GT(window->ContentsBV->MenuRowCount(), 0);
    const auto closeMenu = [](Closing closing) {
        auto* menu = qobject_cast<QMenu*>(QApplication::activePopupWidget());
        if (!menu) {
            return false;
        }
        switch (closing) {
            case Closing::Escape:
                QTest::keyClick(menu, Qt::Key_Escape);
                break;
            case Closing::ClickOutside:
                QTest::mouseClick(menu, Qt::LeftButton, {}, QPoint(-20, -20));
                break;
            default:
                QTest::keyClick(menu, Qt::Key_Down);
                QTest::keyClick(menu, Qt::Key_Return);
                break;
        }
        return true;
    };
    for (const Closing closing : {Closing::Escape, Closing::ClickOutside, Closing::AnotherRow}) {
        SCOPED_TRACE(NameOf(closing));
        ASSERT_TRUE(ActiveAgain(window));
        window->SearchTF->setFocus();
        window->ContentsBV->MenuValue = -1;
        bool opened = false;
        // The menu runs its own event loop while it is open.
        QTimer::singleShot(0, window, [&] { opened = closeMenu(closing); });
        QTest::mouseClick(window->ContentsBV, Qt::LeftButton);
        EXPECT_TRUE(opened);
        EXPECT_EQ(window->ContentsBV->MenuValue, closing == Closing::AnotherRow ? 0 : -1);
        WaitForPdf(window);
        ExpectKeyboardIn(window, window->SearchTF);
    }
}
