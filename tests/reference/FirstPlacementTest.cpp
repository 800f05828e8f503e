// Where a window opens the first time it is shown: a left edge or a top given alone before the show leaves the
// other to the platform, and a frame never opens above its screen's available area.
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

TEST_F(FirstPlacementTest, ALeftEdgeGivenAloneWaitsForTheShowAndLeavesTheTopToThePlatform) {
    placement->SetLeft(300);
    // Nothing placed yet: a position given to the window system now would take a top along.
    EXPECT_FALSE(window->testAttribute(Qt::WA_Moved));
    EXPECT_EQ(placement->Left(), 300);
    EXPECT_FALSE(placement->Shown());
    window->show();
    EXPECT_TRUE(placement->Shown());
    EXPECT_TRUE(WaitUntil([&] { return window->geometry().left() == 300; }));
    EXPECT_EQ(placement->Left(), 300);

    // Once shown, a left edge moves the window at once and keeps its top.
    const int top = window->geometry().top();
    placement->SetLeft(500);
    EXPECT_EQ(window->geometry().topLeft(), QPoint(500, top));
    placement->SetTop(top + 10);
    EXPECT_EQ(window->geometry().topLeft(), QPoint(500, top + 10));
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

TEST(FrameTopOnScreen, MovesAFrameAboveTheScreenDownAndLeavesTheRestAlone) {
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
             Case{"title bar on the area's top row", QRect(780, 50, 500, 753), title, QRect(780, 50, 500, 753)},
             Case{"below the top", QRect(100, 400, 500, 300), title, QRect(100, 400, 500, 300)},
             Case{"no frame, above the area", QRect(100, 10, 500, 300), QMargins(), QRect(100, 30, 500, 300)},
             Case{"second screen, whose area begins at 0", QRect(1400, 0, 500, 300), title, QRect(1400, 20, 500, 300)},
             Case{"far above every screen", QRect(100, -5000, 500, 300), title, QRect(100, 50, 500, 300)},
         }) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(platform::FrameTopOnScreen(c.client, c.frame), c.expected);
    }
    platform::OverrideScreens(std::nullopt);
}
