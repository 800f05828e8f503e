// Rendering pages without ever holding up the window: several renders of one file at once, poppler's
// abort check, and pages that poppler never finishes.
#include "DisplayFixtures.h"
#include "display/MyPDFView.h"
#include "platform/BackgroundJob.h"
#include "platform/pdf/PdfDocument.h"
#include "platform/pdf/PdfLibrary.h"
#include "platform/pdf/PdfRenderSource.h"
#include "support/DisplayWaits.h"
#include "support/PdfFixture.h"
#include "support/TestFolder.h"

#include <gtest/gtest.h>
#include <poppler-qt6.h>

#include <sched.h>
#include <sys/resource.h>
#include <time.h>
#include <QCoreApplication>
#include <QDir>
#include <QEvent>
#include <QTest>
#include <algorithm>
#include <atomic>
#include <cerrno>
#include <chrono>
#include <functional>
#include <memory>
#include <set>
#include <thread>
#include <vector>

using display_testing::HangGuard;
using platform::PdfDocument;
using platform::PdfRenderSource;
using testing_support::TestFolder;

namespace {

/// The threads of this program that run below the calling thread's priority: at idle priority, or with a
/// higher nice value.
std::set<pid_t> LoweredThreads() {
    const int ownNice = getpriority(PRIO_PROCESS, 0);
    std::set<pid_t> lowered;
    for (const QString& entry : QDir(QStringLiteral("/proc/self/task")).entryList(QDir::Dirs | QDir::NoDotAndDotDot)) {
        const pid_t thread = entry.toInt();
        errno = 0;
        const int nice = getpriority(PRIO_PROCESS, static_cast<id_t>(thread));
        if (sched_getscheduler(thread) == SCHED_IDLE || (errno == 0 && nice > ownNice)) {
            lowered.insert(thread);
        }
    }
    return lowered;
}

/// Keeps the calling thread on the processor until it has used that much of it, as drawing a big picture
/// would, however long the machine keeps it waiting meanwhile.
void UseProcessorFor(std::chrono::nanoseconds work) {
    const auto used = [] {
        timespec time{};
        clock_gettime(CLOCK_THREAD_CPUTIME_ID, &time);
        return std::chrono::seconds(time.tv_sec) + std::chrono::nanoseconds(time.tv_nsec);
    };
    const std::chrono::nanoseconds start = used();
    while (used() - start < work) {
    }
}

/// Calls `painting` for each paint of the widget, before the widget paints.
class PaintSpy : public QObject {
  public:
    PaintSpy(QWidget* widget, std::function<void()> painting) : widget_(widget), painting_(std::move(painting)) {
        widget_->installEventFilter(this);
    }
    ~PaintSpy() override { widget_->removeEventFilter(this); }

  protected:
    bool eventFilter(QObject* watched, QEvent* event) override {
        if (watched == widget_ && event->type() == QEvent::Paint) {
            painting_();
        }
        return false;
    }

  private:
    QWidget* widget_;
    std::function<void()> painting_;
};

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
    // poppler's own start of the page, before its first check, is no such step: on a slow machine (under a
    // sanitizer) it may now and then take as much of the processor as a picture, and the render is then
    // kept whole and asks no more. Such renders are drawn again until one that poppler asked.
    const auto renderAskedByPoppler = [&](const PdfRenderSource::StopCheck& check) {
        QImage image;
        for (int attempt = 0; attempt < 20; ++attempt) {
            asked = 0;
            aborted = false;
            image = source.Render(0, 72, 72, true, check, &aborted);
            if (asked >= 2) {
                break;
            }
            EXPECT_FALSE(image.isNull()) << "a render kept whole came back empty";
            EXPECT_FALSE(aborted);
        }
        EXPECT_GE(asked, 2) << "poppler's start of the page counted as a picture in every render";
        return image;
    };
    QImage whole = renderAskedByPoppler([&asked] { return ++asked < 0; });
    EXPECT_FALSE(whole.isNull());
    EXPECT_FALSE(aborted);
    EXPECT_GT(asked, 100) << "poppler never asked while it drew";

    // Told to stop at poppler's second check. Before it, the render's thread is kept off the processor far
    // longer than any picture takes to draw, as a render on a busy machine may be: waiting is no drawing,
    // and the render stops all the same.
    for (const std::chrono::milliseconds away : {std::chrono::milliseconds(0), std::chrono::milliseconds(300)}) {
        SCOPED_TRACE(away.count());
        QImage stopped = renderAskedByPoppler([&asked, away] {
            if (++asked == 2) {  // poppler's first check (the first ask comes before poppler starts)
                std::this_thread::sleep_for(away);
            }
            return asked >= 3;
        });
        EXPECT_TRUE(stopped.isNull()) << "a part of a page came back as a page";
        EXPECT_TRUE(aborted);
        EXPECT_EQ(asked, 3) << "the render went on after it was told to stop";
    }
}

TEST_F(PageRendering, TheFirstPagesDrawnAreDrawnWholeByTwoThreadsAtOnce) {
    // The first pages this process draws (each test runs in a process of its own under ctest), started at the
    // same moment: what poppler makes at the first page it draws must be there before either starts. A
    // sanitizer for threads sees it when it is not.
    auto one = OpenText({"One"});
    auto two = OpenText({"Two"});
    std::atomic<int> ready = 0;
    const auto draw = [&ready](const std::shared_ptr<PdfDocument>& doc, QImage* image) {
        ++ready;
        while (ready.load() < 2) {
        }
        *image = doc->renderSource()->Render(0, 72, 72, true);
    };
    QImage first;
    QImage second;
    std::thread drawingOne(draw, one, &first);
    std::thread drawingTwo(draw, two, &second);
    drawingOne.join();
    drawingTwo.join();
    EXPECT_FALSE(first.isNull());
    EXPECT_FALSE(second.isNull());
    EXPECT_NE(first, second) << "two pages of different words drawn alike";
}

TEST_F(PageRendering, ARenderToldToStopAfterItsScanIsDrawnIsKeptWholeAndAskedNoMore) {
    auto doc = display_testing::OpenScannedPdf(folder, 1);
    // The render asks before it begins and poppler once before the scan (the writer's page starts with a dozen
    // settings), then only once the scan is drawn, and again between the squares drawn after it. Told to stop
    // from the scan on: a render that asked then would stop (an answer true always stops it); asking no more,
    // it keeps the scan drawn. The scan is held at its first read for far more of the processor than a
    // picture takes to count as one, so that it counts on a machine of any speed. On a slow one poppler's
    // own start of the page may count already (the render then asks poppler's first check no more either):
    // all the same, nothing is asked once the scan is begun.
    int asked = 0;
    bool scanBegun = false;
    int askedSinceScan = 0;
    const platform::AtPdfReads drawing([&] {
        if (asked >= 2 && !scanBegun) {  // the first read after poppler's first check: the scan's
            scanBegun = true;
            UseProcessorFor(std::chrono::milliseconds(250));
        }
    });
    bool aborted = true;
    QImage image = doc->renderSource()->Render(
        0, 72, 72, false,
        [&] {
            ++asked;
            askedSinceScan += scanBegun ? 1 : 0;
            return scanBegun;
        },
        &aborted);
    EXPECT_EQ(askedSinceScan, 0) << "asked after its scan was drawn";
    EXPECT_FALSE(aborted);
    EXPECT_FALSE(image.isNull()) << "the drawn scan was thrown away";
}

TEST_F(PageRendering, PopplerReadsAScanAFewKilobytesAtATimeWhileItDrawsIt) {
    // A render left behind while it draws its scan reaches no abort check before the scan is drawn: it is
    // held at its reads of the file instead, which must come all through the drawing.
    auto doc = display_testing::OpenScannedPdf(folder, 1);
    int asked = 0;
    int reads = 0;
    int readsSinceAsked = 0;
    const std::thread::id renderThread = std::this_thread::get_id();
    bool readElsewhere = false;
    const platform::AtPdfReads counting([&] {
        ++reads;
        ++readsSinceAsked;
        readElsewhere = readElsewhere || std::this_thread::get_id() != renderThread;
    });
    QImage image = doc->renderSource()->Render(0, 72, 72, false, [&] {
        ++asked;
        readsSinceAsked = 0;
        return false;
    });
    ASSERT_FALSE(image.isNull());
    // poppler's own start of the page may take long enough of the processor (under a sanitizer) to be taken
    // for a drawn picture, after which the check asks no more: then the render's own first ask is the last.
    EXPECT_GE(asked, 1) << "the render never asked";
    EXPECT_GT(readsSinceAsked, 10) << reads << " reads in all: the scan was not read while it was drawn";
    EXPECT_FALSE(readElsewhere);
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
    platform::PopplerDocument first = source.Take();
    platform::PopplerDocument second = source.Take();
    platform::PopplerDocument third = source.Take();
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
        platform::PopplerDocument taken = source.Take(c.page, &walked);
        EXPECT_EQ(walked, c.walked);
        source.Give(std::move(taken), walked);
    }
    // With two kept, one that walked farther takes the place of the one that walked least; one that walked
    // less goes.
    source.Give(std::move(third), 180);
    EXPECT_EQ(walks(), (std::vector<int>{150, 180}));
    int walked = -2;
    platform::PopplerDocument a = source.Take(0);
    platform::PopplerDocument b = source.Take(0);
    platform::PopplerDocument c = source.Take(0, &walked);
    EXPECT_EQ(walked, -1) << "loaded anew";
    source.Give(std::move(a), 150);
    source.Give(std::move(b), 180);
    source.Give(std::move(c), 0);
    EXPECT_EQ(walks(), (std::vector<int>{150, 180}));
    // A render gives its document back as far as it walked.
    platform::PopplerDocument near = source.Take(199, &walked);
    ASSERT_EQ(walked, 150);
    EXPECT_FALSE(source.Render(199, 72, 72, false).isNull());
    EXPECT_EQ(walks(), std::vector<int>{199}) << "the render took the other and walked it to its page";
    source.Give(std::move(near), walked);
    EXPECT_EQ(walks(), (std::vector<int>{150, 199}));
    // A page read ahead leaves the document that walked farthest to the page asked for, whatever the page
    // ahead holds for how long, and loads one when no other is kept.
    using For = PdfRenderSource::For;
    platform::PopplerDocument ahead = source.Take(199, &walked, For::PageAhead);
    EXPECT_EQ(walked, 150);
    platform::PopplerDocument loaded = source.Take(199, &walked, For::PageAhead);
    EXPECT_EQ(walked, -1) << "a page ahead took the document kept for the page asked for";
    EXPECT_EQ(walks(), std::vector<int>{199});
}

TEST_F(PageRendering, OtherPagesRenderAndTheDocumentAnswersBesideARenderThatNeverEnds) {
    auto doc = OpenEndless();
    ASSERT_EQ(doc->pageCount(), 5);
    std::shared_ptr<PdfRenderSource> source = doc->renderSource();
    // Left running (poppler takes half a minute of a processor to end it): the test program must end all the
    // same. A job, as the program's renders are: the test program then ends as the program does, without
    // poppler's settings torn down under the render by the library's exit-time destructors.
    platform::RunBeside(
        QCoreApplication::instance(), [source](std::stop_token) { source->Render(1, 72, 72, false); }, [] {},
        [](const std::exception_ptr&) {})
        .Release();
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
    std::vector<std::unique_ptr<QWidget>> hosts;
    for (int view = 0; view < 20; ++view) {
        hosts.push_back(std::make_unique<QWidget>());
        hosts.back()->resize(300, 400);
        auto* shown = new MyPDFView(0, 0, 300, 400, hosts.back().get());
        shown->setDocument(PdfDocument::Open(FolderItem(path)));
    }
    // Every page renders for ever (the jobs of other tests may end meanwhile).
    ASSERT_TRUE(QTest::qWaitFor(
        [&] {
            return std::all_of(hosts.begin(), hosts.end(), [](const std::unique_ptr<QWidget>& host) {
                return host->findChild<MyPDFView*>()->renderer().rendering(0);
            });
        },
        60000));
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
            // Its render still runs: going away and back adds none.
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
    // Once the page is painted, the next page starts ahead.
    ASSERT_TRUE(QTest::qWaitFor([&] { return view->renderer().rendersStarted() == 2; }, 60000));
    now += std::chrono::seconds(1);
    testing_support::WaitUntilIdle(view->renderer());
    const int before = view->renderer().rendersStarted();
    for (int turn = 0; turn < 8; ++turn) {
        now += std::chrono::milliseconds(10);
        view->goToNextPage();  // each turn abandons the page before at once
    }
    // The first turn finds its page rendered ahead, whose page ahead waits for it to be painted; the pages
    // turned through after it are abandoned before they could be shown.
    EXPECT_EQ(view->renderer().rendersStarted(), before) << "pages abandoned before they could be shown rendered";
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

TEST_F(RenderingInTheView, APageLeftBehindRendersOnAtItsPriorityAndWantedAgainIsNotRenderedTwice) {
    const std::set<pid_t> loweredBefore = LoweredThreads();
    auto doc = OpenEndless();  // the second page renders for ever, without ever reaching an abort check
    view->setAutoScales(true);
    view->setDocument(doc);
    PageRenderer& renderer = view->renderer();
    ASSERT_TRUE(QTest::qWaitFor([&] { return renderer.rendering(1); }, 60000))
        << "the second page never rendered ahead";

    // A lookup two pages on: the page ahead, which cannot stop, is left behind and goes on.
    view->goToPage(doc->pageAtIndex(3));
    ASSERT_TRUE(QTest::qWaitFor([&] { return view->isCurrentPageRendered(); }, 60000));
    testing_support::WaitUntilIdle(renderer);
    // Lowered, on a busy machine it would hold its place, its poppler document and its memory for good, and
    // the locks it happened to hold: nothing of the view runs below the priority of the page asked for.
    std::set<pid_t> lowered = LoweredThreads();
    for (pid_t thread : loweredBefore) {
        lowered.erase(thread);
    }
    EXPECT_TRUE(lowered.empty()) << lowered.size() << " threads were lowered";

    // Wanted again, asked for and then ahead of the page asked for, the page is not rendered again while
    // its render goes on.
    const int started = renderer.rendersStarted();
    view->goToPage(doc->pageAtIndex(1));
    EXPECT_EQ(renderer.rendersStarted(), started) << "the page asked for again was rendered twice at once";
    int painted = 0;
    PaintSpy spy(view->viewport(), [&] { painted += view->isCurrentPageRendered() ? 1 : 0; });
    view->goToPage(doc->pageAtIndex(0));
    ASSERT_TRUE(view->isCurrentPageRendered());
    ASSERT_TRUE(QTest::qWaitFor([&] { return painted > 0; }, 60000));
    QCoreApplication::sendPostedEvents();  // the page on the screen lets the pages ahead render
    EXPECT_EQ(renderer.rendersStarted(), started) << "the page ahead again was rendered twice at once";
}

TEST_F(RenderingInTheView, NothingIsReadAheadUntilThePageAskedForIsPainted) {
    // Its render and its painting have the processor to themselves, and a book's first page is not held up
    // by a poppler document loaded for the page ahead.
    auto doc = OpenText({"One", "Two", "Three"});
    int startedAtFirstPaint = -1;
    PaintSpy spy(view->viewport(), [&] {
        if (startedAtFirstPaint < 0 && view->isCurrentPageRendered()) {
            startedAtFirstPaint = view->renderer().rendersStarted();
        }
    });
    view->setAutoScales(true);
    view->setDocument(doc);
    ASSERT_TRUE(QTest::qWaitFor([&] { return startedAtFirstPaint >= 0; }, 60000));
    EXPECT_EQ(startedAtFirstPaint, 1) << "a page was read ahead before the page asked for was painted";
    testing_support::WaitUntilIdle(view->renderer());
    QCoreApplication::sendPostedEvents(&view->renderer());
    view->goToNextPage();
    EXPECT_TRUE(view->isCurrentPageRendered()) << "the next page was not read ahead once the first was painted";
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
