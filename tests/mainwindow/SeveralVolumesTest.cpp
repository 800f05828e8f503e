// Books in several PDF files, pages at page width, and the status line of a dictionary shown in the
// canvas: the page on screen is the one the title names and the one the page commands step from.
#include "MainWindowFixture.h"

#include "dictionary/DicItem.h"
#include "display/MyPDFView.h"
#include "platform/pdf/PdfDocument.h"

class SeveralVolumesTest : public MainWindowFixture {
  protected:
    /// Two volumes of three pages each; two-section files, as the index builder writes them.
    MainWindow* TwoVolumeWindow() {
        // Pages 1 to 3 of 01.pdf and then of 02.pdf, so the fifth entry is 02.pdf#2 and the book
        // counts its pages 1 to 6 across both files.
        const QStringList entries = {"01.pdf#1", "01.pdf#2", "01.pdf#3", "02.pdf#1", "02.pdf#2", "02.pdf#3"};
        // Twelve headwords against the same six entries twice: "1" to "6" form the first section
        // and "A" to "F" the second, so "5" and "E" both lead to 02.pdf#2.
        WriteIndexedDictionary("A", "Vols", {"1", "2", "3", "4", "5", "6", "A", "B", "C", "D", "E", "F"},
                               entries + entries, {"01.pdf", "02.pdf"});
        MainWindow* window = NewWindow();
        ChooseGroup(window, "A");
        return window;
    }
    // Gives the shown page as "file#page", with the page counted from 1 as the entries are; for
    // example, view index 1 in 02.pdf gives "02.pdf#2".
    static QString Shown(MainWindow* window) {
        return QFileInfo(window->PDFdocFiPath).fileName() + "#" +
               QString::number(window->PDFView->currentPage().index() + 1);
    }
    // Runs the timer's action so that the title is rebuilt from the page now on screen, then keeps
    // only the part that describes that page.
    static QString CurrentPagePart(MainWindow* window) {
        window->Timer1_Action();
        const QString title = window->windowTitle();
        return title.mid(title.indexOf("◆ CURRENT PAGE"));
    }
};

TEST_F(SeveralVolumesTest, TheTitleNamesThePrintedPageOfTheVolumeOnScreen) {
    MainWindow* window = TwoVolumeWindow();
    TypeAndReturn(window, "e");
    // "e" is the fifth headword of the second section; the title still calls it book page 5, the
    // place it shares with "5".
    ASSERT_EQ(Shown(window), "02.pdf#2");
    EXPECT_EQ(CurrentPagePart(window), "◆ CURRENT PAGE ◆ book: 5; pdf: 2");
}

TEST_F(SeveralVolumesTest, PageStepsGoOnIntoTheNeighbouringVolume) {
    MainWindow* window = TwoVolumeWindow();
    TypeAndReturn(window, "c");
    ASSERT_EQ(Shown(window), "01.pdf#3");
    struct Step {
        int code;
        const char* shown;
        const char* book;
    };
    const Step steps[] = {
        {1, "02.pdf#1", "4"}, {1, "02.pdf#2", "5"}, {1, "02.pdf#3", "6"},
        {1, "02.pdf#3", "6"},  // the book's last page: nothing beyond, and never into the headword section
        {0, "02.pdf#2", "5"}, {0, "02.pdf#1", "4"}, {0, "01.pdf#3", "3"},
        {0, "01.pdf#2", "2"},
    };
    for (const Step& step : steps) {
        // Code 1 steps forward and 0 steps back, as the table shows; a step across the end of a
        // file opens the other volume, hence the wait.
        window->PDFPage(step.code);
        WaitForPdf(window);
        SCOPED_TRACE(step.shown);
        EXPECT_EQ(Shown(window), step.shown);
        // The pdf part is the page within its own file, for example "02.pdf#1" gives pdf 1 against
        // book 4.
        EXPECT_EQ(CurrentPagePart(window),
                  QString("◆ CURRENT PAGE ◆ book: %1; pdf: %2").arg(step.book, QString(step.shown).section('#', 1)));
    }
}

TEST_F(SeveralVolumesTest, ALookupAtPageWidthShowsThePageFromItsTop) {
    WriteIndexedDictionary("A", "D", {"A", "B", "C"}, {"book.pdf#1", "book.pdf#2", "book.pdf#3"}, {"book.pdf"});
    MainWindow* window = NewWindow();
    ChooseGroup(window, "A");
    // Display size 1 puts this dictionary's pages at page width, so a page is taller than the
    // view.
    window->DicItems[0]->PDFdisplaysize = 1;
    TypeAndReturn(window, "b");
    ASSERT_EQ(window->PDFView->currentPage().index(), 1);
    const QRectF page = window->PDFView->pageRectInViewport();
    ASSERT_GT(page.height(), window->PDFView->viewport()->height()) << "the page must overflow the view";
    EXPECT_GE(page.top(), -1.0) << "the page's top, with its first headword, is scrolled out of sight";
}

TEST_F(SeveralVolumesTest, ADictionaryInTheCanvasHasItsTitleWithoutAnyPdfOpen) {
    WriteIndexedDictionary("A", "Scans", {"1", "2", "3"}, {"my.lexicon.pdf#1", "my.lexicon.pdf#2", "my.lexicon.pdf#3"},
                           {"my.lexicon.pdf"});
    MainWindow* window = NewWindow();
    ChooseGroup(window, "A");
    TypeAndReturnUntilLoaded(window, "2");
    ASSERT_EQ(window->ViewerIndex, 1);
    ASSERT_FALSE(window->PDFdoc);
    // A title left from elsewhere, so that the expected page part can only come from the timer
    // rebuilding it from the canvas page.
    window->setWindowTitle("the title of another dictionary's page");
    EXPECT_EQ(CurrentPagePart(window), "◆ CURRENT PAGE ◆ book: 2; pdf: 2");
}
