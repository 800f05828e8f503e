// Rendering pages without ever holding up the window: several renders of one file at once, poppler's
// abort check, and pages that poppler never finishes.
#include "AsUnprivilegedUser.h"
#include "DisplayFixtures.h"
#include "display/MyPDFView.h"
#include "platform/BackgroundJob.h"
#include "platform/pdf/PdfDocument.h"
#include "platform/pdf/PdfRenderSource.h"
#include "support/DisplayWaits.h"
#include "support/PdfFixture.h"
#include "support/TestFolder.h"

#include <gtest/gtest.h>
#include <poppler-qt6.h>

#include <pthread.h>
#include <sched.h>
#include <QTest>
#include <algorithm>
#include <chrono>
#include <memory>
#include <thread>
#include <vector>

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
    // Thousands of quick drawing steps: however slow the machine, no step between two checks is long
    // enough to be taken for a drawn picture.
    auto doc = PdfDocument::Open(FolderItem(folder.WriteFile("steps.pdf", display_testing::PdfOfQuickSteps(4000))));
    PdfRenderSource& source = *doc->renderSource();
    int asked = 0;
    bool aborted = true;
    QImage whole = source.Render(
        0, 72, 72, true, [&asked] { return ++asked < 0; }, &aborted);
    EXPECT_FALSE(whole.isNull());
    EXPECT_FALSE(aborted);
    EXPECT_GT(asked, 100) << "poppler never asked while it drew";

    // Told to stop at poppler's second check. Before it, the render's thread is kept off the processor far
    // longer than any picture takes to draw, as a render at idle priority on a busy machine is: waiting is
    // no drawing, and the render stops all the same.
    for (const std::chrono::milliseconds away : {std::chrono::milliseconds(0), std::chrono::milliseconds(300)}) {
        SCOPED_TRACE(away.count());
        asked = 0;
        aborted = false;
        QImage stopped = source.Render(
            0, 72, 72, true,
            [&asked, away] {
                if (++asked == 2) {  // poppler's first check (the first ask comes before poppler starts)
                    std::this_thread::sleep_for(away);
                }
                return asked >= 3;
            },
            &aborted);
        EXPECT_TRUE(stopped.isNull()) << "a part of a page came back as a page";
        EXPECT_TRUE(aborted);
        EXPECT_EQ(asked, 3) << "the render went on after it was told to stop";
    }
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

TEST_F(PageRendering, ARenderTakesAKeptDocumentThatHasAlreadyFoundItsPage) {
    // poppler finds a page by walking the page tree up to it: in a long book a page far on costs a document
    // that never went there as much as drawing the page.
    QStringList pages;
    for (int page = 1; page <= 200; ++page) {
        pages << QString::number(page);
    }
    auto doc = OpenText(pages);
    PdfRenderSource& source = *doc->renderSource();
    const auto walks = [&source] {
        std::vector<int> walks = source.IdleWalks();
        std::sort(walks.begin(), walks.end());
        return walks;
    };
    EXPECT_EQ(walks(), std::vector<int>{199}) << "the opening's own document, which measured every page";
    source.Take();
    std::unique_ptr<Poppler::Document> first = source.Take();
    std::unique_ptr<Poppler::Document> second = source.Take();
    std::unique_ptr<Poppler::Document> third = source.Take();
    source.Give(std::move(first), 1);
    source.Give(std::move(second), 150);
    ASSERT_EQ(walks(), (std::vector<int>{1, 150}));
    struct Case {
        int page;
        int walked;  ///< of the document taken
    };
    // A document a few pages short of the page has as good as found it; of those, the one that walked
    // least is taken, and the one that walked far stays for a page far on.
    const Case cases[] = {{100, 150}, {199, 150}, {50, 1}, {-1, 1}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.page);
        int walked = -2;
        std::unique_ptr<Poppler::Document> taken = source.Take(c.page, &walked);
        EXPECT_EQ(walked, c.walked);
        source.Give(std::move(taken), walked);
    }
    // With two kept, one that walked farther takes the place of the one that walked least; one that walked
    // less goes.
    source.Give(std::move(third), 180);
    EXPECT_EQ(walks(), (std::vector<int>{150, 180}));
    int walked = -2;
    std::unique_ptr<Poppler::Document> a = source.Take(0);
    std::unique_ptr<Poppler::Document> b = source.Take(0);
    std::unique_ptr<Poppler::Document> c = source.Take(0, &walked);
    EXPECT_EQ(walked, -1) << "loaded anew";
    source.Give(std::move(a), 150);
    source.Give(std::move(b), 180);
    source.Give(std::move(c), 0);
    EXPECT_EQ(walks(), (std::vector<int>{150, 180}));
    // A render gives its document back as far as it walked.
    std::unique_ptr<Poppler::Document> near = source.Take(199, &walked);
    ASSERT_EQ(walked, 150);
    EXPECT_FALSE(source.Render(199, 72, 72, false).isNull());
    EXPECT_EQ(walks(), std::vector<int>{199}) << "the render took the other and walked it to its page";
    source.Give(std::move(near), walked);
    EXPECT_EQ(walks(), (std::vector<int>{150, 199}));
    // A page read ahead leaves the document that walked farthest to the page asked for, whatever the page
    // ahead holds for how long, and loads one when no other is kept.
    using For = PdfRenderSource::For;
    std::unique_ptr<Poppler::Document> ahead = source.Take(199, &walked, For::PageAhead);
    EXPECT_EQ(walked, 150);
    std::unique_ptr<Poppler::Document> loaded = source.Take(199, &walked, For::PageAhead);
    EXPECT_EQ(walked, -1) << "a page ahead took the document kept for the page asked for";
    EXPECT_EQ(walks(), std::vector<int>{199});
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

TEST_F(PageRendering, ClosingAViewWaitsForNoneOfItsRenders) {
    const QString path = folder.WriteFile("endless-first.pdf", display_testing::PdfWithEndlessImage({"Endless"}, 0));
    const int runningBefore = platform::JobsRunning();
    std::vector<std::unique_ptr<QWidget>> hosts;
    for (int view = 0; view < 20; ++view) {
        hosts.push_back(std::make_unique<QWidget>());
        hosts.back()->resize(300, 400);
        auto* shown = new MyPDFView(0, 0, 300, 400, hosts.back().get());
        shown->setDocument(PdfDocument::Open(FolderItem(path)));
    }
    ASSERT_TRUE(QTest::qWaitFor([&] { return platform::JobsRunning() >= runningBefore + 20; },
                                60000));  // every page renders for ever
    // A view that waited even a moment for such a render would hold the window that long each time, and
    // the twenty of them longer than the guard allows.
    HangGuard guard("closing a view waited for its render");
    hosts.clear();
}

class RenderingInTheView : public PageRendering {
  protected:
    void SetUp() override {
        host.resize(500, 600);
        view = new MyPDFView(0, 0, host.width(), host.height(), &host);
        host.show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&host, 60000));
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
            ASSERT_TRUE(QTest::qWaitFor([&] { return view->isCurrentPageRendered(); }, 60000));
            if (endless == Endless::Shown) {
                view->goToNextPage();  // the page shown never renders
                QTest::qWait(50);
                view->goToNextPage();
                EXPECT_EQ(Current(), 2);
                ASSERT_TRUE(QTest::qWaitFor([&] { return view->isCurrentPageRendered(); }, 60000));
            } else {
                QTest::qWait(50);  // page 2 renders ahead, for ever
                view->goToLastPage();
                EXPECT_EQ(Current(), 4);
                ASSERT_TRUE(QTest::qWaitFor([&] { return view->isCurrentPageRendered(); }, 60000));
            }
            EXPECT_EQ(doc->pageAtIndex(1).string(), "Endless");

            // Back on it: the view says the page cannot be shown.
            view->goToPage(doc->pageAtIndex(1));
            ASSERT_TRUE(QTest::qWaitFor([&] { return view->pageCannotBeShown(); }, 60000));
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
            ASSERT_TRUE(QTest::qWaitFor([&] { return view->isCurrentPageRendered(); }, 60000));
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
        ASSERT_TRUE(QTest::qWaitFor([&] { return view->isCurrentPageRendered(); }, 60000));
        view->goToNextPage();  // the moment the page shown arrives
    }
    testing_support::WaitUntilIdle(view->renderer());
    EXPECT_EQ(view->renderer().rendersStarted(), 6) << "a page was rendered, thrown away and rendered again";
}

TEST_F(RenderingInTheView, TurnsFasterThanPagesRenderStartOnlyThePageWhereTheyStop) {
    // The renderer's clock is the test's: a page takes a second to render and turns come 10 ms apart,
    // however fast the machine is and however often the test is kept off the processor.
    PageRenderer::Clock::time_point now = PageRenderer::Clock::now();
    view->renderer().setClock([&now] { return now; });
    auto doc = display_testing::OpenScannedPdf(folder, 12);
    view->setAutoScales(true);
    view->setDocument(doc);
    now += std::chrono::seconds(1);
    ASSERT_TRUE(
        QTest::qWaitFor([&] { return view->isCurrentPageRendered(); }, 60000));  // and the next page starts ahead
    now += std::chrono::seconds(1);
    testing_support::WaitUntilIdle(view->renderer());
    const int before = view->renderer().rendersStarted();
    for (int turn = 0; turn < 8; ++turn) {
        now += std::chrono::milliseconds(10);
        view->goToNextPage();  // each turn abandons the page before at once
    }
    // The first turn finds its page rendered ahead and starts the next page ahead at once; the pages
    // turned through after it are abandoned before they could be shown.
    EXPECT_EQ(view->renderer().rendersStarted(), before + 1) << "pages abandoned before they could be shown rendered";
    {
        HangGuard guard("the page where the turns stopped never came");
        testing_support::WaitUntilIdle(view->renderer());
    }
    EXPECT_TRUE(view->isCurrentPageRendered()) << "the renderer was idle while the page shown waited";
    EXPECT_EQ(Current(), 8);
}

TEST_F(RenderingInTheView, AJumpRightAfterATurnStartsItsPageAtOnce) {
    auto doc = display_testing::OpenScannedPdf(folder, 12);
    view->setAutoScales(true);
    view->setDocument(doc);
    testing_support::WaitUntilIdle(view->renderer());  // the first page, and how long a page takes
    const int before = view->renderer().rendersStarted();
    view->goToPage(doc->pageAtIndex(4));
    view->goToPage(doc->pageAtIndex(10));  // a lookup right after: where the reader wants to be
    EXPECT_EQ(view->renderer().rendersStarted(), before + 2) << "the page jumped to waited for a turn that never came";
    {
        HangGuard guard("the page jumped to never came");
        ASSERT_TRUE(QTest::qWaitFor([&] { return view->isCurrentPageRendered(); }, 60000));
    }
    EXPECT_EQ(Current(), 10);
}

TEST_F(RenderingInTheView, APageReadAheadIsSetAsideForGoodAndWantedAgainGetsARenderOfItsOwn) {
    // As a user who may lower a thread's priority but never raise it again: every desktop user.
    const display_testing::UnprivilegedRun run = display_testing::RunAsUnprivilegedUser();
    if (run.where == display_testing::UnprivilegedRun::Nowhere) {
        GTEST_SKIP() << run.output.toStdString();
    }
    if (run.where == display_testing::UnprivilegedRun::Elsewhere) {
        EXPECT_TRUE(run.passed) << run.output.toStdString();
        return;
    }
    // The renderer's clock is the test's: the render set aside is young, then hopeless, however slow the machine.
    PageRenderer::Clock::time_point now = PageRenderer::Clock::now();
    view->renderer().setClock([&now] { return now; });
    auto doc = OpenEndless();
    view->setAutoScales(true);
    view->setDocument(doc);
    ASSERT_TRUE(QTest::qWaitFor([&] { return view->isCurrentPageRendered(); }, 60000));
    PageRenderer& renderer = view->renderer();
    ASSERT_TRUE(QTest::qWaitFor([&] { return renderer.rendersAtNormalPriority(1); }, 60000))
        << "the page ahead never rendered at normal priority";

    // A lookup two pages on: the page ahead, which never ends, stands aside.
    view->goToPage(doc->pageAtIndex(2));
    EXPECT_TRUE(QTest::qWaitFor([&] { return renderer.rendersAtIdlePriority(1); }, 60000))
        << "the page ahead took the processor from the page asked for";
    ASSERT_TRUE(QTest::qWaitFor([&] { return view->isCurrentPageRendered(); }, 60000));

    // Asked for again, the page gets a render at normal priority beside the one set aside, which stays at
    // idle priority, where a busy processor may leave it for good.
    view->goToPage(doc->pageAtIndex(1));
    EXPECT_TRUE(QTest::qWaitFor([&] { return renderer.rendersAtNormalPriority(1); }, 60000))
        << "the page asked for waited for its render set aside at idle priority";
    EXPECT_TRUE(renderer.rendersAtIdlePriority(1));

    // Once its renders have run as long as a hopeless render, the page wanted again (ahead, then asked for)
    // waits for them rather than start one more render that never ends.
    now += std::chrono::seconds(3);
    view->goToPage(doc->pageAtIndex(0));
    ASSERT_TRUE(view->isCurrentPageRendered());
    const int started = renderer.rendersStarted();
    view->goToPage(doc->pageAtIndex(1));
    view->goToPage(doc->pageAtIndex(0));
    EXPECT_EQ(renderer.rendersStarted(), started) << "a render poppler may never end was started again";
}

TEST_F(RenderingInTheView, PagesAheadNeverPushThePageShownOutOfTheCache) {
    auto doc = OpenText({"One", "Two", "Three"});
    view->setDocument(doc);
    view->setScaleFactor(2.0);
    // Room for the page shown and one page ahead, not two, whatever size the writer gives its pages.
    const QSizeF pixels = view->rowSizeForPage(doc->pageAtIndex(0)) * view->devicePixelRatioF();
    const qint64 room = 4LL * qRound(pixels.width()) * qRound(pixels.height()) * 5 / 2;
    view->renderer().cache() = RenderedPageCache(6, room);
    view->goToNextPage();  // wants page 2, then pages 3 and 1 ahead
    {
        // Pages that took turns pushing each other out would keep the renderer busy for ever.
        HangGuard guard("the renderer never came to rest");
        testing_support::WaitUntilIdle(view->renderer());
    }
    EXPECT_TRUE(view->isCurrentPageRendered());
    EXPECT_LE(view->renderer().cache().Bytes(), room);
}

}  // namespace
