// The about box: fitting the screen, the logo, the version line, the buttons and the zoom.
#include "ReferenceFixture.h"
#include "appservices/Resources.h"
#include "reference/AboutWindow.h"

#include <QTest>

namespace {

// TearDown closes any open box so the next test gets a fresh one, and it restores the logo source
// that one test replaces. Open goes through Instance, so it reuses a box that is already open.
class AboutWindowTest : public ReferenceFixture {
  protected:
    void TearDown() override {
        if (AboutWindow* about = AboutWindow::Existing()) {
            about->close();
        }
        AboutWindow::LogoSource = [] { return Tamlin_Logo(); };
        ReferenceFixture::TearDown();
    }
    static AboutWindow* Open() {
        AboutWindow* about = AboutWindow::Instance();
        about->Show();
        return about;
    }
};

TEST_F(AboutWindowTest, FitsTheWholeWindowMenuRowAndFrameIncludedIntoTheAvailableHeight) {
    // The window's own menu row, and the frame around it, come on top of the 756 of content: the whole must fit
    // below the top 20.
    int added = 0;
    {
        AboutWindow* about = Open();
        // The difference between the frame's height and the content height is what the menu row
        // and frame add on top of the content.
        added = about->frameGeometry().height() - about->Height();
        about->close();
    }
    ASSERT_GT(added, 0);
    const int whole = 756 + added;
    struct Case {
        int available;
        bool fitted;  // false: 756 of content, where the platform put it
    };
    // 700: on a 1600 x 700 screen the box used to be 701 high at 20, "Close" below the screen's edge.
    for (const Case& c : {Case{700, true}, Case{whole - 21, true}, Case{whole - 20, false}, Case{1000, false}}) {
        SCOPED_TRACE(c.available);
        const QRect area(0, 0, 1600, c.available);
        platform::OverrideScreens(std::vector<QRect>{area});
        AboutWindow* about = Open();
        const int content = c.fitted ? c.available - 20 - added : 756;
        EXPECT_EQ(about->Height(), content);
        if (c.fitted) {
            // A fitted box starts at y 20 and fills the rest of the available height, frame
            // included.
            EXPECT_EQ(about->frameGeometry(),
                      QRect(about->frameGeometry().left(), 20, about->frameGeometry().width(), c.available - 20));
            EXPECT_TRUE(area.contains(about->frameGeometry()));
        }
        // The "Close" button keeps to the bottom edge, inside the window; everything else stays at the top.
        EXPECT_EQ(about->PushButton1->geometry(), QRect(11, content - 30, 155, 20));
        const QPoint closeBottom = about->PushButton1->mapToGlobal(QPoint(0, about->PushButton1->height()));
        EXPECT_LE(closeBottom.y(), about->geometry().bottom() + 1);
        EXPECT_EQ(about->HTMLViewer1->geometry(), QRect(11, 220, 545, 494));
        EXPECT_EQ(about->Label2->geometry(), QRect(178, 348, 377, 20));
        about->close();
    }
}

TEST_F(AboutWindowTest, ShowsTheVersionAndTheCredits) {
    AboutWindow* about = Open();
    EXPECT_EQ(about->windowTitle(), "About Folivant2");
    EXPECT_EQ(about->Label2->text(), "This is the version 2.5.");
    EXPECT_TRUE(about->isModal());
    const QString credits = about->HTMLViewer1->toPlainText();
    EXPECT_TRUE(credits.contains("Recent works of the author"));
    EXPECT_TRUE(credits.contains(AboutWindow::kMailAddress));
    // While the box is open, Instance returns the same window rather than a second one.
    EXPECT_EQ(AboutWindow::Instance(), about);
}

TEST_F(AboutWindowTest, MailWebAndCopyGoToTheDesktop) {
    AboutWindow* about = Open();
    // The first bevel button copies the mailto link to the clipboard. Clicking the third and then
    // the second opens the mail link and then the web site, in that order.
    QTest::mouseClick(about->BevelButton1, Qt::LeftButton);
    EXPECT_EQ(desktop.clipboard, "mailto:" + AboutWindow::kMailAddress);
    QTest::mouseClick(about->BevelButton3, Qt::LeftButton);
    QTest::mouseClick(about->BevelButton2, Qt::LeftButton);
    EXPECT_EQ(desktop.urls, QStringList({"mailto:" + AboutWindow::kMailAddress, AboutWindow::kWebSite}));
}

TEST_F(AboutWindowTest, TheZoomButtonsStepTheCreditsText) {
    AboutWindow* about = Open();
    const qreal start = about->HTMLViewer1->font().pointSizeF();
    // Each click on Zoom(1) adds one point and each on Zoom(0) takes one away. A hundred steps
    // down still leave the size at 1 point or more.
    QTest::mouseClick(about->Zoom(1), Qt::LeftButton);
    QTest::mouseClick(about->Zoom(1), Qt::LeftButton);
    EXPECT_EQ(about->HTMLViewer1->font().pointSizeF(), start + 2);
    QTest::mouseClick(about->Zoom(0), Qt::LeftButton);
    EXPECT_EQ(about->HTMLViewer1->font().pointSizeF(), start + 1);
    for (int i = 0; i < 100; ++i) {
        about->ZoomBV_Action(0);
    }
    EXPECT_GE(about->HTMLViewer1->font().pointSizeF(), 1);
    EXPECT_TRUE(about->Zoom(1)->font().bold());
    EXPECT_EQ(about->Zoom(0)->toolTip(), "A");
}

TEST_F(AboutWindowTest, ALogoOfAnySizeFillsTheCanvasAndAMissingOnePaintsNothing) {
    QPixmap logo(7, 3);
    logo.fill(Qt::red);
    // A 7 × 3 logo is stretched to the whole 567 × 188 canvas, so the corners and the centre all
    // come out red.
    AboutWindow::LogoSource = [logo] { return logo; };
    AboutWindow* about = Open();
    const QImage painted = about->Canvas1->grab().toImage();
    ASSERT_EQ(painted.size(), QSize(567, 188));
    for (const QPoint& p : {QPoint(0, 0), QPoint(566, 0), QPoint(0, 187), QPoint(566, 187), QPoint(283, 94)}) {
        EXPECT_EQ(painted.pixelColor(p), QColor(Qt::red)) << p.x() << "," << p.y();
    }
    about->close();

    // An empty pixmap paints nothing over the centre and raises no dialog.
    AboutWindow::LogoSource = [] { return QPixmap(); };
    about = Open();
    about->Canvas1->repaint();
    const QImage empty = about->Canvas1->grab().toImage();
    EXPECT_NE(empty.pixelColor(283, 94), QColor(Qt::red));
    EXPECT_TRUE(dialogs.shown.isEmpty());
}

TEST_F(AboutWindowTest, CloseAndEscapeEndTheBox) {
    AboutWindow* about = Open();
    QTest::mouseClick(about->PushButton1, Qt::LeftButton);
    EXPECT_EQ(AboutWindow::Existing(), nullptr);
    about = Open();
    // Waits until the box is active, so the Escape key reaches it.
    ASSERT_TRUE(WaitUntil([&] { return about->isActiveWindow(); }));
    QTest::keyClick(about, Qt::Key_Escape);
    EXPECT_EQ(AboutWindow::Existing(), nullptr);
}

}  // namespace
