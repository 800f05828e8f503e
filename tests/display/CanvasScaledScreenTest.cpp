// The picture canvas on a screen of two pixels a point (the whole program runs with QT_SCALE_FACTOR=2, set
// before its application object is made): the page is rendered for the screen's own pixels and drawn pixel
// for pixel, and an arrow press moves it as far on the screen as it always did.
#include "CanvasFixture.h"
#include "DisplayFixtures.h"
#include "support/PdfFixture.h"

#include <gtest/gtest.h>

#include <QImage>
#include <QPixmap>
#include <cmath>
#include <cstdlib>

using display_testing::CanvasLoading;
using display_testing::WritePagePdf;

namespace {

const bool kTwoPixelsAPoint = [] {
    qputenv("QT_SCALE_FACTOR", "2");
    return true;
}();

/// The largest difference of one colour channel between the two pictures over their common top-left part.
int LargestDifference(const QImage& a, const QImage& b, QSize part) {
    int largest = 0;
    for (int y = 0; y < part.height(); ++y) {
        for (int x = 0; x < part.width(); ++x) {
            const QRgb p = a.pixel(x, y);
            const QRgb q = b.pixel(x, y);
            largest = std::max(
                {largest, std::abs(qRed(p) - qRed(q)), std::abs(qGreen(p) - qGreen(q)), std::abs(qBlue(p) - qBlue(q))});
        }
    }
    return largest;
}

class CanvasOnAScaledScreen : public CanvasLoading {
  protected:
    void SetUp() override {
        CanvasLoading::SetUp();
        ASSERT_TRUE(kTwoPixelsAPoint);
        ASSERT_EQ(canvas.devicePixelRatioF(), 2.0) << "QT_SCALE_FACTOR=2 did not reach the application";
        ASSERT_TRUE(ToolsPresent()) << "poppler-utils is needed";
        // A page of 100 x 300 points in squares of 5 points, whose edges show any scaling.
        ASSERT_TRUE(WritePagePdf(pdf, QSizeF(100, 300), 5));
    }
    QString pdf = temp.PathOf("book.pdf");
};

TEST_F(CanvasOnAScaledScreen, ThePageIsRenderedForTheScreensPixelsAndDrawnPixelForPixel) {
    struct Case {
        int mode;
        QSize picture;  ///< the canvas of 300 x 400 points has 600 x 800 pixels
    };
    const Case cases[] = {{0, QSize(267, 800)}, {1, QSize(600, 1800)}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.mode);
        canvas.SetDisplayMode(c.mode, 1.0);
        canvas.PictureFi = FolderItem();  // a new source each time: nothing is kept
        ASSERT_TRUE(Load(FolderItem(pdf), 1));
        ASSERT_EQ(canvas.SC_Pict.size(), c.picture);
        const QImage screen = canvas.grab().toImage();
        ASSERT_EQ(screen.size(), QSize(600, 800));
        const QSize drawn = c.picture.boundedTo(screen.size());
        EXPECT_LE(LargestDifference(screen, canvas.SC_Pict, drawn), 2) << "the page is drawn as it was rendered";
    }
    EXPECT_TRUE(dialogs.shown.isEmpty()) << dialogs.shown.join("|").toStdString();
}

TEST_F(CanvasOnAScaledScreen, AnArrowPressMovesThePageAsFarOnTheScreenAsAtTheRenderersOwnResolution) {
    canvas.SetDisplayMode(1, 1.0);
    ASSERT_TRUE(Load(FolderItem(pdf), 1));
    ASSERT_EQ(canvas.SC_Pict.size(), QSize(600, 1800));
    // At the renderer's own 150 dots per inch the page was 208.3 pixels wide, shown 300 points wide: an arrow
    // press of speed 2 (20 of those pixels) moved it 28.8 points up the screen.
    const double before = 20 * 300 / (100 * 150 / 72.0);
    for (int direction : {1, 0}) {
        SCOPED_TRACE(direction);
        const int from = canvas.SC_ScrollPosition[1];
        canvas.Scroll_VerticalByUnit(direction, 20);
        const double moved = std::abs(canvas.SC_ScrollPosition[1] - from) * canvas.SC_Ratio;
        EXPECT_NEAR(moved, before, 1.0);
    }
    // A screenful still moves by the canvas's height less 10 picture pixels.
    canvas.Scroll_Vertical(1);
    EXPECT_EQ(canvas.SC_ScrollPosition[1], 800 - 10);
}

}  // namespace
