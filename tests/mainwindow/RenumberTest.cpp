// Renumbering the printed page numbers from the selected row on, and the start values it refuses.
#include "EditionFixture.h"

#include <QDir>

// A fixture for renumbering tests; its windows come from an edited dictionary whose image list
// names one page of Book.pdf per row.
class RenumberTest : public EditionFixture {
  protected:
    /// A window whose Page number list has the given number of rows, numbered "x".
    MainWindow* WindowWithPageRows(int rows) {
        WindowOnPages(rows);
        MainWindow* window = OpenForEdition();
        // Filling column 1 with "x" on every row lets the tests tell rows left alone from rows
        // blanked or renumbered.
        for (int r = 0; r < window->LB(1)->ListCount(); ++r) {
            window->LB(1)->SetCell(r, 1, "x");
        }
        return window;
    }
    // Writes an edited dictionary of the given number of rows, row i naming page i of Book.pdf,
    // with no headwords.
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
    // Per these cases, the width is the digit count of the row count plus the start. For example,
    // 3 rows from row 2 starting at 7 gives 10, so two digits and "07". A fractional start is cut
    // ("2.7" starts at 2), and leading spaces and trailing letters are dropped (" 12abc" starts at
    // 12).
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
        // Cleared first, so that the check below proves the renumbering itself marked the list
        // unsaved.
        window->EditWordsUnsaved = false;
        QTest::mouseClick(window->RecountBV, Qt::LeftButton);
        // Rows above the selection lose their "x" and come out blank.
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

// Each refusal shows exactly one message and leaves every row, and the unsaved flag, as they were.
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
        // The same window serves every case, so the flag and the messages are reset each time.
        // Otherwise a change made by an earlier case would go unseen.
        window->EditWordsUnsaved = false;
        window->LB(1)->SetListIndex(c.selected);
        window->RecountTF->setText(c.typed);
        window->RecountBV_Action();
        EXPECT_EQ(dialogs.shown, QStringList{c.message});
        // Rows joins the cells of a row with "|", so each row still shows its page and "x".
        EXPECT_EQ(Rows(window->LB(1)), (QStringList{"Book.pdf#1|x", "Book.pdf#2|x", "Book.pdf#3|x", "Book.pdf#4|x"}));
        EXPECT_FALSE(window->EditWordsUnsaved);
    }
}

TEST_F(RenumberTest, ANumberTypedAfterARenumberingAndASaveFindsThePageItNames) {
    struct Case {
        const char* what;
        int pages;
        QStringList numbers;  ///< the page-number section before the renumbering
        QByteArray format;    ///< "format" before
        int selected;         ///< the row renumbered from
        const char* start;
        const char* typed;
        int page;  ///< the PDF page the typed number must show
        QByteArray savedFormat;
    };
    // Numbers 1 to pages, each padded with zeros to the given width; for example plain(5, 2) gives
    // "01" to "05".
    auto plain = [](int pages, int width) {
        QStringList numbers;
        for (int i = 1; i <= pages; ++i) {
            numbers << QString::number(i).rightJustified(width, QLatin1Char('0'));
        }
        return numbers;
    };
    const QStringList built{"01=0=01", "01=0=02", "01=0=03", "01=0=04", "01=0=05", "01=0=06",
                            "01=0=07", "01=0=08", "01=0=09", "01=0=10", "01=0=11", "01=0=12"};
    // Worked case: 12 rows from row 0 starting at 95 run to 106, three digits, so the saved format
    // is "000". Typed "99" is row 4, hence PDF page 5 and CurrentNum 4.
    const Case cases[] = {
        {"a wider count than the book had", 12, plain(12, 2), "00", 0, "95", "99", 5, "000"},
        {"numbers that pass a power of ten", 5, plain(5, 1), "0", 0, "8", "9", 2, "00"},
        {"numbered from the third page on", 5, plain(5, 1), "0", 2, "8", "9", 4, "00"},
        {"an index builder's numbers in three parts", 12, built, "00=0=00", 0, "1", "3", 3, "00"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        QByteArray image;
        // The index has two sections: first the page numbers, then one letter per page as
        // headwords.
        QByteArray headwords = c.numbers.join('\n').toUtf8() + '\n';
        // The image list names every page twice, once for each section.
        for (int section = 0; section < 2; ++section) {
            for (int i = 1; i <= c.pages; ++i) {
                image += "Book.pdf#" + QByteArray::number(i) + "\n";
            }
        }
        for (int i = 0; i < c.pages; ++i) {
            headwords += QByteArray(1, char('A' + i)) + "\n";
        }
        WriteEdited(c.pages, image, headwords);
        folder.WriteFile(DicFile("format"), c.format + "\n");
        MainWindow* window = OpenForEdition();
        window->LB(1)->SetListIndex(c.selected);
        window->RecountTF->setText(c.start);
        QTest::mouseClick(window->RecountBV, Qt::LeftButton);
        QTest::mouseClick(window->SaveBT(1), Qt::LeftButton);
        // The format changed with the files, the former one kept as the index files' are.
        EXPECT_EQ(Read("format"), c.savedFormat);
        // The files written before the save are kept under the "_1" names, holding exactly their
        // earlier content.
        EXPECT_EQ(Read("format_1"), c.format + "\n");
        EXPECT_EQ(Read("VelDicHeadWord_1"), headwords);
        window->ModeConfiguration(0);
        TypeAndReturn(window, c.typed);
        // A typed number must land in the page-number section, whose row r shows page r + 1.
        EXPECT_EQ(window->CurrentDicItem()->PdfPageNum, c.page);
        EXPECT_EQ(window->CurrentDicItem()->CurrentNum, c.page - 1);
        EXPECT_TRUE(dialogs.shown.isEmpty()) << dialogs.shown.join("|").toStdString();
        Discard(window);
    }
}
