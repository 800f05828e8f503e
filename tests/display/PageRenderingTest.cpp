// Rendering pages without ever holding up the window: several renders of one file at once, poppler's
// abort check, and pages that poppler never finishes.
#include "DisplayFixtures.h"
#include "display/MyPDFView.h"
#include "platform/pdf/PdfDocument.h"
#include "platform/pdf/PdfRenderSource.h"
#include "support/PdfFixture.h"
#include "support/TestFolder.h"

#include <gtest/gtest.h>

#include <pthread.h>
#include <sched.h>
#include <QTest>
#include <thread>

using display_testing::HangGuard;
using platform::PdfDocument;
using platform::PdfRenderSource;
using testing_support::TestFolder;

namespace {

class PageRendering : public ::testing::Test {
  protected:
    /// Five pages; the second one never finishes rendering.
    std::shared_ptr<PdfDocument> OpenEndless() {
        QString path = folder.WriteFile(
            "endless.pdf", display_testing::PdfWithEndlessImage({"Alpha", "Endless", "Gamma", "Delta", "Epsilon"}, 1));
        return PdfDocument::Open(FolderItem(path));
    }
    std::shared_ptr<PdfDocument> OpenText(const QStringList& pages) {
        return display_testing::OpenTextPdf(folder, pages);
    }

    TestFolder folder;
};

TEST_F(PageRendering, PopplersAbortCheckIsAskedWhileAPageRendersAndStopsIt) {
    QString column;
    for (int line = 0; line < 40; ++line) {
        column += QString("Line %1 of a long column of headwords\n").arg(line);
    }
    auto doc = OpenText({column});
    PdfRenderSource& source = *doc->renderSource();
    int asked = 0;
    bool aborted = true;
    QImage whole = source.Render(
        0, 72, 72, true, [&asked] { return ++asked < 0; }, &aborted);
    EXPECT_FALSE(whole.isNull());
    EXPECT_FALSE(aborted);
    EXPECT_GT(asked, 1) << "poppler never asked while it drew";

    // A render goes on once it has drawn a long step (a scan), so a machine slow enough to draw a few lines
    // of text that long may keep a render whole: a few tries, of which one must stop.
    QImage stopped;
    for (int attempt = 0; attempt < 5; ++attempt) {
        asked = 0;
        stopped = source.Render(
            0, 72, 72, true, [&asked] { return ++asked >= 2; }, &aborted);
        if (aborted) {
            break;
        }
    }
    EXPECT_TRUE(stopped.isNull()) << "a part of a page came back as a page";
    EXPECT_TRUE(aborted);
    EXPECT_EQ(asked, 2) << "the render went on after it was told to stop";
}

TEST_F(PageRendering, ARenderToldToStopAfterItsScanIsDrawnIsKeptWhole) {
    auto doc = display_testing::OpenScannedPdf(folder, 1);
    int asked = 0;
    bool aborted = true;
    // Told to stop once poppler has asked once before the scan (the writer's page starts with a dozen
    // settings): the next check comes only once the scan is drawn.
    QImage image = doc->renderSource()->Render(
        0, 72, 72, false, [&asked] { return ++asked >= 3; }, &aborted);
    EXPECT_GE(asked, 3) << "poppler never asked after the scan";
    EXPECT_FALSE(aborted);
    EXPECT_FALSE(image.isNull()) << "the drawn scan was thrown away";
}

TEST_F(PageRendering, OtherPagesRenderAndTheDocumentAnswersBesideARenderThatNeverEnds) {
    auto doc = OpenEndless();
    ASSERT_EQ(doc->pageCount(), 5);
    std::shared_ptr<PdfRenderSource> source = doc->renderSource();
    // Left running for good (out of the way of the other tests): the test program must end all the same.
    std::thread([source] {
        sched_param idle{};
        pthread_setschedparam(pthread_self(), SCHED_IDLE, &idle);
        source->Render(1, 72, 72, false);
    }).detach();
    QTest::qWait(100);

    HangGuard guard("a render that never ends held up its document");
    for (int page : {0, 2, 4}) {
        EXPECT_FALSE(source->Render(page, 72, 72, false).isNull()) << page;
    }
    EXPECT_EQ(doc->pageSize(1), QSizeF(300, 400));
    EXPECT_EQ(doc->pageAtIndex(3).string(), "Delta");
    EXPECT_EQ(doc->findStringFromSelection("Endless", {}, 0).firstPage().index(), 1);
}

class RenderingInTheView : public PageRendering {
  protected:
    void SetUp() override {
        host.resize(500, 600);
        view = new MyPDFView(0, 0, host.width(), host.height(), &host);
        host.show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&host));
    }
    int Current() const { return view->currentPage().index(); }

    std::unique_ptr<QWidget> ownedHost = std::make_unique<QWidget>();
    QWidget& host = *ownedHost;
    MyPDFView* view = nullptr;
};

TEST_F(RenderingInTheView, OtherPagesAndDocumentsShowWhileItRendersAndTheViewSaysSo) {
    enum class Endless { Shown, RenderedAhead };
    for (Endless endless : {Endless::Shown, Endless::RenderedAhead}) {
        SCOPED_TRACE(endless == Endless::Shown ? "the endless page shown" : "the endless page rendered ahead");
        std::weak_ptr<PdfDocument> watched;
        {
            auto doc = OpenEndless();
            watched = doc;
            HangGuard guard("the window thread waited for a render");
            view->setDocument(doc);
            view->setAutoScales(true);
            QTRY_VERIFY(view->isCurrentPageRendered());
            if (endless == Endless::Shown) {
                view->goToNextPage();  // the page shown never renders
                QTest::qWait(50);
                view->goToNextPage();
                EXPECT_EQ(Current(), 2);
                QTRY_VERIFY(view->isCurrentPageRendered());
            } else {
                QTest::qWait(50);  // page 2 renders ahead, for ever
                view->goToLastPage();
                EXPECT_EQ(Current(), 4);
                QTRY_VERIFY(view->isCurrentPageRendered());
            }
            EXPECT_EQ(doc->pageAtIndex(1).string(), "Endless");

            // Back on it: the view says the page cannot be shown.
            view->goToPage(doc->pageAtIndex(1));
            QTRY_VERIFY_WITH_TIMEOUT(view->pageCannotBeShown(), 15000);
            QImage shown = view->viewport()->grab().toImage();
            QRect page = view->pageRectInViewport().toRect();
            int dark = 0;
            for (int x = page.left(); x < page.right(); ++x) {
                dark += qGray(shown.pixel(x, page.center().y())) < 128 ? 1 : 0;
            }
            EXPECT_GT(dark, 0) << "no notice on the page";
            // Its renders are hopeless by now: going away and back adds none.
            view->goToNextPage();
            const int started = view->renderer().rendersStarted();
            view->goToPreviousPage();
            EXPECT_EQ(view->renderer().rendersStarted(), started);

            // Another dictionary in the same view.
            view->setDocument(OpenText({"Other"}));
            QTRY_VERIFY(view->isCurrentPageRendered());
            EXPECT_FALSE(view->pageCannotBeShown());
        }
        EXPECT_TRUE(watched.expired()) << "the render that never ends holds on to the whole document";
    }
    HangGuard guard("closing the view waited for the render that never ends");
    ownedHost.reset();
}

TEST_F(RenderingInTheView, TurningAtOnceRendersEachPageOnce) {
    auto doc = OpenText({"One", "Two", "Three", "Four", "Five", "Six"});
    view->setAutoScales(true);
    view->setDocument(doc);
    for (int page = 0; page < 6; ++page) {
        QTRY_VERIFY(view->isCurrentPageRendered());
        view->goToNextPage();  // the moment the page shown arrives
    }
    view->renderer().waitUntilIdle();
    EXPECT_EQ(view->renderer().rendersStarted(), 6) << "a page was rendered, thrown away and rendered again";
}

TEST_F(RenderingInTheView, TurnsFasterThanPagesRenderStartOnlyThePageWhereTheyStop) {
    auto doc = display_testing::OpenScannedPdf(folder, 12);
    view->setAutoScales(true);
    view->setDocument(doc);
    view->renderer().waitUntilIdle();  // the first page, and how long a page takes
    const int before = view->renderer().rendersStarted();
    for (int turn = 0; turn < 8; ++turn) {
        view->goToNextPage();  // each turn abandons the page before at once
    }
    EXPECT_LE(view->renderer().rendersStarted(), before + 1) << "pages abandoned before they could be shown rendered";
    {
        HangGuard guard("the page where the turns stopped never came");
        QTRY_VERIFY_WITH_TIMEOUT(view->isCurrentPageRendered(), 20000);
    }
    EXPECT_EQ(Current(), 8);
}

TEST_F(RenderingInTheView, AJumpRightAfterATurnStartsItsPageAtOnce) {
    auto doc = display_testing::OpenScannedPdf(folder, 12);
    view->setAutoScales(true);
    view->setDocument(doc);
    view->renderer().waitUntilIdle();  // the first page, and how long a page takes
    const int before = view->renderer().rendersStarted();
    view->goToPage(doc->pageAtIndex(4));
    view->goToPage(doc->pageAtIndex(10));  // a lookup right after: where the reader wants to be
    EXPECT_EQ(view->renderer().rendersStarted(), before + 2) << "the page jumped to waited for a turn that never came";
    {
        HangGuard guard("the page jumped to never came");
        QTRY_VERIFY_WITH_TIMEOUT(view->isCurrentPageRendered(), 20000);
    }
    EXPECT_EQ(Current(), 10);
}

TEST_F(RenderingInTheView, PagesAheadNeverPushThePageShownOutOfTheCache) {
    // Room for the page shown and one page ahead, not two: at scale 2 a page is 1224 x 1584 pixels, 7.8 MB.
    view->renderer().cache() = RenderedPageCache(6, 20 * 1000 * 1000);
    auto doc = OpenText({"One", "Two", "Three"});
    view->setDocument(doc);
    view->setScaleFactor(2.0);
    view->goToNextPage();  // wants page 2, then pages 3 and 1 ahead
    {
        HangGuard guard("the renderer never came to rest");
        view->renderer().waitUntilIdle();
        QTest::qWait(200);
    }
    EXPECT_TRUE(view->isCurrentPageRendered());
    const int started = view->renderer().rendersStarted();
    QTest::qWait(200);
    EXPECT_EQ(view->renderer().rendersStarted(), started) << "the pages take turns pushing each other out";
    EXPECT_TRUE(view->isCurrentPageRendered());
    EXPECT_LE(view->renderer().cache().Bytes(), 20 * 1000 * 1000);
}

}  // namespace
