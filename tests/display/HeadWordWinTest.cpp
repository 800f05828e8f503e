#include "appservices/ThisAppModule.h"
#include "display/HeadWordWin.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QLabel>
#include <QTest>
#include <QWindow>

namespace {

class HeadWordWinTest : public ::testing::Test {
  protected:
    void TearDown() override {
        if (HeadWordWin* window = HeadWordWin::Existing()) {
            window->close();
        }
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }
};

TEST_F(HeadWordWinTest, OneFloatingWindowWhoseOpeningAndClosingKeepTheFlag) {
    ASSERT_EQ(HeadWordWin::Existing(), nullptr);
    ThisAppModule::HeadWordWinShown = false;
    HeadWordWin* window = HeadWordWin::Instance();
    EXPECT_TRUE(ThisAppModule::HeadWordWinShown);
    EXPECT_TRUE(window->isVisible());
    EXPECT_EQ(HeadWordWin::Instance(), window);
    EXPECT_EQ(window->size(), QSize(420, 44));
    EXPECT_TRUE(window->windowTitle().isEmpty());
    // A tool window of the program: above the program's own windows, not above every application.
    ASSERT_TRUE(window->windowHandle());
    EXPECT_EQ(window->windowHandle()->type(), Qt::Tool);
    EXPECT_FALSE(window->windowHandle()->flags() & Qt::WindowStaysOnTopHint);

    QLabel* label = window->ST();
    EXPECT_EQ(label->objectName(), "ST");
    EXPECT_EQ(label->text(), "Input");
    EXPECT_TRUE(label->font().bold());
    EXPECT_EQ(label->font().pointSize(), 24);
    EXPECT_EQ(label->geometry(), QRect(12, 0, 398, 44));

    // Hidden, it still exists and the flag stays.
    window->hide();
    EXPECT_TRUE(ThisAppModule::HeadWordWinShown);
    EXPECT_EQ(HeadWordWin::Existing(), window);

    label->setText("ABBAS");
    window->close();
    EXPECT_FALSE(ThisAppModule::HeadWordWinShown);
    EXPECT_EQ(HeadWordWin::Existing(), nullptr) << "closing destroys it";
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);

    HeadWordWin* again = HeadWordWin::Instance();
    EXPECT_EQ(again->ST()->text(), "Input") << "a new window starts with its own text";
    EXPECT_TRUE(ThisAppModule::HeadWordWinShown);
}

TEST_F(HeadWordWinTest, TheLabelFollowsTheWindowsSizeAndTheWindowIsPlacedByLeftAndTop) {
    HeadWordWin* window = HeadWordWin::Instance();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(window, 60000));
    window->resize(600, 80);
    EXPECT_EQ(window->ST()->geometry(), QRect(12, 0, 578, 80));
    window->SetLeft(130);
    window->SetTop(215);
    EXPECT_EQ(window->pos(), QPoint(130, 215));
    EXPECT_EQ(window->size(), QSize(600, 80));
}

TEST_F(HeadWordWinTest, ItFloatsAboveTheWindowItServesAndTakesNoKeys) {
    QWidget first;
    QWidget second;
    QWidget neverShown;
    for (QWidget* window : {&first, &second}) {
        window->show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(window, 60000));
    }
    first.activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&first, 60000));
    const auto owner = [] { return HeadWordWin::Existing()->windowHandle()->transientParent(); };

    HeadWordWin* strip = HeadWordWin::Instance(&first);
    ASSERT_TRUE(QTest::qWaitForWindowExposed(strip, 60000));
    EXPECT_EQ(owner(), first.windowHandle()) << "tied to its window from its first showing on";
    EXPECT_EQ(strip->Served(), &first);
    EXPECT_TRUE(strip->windowHandle()->flags() & Qt::WindowDoesNotAcceptFocus);
    EXPECT_TRUE(strip->testAttribute(Qt::WA_ShowWithoutActivating));
    // Once the window system has handled the showing (the test platform activates every window it shows),
    // the window that had the keys has them.
    const auto firstActive = [&first] {
        QCoreApplication::processEvents();
        return QTest::qWaitFor([&first] { return QApplication::activeWindow() == &first; }, 60000);
    };
    // Its first showing is the main window's to follow with taking the keys back.
    first.activateWindow();
    ASSERT_TRUE(firstActive());

    // Asked for by another window: it moves over to that one, still shown, in its place.
    strip->SetLeft(130);
    strip->SetTop(215);
    EXPECT_EQ(HeadWordWin::Instance(&second), strip);
    EXPECT_EQ(owner(), second.windowHandle());
    EXPECT_EQ(strip->Served(), &second);
    EXPECT_TRUE(strip->isVisible());
    EXPECT_EQ(strip->pos(), QPoint(130, 215));
    EXPECT_TRUE(firstActive());

    // Hidden, it follows without showing itself.
    strip->hide();
    strip->Serve(&first);
    EXPECT_EQ(owner(), first.windowHandle());
    EXPECT_TRUE(strip->isHidden());

    // Asked for without a window, or by one not on screen: it stays where it is.
    EXPECT_EQ(HeadWordWin::Instance(), strip);
    strip->Serve(&neverShown);
    EXPECT_EQ(owner(), first.windowHandle());
    EXPECT_EQ(strip->Served(), &first);
}

}  // namespace
