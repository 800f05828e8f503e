/*
 * Drives a MyPDFView that fills a 700 by 490 host widget through what a reader of a PDF does:
 * opening documents written from page texts, turning pages with a back and forward history,
 * scaling, going to destinations and selections, selecting with the mouse, and rendering in the
 * background, judged by grabbing the viewport's pixels. The fixture gives each test a fresh, shown
 * host and view, and the tests open their own documents from its folder. The last test builds its
 * host and view by hand, so that it can destroy them while a render is queued, running or being
 * delivered, and then check that the document was freed.
 */
#include "DisplayFixtures.h"
#include "display/MyPDFView.h"
#include "support/DisplayWaits.h"
#include "support/PdfFixture.h"
#include "support/TestFolder.h"

#include <gtest/gtest.h>

#include <QScrollBar>
#include <QSet>
#include <QTest>

using platform::PdfDestination;
using platform::PdfDocument;
using platform::PdfPage;
using platform::PdfSelection;
using testing_support::TestFolder;

namespace {

// folder is declared before host, so host, and the view it owns as its child, are destroyed before
// the folder; view is only a pointer into the host.
class PdfViewTest : public ::testing::Test {
  protected:
    void SetUp() override {
        host.resize(700, 490);
        view = new MyPDFView(0, 0, host.width(), host.height(), &host);
        host.show();
        // Rendering and grabbing need a shown window, so the test stops here if the host is not
        // exposed within 60 seconds.
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&host, 60000));
    }
    // One page per string: three strings give pages at indexes 0 to 2.
    std::shared_ptr<PdfDocument> Open(const QStringList& pages) { return display_testing::OpenTextPdf(folder, pages); }
    // Page texts count from 1 ("Page 1") while page indexes count from 0.
    std::shared_ptr<PdfDocument> OpenNumbered(int pages) {
        QStringList texts;
        for (int i = 1; i <= pages; ++i) {
            texts << QString("Page %1").arg(i);
        }
        return Open(texts);
    }
    int Current() const { return view->currentPage().index(); }
    // Converted to RGB32 so that pixel() gives QRgb values comparable with the cached picture,
    // which is converted the same way.
    QImage Shown() const { return view->viewport()->grab().toImage().convertToFormat(QImage::Format_RGB32); }

    TestFolder folder;
    QWidget host;
    MyPDFView* view = nullptr;
};

// With no document, every move is a no-op and every query gives a null or empty answer instead of
// failing.
TEST_F(PdfViewTest, CoversItsHostAndNeverFailsWithoutADocument) {
    EXPECT_EQ(view->geometry(), QRect(0, 0, 700, 490));
    EXPECT_TRUE(view->currentPage().isNull());
    view->goToNextPage();
    view->goToPreviousPage();
    view->goToFirstPage();
    view->goToLastPage();
    view->goBack();
    view->goForward();
    view->goToPage(PdfPage());
    view->goToDestination(PdfDestination());
    view->goToSelection(PdfSelection());
    view->scrollPageDown();
    EXPECT_TRUE(view->rowSizeForPage(PdfPage()).isEmpty());
    EXPECT_TRUE(view->currentSelection().isNull());
    EXPECT_FALSE(view->isCurrentPageRendered());

    // A page of another document, or one beyond the end, is not shown either.
    auto doc = OpenNumbered(2);
    auto other = OpenNumbered(3);
    view->setDocument(doc);
    // The first page belongs to another document and the second lies beyond the 2 pages of doc, so
    // both leave page 0 shown.
    view->goToPage(other->pageAtIndex(2));
    view->goToPage(doc->pageAtIndex(7));
    EXPECT_EQ(Current(), 0);
    EXPECT_TRUE(view->rowSizeForPage(other->pageAtIndex(0)).isEmpty());
    view->setDocument(nullptr);
    EXPECT_TRUE(view->currentPage().isNull());
}

TEST_F(PdfViewTest, PageWidthScaleFillsTheHost) {
    auto doc = OpenNumbered(2);
    view->setDocument(doc);
    view->setAutoScales(true);
    PdfPage page = doc->pageAtIndex(0);
    const QSizeF points = page.size();
    // Auto scale fits the whole page: the smaller of the width and height ratios, here the height
    // one, so the row is exactly 490 high.
    EXPECT_NEAR(view->scaleFactor(), std::min(700 / points.width(), 490 / points.height()), 1e-9);
    EXPECT_NEAR(view->rowSizeForPage(page).height(), 490, 0.01) << "the whole page fits the view";

    // Setting a scale by hand turns auto scale off; at 1.0 a point of the page is a pixel.
    view->setScaleFactor(1.0);
    EXPECT_FALSE(view->autoScales());
    EXPECT_NEAR(view->rowSizeForPage(page).width(), points.width(), 1e-9);
    // A scale chosen so that the row is exactly the host's width leaves no margin, so the page
    // rectangle starts at x 0.
    view->setScaleFactor(700 / view->rowSizeForPage(page).width());
    EXPECT_NEAR(view->rowSizeForPage(page).width(), 700, 1e-6);
    EXPECT_NEAR(view->pageRectInViewport().width(), 700, 1e-6);
    EXPECT_EQ(view->pageRectInViewport().left(), 0);

    // Giving the same document again keeps the scale and the page.
    view->goToNextPage();
    view->setDocument(doc);
    EXPECT_NEAR(view->rowSizeForPage(page).width(), 700, 1e-6);
    EXPECT_EQ(Current(), 1);
}

TEST_F(PdfViewTest, TurnsPagesAndKeepsAHistory) {
    auto doc = OpenNumbered(5);
    view->setDocument(doc);
    // At the first page, going back a page neither moves nor adds a place to the history.
    view->goToPreviousPage();
    EXPECT_EQ(Current(), 0);
    EXPECT_FALSE(view->canGoBack());
    view->goToLastPage();
    EXPECT_EQ(Current(), 4);
    view->goToNextPage();
    EXPECT_EQ(Current(), 4);
    view->goToFirstPage();
    view->goToPage(doc->pageAtIndex(2));
    view->goToNextPage();
    EXPECT_EQ(Current(), 3);
    EXPECT_EQ(doc->indexForPage(view->currentPage()), 3);

    // Places left were 0, 4 (last page), 0 (first page), then 2, before 3; walking back gives them
    // newest first: 2, 0, 4, 0.
    std::vector<int> back;
    while (view->canGoBack()) {
        view->goBack();
        back.push_back(Current());
    }
    EXPECT_EQ(back, (std::vector<int>{2, 0, 4, 0}));
    // From the oldest place, two steps forward give 4 and then 0; places 2 and 3 still lie ahead.
    view->goForward();
    view->goForward();
    EXPECT_EQ(Current(), 0);
    EXPECT_TRUE(view->canGoForward());
    view->goToNextPage();  // a new place ends the way forward
    EXPECT_FALSE(view->canGoForward());

    // A different document starts at page 0 with an empty history.
    view->setDocument(OpenNumbered(2));
    EXPECT_EQ(Current(), 0);
    EXPECT_FALSE(view->canGoBack());
}

TEST_F(PdfViewTest, GoingToThePageShownBringsBackItsTop) {
    auto doc = OpenNumbered(3);
    view->setDocument(doc);
    view->setScaleFactor(2.0);  // the page is taller than the view
    view->goToPage(doc->pageAtIndex(1));
    QScrollBar* vertical = view->verticalScrollBar();
    // The loop below needs room to scroll, so the test stops if the page fits.
    ASSERT_GT(vertical->maximum(), 0);
    // Showing a page of a page-width dictionary: go to the page, then one screen down. Showing the same
    // page again must give the same place, not one screen further each time.
    for (int i = 0; i < 3; ++i) {
        SCOPED_TRACE(i);
        view->goToPage(doc->pageAtIndex(1));
        EXPECT_EQ(vertical->value(), 0);
        view->scrollPageDown();
        // A page down scrolls one viewport height, or to the end when less than that is left.
        EXPECT_EQ(vertical->value(), std::min(vertical->maximum(), view->viewport()->height()));
        EXPECT_EQ(Current(), 1);
    }
    view->goBack();
    EXPECT_EQ(Current(), 0) << "going to the page shown adds no place to the history";
}

TEST_F(PdfViewTest, DestinationsAreInPageSpace) {
    auto doc = OpenNumbered(3);
    view->setDocument(doc);
    view->setScaleFactor(2.0);  // the page is taller than the view
    PdfPage page = doc->pageAtIndex(1);
    QScrollBar* vertical = view->verticalScrollBar();

    // Page space counts y up from the bottom, so y 0 scrolls as far down as possible and a y at
    // the row's height scrolls to the top.
    view->goToDestination(PdfDestination(page, 0, 0));
    EXPECT_EQ(Current(), 1);
    EXPECT_EQ(vertical->value(), vertical->maximum()) << "(0, 0) is the bottom of the page";
    EXPECT_GT(vertical->maximum(), 0);
    view->goToDestination(PdfDestination(page, 0, view->rowSizeForPage(page).height()));
    EXPECT_EQ(vertical->value(), 0) << "(0, row height) is the top";

    // A point in the middle lands at the top left of the visible area.
    view->goToDestination(PdfDestination(page, 30, 400));
    // After going there, the point is shown within a pixel of the viewport's origin.
    QPointF shown = view->viewportPointForPagePoint(QPointF(30, 400));
    EXPECT_NEAR(shown.x(), 0, 1);
    EXPECT_NEAR(shown.y(), 0, 1);
    // Viewport to page and back to viewport must give the same point, within 1e-6.
    QPointF back = view->pagePointForViewportPoint(QPointF(50, 60));
    EXPECT_NEAR(view->viewportPointForPagePoint(back).x(), 50, 1e-6);
    EXPECT_NEAR(view->viewportPointForPagePoint(back).y(), 60, 1e-6);
}

TEST_F(PdfViewTest, RendersInTheBackgroundAndKeepsNeighboursReady) {
    auto doc = OpenNumbered(12);
    view->setDocument(doc);
    view->setAutoScales(true);
    view->goToNextPage();
    ASSERT_TRUE(QTest::qWaitFor([&] { return view->isCurrentPageRendered(); }, 60000));
    QImage shown = Shown();
    QRect page = view->pageRectInViewport().toRect();
    int dark = 0;
    // Counts dark pixels (grey below 100) in the top third of the page's rectangle.
    for (int y = page.top(); y < page.top() + page.height() / 3; ++y) {
        for (int x = page.left(); x < page.right(); ++x) {
            dark += qGray(shown.pixel(x, y)) < 100 ? 1 : 0;
        }
    }
    EXPECT_GT(dark, 10) << "the page's text is painted";

    // The renderer first finishes the neighbours it queued ahead of the page shown.
    testing_support::WaitUntilIdle(view->renderer());
    QCoreApplication::sendPostedEvents(&view->renderer());  // the rendered pages reach the cache
    view->goToNextPage();
    EXPECT_TRUE(view->isCurrentPageRendered()) << "the next page was rendered ahead";
    view->goToPreviousPage();
    EXPECT_TRUE(view->isCurrentPageRendered()) << "the page just left stays";

    // Eleven turns from page index 1 reach the last of the 12 pages and stay there; the cache must
    // still hold 6 pictures or fewer.
    for (int i = 0; i < 11; ++i) {
        view->goToNextPage();
        ASSERT_TRUE(QTest::qWaitFor([&] { return view->isCurrentPageRendered(); }, 60000));
    }
    EXPECT_LE(view->renderer().cache().Count(), 6) << "the cache stays small";
}

TEST_F(PdfViewTest, RenderedPixelsArePaintedOneToOneOnWholePixels) {
    auto doc = Open({"Sharp Edges WWW", "Second"});
    // Fitted to the view, the page is 378.6 pixels wide and starts 160.7 pixels from the left: the picture
    // (379 pixels) must not be squeezed into that, nor start between two pixels.
    view->setAutoScales(true);
    // Auto scale is set before the document, so the page is fitted as it arrives.
    view->setDocument(doc);
    for (bool antiAlias : {true, false}) {
        SCOPED_TRACE(antiAlias);
        view->setShouldAntiAlias(antiAlias);
        ASSERT_TRUE(QTest::qWaitFor([&] { return view->isCurrentPageRendered(); }, 60000));
        const QRectF page = view->pageRectInViewport();
        // Stops the test when the fitted width is a whole number, since then resampling would go
        // unnoticed.
        ASSERT_NE(page.width(), std::round(page.width())) << "the fixture no longer gives a fractional size";
        EXPECT_EQ(page.topLeft(), page.topLeft().toPoint());
        const QImage rendered =
            view->renderer().cache().FindAnySize(doc->serial(), 0).convertToFormat(QImage::Format_RGB32);
        // The screen region of the picture's size from the page's top left equals the picture only
        // if it was painted unscaled.
        const QImage shown = Shown().copy(QRect(page.topLeft().toPoint(), rendered.size()));
        EXPECT_EQ(shown, rendered) << "the page's pixels were resampled";
    }
}

TEST_F(PdfViewTest, WithoutAntiAliasingPagesAreDrawnInPureBlackAndWhite) {
    auto doc = Open({"Antialias Test WWW"});
    view->setDocument(doc);
    view->setScaleFactor(1.5);
    for (bool on : {false, true}) {
        view->setShouldAntiAlias(on);
        ASSERT_TRUE(QTest::qWaitFor([&] { return view->isCurrentPageRendered(); }, 60000));
        QImage shown = Shown();
        QRect page = view->pageRectInViewport().toRect();
        QSet<QRgb> colours;
        // Samples from one pixel inside the page's top left, 149 rows by 499 columns, which keeps
        // the page's first row and column out.
        for (int y = page.top() + 1; y < page.top() + 150; ++y) {
            for (int x = page.left() + 1; x < page.left() + 500; ++x) {
                colours.insert(shown.pixel(x, y));
            }
        }
        if (on) {
            EXPECT_GT(colours.size(), 3);
        } else {
            // Without anti-aliasing only black and white may appear, so at most 2 colours; with
            // it, grey edges give more than 3.
            EXPECT_LE(colours.size(), 2);
        }
    }
}

TEST_F(PdfViewTest, SelectsTextByDraggingTheMouse) {
    auto doc = Open({"Alpha Beta Gamma"});
    view->setDocument(doc);
    view->setScaleFactor(1.0);
    // Page space y counts from the bottom, so height - 65 is 65 points below the top, on the line
    // of text.
    const double height = doc->pageAtIndex(0).size().height();
    QPoint start = view->viewportPointForPagePoint(QPointF(50.5, height - 65)).toPoint();
    // Stops the test when the word at x 100 is not "Beta", as the points below are then not where
    // the fixture's text lies.
    PdfSelection beta = doc->pageAtIndex(0).selectionForWordAtPoint(100, height - 65);
    ASSERT_EQ(beta.stringValue(), "Beta");
    QRectF betaBox = beta.boundsForPage(0).first();
    // Ending one point inside Beta's right edge makes the drag cover "Alpha Beta" without the
    // following space.
    QPoint end = view->viewportPointForPagePoint(QPointF(betaBox.right() - 1, height - 65)).toPoint();

    QTest::mousePress(view->viewport(), Qt::LeftButton, {}, start);
    QTest::mouseMove(view->viewport(), end);
    QTest::mouseRelease(view->viewport(), Qt::LeftButton, {}, end);
    EXPECT_EQ(view->currentSelection().stringValue(), "Alpha Beta");

    // A click without a drag clears the selection.
    QTest::mouseClick(view->viewport(), Qt::LeftButton, {}, start);
    EXPECT_TRUE(view->currentSelection().isNull()) << "a click clears the selection";
}

TEST_F(PdfViewTest, GoesToAndHighlightsASelection) {
    QString lowLines;
    // Twenty empty lines put "target word" low on the third page, so at scale 2 the view has to
    // scroll to show it.
    for (int i = 0; i < 20; ++i) {
        lowLines += "\n";
    }
    auto doc = Open({"first", "second", "third" + lowLines + "target word"});
    view->setDocument(doc);
    view->setScaleFactor(2.0);
    PdfSelection hit = doc->findStringFromSelection("target", {}, platform::kPdfFindCaseInsensitive);
    ASSERT_FALSE(hit.isNull());
    // Orange 1, 0.5, 0.2 is 255, 128, 51 in bytes; the pixel check below allows red above 230,
    // green 110 to 145 and blue below 70.
    hit.setColorValue(QColor::fromRgbF(1.0, 0.5, 0.2, 1.0));
    view->setCurrentSelection(hit);
    view->goToSelection(hit);
    EXPECT_EQ(Current(), 2);
    QRectF box = hit.boundsForPage(2).first();
    const double height = doc->pageAtIndex(2).size().height();
    // The box's y counts down from the page's top, so height minus it gives the page-space y that
    // viewportPointForPagePoint takes.
    QPointF topLeft = view->viewportPointForPagePoint(QPointF(box.left(), height - box.top()));
    QPointF bottomRight = view->viewportPointForPagePoint(QPointF(box.right(), height - box.bottom()));
    EXPECT_TRUE(view->viewport()->rect().contains(topLeft.toPoint()));
    EXPECT_TRUE(view->viewport()->rect().contains(bottomRight.toPoint()));
    EXPECT_EQ(view->currentSelection().stringValue(), "target");

    ASSERT_TRUE(QTest::qWaitFor([&] { return view->isCurrentPageRendered(); }, 60000));
    QImage shown = Shown();
    int orange = 0;
    for (int y = int(topLeft.y()); y < int(bottomRight.y()); ++y) {
        for (int x = int(topLeft.x()); x < int(bottomRight.x()); ++x) {
            QRgb p = shown.pixel(x, y);
            orange += (qRed(p) > 230 && qGreen(p) > 110 && qGreen(p) < 145 && qBlue(p) < 70) ? 1 : 0;
        }
    }
    EXPECT_GT(orange, 20) << "the selection is highlighted in its colour";
    view->clearSelection();
    EXPECT_TRUE(view->currentSelection().isNull());
}

// A view or a document that goes away while its pages render: the render stops, nothing rendered for it
// arrives afterwards, and the document is freed with its view: a render holds only what renders the pages
// (run under AddressSanitizer and ThreadSanitizer this catches a use after free or a data race).
TEST(PdfViewLifetime, AViewOrADocumentMayGoAwayWhileItsPagesRender) {
    TestFolder folder;
    QStringList texts;
    for (int i = 1; i <= 6; ++i) {
        QString text;
        for (int line = 0; line < 40; ++line) {
            text += QString("Page %1 line %2 of a long column of headwords\n").arg(i).arg(line);
        }
        texts << text;
    }
    const QString path = folder.PathOf("heavy.pdf");
    ASSERT_TRUE(testing_support::WriteTextPdf(path, texts));

    // Queued destroys the view at once, Rendering swaps the document during a render, and
    // Delivering waits until the pictures are posted but not delivered.
    enum class Moment { Queued, Rendering, Delivering };
    for (Moment moment : {Moment::Queued, Moment::Rendering, Moment::Delivering}) {
        SCOPED_TRACE(static_cast<int>(moment));
        std::weak_ptr<PdfDocument> watched;
        {
            // The host is held in a unique_ptr so that resetting it destroys the view as its child
            // while the render still runs.
            auto host = std::make_unique<QWidget>();
            host->resize(700, 490);
            auto* view = new MyPDFView(0, 0, 700, 490, host.get());
            {
                // The inner scope drops the test's own reference, so afterwards only the view and
                // its render hold the document.
                auto doc = PdfDocument::Open(FolderItem(path));
                // A weak_ptr watches the document without keeping it alive.
                watched = doc;
                view->setDocument(doc);
                view->setScaleFactor(8.0);  // large pages, so that a render takes a while
            }
            // Setting the document queued a render, so each moment begins with work in flight.
            EXPECT_TRUE(view->renderer().busy());
            if (moment == Moment::Rendering) {
                // The view lets its document go while the render of it runs; another document follows.
                view->setDocument(PdfDocument::Open(FolderItem(path)));
            } else if (moment == Moment::Delivering) {
                testing_support::WaitUntilIdle(view->renderer());  // rendered pages are posted, not yet delivered
            }
            host.reset();  // destroys the view with its renderer
        }
        // Delivers whatever renders posted after the view was gone; after that, nothing may still
        // hold the document.
        QCoreApplication::sendPostedEvents();
        EXPECT_TRUE(watched.expired()) << "the document outlives its view";
    }
}

}  // namespace
