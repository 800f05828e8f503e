/*
 * Checks NewSmartCanvas on screen by grabbing what it paints and reading pixels, and checks the
 * PictureAdjust colour functions on small images. Some values, such as SC_Ratio for the fitting
 * modes, are only worked out while painting, so the tests call Shown() before reading them. Scroll
 * positions are counted in picture pixels and clamped to the scaled picture. Overlays, trimming
 * and colour changes act only on what is drawn, while SC_Pict keeps the picture as loaded.
 */
#include "DisplayFixtures.h"
#include "display/NewSmartCanvas.h"
#include "display/PictureAdjust.h"

#include <gtest/gtest.h>

#include <QPainter>
#include <QTest>

using display_testing::Near;
using display_testing::Rgb;

namespace {

class CanvasDisplay : public ::testing::Test {
  protected:
    void Show(int width, int height) {
        canvas.resize(width, height);
        canvas.show();
        // Waits up to 60 s for the window to be exposed, so later grabs paint a real window.
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&canvas, 60000));
    }
    /// Paints now and returns what the canvas shows.
    QImage Shown() { return canvas.grab().toImage().convertToFormat(QImage::Format_RGB32); }
    static QImage Picture(int width, int height, QColor color = Qt::white) {
        QImage image(width, height, QImage::Format_RGB32);
        image.fill(color);
        return image;
    }

    NewSmartCanvas canvas;
};

TEST_F(CanvasDisplay, OpenSetsTheDisplayDefaults) {
    EXPECT_EQ(canvas.AddString_Color, QColor(0x01, 0x18, 0x92));
    EXPECT_EQ(canvas.AddString_EmphColor, QColor(0xFF, 0x26, 0x00));
    EXPECT_EQ(canvas.AddStringBox_BoxColor, QColor(0xFE, 0xFF, 0xFF));
    EXPECT_EQ(canvas.AddStringBox_Color, QColor(0, 0, 0));
    EXPECT_EQ(canvas.AddString_EmphLine, -1);
    EXPECT_EQ(canvas.AddString_font, "Times");
    EXPECT_EQ(canvas.PictureExtensions.size(), 9);
    EXPECT_TRUE(canvas.SC_Pict.isNull());
}

TEST_F(CanvasDisplay, WithoutPictureShowsCreditsAndIgnoresScrolling) {
    Show(400, 300);
    QImage shown = Shown();
    // With no picture the whole canvas takes the colour 0x2708A6, checked at two opposite corners.
    EXPECT_EQ(Rgb(shown, 5, 5), 0x2708A6u);
    EXPECT_EQ(Rgb(shown, 399, 299), 0x2708A6u);
    int yellow = 0;
    for (int y = 20; y < 80; ++y) {
        for (int x = 20; x < 380; ++x) {
            // Counts pixels within a tolerance of 40 of the credits' yellow in the band where the
            // credits are drawn.
            yellow += Near(shown.pixel(x, y), qRgb(0xFF, 0xFE, 0x0A), 40) ? 1 : 0;
        }
    }
    EXPECT_GT(yellow, 20) << "the credits text is drawn from (20, 20)";

    canvas.Scroll_Vertical(1);
    canvas.Scroll_VerticalByUnit(1, 50);
    canvas.Event_MouseDown(100, 100);
    canvas.Event_MouseDrag(10, 10);
    canvas.SetTrimSize(1, 2, 3, 4);
    // With no picture, scrolling, dragging and trimming change nothing, and ReturnPageNum reports
    // -1.
    EXPECT_EQ(canvas.SC_ScrollPosition, (std::array<int, 2>{0, 0}));
    EXPECT_EQ(canvas.TrimSize, (std::array<int, 4>{0, 0, 0, 0}));
    EXPECT_EQ(canvas.SC_Ratio, 0.0);
    EXPECT_EQ(canvas.ReturnPageNum(), -1);
}

// One scroll scenario: sizes, the mode for SetDisplayMode, the ratio expected after a paint, and
// steps with the y expected after each. Direction 1 scrolls down and 0 up; amount -1 means a
// screenful through Scroll_Vertical.
struct ScrollCase {
    const char* name;
    int pictureWidth, pictureHeight, canvasWidth, canvasHeight, mode;
    double ratio;  // for mode 2
    double expectedRatio;
    std::vector<std::pair<int, int>> steps;  // (direction, amount or -1 for a screenful) then expected y
    std::vector<int> expectedY;
};

TEST_F(CanvasDisplay, ScrollsWithinTheLimitOfTheScaledPicture) {
    // Fit width: 1000 into 500 gives 0.5, so 400 canvas rows show 800 picture rows; a screenful
    // moves 800 - 10 = 790, stops at 2000 - 800 = 1200, and up a screenful is 1200 - 790 = 410. At
    // scale 2 the 300-row picture stops at 300 - 400 / 2 = 100. Fit height (0.2) and the wide
    // picture (1/6, about 333 rows) leave nothing to scroll.
    const std::vector<ScrollCase> cases = {
        {"fit width", 1000, 2000, 500, 400, 1, 0, 0.5, {{1, -1}, {1, -1}, {0, -1}, {1, 20}}, {790, 1200, 410, 430}},
        {"fit height leaves nothing to scroll", 1000, 2000, 500, 400, 0, 0, 0.2, {{1, -1}, {1, 50}}, {0, 0}},
        {"fixed scale 2", 200, 300, 400, 400, 2, 2.0, 2.0, {{1, -1}, {0, 30}, {1, 500}, {0, 500}}, {100, 70, 100, 0}},
        {"wide picture fitted to width is short", 3000, 2000, 500, 400, 1, 0, 1.0 / 6, {{1, -1}, {1, 10}}, {0, 0}},
        {"unknown direction", 1000, 2000, 500, 400, 1, 0, 0.5, {{2, -1}, {5, 10}}, {0, 0}},
    };
    for (const ScrollCase& c : cases) {
        SCOPED_TRACE(c.name);
        Show(c.canvasWidth, c.canvasHeight);
        canvas.SetPicture(Picture(c.pictureWidth, c.pictureHeight));
        canvas.SetDisplayMode(c.mode, c.ratio);
        Shown();
        EXPECT_DOUBLE_EQ(canvas.SC_Ratio, c.expectedRatio);
        for (size_t i = 0; i < c.steps.size(); ++i) {
            auto [direction, amount] = c.steps[i];
            if (amount < 0) {
                canvas.Scroll_Vertical(direction);
            } else {
                canvas.Scroll_VerticalByUnit(direction, amount);
            }
            EXPECT_EQ(canvas.SC_ScrollPosition[1], c.expectedY[i]) << "step " << i;
        }
    }
}

TEST_F(CanvasDisplay, ScrollByUnitStopsAtBothEnds) {
    Show(500, 400);
    canvas.SetPicture(Picture(1000, 2000));
    canvas.SetDisplayMode(1, 1.0);
    Shown();
    // The position is set directly one step from each end: 1190 + 20 clamps to 1200, and 10 - 20
    // clamps to 0.
    canvas.SC_ScrollPosition[1] = 1190;
    canvas.Scroll_VerticalByUnit(1, 20);
    EXPECT_EQ(canvas.SC_ScrollPosition[1], 1200);
    canvas.SC_ScrollPosition[1] = 10;
    canvas.Scroll_VerticalByUnit(0, 20);
    EXPECT_EQ(canvas.SC_ScrollPosition[1], 0);
    canvas.Scroll_VerticalByUnit(0, -5000);  // a negative amount cannot run past the bottom either
    EXPECT_EQ(canvas.SC_ScrollPosition[1], 1200);
}

TEST_F(CanvasDisplay, ShowsThePictureFromTheScrollPosition) {
    Show(200, 200);
    QImage picture = Picture(400, 800, Qt::red);
    QPainter(&picture).fillRect(0, 400, 400, 400, Qt::green);
    canvas.SetPicture(picture);
    canvas.SetDisplayMode(1, 1.0);  // 0.5 canvas pixels per picture pixel
    // At ratio 0.5, canvas row 100 shows picture row 200, in the red half; after scrolling 400 it
    // shows row 600, in the green half.
    EXPECT_EQ(Rgb(Shown(), 100, 100), 0xFF0000u);
    canvas.Scroll_VerticalByUnit(1, 400);
    QImage shown = Shown();
    EXPECT_TRUE(Near(shown.pixel(100, 100), qRgb(0, 255, 0)));
    EXPECT_EQ(canvas.SC_ScrollPosition[1], 400);
}

TEST_F(CanvasDisplay, PansWithTheMouseWithinThePicture) {
    Show(200, 200);
    canvas.SetPicture(Picture(400, 400));
    canvas.SetDisplayMode(2, 1.0);
    Shown();
    // At ratio 1 a 400-pixel picture in a 200-pixel canvas may scroll from 0 to 200 on each axis.
    canvas.SC_ScrollPosition = {10, 10};
    // Dragging 30 pixels right at x 10 stops at the left edge.
    QTest::mousePress(&canvas, Qt::LeftButton, {}, QPoint(50, 50));
    QTest::mouseMove(&canvas, QPoint(80, 50));
    EXPECT_EQ(canvas.SC_ScrollPosition[0], 0);
    EXPECT_EQ(canvas.DragStart, (std::array<int, 2>{80, 50}));
    // Dragging far left and up stops at the picture's size less the canvas.
    QTest::mouseMove(&canvas, QPoint(0, 0));
    // From (80, 50) to (0, 0) and on to (-300, -300) the position grows by the mouse's travel
    // until both axes stop at 200.
    QTest::mouseMove(&canvas, QPoint(-300, -300));
    EXPECT_EQ(canvas.SC_ScrollPosition, (std::array<int, 2>{200, 200}));
    QTest::mouseRelease(&canvas, Qt::LeftButton, {}, QPoint(-300, -300));

    // A picture narrower than the canvas does not move, but the drag start follows the mouse.
    canvas.SetPicture(Picture(100, 100));
    // SetPicture has put the position back to 0, and the 100-pixel picture leaves nothing to pan.
    canvas.Event_MouseDown(10, 10);
    canvas.Event_MouseDrag(0, 0);
    EXPECT_EQ(canvas.SC_ScrollPosition, (std::array<int, 2>{0, 0}));
    EXPECT_EQ(canvas.DragStart, (std::array<int, 2>{0, 0}));
}

TEST_F(CanvasDisplay, SetDisplayModeStoresTheRatioOnlyForFixedScales) {
    Show(500, 400);
    canvas.SetPicture(Picture(1000, 2000));
    // A fixed scale returns the given ratio at once. For fitting modes the return is the ratio in
    // force, 0.5, and fit height's 400 / 2000 = 0.2 arrives with the paint; the unknown mode -1
    // keeps 0.2.
    EXPECT_DOUBLE_EQ(canvas.SetDisplayMode(2, 1.5), 1.5);
    canvas.SetDisplayMode(1, 1.0);
    Shown();
    EXPECT_DOUBLE_EQ(canvas.SC_Ratio, 0.5);
    EXPECT_DOUBLE_EQ(canvas.SetDisplayMode(0, 1.0), 0.5) << "the new fit comes with the next paint";
    Shown();
    EXPECT_DOUBLE_EQ(canvas.SC_Ratio, 0.2);
    EXPECT_DOUBLE_EQ(canvas.SetDisplayMode(-1, 3.0), 0.2);
    Shown();
    EXPECT_DOUBLE_EQ(canvas.SC_Ratio, 0.2);
}

TEST_F(CanvasDisplay, NewPictureResetsScrollAndOverlays) {
    Show(200, 200);
    canvas.SetPicture(Picture(400, 4000));
    canvas.SetDisplayMode(1, 1.0);
    Shown();
    canvas.Scroll_Vertical(1);
    canvas.AddString_Strings << "a\t1\t2";
    canvas.AddStringBox_Strings << "b\t1\t2";
    // A null picture clears the scroll position and both text overlay lists, and the canvas shows
    // the no-picture background again.
    canvas.SetPicture(QImage());
    EXPECT_EQ(canvas.SC_ScrollPosition, (std::array<int, 2>{0, 0}));
    EXPECT_TRUE(canvas.AddString_Strings.isEmpty());
    EXPECT_TRUE(canvas.AddStringBox_Strings.isEmpty());
    EXPECT_EQ(Rgb(Shown(), 5, 5), 0x2708A6u);
}

TEST_F(CanvasDisplay, TrimCutsTheEdgesButRefusesAPairLargerThanThePicture) {
    Show(100, 100);
    QImage picture = Picture(1000, 800, Qt::red);
    QPainter(&picture).fillRect(600, 0, 400, 800, Qt::blue);
    canvas.SetPicture(picture);
    // The first and third values are the left and right cuts: 600 + 500 = 1100 exceeds the
    // 1000-pixel width, so the call is refused. The accepted cuts leave 400 columns, so fitting
    // into 100 gives 100 / 400, and drawing starts at x 600, in the blue.
    canvas.SetTrimSize(600, 0, 500, 0);
    EXPECT_EQ(canvas.TrimSize, (std::array<int, 4>{0, 0, 0, 0}));
    canvas.SetTrimSize(600, 100, 0, 100);
    EXPECT_EQ(canvas.TrimSize, (std::array<int, 4>{600, 100, 0, 100}));
    canvas.SetDisplayMode(1, 1.0);
    QImage shown = Shown();
    EXPECT_DOUBLE_EQ(canvas.SC_Ratio, 100.0 / 400);
    EXPECT_TRUE(Near(shown.pixel(2, 2), qRgb(0, 0, 255))) << "the trimmed picture starts at the cut";
    EXPECT_EQ(canvas.SC_Pict.pixel(0, 0), qRgb(255, 0, 0)) << "the loaded picture is never changed";
}

TEST_F(CanvasDisplay, ColourAdjustmentsChangeOnlyWhatIsDrawn) {
    Show(100, 100);
    canvas.SetPicture(Picture(100, 100, QColor(100, 100, 100)));
    canvas.SetDisplayMode(2, 1.0);
    EXPECT_TRUE(Near(Shown().pixel(50, 50), qRgb(100, 100, 100), 0)) << "all values 0 leave the picture as it is";
    // A first value of 50 raises red alone, from 100 to about 150, while SC_Pict stays grey.
    canvas.Image_change_bcs(50, 0, 0, 0, 0, 0, 0);
    EXPECT_TRUE(Near(Shown().pixel(50, 50), qRgb(150, 100, 100), 2));
    EXPECT_EQ(canvas.SC_Pict.pixel(50, 50), qRgb(100, 100, 100));
}

TEST(PictureAdjust, ZeroValuesGiveTheSamePictureAndOthersAreBounded) {
    QImage picture(4, 1, QImage::Format_RGB32);
    picture.setPixel(0, 0, qRgb(0, 0, 0));
    picture.setPixel(1, 0, qRgb(255, 255, 255));
    picture.setPixel(2, 0, qRgb(200, 50, 50));
    picture.setPixel(3, 0, qRgb(128, 128, 128));
    // All zeros give back an image with the same cache key, the very picture rather than a changed
    // copy.
    EXPECT_EQ(PictureAdjust::ChangeBrightnessLinear(picture, 0, 0, 0).cacheKey(), picture.cacheKey());
    EXPECT_EQ(PictureAdjust::ChangeContrast(picture, 0, 0, 0).cacheKey(), picture.cacheKey());
    EXPECT_EQ(PictureAdjust::ChangeSaturation(picture, 0).cacheKey(), picture.cacheKey());

    // The three values act on red, green and blue, clamped to 0..255: white keeps red at 255 and
    // drops blue to 155, and black's red rises to 100.
    QImage brighter = PictureAdjust::ChangeBrightnessLinear(picture, 100, 0, -100);
    EXPECT_EQ(brighter.pixel(1, 0), qRgb(255, 255, 155));
    EXPECT_EQ(brighter.pixel(0, 0), qRgb(100, 0, 0));
    // Contrast -100 on every channel flattens (200, 50, 50) to mid-grey 128.
    QImage flat = PictureAdjust::ChangeContrast(picture, -100, -100, -100);
    EXPECT_EQ(flat.pixel(2, 0), qRgb(128, 128, 128));
    QImage grey = PictureAdjust::ChangeSaturation(picture, -100);
    EXPECT_EQ(qRed(grey.pixel(2, 0)), qGreen(grey.pixel(2, 0)));
    // None of the calls changed the source picture.
    EXPECT_EQ(picture.pixel(2, 0), qRgb(200, 50, 50));
}

TEST_F(CanvasDisplay, OverlaysDrawTheEmphasisedLineInItsColour) {
    Show(400, 200);
    canvas.SetPicture(Picture(400, 200));
    canvas.SetDisplayMode(2, 1.0);
    canvas.AddString_Size = 40;
    // Each line is text, x and y joined by tabs, and x and y may have fractions. EmphLine 1 picks
    // the second line, at y 150, for the emphasis colour, while the first keeps the normal colour.
    canvas.AddString_Strings << "MMMM\t390.7\t60.2"
                             << "MMMM\t390\t150";
    canvas.AddString_EmphLine = 1;
    QImage shown = Shown();
    auto count = [&](QRgb color, int top, int bottom) {
        int n = 0;
        for (int y = top; y < bottom; ++y) {
            for (int x = 0; x < 400; ++x) {
                n += Near(shown.pixel(x, y), color, 30) ? 1 : 0;
            }
        }
        return n;
    };
    EXPECT_GT(count(qRgb(0x01, 0x18, 0x92), 0, 100), 50);
    EXPECT_EQ(count(qRgb(0xFF, 0x26, 0x00), 0, 100), 0);
    EXPECT_GT(count(qRgb(0xFF, 0x26, 0x00), 100, 200), 50);
    // The text ends at x: it is drawn left of it, shifted by its width.
    for (int y = 0; y < 200; ++y) {
        EXPECT_TRUE(Near(shown.pixel(395, y), qRgb(255, 255, 255), 30)) << "nothing right of x, row " << y;
    }
    EXPECT_EQ(canvas.SC_Pict.pixel(300, 50), qRgb(255, 255, 255));
}

TEST_F(CanvasDisplay, ItsOwnOverlayColoursHoldWhateverTheLayoutSetBefore) {
    // The main window's layout sets the four colours to black right after making the canvas; the
    // canvas's own set-up runs when it is first shown, after that.
    NewSmartCanvas laidOut;
    laidOut.AddStringBox_Color = laidOut.AddString_Color = laidOut.AddString_EmphColor = laidOut.AddStringBox_BoxColor =
        QColor(0, 0, 0);
    laidOut.resize(400, 200);
    laidOut.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&laidOut, 60000));
    // The first showing sets the defaults over the layout's black; the boxed text colour is black
    // among those defaults too.
    EXPECT_EQ(laidOut.AddString_Color, QColor(0x01, 0x18, 0x92));
    EXPECT_EQ(laidOut.AddString_EmphColor, QColor(0xFF, 0x26, 0x00));
    EXPECT_EQ(laidOut.AddStringBox_BoxColor, QColor(0xFE, 0xFF, 0xFF));
    EXPECT_EQ(laidOut.AddStringBox_Color, QColor(0, 0, 0));

    // Set once shown, a colour stays: the set-up runs only at the first showing.
    laidOut.AddString_Color = QColor(0, 0x80, 0);
    laidOut.hide();
    laidOut.show();
    EXPECT_EQ(laidOut.AddString_Color, QColor(0, 0x80, 0));
}

TEST_F(CanvasDisplay, BoxedAndPictureOverlaysOnThePixels) {
    Show(400, 200);
    canvas.SetPicture(Picture(400, 200, QColor(0x80, 0x80, 0x80)));
    canvas.SetDisplayMode(2, 1.0);
    canvas.AddStringBox_Size = 20;
    canvas.AddStringBox_Strings << "MM\t100\t60";
    QImage overlay(20, 10, QImage::Format_RGB32);
    overlay.fill(QColor(0xFF, 0, 0));
    canvas.AddImage_Pict = overlay;
    // AddImage_PosSize holds x, y and the drawn width; the height follows from the overlay's 20 x
    // 10 proportions.
    canvas.AddImage_PosSize = {300, 120, 60};
    const QImage shown = Shown();
    const QRgb grey = qRgb(0x80, 0x80, 0x80);

    // The box starts 20 left of and 10 above the line's point, in the box colour, with the text in it.
    EXPECT_EQ(display_testing::Rgb(shown, 81, 51), 0xFEFFFFu);
    EXPECT_EQ(display_testing::Rgb(shown, 79, 51), 0x808080u);
    EXPECT_EQ(display_testing::Rgb(shown, 81, 49), 0x808080u);
    int dark = 0;
    for (int y = 50; y < 140; ++y) {
        for (int x = 80; x < 220; ++x) {
            dark += Near(shown.pixel(x, y), qRgb(0, 0, 0), 60) ? 1 : 0;
        }
    }
    EXPECT_GT(dark, 20) << "the boxed text is drawn in its own colour";

    // The picture overlay: 60 wide at (300, 120), as high as its proportions say (30).
    EXPECT_EQ(display_testing::Rgb(shown, 301, 121), 0xFF0000u);
    EXPECT_EQ(display_testing::Rgb(shown, 358, 148), 0xFF0000u);
    // Below row 150 and outside columns 300..360 the grey picture shows.
    EXPECT_TRUE(Near(shown.pixel(330, 152), grey, 10));
    EXPECT_TRUE(Near(shown.pixel(298, 135), grey, 10));
    EXPECT_TRUE(Near(shown.pixel(362, 135), grey, 10));
    // Nothing of either is kept in the page picture.
    EXPECT_EQ(canvas.SC_Pict.pixel(81, 51), grey);
    EXPECT_EQ(canvas.SC_Pict.pixel(330, 135), grey);
}

}  // namespace
