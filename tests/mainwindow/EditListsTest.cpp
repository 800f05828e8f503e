// The edition lists filled from the index files: both forms, uneven files, the contents titles, and the
// Save buttons that only a whole reading enables.
#include "EditionFixture.h"

#include <QDir>

// Adds nothing to EditionFixture. Each test writes the index files with WriteEdited, opens them
// with OpenForEdition and compares the lists through Rows, where a row reads as its entry and its
// value joined by '|'.
class EditListsTest : public EditionFixture {};

// LB(1) is the page-number list, LB(0) the headword list and LB(2) the contents list. The headword
// file is split the same way as the page-entry file. In the 2n + 1 case, five entries give a first
// section of two, paired with "1" and "2", and a second of three (#3, #1, #2), paired with A, B
// and C.
TEST_F(EditListsTest, RowsFollowTheFormOfTheIndexFiles) {
    struct Case {
        const char* what;
        // Page count handed to WriteEdited.
        int pages;
        // Bytes of the page-entry file.
        QByteArray image;
        // Bytes of the headword file, read line by line beside the page entries.
        QByteArray headwords;
        QStringList pageRows;
        QStringList wordRows;
        // Size of DicImage after the fill. A one-section file is doubled, so three lines give 6.
        // The empty-line case ends at 8 for three rows, so the count is not always twice the rows.
        int dicImageAfter;
    };
    const Case cases[] = {
        {"two sections of 2n entries",
         3,
         "Book.pdf#1\nBook.pdf#2\nBook.pdf#3\nBook.pdf#1\nBook.pdf#2\nBook.pdf#3\n",
         "1\n2\n3\nA\nB\nC\n",
         {"Book.pdf#1|1", "Book.pdf#2|2", "Book.pdf#3|3"},
         {"Book.pdf#1|A", "Book.pdf#2|B", "Book.pdf#3|C"},
         6},
        {"2n + 1 entries with a repeat: the headword section has the extra one",
         3,
         "Book.pdf#1\nBook.pdf#2\nBook.pdf#3\nBook.pdf#1\nBook.pdf#2\n",
         "1\n2\nA\nB\nC\n",
         {"Book.pdf#1|1", "Book.pdf#2|2"},
         {"Book.pdf#3|A", "Book.pdf#1|B", "Book.pdf#2|C"},
         5},
        {"entries differing in letter case repeat",
         2,
         "Book.pdf#1\nBook.pdf#2\nBOOK.PDF#1\nbook.pdf#2\n",
         "1\n2\nA\nB\n",
         {"Book.pdf#1|1", "Book.pdf#2|2"},
         {"BOOK.PDF#1|A", "book.pdf#2|B"},
         4},
        {"one section: default page numbers, the entries doubled in memory",
         3,
         "Book.pdf#1\nBook.pdf#2\nBook.pdf#3\n",
         "A\nB\nC\n",
         {"Book.pdf#1|1", "Book.pdf#2|2", "Book.pdf#3|3"},
         {"Book.pdf#1|A", "Book.pdf#2|B", "Book.pdf#3|C"},
         6},
        {"a short headword file gives empty values; extra lines are not shown",
         2,
         "Book.pdf#1\nBook.pdf#2\nBook.pdf#1\nBook.pdf#2\n",
         "1\n2\nA",
         {"Book.pdf#1|1", "Book.pdf#2|2"},
         {"Book.pdf#1|A", "Book.pdf#2|"},
         4},
        {"a long headword file", 1, "Book.pdf#1\n", "A\nB\nC\n", {"Book.pdf#1|1"}, {"Book.pdf#1|A"}, 2},
        {"an empty line is no entry: the r-th entry pairs with the r-th headword line",
         3,
         "Book.pdf#1\n\nBook.pdf#2\r\nBook.pdf#3\r",
         "A\nB\nC\n",
         {"Book.pdf#1|1", "Book.pdf#2|2", "Book.pdf#3|3"},
         {"Book.pdf#1|A", "Book.pdf#2|B", "Book.pdf#3|C"},
         8},
    };
    // Each case rewrites the files and opens a new window, then discards it, so no state carries
    // from one case to the next.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        WriteEdited(c.pages, c.image, c.headwords);
        MainWindow* window = OpenForEdition();
        EXPECT_EQ(Rows(window->LB(1)), c.pageRows);
        EXPECT_EQ(Rows(window->LB(0)), c.wordRows);
        // No titles are written here, so the contents list holds one row per headword row: the
        // same entry with an empty title.
        QStringList contentsRows;
        for (const QString& row : c.wordRows) {
            contentsRows << row.section(QLatin1Char('|'), 0, 0) + QLatin1Char('|');
        }
        EXPECT_EQ(Rows(window->LB(2)), contentsRows);
        EXPECT_EQ(window->CurrentDicItem()->DicImage.size(), c.dicImageAfter);
        // A successful fill chooses row 0 in all three lists and enables all three Save buttons.
        for (int i = 0; i < 3; ++i) {
            EXPECT_EQ(window->LB(i)->ListIndex(), 0);
            EXPECT_TRUE(window->SaveBT(i)->isEnabled());
        }
        // The title is built from row 0 of the headword list: its entry and its value.
        EXPECT_EQ(window->windowTitle(),
                  "PDF Page: " + window->LB(0)->Cell(0, 0) + " //Head Word: " + window->LB(0)->Cell(0, 1));
        // Filling the lists marks nothing as unsaved.
        EXPECT_FALSE(window->EditWordsUnsaved || window->EditContentsUnsaved);
        Discard(window);
    }
}

// Ten entries give two-digit default numbers, so page 1 reads "01". One section is doubled in
// memory: 10 lines become 20.
TEST_F(EditListsTest, OneSectionNumbersTakeTheWidthOfTheEntryCount) {
    QByteArray image;
    QByteArray headwords;
    for (int i = 1; i <= 10; ++i) {
        image += "Book.pdf#" + QByteArray::number(i) + "\n";
        headwords += "W" + QByteArray::number(i) + "\n";
    }
    WriteEdited(10, image, headwords);
    MainWindow* window = OpenForEdition();
    ASSERT_EQ(window->LB(1)->ListCount(), 10);
    EXPECT_EQ(window->LB(1)->Cell(0, 1), "01");
    EXPECT_EQ(window->LB(1)->Cell(9, 1), "10");
    EXPECT_EQ(window->LB(0)->ListCount(), 10);
    EXPECT_EQ(window->CurrentDicItem()->DicImage.size(), 20);
}

// Titles are matched to headword rows by entry, letter case aside. Each row keeps the spelling
// from the page-entry file, here "BOOK.pdf#3". Of the two lines for #3, the later one ("Index")
// wins. #9 matches no row, #2 has no TAB and so gets an empty title, and the empty line is
// ignored.
TEST_F(EditListsTest, ContentsTitlesFindTheirHeadwordRows) {
    WriteEdited(3, "Book.pdf#1\nBook.pdf#2\nBook.pdf#3\nBook.pdf#1\nBook.pdf#2\nBOOK.pdf#3\n", "1\n2\n3\nA\nB\nC\n",
                "Book.pdf#1\tPraefatio\textra\n"  // text after a second TAB is dropped
                "book.pdf#3\tFirst\n"
                "Book.pdf#3\tIndex\n"    // the later line of one entry wins, letter case aside
                "Book.pdf#9\tNowhere\n"  // no such row
                "Book.pdf#2\n"           // no title field
                "\n");
    MainWindow* window = OpenForEdition();
    EXPECT_EQ(Rows(window->LB(2)), (QStringList{"Book.pdf#1|Praefatio", "Book.pdf#2|", "BOOK.pdf#3|Index"}));
    // Row 0 is chosen after the fill, so the contents field shows its title.
    EXPECT_EQ(window->EditTF(2)->text(), "Praefatio");
}

// A page-entry file of empty lines holds no entry: every list is empty with no row chosen (-1),
// and nothing can be saved.
TEST_F(EditListsTest, NoEntriesLeaveTheListsEmptyAndNothingToSave) {
    WriteEdited(2, "\n\n", "1\n");
    MainWindow* window = OpenForEdition();
    for (int i = 0; i < 3; ++i) {
        EXPECT_EQ(window->LB(i)->ListCount(), 0);
        EXPECT_EQ(window->LB(i)->ListIndex(), -1);
        EXPECT_FALSE(window->SaveBT(i)->isEnabled());
    }
}

TEST_F(EditListsTest, AFillThatFailedCannotBeSavedOverTheFiles) {
    struct Case {
        const char* what;
        // Index file replaced by a folder before the lists are filled.
        const char* unreadable;
        // Whether the headword and page-number Save buttons stay enabled.
        bool wordsSavable;
        // Rows found in the headword list after the failed fill.
        int rows;
    };
    const Case cases[] = {
        {"headwords unreadable: no row at all", "VelDicHeadWord", false, 0},
        {"contents unreadable: every row, but no title to save", "VelDicTOC", true, 2},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        WriteEdited(2, {}, {}, "Book.pdf#1\tPraefatio\n");
        // The window is opened without OpenForEdition, so the lists are filled only by the
        // Edit_MakeLists call below, after the file has been broken.
        MainWindow* window = NewWindow();
        ChooseGroup(window, "G");
        // The file turns into a folder after the dictionary was opened, so reading it now fails.
        const QString path = folder.PathOf(DicFile(QLatin1String(c.unreadable)));
        // Removing the file and making a folder at its path keeps the name in place but makes
        // reading it throw.
        ASSERT_TRUE(QFile::remove(path));
        ASSERT_TRUE(QDir().mkpath(path));
        const auto before = Files();
        EXPECT_THROW(window->Edit_MakeLists(), platform::IOException);
        // Unreadable headwords leave no rows and no word saves. Unreadable contents still fill
        // every row, but only the contents save stays disabled.
        EXPECT_EQ(window->LB(0)->ListCount(), c.rows);
        EXPECT_EQ(window->SaveBT(0)->isEnabled(), c.wordsSavable);
        EXPECT_EQ(window->SaveBT(1)->isEnabled(), c.wordsSavable);
        EXPECT_FALSE(window->SaveBT(2)->isEnabled());

        // Even asked directly, the save refuses what was not read whole and says so.
        dialogs.shown.clear();
        // The flag is set by hand, and the refused save must leave it set.
        window->EditContentsUnsaved = true;
        window->SaveBT_Action(2);
        // Headwords that were not read whole make the word save refuse too. Each refusal shows one
        // dialog, hence 1 or 2.
        if (!c.wordsSavable) {
            window->SaveBT_Action(0);
        }
        EXPECT_EQ(dialogs.shown.size(), c.wordsSavable ? 1 : 2);
        // No refused save touches any file.
        EXPECT_EQ(Files(), before);
        EXPECT_TRUE(window->EditContentsUnsaved);
        Discard(window);
    }
}
