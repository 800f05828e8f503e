// Renumbering the printed page numbers from the selected row on, and the start values it refuses.
#include "EditionFixture.h"

#include <QDir>

class RenumberTest : public EditionFixture {
  protected:
    /// A window whose Page number list has the given number of rows, numbered "x".
    MainWindow* WindowWithPageRows(int rows) {
        WindowOnPages(rows);
        MainWindow* window = OpenForEdition();
        for (int r = 0; r < window->LB(1)->ListCount(); ++r) {
            window->LB(1)->SetCell(r, 1, "x");
        }
        return window;
    }
    void WindowOnPages(int rows) {
        QByteArray image;
        for (int i = 1; i <= rows; ++i) {
            image += "Book.pdf#" + QByteArray::number(i) + "\n";
        }
        WriteEdited(rows, image, "", QByteArray());
    }
};

TEST_F(RenumberTest, NumbersFollowTheSelectedRowWithTheWidthOfCountPlusStart) {
    struct Case {
        int rows;
        int selected;
        QString typed;
        QString firstNumbered;
        QString last;
    };
    const Case cases[] = {
        {120, 5, "1", "001", "115"}, {9, 0, "1", "01", "09"},
        {95, 0, "10", "010", "104"}, {9, 0, "2.7", "02", "10"},
        {3, 2, "7", "07", "07"},     {3, 0, " 12abc", "12", "14"},
        {3, 0, "0", "0", "2"},       {2, 1, "1e30", "1000000000000000", "1000000000000000"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.rows << " rows from " << c.selected << ", " << c.typed.toStdString());
        MainWindow* window = WindowWithPageRows(c.rows);
        Listbox* list = window->LB(1);
        list->SetListIndex(c.selected);
        window->RecountTF->setText(c.typed);
        window->EditWordsUnsaved = false;
        QTest::mouseClick(window->RecountBV, Qt::LeftButton);
        for (int r = 0; r < c.selected; ++r) {
            EXPECT_EQ(list->Cell(r, 1), "") << r;
        }
        EXPECT_EQ(list->Cell(c.selected, 1), c.firstNumbered);
        EXPECT_EQ(list->Cell(c.rows - 1, 1), c.last);
        EXPECT_EQ(list->ListIndex(), c.selected);
        EXPECT_TRUE(window->EditWordsUnsaved);
        EXPECT_TRUE(dialogs.shown.isEmpty()) << dialogs.shown.join("|").toStdString();
        Discard(window);
    }
}

TEST_F(RenumberTest, BadStartsAndNoSelectionChangeNothing) {
    struct Case {
        int selected;
        QString typed;
        QString message;
    };
    const Case cases[] = {
        {-1, "1", "Please select 1 item on the list. Form that item, the page numbering will start. "},
        {0, "abc", "\"abc\" is not a page number. Please type the number of the selected page."},
        {0, "", "\"\" is not a page number. Please type the number of the selected page."},
        {0, "-3", "The page numbering cannot start from a negative number (-3)."},
    };
    MainWindow* window = WindowWithPageRows(4);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.typed.toStdString());
        dialogs.shown.clear();
        window->EditWordsUnsaved = false;
        window->LB(1)->SetListIndex(c.selected);
        window->RecountTF->setText(c.typed);
        window->RecountBV_Action();
        EXPECT_EQ(dialogs.shown, QStringList{c.message});
        EXPECT_EQ(Rows(window->LB(1)), (QStringList{"Book.pdf#1|x", "Book.pdf#2|x", "Book.pdf#3|x", "Book.pdf#4|x"}));
        EXPECT_FALSE(window->EditWordsUnsaved);
    }
}
