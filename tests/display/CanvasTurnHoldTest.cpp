// Pages of the picture canvas turned faster than pdftocairo renders them: only the page where the turning
// stops is rendered, and a single turn or a jump is never held. The hold runs on a clock the test moves.
#include "CanvasFixture.h"
#include "support/DisplayWaits.h"
#include "support/GatedRenderer.h"
#include "support/PdfFixture.h"

#include <gtest/gtest.h>

#include <QTest>
#include <chrono>

using display_testing::CanvasLoading;
using namespace std::chrono_literals;

namespace {

constexpr int kPages = 16;

class CanvasTurnHold : public CanvasLoading {
  protected:
    void SetUp() override {
        CanvasLoading::SetUp();
        QStringList texts;
        for (int page = 1; page <= kPages; ++page) {
            texts << QString::number(page);
            renderer.SetPage(page, QImage(page * 10, 20, QImage::Format_RGB32));
        }
        ASSERT_TRUE(testing_support::WriteTextPdf(pdf, texts));
        canvas.PdfImagesDir = renderer.Program();
        canvas.PdfInfoDir = Script("pdfinfo", "echo 'Pages: " + QString::number(kPages) + "'");
        canvas.RenderFormat = "tiff";
        canvas.SetTurnClock([this] { return now; });
    }
    /// The page that the picture on screen was rendered for.
    int PageShown() const { return canvas.SC_Pict.width() / 10; }
    /// Shows the page, which takes a page's time by the test's clock, and lets the page ahead come too.
    void StandOn(int page, std::chrono::milliseconds pageTime) {
        ASSERT_TRUE(canvas.GetPageFromFi(FolderItem(pdf), page));
        now += pageTime;
        testing_support::WaitUntilLoaded(canvas);
        ASSERT_EQ(PageShown(), page);
    }
    /// A turn to the next page when the test's clock has moved on by `gap`; the event loop runs a little
    /// after it, as it would between two keys.
    void TurnOn(std::chrono::milliseconds gap) {
        now += gap;
        canvas.PageManipulation(1);
        QTest::qWait(20);
    }
    bool Asked(int page) const { return renderer.PagesAsked().contains(page); }

    QString pdf = temp.PathOf("book.pdf");
    testing_support::GatedRenderer renderer{temp};
    TurnHold::Clock::time_point now = TurnHold::Clock::time_point() + 1h;
};

TEST_F(CanvasTurnHold, TurnsFasterThanPagesRenderStartOnlyThePageWhereTheyStop) {
    StandOn(1, 200ms);
    renderer.Close();
    // Ten turns 30 ms apart: the first shows the page rendered ahead, the second takes the render of the page
    // after it, already begun; the pages of the others wait and are left before their time.
    for (int turn = 0; turn < 10; ++turn) {
        TurnOn(30ms);
    }
    ASSERT_EQ(canvas.PageNum, 11);
    EXPECT_TRUE(canvas.IsLoading());
    for (int page = 4; page <= 10; ++page) {
        EXPECT_FALSE(Asked(page)) << "page " << page << " was rendered though left at once";
    }
    EXPECT_FALSE(Asked(11)) << "the page turned to last did not wait";
    // Once its wait is over, the page where the turning stopped comes.
    now += 40ms;
    renderer.Open();
    testing_support::WaitUntilLoaded(canvas);
    EXPECT_EQ(PageShown(), 11);
    EXPECT_TRUE(Asked(11));
    EXPECT_TRUE(dialogs.shown.isEmpty()) << dialogs.shown.join("|").toStdString();
}

TEST_F(CanvasTurnHold, ASingleTurnAndAJumpAreNeverHeld) {
    struct Case {
        const char* what;
        int from;  ///< the page stood on; the turn goes to the page ahead, shown at once
        std::chrono::milliseconds gap;
        int page;  ///< then asked, past the page after the page ahead
    };
    const Case cases[] = {
        {"a turn after a pause", 1, 1s, 4},
        {"a jump while turning fast", 6, 30ms, 14},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        StandOn(c.from, 200ms);
        TurnOn(30ms);
        // From here the test's clock stands still: a page held would never come.
        now += c.gap;
        ASSERT_TRUE(canvas.GetPageFromFi(FolderItem(pdf), c.page));
        EXPECT_TRUE(QTest::qWaitFor([&] { return !canvas.IsLoading() && PageShown() == c.page; }, 60000));
        now += 1s;  // whatever was held comes now
        testing_support::WaitUntilLoaded(canvas);
    }
}

}  // namespace
