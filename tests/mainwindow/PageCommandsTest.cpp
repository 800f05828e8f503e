// The page commands in both viewers, from the buttons, the menu and the keys, with and without a dictionary.
#include "MainWindowFixture.h"

#include "appservices/MainMenuBar.h"
#include "display/MyPDFView.h"
#include "display/NewSmartCanvas.h"
#include "platform/pdf/PdfDocument.h"
#include "support/DisplayWaits.h"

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
    ASSERT_TRUE(MakeActive(window));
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
    WaitForPdf(window);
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
        TypeAndReturnUntilLoaded(window, "a");
        DicItem* item = window->DicItems[0].get();
        ASSERT_EQ(window->ViewerIndex, 1);
        const QImage first = window->Viewer_Canvas->SC_Pict;
        ASSERT_FALSE(first.isNull());
        window->PageBT(1)->Action();
        EXPECT_EQ(item->CurrentNum, 1);
        testing_support::WaitUntilLoaded(*window->Viewer_Canvas);
        EXPECT_NE(window->Viewer_Canvas->SC_Pict, first);
        window->PDFPage(7);
        EXPECT_EQ(item->CurrentNum, 2);
        window->PDFPage(1);  // at the last entry
        EXPECT_EQ(item->CurrentNum, 2);
        window->PDFPage(6);
        EXPECT_EQ(item->CurrentNum, 0);
        testing_support::WaitUntilLoaded(*window->Viewer_Canvas);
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

TEST_F(PageCommandsTest, StepsOnATwoSectionIndexShowTheNeighbouringPages) {
    struct Case {
        const char* name;
        QStringList entries;  ///< the three pages; the index lists them twice
        QStringList files;
        int viewer;
    };
    struct Step {
        int code;
        int entry;  ///< the index entry current afterwards
    };
    // In the headword section, where words are found. The canvas also steps to the first and last entry;
    // the PDF view gives those codes to its own document.
    const std::vector<Step> canvasSteps{{1, 5}, {1, 5}, {0, 4}, {7, 5}, {6, 0}, {0, 0}};
    const std::vector<Step> viewSteps{{1, 5}, {1, 5}, {0, 4}, {0, 3}};
    const Case cases[] = {
        {"PicturesInTheCanvas", {"p1.png", "p2.png", "p3.png"}, {"p1.png", "p2.png", "p3.png"}, 1},
        {"PdfPagesInTheCanvas", {"my.lexicon.pdf#1", "my.lexicon.pdf#2", "my.lexicon.pdf#3"}, {"my.lexicon.pdf"}, 1},
        {"WholeFilePdfs", {"p1.pdf", "p2.pdf", "p3.pdf"}, {"p1.pdf", "p2.pdf", "p3.pdf"}, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        WriteIndexedDictionary(c.name, "D", {"1", "2", "3", "A", "B", "C"}, c.entries + c.entries, c.files);
        MainWindow* window = NewWindow();
        ChooseGroup(window, c.name);
        // The page on screen, as the entry that names it.
        auto shown = [&] {
            if (window->ViewerIndex == 1) {
                const QString file = window->Viewer_Canvas->PictureFi.Name();
                return file.endsWith(".pdf") ? file + "#" + QString::number(window->Viewer_Canvas->PageNum) : file;
            }
            return window->PDFdoc ? QFileInfo(window->PDFdocFiPath).fileName() : QString();
        };
        TypeAndReturn(window, "b");
        DicItem* item = window->DicItems[0].get();
        ASSERT_EQ(window->ViewerIndex, c.viewer);
        ASSERT_EQ(item->CurrentNum, 4);
        EXPECT_EQ(shown(), c.entries[1]);

        for (const Step& step : c.viewer == 1 ? canvasSteps : viewSteps) {
            SCOPED_TRACE(testing::Message() << "code " << step.code << " to " << step.entry);
            window->PageBT_Action(step.code);
            WaitForPdf(window);
            EXPECT_EQ(item->CurrentNum, step.entry);
            EXPECT_EQ(shown(), c.entries[step.entry % 3]);
        }
        // A page number looked up lands in the page-number section, and steps go on from there.
        TypeAndReturn(window, "3");
        ASSERT_EQ(item->CurrentNum, 2);
        window->_PageManipulation_Action(0);
        WaitForPdf(window);
        EXPECT_EQ(item->CurrentNum, 1);
        EXPECT_EQ(shown(), c.entries[1]);
        EXPECT_TRUE(dialogs.shown.isEmpty()) << dialogs.shown.join('|').toStdString();
        window->close();
    }
}

TEST_F(PageCommandsTest, InTheCanvasPageTopAndBottomScrollThePicture) {
    WriteSampleGroups();
    MainWindow* window = NewWindow();
    ASSERT_TRUE(ResizeContent(window, 700, 550));
    ChooseGroup(window, "1 Latin");
    ChooseDictionary(window, "Atlas Antiquus");
    window->PDFPageSizeSelection->Click(1);
    TypeAndReturn(window, "gallia");
    ASSERT_EQ(window->ViewerIndex, 1);
    NewSmartCanvas* canvas = window->Viewer_Canvas;
    ASSERT_EQ(canvas->SC_DisplayMode, 1);
    // The canvas finds its scale when it paints.
    window->Show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(window, 60000));
    ASSERT_TRUE(WaitUntil([&] { return canvas->SC_Ratio > 0; }));
    // At page width the picture is taller than the canvas, so there is somewhere to scroll.
    ASSERT_GT(canvas->SC_Pict.height() * canvas->SC_Ratio, canvas->height());
    ASSERT_EQ(canvas->SC_ScrollPosition[1], 0);

    window->PageBT_Action(3);  // page bottom: one screen down
    const int down = canvas->SC_ScrollPosition[1];
    EXPECT_GT(down, 0);
    window->_PageManipulation_Action(3);
    const int bottom = canvas->SC_ScrollPosition[1];
    EXPECT_GT(bottom, down);
    window->PageBT_Action(2);  // page top: one screen up
    EXPECT_LT(canvas->SC_ScrollPosition[1], bottom);
    window->_PageManipulation_Action(2);
    EXPECT_EQ(canvas->SC_ScrollPosition[1], 0);
    EXPECT_TRUE(dialogs.shown.isEmpty());
}
