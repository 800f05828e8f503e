#include "appservices/ThisAppModule.h"
#include "display/HeadWordWin.h"

#include <gtest/gtest.h>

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
    EXPECT_EQ(window->geometry().topLeft(), QPoint(130, 215));
    EXPECT_EQ(window->size(), QSize(600, 80));
}

}  // namespace
