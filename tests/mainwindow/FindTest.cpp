// Find in the PDF: both comparison options, stepping through the hits, the wrap-around after the last one,
// the find field's keys, and finds that read a long book beside the window.
#include "MainWindowFixture.h"

#include "display/MyPDFView.h"
#include "platform/BackgroundJob.h"
#include "platform/pdf/PdfDocument.h"

#include <QPageSize>
#include <QPainter>
#include <QPdfWriter>
#include <QPointer>

class FindTest : public MainWindowFixture {
  protected:
    /// A window showing page 1 of a PDF whose pages read "Le Chevalier", "rien ici", "un Chevalier".
    MainWindow* FindWindow() {
        WriteIndexedDictionary("A", "D", {"A", "B", "C"}, {"book.pdf#1", "book.pdf#2", "book.pdf#3"}, {"book.pdf"});
        EXPECT_TRUE(testing_support::WriteTextPdf(GroupPath("A") + "/D/mImg/book.pdf",
                                                  {"Le Chevalier", "rien ici", "un Chevalier"}));
        MainWindow* window = NewWindow();
        ChooseGroup(window, "A");
        TypeAndReturn(window, "a");
        return window;
    }

    /// The same pages, each with the word "Folio" in its bottom-left corner, where a page number or a
    /// printer's mark stands in a scanned book.
    MainWindow* FolioWindow() {
        WriteIndexedDictionary("A", "D", {"A", "B", "C"}, {"book.pdf#1", "book.pdf#2", "book.pdf#3"}, {"book.pdf"});
        QPdfWriter writer(GroupPath("A") + "/D/mImg/book.pdf");
        writer.setPageSize(QPageSize(QPageSize::A5));
        writer.setPageMargins(QMarginsF(0, 0, 0, 0));
        writer.setResolution(72);
        QPainter painter;
        EXPECT_TRUE(painter.begin(&writer));
        painter.setFont(QFont(QStringLiteral("DejaVu Sans"), 14));
        const QStringList pages = {"Le Chevalier", "rien ici", "un Chevalier"};
        for (int i = 0; i < pages.size(); ++i) {
            if (i > 0) {
                writer.newPage();
            }
            painter.drawText(40, 60, pages[i]);
            painter.drawText(0, writer.height() - 4, QStringLiteral("Folio"));
        }
        EXPECT_TRUE(painter.end());
        MainWindow* window = NewWindow();
        ChooseGroup(window, "A");
        TypeAndReturn(window, "a");
        const platform::PdfPage first = window->PDFdoc->pageAtIndex(0);
        EXPECT_EQ(first.selectionForWordAtPoint(1, 1).stringValue(), "Folio");
        return window;
    }

    /// A dictionary of two books, "long.pdf" (headword "A") of 200 pages whose last alone reads "Dernier mot",
    /// and "short.pdf" (headword "B"); the window has opened both and shows page 1 of the long one.
    MainWindow* LongBookWindow() {
        WriteIndexedDictionary("A", "D", {"A", "B"}, {"long.pdf#1", "short.pdf#1"}, {"long.pdf", "short.pdf"});
        QStringList pages(199, QStringLiteral("rien ici\nni ici"));
        pages << QStringLiteral("Dernier mot");
        EXPECT_TRUE(testing_support::WriteTextPdf(GroupPath("A") + "/D/mImg/long.pdf", pages));
        MainWindow* window = NewWindow();
        ChooseGroup(window, "A");
        TypeAndReturn(window, "b");
        TypeAndReturn(window, "a");
        EXPECT_EQ(window->PDFdoc->pageCount(), 200);
        return window;
    }

    /// Return in the find field with that text; the find runs on after it.
    static void PressFind(MainWindow* window, const QString& text) {
        window->SearchPDF->setFocus();
        window->SearchPDF->setText(text);
        QTest::keyClick(window->SearchPDF, Qt::Key_Return);
    }

    /// Return in the find field with that text, until what it found is shown.
    static void Find(MainWindow* window, const QString& text) {
        PressFind(window, text);
        ASSERT_TRUE(WaitUntil([window] { return !window->IsFinding(); })) << "the find never ended";
    }

    /// Until every job has ended and what they delivered is shown.
    static void WaitForAllJobs() {
        ASSERT_TRUE(WaitUntil([] { return platform::JobsRunning() == 0; }));
        QCoreApplication::processEvents();
    }

    /// The page of the view's selection; -1 when nothing is selected.
    static int SelectedPage(MainWindow* window) {
        const platform::PdfSelection selection = window->PDFView->currentSelection();
        return selection.isNull() ? -1 : selection.firstPage().index();
    }
};

TEST_F(FindTest, ReturnStepsThroughTheHitsAndWrapsAfterOneEmptyFind) {
    MainWindow* window = FindWindow();
    Find(window, "chevalier");
    EXPECT_EQ(SelectedPage(window), 0);
    EXPECT_EQ(window->PDFView->currentSelection().stringValue(), "Chevalier");
    EXPECT_EQ(window->PDFView->currentSelection().colorValue(), QColor::fromRgbF(1.0f, 0.5f, 0.2f, 1.0f));
    Find(window, "chevalier");
    EXPECT_EQ(SelectedPage(window), 2);
    EXPECT_EQ(window->PDFdoc->indexForPage(window->PDFView->currentPage()), 2);
    Find(window, "chevalier");  // no more: the selection is cleared
    EXPECT_EQ(SelectedPage(window), -1);
    window->PDFPage(6);  // nothing lies at the bottom-left corner of page 1: from the document's start
    Find(window, "chevalier");
    EXPECT_EQ(SelectedPage(window), 0);
}

TEST_F(FindTest, WithNothingSelectedTheFindStartsAtTheTopOfThePageShown) {
    MainWindow* window = FolioWindow();
    // Nothing selected on the last page: its own hit comes first.
    window->PDFPage(7);
    Find(window, "chevalier");
    EXPECT_EQ(SelectedPage(window), 2);
    // Nothing selected on the middle page: the next hit after it.
    window->PDFPage(6);
    window->PDFPage(1);
    window->PDFView->clearSelection();
    Find(window, "chevalier");
    EXPECT_EQ(SelectedPage(window), 2);

    window->PDFPage(6);
    window->PDFView->clearSelection();
    for (int round = 0; round < 2; ++round) {
        SCOPED_TRACE(round);
        Find(window, "chevalier");
        EXPECT_EQ(SelectedPage(window), 0);
        Find(window, "chevalier");
        EXPECT_EQ(SelectedPage(window), 2);
        Find(window, "chevalier");  // no more: the selection is cleared, and the next Return wraps round
        EXPECT_EQ(SelectedPage(window), -1);
    }
}

TEST_F(FindTest, LiteralCountsLetterCase) {
    struct Case {
        int option;
        const char* text;
        int page;
    };
    const Case cases[] = {
        {0, "chevalier", 0}, {0, "CHEVALIER", 0}, {1, "chevalier", -1}, {1, "Chevalier", 0}, {0, "", -1},
    };
    MainWindow* window = FindWindow();
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.text) + " option " + std::to_string(c.option));
        window->PDFView->clearSelection();
        window->SearchOptionBV->MenuValue = c.option;
        Find(window, c.text);
        EXPECT_EQ(SelectedPage(window), c.page);
    }
}

TEST_F(FindTest, AFindStartsAfterTheUsersSelection) {
    MainWindow* window = FindWindow();
    window->PDFPage(7);
    window->PDFView->setCurrentSelection(window->PDFdoc->findStringFromSelection("un", {}, 1));
    ASSERT_EQ(SelectedPage(window), 2);
    Find(window, "chevalier");
    EXPECT_EQ(SelectedPage(window), 2);
    EXPECT_EQ(window->PDFView->currentSelection().stringValue(), "Chevalier");
    // An empty text finds nothing and leaves the selection alone.
    Find(window, "");
    EXPECT_EQ(window->PDFView->currentSelection().stringValue(), "Chevalier");
}

TEST_F(FindTest, TheFindFieldsKeys) {
    MainWindow* window = NewWindow();
    window->Show();
    ASSERT_TRUE(QTest::qWaitForWindowActive(window, 60000));
    // Return before any page was shown is taken and does nothing; other keys reach the field.
    window->SearchPDF->setFocus();
    QTest::keyClicks(window->SearchPDF, "ab");
    QTest::keyClick(window->SearchPDF, Qt::Key_Return);
    EXPECT_EQ(window->SearchPDF->text(), "ab");
    EXPECT_TRUE(window->SearchPDF_KeyDown(QString(QChar(13))));
    EXPECT_FALSE(window->SearchPDF_KeyDown("x"));
    // Tab goes to the search field, also without a dictionary.
    QTest::keyClick(window->SearchPDF, Qt::Key_Tab);
    EXPECT_TRUE(window->SearchTF->hasFocus());
}

TEST_F(FindTest, TheWindowGoesOnWhileAFindReadsThePages) {
    MainWindow* window = LongBookWindow();
    bool shownBeforeTheWindowGotBack = true;
    QMetaObject::invokeMethod(
        window, [&] { shownBeforeTheWindowGotBack = !window->PDFView->currentSelection().isNull(); },
        Qt::QueuedConnection);
    PressFind(window, "dernier");
    ASSERT_TRUE(WaitUntil([window] { return !window->IsFinding(); }));
    EXPECT_FALSE(shownBeforeTheWindowGotBack);
    EXPECT_EQ(SelectedPage(window), 199);
    EXPECT_EQ(window->PDFView->currentSelection().stringValue(), "Dernier");
    EXPECT_EQ(window->PDFdoc->indexForPage(window->PDFView->currentPage()), 199);
}

TEST_F(FindTest, ANewerFindReplacesOneUnderWay) {
    MainWindow* window = LongBookWindow();
    // Both before the first has shown anything: only the second is shown, from where both were asked.
    PressFind(window, "dernier");
    PressFind(window, "ni ici");
    EXPECT_EQ(SelectedPage(window), -1);
    WaitForAllJobs();
    EXPECT_EQ(SelectedPage(window), 0);
    EXPECT_EQ(window->PDFView->currentSelection().stringValue(), "ni ici");
}

TEST_F(FindTest, AFindUnderWayEndsWithItsWindowOrItsBook) {
    {
        SCOPED_TRACE("the window closed");
        QPointer<MainWindow> window = LongBookWindow();
        PressFind(window, "dernier");
        EXPECT_EQ(SelectedPage(window), -1);
        window->close();
        EXPECT_TRUE(WaitUntil([&] { return window.isNull(); }));
        WaitForAllJobs();
    }
    {
        SCOPED_TRACE("another book shown");
        MainWindow* window = LongBookWindow();
        PressFind(window, "dernier");
        EXPECT_EQ(SelectedPage(window), -1);
        TypeAndReturn(window, "b");  // the short book, open already: shown at once
        ASSERT_TRUE(window->PDFdocFiPath.endsWith("short.pdf"));
        WaitForAllJobs();
        EXPECT_EQ(SelectedPage(window), -1);
        EXPECT_EQ(window->PDFdoc->indexForPage(window->PDFView->currentPage()), 0);
    }
}
