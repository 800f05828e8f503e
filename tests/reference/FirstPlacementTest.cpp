// Where a window opens the first time it is shown: its place is that of the whole window, frame included; a left
// edge or a top given alone before the show has the other chosen with it as the window is shown, and the title bar
// opens on its screen.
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
    // Placed whole as it was shown, not afterwards; with no window to stand level with, its title bar at the
    // screen's available top. The frame's corner is the place: the client area lies inside the frame.
    EXPECT_EQ(window->pos(), QPoint(300, 30));
    EXPECT_EQ(window->geometry().topLeft(),
              QPoint(300, 30) + QPoint(placement->Frame().left(), placement->Frame().top()));

    // Once shown, a left edge moves the window at once and keeps its top.
    placement->SetLeft(500);
    EXPECT_EQ(window->pos(), QPoint(500, 30));
    EXPECT_EQ(placement->Left(), 500);
    placement->SetTop(40);
    EXPECT_EQ(window->pos(), QPoint(500, 40));
    EXPECT_EQ(placement->Top(), 40);
}

TEST(FirstPlace, ACoordinateNotGivenIsChosenBesideTheOpenerAndKeepsTheTitleBarOnTheScreen) {
    platform::OverrideScreens(std::vector<QRect>{QRect(0, 0, 1280, 800)});
    // Whole windows, frame included.
    const QRect opener(19, 100, 702, 600);
    struct Case {
        const char* what;
        platform::FirstPlaceAsked asked;
        QPoint expected;
    };
    for (const Case& c : {
             Case{
                 "left alone: level with the opener", {QRect(740, 0, 502, 425), true, false, opener}, QPoint(740, 100)},
             Case{"left alone, too tall to stand level: raised until its bottom shows",
                  {QRect(740, 0, 502, 782), true, false, opener},
                  QPoint(740, 18)},
             Case{"left alone, taller than the screen: the title bar shows",
                  {QRect(740, 0, 502, 925), true, false, opener},
                  QPoint(740, 0)},
             Case{"left alone, no opener: at the screen's top",
                  {QRect(740, 300, 502, 425), true, false, {}},
                  QPoint(740, 0)},
             Case{"top alone: centred over the opener", {QRect(0, 20, 568, 705), false, true, opener}, QPoint(86, 20)},
             Case{"top alone, over an opener at the screen's edge: it stays on the screen",
                  {QRect(0, 20, 568, 705), false, true, QRect(999, 100, 702, 600)},
                  QPoint(712, 20)},
             Case{"top alone, no opener: centred on the screen",
                  {QRect(0, 20, 568, 705), false, true, {}},
                  QPoint(356, 20)},
             Case{"both given stand as they are", {QRect(100, 120, 502, 425), true, true, opener}, QPoint(100, 120)},
             Case{"both given, the title bar above the screen",
                  {QRect(100, -20, 502, 425), true, true, opener},
                  QPoint(100, 0)},
         }) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(platform::FirstPlace(c.asked), c.expected);
    }
    platform::OverrideScreens(std::nullopt);
}

TEST_F(FirstPlacementTest, BothGivenBeforeTheShowGoWithTheWindowAndItsTitleBarStaysOnTheScreen) {
    placement->SetTop(100);
    EXPECT_FALSE(window->testAttribute(Qt::WA_Moved));
    EXPECT_EQ(placement->Top(), 100);
    placement->SetLeft(40);
    EXPECT_EQ(QPoint(placement->Left(), placement->Top()), QPoint(40, 100));
    // A place given again before the show replaces what it gives.
    placement->SetTop(90);
    placement->SetTop(100);
    EXPECT_EQ(QPoint(placement->Left(), placement->Top()), QPoint(40, 100));
    window->show();
    EXPECT_EQ(window->pos(), QPoint(40, 100));

    // A top above the screen's available area (below a panel) is brought down to it as the window shows; a window
    // made (given its native window) before it was placed is placed all the same.
    for (const bool madeEarly : {false, true}) {
        SCOPED_TRACE(madeEarly ? "native window made before the place was given" : "placed before it was made");
        auto other = std::make_unique<QWidget>();
        other->resize(400, 300);
        if (madeEarly) {
            other->winId();
        }
        auto* second = new platform::FirstPlacement(other.get());
        second->SetLeft(40);
        second->SetTop(0);
        other->show();
        EXPECT_TRUE(WaitUntil([&] { return other->frameGeometry().topLeft() == QPoint(40, 30); }))
            << other->frameGeometry().x() << "," << other->frameGeometry().y();
    }
}

TEST_F(FirstPlacementTest, AWindowFittedToTheScreenIsShrunkNotMovedWhereItsFrameReachesPastIt) {
    const QRect area(0, 30, 1280, 994);
    for (const bool fixedSize : {false, true}) {
        SCOPED_TRACE(fixedSize ? "a fixed size" : "a free size");
        auto fitted = std::make_unique<QWidget>();
        fitted->resize(400, 300);
        if (fixedSize) {
            fitted->setFixedSize(400, 300);
        }
        auto* fit = new platform::FirstPlacement(fitted.get());
        // Fitted before the show as if it had no frame: its frame reaches past the area's right and bottom.
        fit->SetLeft(area.right() + 1 - 400);
        fit->SetTop(area.bottom() + 1 - 300);
        fit->FitOnceFramed(area);
        fitted->show();
        ASSERT_FALSE(fit->Frame().isNull());
        EXPECT_TRUE(WaitUntil([&] { return area.contains(fitted->frameGeometry()); }))
            << fitted->frameGeometry().right() << "," << fitted->frameGeometry().bottom();
        EXPECT_EQ(fitted->pos(), QPoint(area.right() + 1 - 400, area.bottom() + 1 - 300));
        EXPECT_EQ(fitted->frameGeometry().bottomRight(), area.bottomRight());
    }
    // Not asked to fit: left as it stands.
    placement->SetLeft(area.right() + 1 - 400);
    placement->SetTop(area.bottom() + 1 - 300);
    window->show();
    EXPECT_TRUE(WaitUntil([&] { return window->isVisible(); }));
    QCoreApplication::processEvents();
    EXPECT_EQ(window->size(), QSize(400, 300));
}

TEST(TitleBarOnScreen, BringsTheTopOfTheWholeWindowOnTheScreenAndLeavesTheOtherEdges) {
    platform::OverrideScreens(std::vector<QRect>{QRect(0, 30, 1280, 994), QRect(1280, 0, 1024, 768)});
    struct Case {
        const char* what;
        QRect window;
        QRect expected;
    };
    for (const Case& c : {
             Case{"above the main screen's area", QRect(780, 0, 502, 778), QRect(780, 30, 502, 778)},
             Case{"on the area's top row", QRect(700, 30, 502, 778), QRect(700, 30, 502, 778)},
             Case{"below the top", QRect(100, 400, 502, 325), QRect(100, 400, 502, 325)},
             Case{"second screen, whose area begins at 0", QRect(1400, -20, 502, 325), QRect(1400, 0, 502, 325)},
             Case{"far above every screen", QRect(100, -5000, 502, 325), QRect(100, 30, 502, 325)},
             Case{"at the left edge", QRect(0, 300, 502, 325), QRect(0, 300, 502, 325)},
             Case{"put partly beyond the left edge", QRect(-200, 300, 502, 325), QRect(-200, 300, 502, 325)},
             Case{"reaching below the screen", QRect(100, 500, 502, 778), QRect(100, 500, 502, 778)},
             Case{"taller than the screen", QRect(100, 30, 502, 1025), QRect(100, 30, 502, 1025)},
         }) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(platform::TitleBarOnScreen(c.window), c.expected);
    }
    platform::OverrideScreens(std::nullopt);
}
