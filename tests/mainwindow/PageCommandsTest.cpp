// The page commands in both viewers, from the buttons, the menu and the keys, with and without a dictionary.
#include "MainWindowFixture.h"

#include "app/MainMenuBar.h"
#include "display/MyPDFView.h"
#include "display/NewSmartCanvas.h"
#include "platform/pdf/PdfDocument.h"

#include <QScrollBar>

class PageCommandsTest : public MainWindowFixture {
  protected:
    static int ViewPage(MainWindow* window) { return window->PDFdoc->indexForPage(window->PDFView->currentPage()); }

    /// The PDF view's vertical scroll position.
    static int ScrollY(MainWindow* window) { return window->PDFView->verticalScrollBar()->value(); }

    /// A window showing page 2 of the sample "Lexicon Latinum" at page width (so the page scrolls).
    MainWindow* LexiconWindow() {
        WriteSampleGroups();
        MainWindow* window = NewWindow();
        ChooseGroup(window, "1 Latin");
        ChooseDictionary(window, "Lexicon Latinum");
        TypeAndReturn(window, "caelum");
        return window;
    }
};

TEST_F(PageCommandsTest, InAPdfTheViewTurnsItsOwnPagesAndTheEntryStays) {
    MainWindow* window = LexiconWindow();
    DicItem* item = window->DicItems[1].get();
    const int entry = item->CurrentNum;
    const int start = ViewPage(window);
    window->PDFPageSizeSelection->Click(1);

    // A button and the menu item of the same code do the same.
    window->PageBT(1)->Action();
    EXPECT_EQ(ViewPage(window), start + 1);
    EXPECT_EQ(ScrollY(window), 0);  // the top of the new page
    window->_PageManipulation_Action(1);
    EXPECT_EQ(ViewPage(window), start + 2);
    window->_PageManipulation_Action(0);
    EXPECT_EQ(ViewPage(window), start + 1);
    EXPECT_EQ(item->CurrentNum, entry);

    window->PDFPage(3);
    const int bottom = ScrollY(window);
    EXPECT_GT(bottom, 0);
    EXPECT_EQ(bottom, window->PDFView->verticalScrollBar()->maximum());
    window->PDFPage(2);
    EXPECT_EQ(ScrollY(window), 0);

    window->PDFPage(7);
    EXPECT_EQ(ViewPage(window), window->PDFdoc->pageCount() - 1);
    window->PDFPage(5);  // back through the view's history
    EXPECT_EQ(ViewPage(window), start + 1);
    window->PDFPage(4);
    EXPECT_EQ(ViewPage(window), window->PDFdoc->pageCount() - 1);
    window->PDFPage(6);
    EXPECT_EQ(ViewPage(window), 0);
    EXPECT_EQ(item->CurrentNum, entry);
    EXPECT_TRUE(dialogs.shown.isEmpty());
}

TEST_F(PageCommandsTest, CtrlArrowsTurnPagesAlsoFromTheSearchField) {
    MainWindow* window = LexiconWindow();
    window->Show();
    ASSERT_TRUE(QTest::qWaitForWindowActive(window));
    const int start = ViewPage(window);
    window->SearchTF->setFocus();
    window->SearchTF->setText("word");
    window->SearchTF->setCursorPosition(2);
    QTest::keyClick(window->SearchTF, Qt::Key_Right, Qt::ControlModifier);
    EXPECT_EQ(ViewPage(window), start + 1);
    QTest::keyClick(window->SearchTF, Qt::Key_Right, Qt::ControlModifier);
    QTest::keyClick(window->SearchTF, Qt::Key_Left, Qt::ControlModifier);
    EXPECT_EQ(ViewPage(window), start + 1);
    // The caret did not move with them; a plain arrow still moves it.
    EXPECT_EQ(window->SearchTF->cursorPosition(), 2);
    QTest::keyClick(window->SearchTF, Qt::Key_Right);
    EXPECT_EQ(window->SearchTF->cursorPosition(), 3);
}

TEST_F(PageCommandsTest, OneFilePerPageStepsTheDictionaryInThePdfView) {
    WriteIndexedDictionary("A", "Files", {"A", "B", "C"}, {"p1.pdf", "p2.pdf", "p3.pdf"},
                           {"p1.pdf", "p2.pdf", "p3.pdf"});
    MainWindow* window = NewWindow();
    ChooseGroup(window, "A");
    TypeAndReturn(window, "a");
    DicItem* item = window->DicItems[0].get();
    ASSERT_EQ(window->ViewerIndex, 0);
    ASSERT_FALSE(item->PdfPageMode);
    window->PDFPage(0);  // at the first entry: nothing new
    EXPECT_EQ(item->CurrentNum, 0);
    EXPECT_TRUE(window->PDFdocFiPath.endsWith("p1.pdf"));
    window->PDFPage(1);
    EXPECT_EQ(item->CurrentNum, 1);
    EXPECT_TRUE(window->PDFdocFiPath.endsWith("p2.pdf"));
    window->Timer1_Action();
    EXPECT_TRUE(window->windowTitle().endsWith("      ◆ CURRENT PAGE IMAGE: p2.pdf"));
}

TEST_F(PageCommandsTest, InTheCanvasStepsLoadTheNewEntrysPage) {
    struct Case {
        const char* name;
        QStringList entries;
        QStringList files;
    };
    // Pictures, and pages of a PDF shown in the canvas (its second dot field is not "pdf").
    const Case cases[] = {
        {"Pictures", {"p1.png", "p2.png", "p3.png"}, {"p1.png", "p2.png", "p3.png"}},
        {"PdfPages", {"my.lexicon.pdf#1", "my.lexicon.pdf#2", "my.lexicon.pdf#3"}, {"my.lexicon.pdf"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        WriteIndexedDictionary(c.name, "D", {"A", "B", "C"}, c.entries, c.files);
        MainWindow* window = NewWindow();
        ChooseGroup(window, c.name);
        TypeAndReturn(window, "a");
        DicItem* item = window->DicItems[0].get();
        ASSERT_EQ(window->ViewerIndex, 1);
        const QImage first = window->Viewer_Canvas->SC_Pict;
        ASSERT_FALSE(first.isNull());
        window->PageBT(1)->Action();
        EXPECT_EQ(item->CurrentNum, 1);
        window->Viewer_Canvas->WaitUntilLoaded();
        EXPECT_NE(window->Viewer_Canvas->SC_Pict, first);
        window->PDFPage(7);
        EXPECT_EQ(item->CurrentNum, 2);
        window->PDFPage(1);  // at the last entry
        EXPECT_EQ(item->CurrentNum, 2);
        window->PDFPage(6);
        EXPECT_EQ(item->CurrentNum, 0);
        window->Viewer_Canvas->WaitUntilLoaded();
        EXPECT_EQ(window->Viewer_Canvas->SC_Pict, first);
        EXPECT_TRUE(dialogs.shown.isEmpty());
        window->PDFPage(4);
        window->PDFPage(5);
        EXPECT_EQ(dialogs.shown, QStringList(2, "This function is available only on MacOS."));
        dialogs.shown.clear();
        window->close();
    }
}

TEST_F(PageCommandsTest, WithoutADictionaryOnlyTheViewsOwnCommandsAct) {
    MainWindow* window = LexiconWindow();
    const int start = ViewPage(window);
    window->DicItems[1].reset();  // as the order dialog leaves it
    window->PDFPage(1);
    EXPECT_EQ(ViewPage(window), start + 1);
    window->PDFPage(7);
    EXPECT_EQ(ViewPage(window), window->PDFdoc->pageCount() - 1);

    // In the canvas the steps need a dictionary; scrolling and the message do not.
    WriteIndexedDictionary("B", "D", {"A", "B"}, {"p1.png", "p2.png"}, {"p1.png", "p2.png"});
    MainWindow* canvas = NewWindow();
    ChooseGroup(canvas, "B");
    TypeAndReturn(canvas, "b");
    canvas->DicItems[0].reset();
    for (int code : {0, 1, 2, 3, 6, 7}) {
        canvas->PDFPage(code);
    }
    EXPECT_TRUE(dialogs.shown.isEmpty());
    canvas->PDFPage(4);
    EXPECT_EQ(dialogs.shown.size(), 1);
}
