// Where a window opens the first time it is shown: a left edge or a top given alone before the show has the
// other chosen with it as the window is shown, and a frame opens on its screen.
#include "app/AppFixture.h"
#include "platform/FirstPlacement.h"
#include "platform/Screens.h"

#include <gtest/gtest.h>
#include <QMargins>
#include <QWidget>
#include <QWindow>
#include <memory>
#include <vector>

namespace {

class FirstPlacementTest : public ::testing::Test {
  protected:
    void SetUp() override {
        platform::OverrideScreens(std::vector<QRect>{QRect(0, 30, 1280, 994), QRect(1280, 0, 1024, 768)});
        window = std::make_unique<QWidget>();
        window->resize(400, 300);
        placement = new platform::FirstPlacement(window.get());
    }
    void TearDown() override {
        window.reset();
        platform::OverrideScreens(std::nullopt);
    }

    std::unique_ptr<QWidget> window;
    platform::FirstPlacement* placement = nullptr;
};

}  // namespace

TEST_F(FirstPlacementTest, ALeftEdgeGivenAloneWaitsForTheShowWhereTheTopIsChosenWithIt) {
    placement->SetLeft(300);
    // Nothing placed yet: a position given to the window system now would take a top along.
    EXPECT_FALSE(window->testAttribute(Qt::WA_Moved));
    EXPECT_EQ(placement->Left(), 300);
    EXPECT_FALSE(placement->Shown());
    window->show();
    EXPECT_TRUE(placement->Shown());
    // Placed whole as it was shown, not afterwards; with no window to stand level with, below the screen's top.
    EXPECT_EQ(window->geometry().topLeft(), QPoint(300, 30 + placement->Frame().top()));

    // Once shown, a left edge moves the window at once and keeps its top.
    const int top = window->geometry().top();
    placement->SetLeft(500);
    EXPECT_EQ(window->geometry().topLeft(), QPoint(500, top));
    placement->SetTop(top + 10);
    EXPECT_EQ(window->geometry().topLeft(), QPoint(500, top + 10));
}

TEST(FirstPlace, ACoordinateNotGivenIsChosenBesideTheOpenerAndKeepsTheFrameOnTheScreen) {
    platform::OverrideScreens(std::vector<QRect>{QRect(0, 0, 1280, 800)});
    const QMargins title(1, 20, 1, 5);
    const QRect opener(20, 120, 700, 575);
    struct Case {
        const char* what;
        platform::FirstPlaceAsked asked;
        QPoint expected;
    };
    for (const Case& c : {
             Case{"left alone: level with the opener",
                  {QRect(740, 0, 500, 400), true, false, opener, title},
                  QPoint(740, 120)},
             Case{"left alone, too tall to stand level: raised until the frame's bottom shows",
                  {QRect(740, 0, 500, 757), true, false, opener, title},
                  QPoint(740, 38)},
             Case{"left alone, taller than the screen: the title bar shows",
                  {QRect(740, 0, 500, 900), true, false, opener, title},
                  QPoint(740, 20)},
             Case{"left alone, no opener: below the screen's top",
                  {QRect(740, 300, 500, 400), true, false, {}, title},
                  QPoint(740, 20)},
             Case{"top alone: centred over the opener",
                  {QRect(0, 20, 566, 680), false, true, opener, title},
                  QPoint(87, 20)},
             Case{"top alone, over an opener at the screen's edge: the frame stays on it",
                  {QRect(0, 20, 566, 680), false, true, QRect(1000, 120, 700, 575), title},
                  QPoint(713, 20)},
             Case{"top alone, no opener: centred on the screen",
                  {QRect(0, 20, 566, 680), false, true, {}, title},
                  QPoint(357, 20)},
             Case{"both given stand as they are",
                  {QRect(100, 120, 500, 400), true, true, opener, title},
                  QPoint(100, 120)},
             Case{"both given, the title bar above the screen",
                  {QRect(100, 0, 500, 400), true, true, opener, title},
                  QPoint(100, 20)},
         }) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(platform::FirstPlace(c.asked).topLeft(), c.expected);
    }
    platform::OverrideScreens(std::nullopt);
}

TEST_F(FirstPlacementTest, BothGivenBeforeTheShowGoWithTheWindowAndItsTopStaysOnTheScreen) {
    placement->SetTop(100);
    EXPECT_FALSE(window->testAttribute(Qt::WA_Moved));
    EXPECT_EQ(placement->Top(), 100);
    placement->SetLeft(40);
    EXPECT_EQ(window->geometry().topLeft(), QPoint(40, 100));
    window->show();
    EXPECT_EQ(window->geometry().topLeft(), QPoint(40, 100));

    // A top above the screen's available area (below a panel) is brought down to it as the window shows.
    auto other = std::make_unique<QWidget>();
    other->resize(400, 300);
    auto* second = new platform::FirstPlacement(other.get());
    second->SetLeft(40);
    second->SetTop(0);
    other->show();
    const int frameTop = other->windowHandle()->frameMargins().top();
    EXPECT_TRUE(WaitUntil([&] { return other->geometry().topLeft() == QPoint(40, 30 + frameTop); }));
}

TEST(FrameOnScreen, BringsTheTitleBarOnScreenAndTheLeftBorderInWhereOnlyTheBorderLiesOutside) {
    platform::OverrideScreens(std::vector<QRect>{QRect(0, 30, 1280, 994), QRect(1280, 0, 1024, 768)});
    struct Case {
        const char* what;
        QRect client;
        QMargins frame;
        QRect expected;
    };
    const QMargins title(1, 20, 1, 5);
    for (const Case& c : {
             Case{"title bar above the main screen's area", QRect(780, 0, 500, 753), title, QRect(780, 50, 500, 753)},
             Case{"title bar on the area's top row", QRect(700, 50, 500, 753), title, QRect(700, 50, 500, 753)},
             Case{"below the top", QRect(100, 400, 500, 300), title, QRect(100, 400, 500, 300)},
             Case{"no frame, above the area", QRect(100, 10, 500, 300), QMargins(), QRect(100, 30, 500, 300)},
             Case{"second screen, whose area begins at 0", QRect(1400, 0, 500, 300), title, QRect(1400, 20, 500, 300)},
             Case{"far above every screen", QRect(100, -5000, 500, 300), title, QRect(100, 50, 500, 300)},
             Case{"client at the left edge", QRect(0, 300, 500, 300), title, QRect(1, 300, 500, 300)},
             Case{"client at the bottom edge", QRect(100, 724, 500, 300), title, QRect(100, 724, 500, 300)},
             Case{"put partly beyond the left edge", QRect(-200, 300, 500, 300), title, QRect(-200, 300, 500, 300)},
             Case{"reaching below the screen", QRect(100, 500, 500, 753), title, QRect(100, 500, 500, 753)},
             Case{"taller than the screen", QRect(100, 50, 500, 1000), title, QRect(100, 50, 500, 1000)},
         }) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(platform::FrameOnScreen(c.client, c.frame), c.expected);
    }
    platform::OverrideScreens(std::nullopt);
}
