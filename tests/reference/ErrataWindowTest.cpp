// The erratum window following its owner's erratum page, tick by scripted tick.
#include "ReferenceFixture.h"
#include "reference/ErrataWindow.h"

#include <QTest>

namespace {

// Each test starts with one main window as the owner and two erratum pages on disk. It ends with
// no errata window left, so the next test's Instance call makes a new one.
class ErrataWindowTest : public ReferenceFixture {
  protected:
    void SetUp() override {
        ReferenceFixture::SetUp();
        ThisAppModule::MakeMainWindow();
        // The window just made is read from MainWindows at index 1. AnotherMainWindowTakesItOver
        // reads the next one it makes at index 2.
        owner = ThisAppModule::MainWindows[1];
        ASSERT_TRUE(owner);
        // Both pages go under "dic/" in the test folder. Writing the same relative path again
        // replaces that file's text, which is how B is changed on disk while its URL stays the
        // same.
        pageA = WritePage("mPimg/12/Note.html", "Erratum A");
        pageB = WritePage("mPimg/13/Note.html", "Erratum B");
    }
    void TearDown() override {
        // Existing gives the window only when one is open, so TearDown never makes a window just
        // to close it.
        if (ErrataWindow* errata = ErrataWindow::Existing()) {
            errata->close();
        }
        ReferenceFixture::TearDown();
    }
    FolderItem WritePage(const QString& relative, const QString& text) {
        return FolderItem(
            folder.WriteFile("dic/" + relative, ("<html><body><p>" + text + "</p></body></html>").toUtf8()));
    }
    /// What the opener does: get, place, show, own, load.
    ErrataWindow* OpenFrom(MainWindow* window) {
        // The left edge is given before Show so that the first show places the window. The owner
        // is set before load because load reads that owner's ErrataFi.
        ErrataWindow* errata = ErrataWindow::Instance();
        errata->SetLeft(30);
        errata->Show();
        errata->MyParentWindow = window;
        errata->load();
        return errata;
    }
    static QString Shown(ErrataWindow* errata) { return errata->Viewer->toPlainText().trimmed(); }

    // Held by QPointer so that a main window closed and deleted during a test reads as null, as
    // AClosedOwnerLeavesItsLastStateReadable asserts.
    QPointer<MainWindow> owner;
    FolderItem pageA;
    FolderItem pageB;
};

TEST_F(ErrataWindowTest, IsMadeHiddenWithItsPollRunning) {
    ErrataWindow* errata = ErrataWindow::Instance();
    EXPECT_FALSE(errata->ShownBefore());
    EXPECT_EQ(errata->windowTitle(), "Errata");
    EXPECT_TRUE(errata->Timer1->isActive());
    EXPECT_EQ(errata->Timer1->interval(), 2000);
    EXPECT_FALSE(errata->CheckBox1->isChecked());
    EXPECT_EQ(errata->CheckBox1->text(), "Suspend auto reload.");
    EXPECT_EQ(errata->NoErrataST->text(), "No erratum for the current page");
    EXPECT_TRUE(errata->NoErrataST->isHidden());
    EXPECT_FALSE(errata->Viewer->isHidden());
    EXPECT_TRUE(errata->CurrentURLPath.isEmpty());
    // Nothing to follow yet: a tick changes nothing.
    errata->Timer1_Action();
    EXPECT_TRUE(errata->NoErrataST->isHidden());
    EXPECT_EQ(ErrataWindow::Instance(), errata);
}

TEST_F(ErrataWindowTest, ItsLeftEdgeGivenBeforeItIsFirstShownWaitsForTheShowAndTheSizeStays) {
    ErrataWindow* errata = ErrataWindow::Instance();
    errata->SetLeft(30);
    // Placed by the window system only as it shows: a place given now would take a top along.
    EXPECT_FALSE(errata->testAttribute(Qt::WA_Moved));
    EXPECT_FALSE(errata->ShownBefore());
    EXPECT_EQ(errata->Left(), 30);
    errata->SetWidth(520);
    errata->SetHeight(700);
    EXPECT_FALSE(errata->testAttribute(Qt::WA_Moved));
    errata->Show();
    EXPECT_TRUE(errata->ShownBefore());
    // Placed as it is shown, not afterwards: the whole window, frame included.
    EXPECT_EQ(errata->frameGeometry().left(), 30);
    EXPECT_EQ(errata->Width(), 520);
    EXPECT_EQ(errata->Height(), 700);
}

TEST_F(ErrataWindowTest, FollowsTheOwnersPagesAndReloadsOnlyAChangedURL) {
    owner->ErrataFi = pageA;
    ErrataWindow* errata = OpenFrom(owner);
    EXPECT_TRUE(errata->ShownBefore());
    EXPECT_EQ(errata->Left(), 30);
    // Loaded at once, without waiting for a tick.
    EXPECT_EQ(Shown(errata), "Erratum A");
    // CurrentURLPath holds the page as a file URL string. The ticks below read the page only when
    // the owner's URL differs from it.
    EXPECT_EQ(errata->CurrentURLPath, QUrl::fromLocalFile(pageA.NativePath()).toString());

    owner->ErrataFi = pageB;
    errata->Timer1_Action();
    EXPECT_EQ(Shown(errata), "Erratum B");

    // With no erratum page the view is hidden and the note is shown. CurrentURLPath still holds B,
    // so B coming back later counts as unchanged.
    owner->ErrataFi = FolderItem();
    errata->Timer1_Action();
    EXPECT_TRUE(errata->Viewer->isHidden());
    EXPECT_FALSE(errata->NoErrataST->isHidden());
    EXPECT_EQ(errata->CurrentURLPath, QUrl::fromLocalFile(pageB.NativePath()).toString());

    // B comes back under the same URL: shown again, not read again (the file's new text stays unread).
    WritePage("mPimg/13/Note.html", "Erratum B, changed on disk");
    owner->ErrataFi = pageB;
    errata->Timer1_Action();
    EXPECT_FALSE(errata->Viewer->isHidden());
    EXPECT_TRUE(errata->NoErrataST->isHidden());
    EXPECT_EQ(Shown(errata), "Erratum B");

    // Letter case aside, the URL is the same page.
    owner->ErrataFi = FolderItem(pageB.NativePath().toUpper());
    errata->Timer1_Action();
    EXPECT_EQ(Shown(errata), "Erratum B");

    // "Errata" pressed again on the same page reads it again.
    owner->ErrataFi = pageB;
    // Unlike a tick, load reads the owner's page even when its URL has not changed.
    errata->load();
    EXPECT_EQ(Shown(errata), "Erratum B, changed on disk");
}

TEST_F(ErrataWindowTest, LoadWithoutErratumChangesNothing) {
    owner->ErrataFi = FolderItem();
    // With no page, load leaves the view empty and the note hidden; only a tick shows the note.
    ErrataWindow* errata = OpenFrom(owner);
    EXPECT_TRUE(errata->CurrentURLPath.isEmpty());
    EXPECT_TRUE(Shown(errata).isEmpty());
    EXPECT_TRUE(errata->NoErrataST->isHidden());
}

TEST_F(ErrataWindowTest, SuspendingStopsThePollAndLoadStillWorks) {
    owner->ErrataFi = FolderItem();
    ErrataWindow* errata = OpenFrom(owner);
    errata->Timer1_Action();
    ASSERT_FALSE(errata->NoErrataST->isHidden());
    // Ticking the box stops Timer1, and clearing it starts Timer1 again at the same 2000 ms
    // interval.
    errata->CheckBox1->setChecked(true);
    EXPECT_FALSE(errata->Timer1->isActive());
    owner->ErrataFi = pageA;
    errata->load();
    EXPECT_EQ(Shown(errata), "Erratum A");
    // The view stays hidden until a tick runs again.
    EXPECT_TRUE(errata->Viewer->isHidden());
    errata->CheckBox1->setChecked(false);
    EXPECT_TRUE(errata->Timer1->isActive());
    EXPECT_EQ(errata->Timer1->interval(), 2000);
}

TEST_F(ErrataWindowTest, TheRunningTimerFollowsTheOwner) {
    owner->ErrataFi = pageA;
    ErrataWindow* errata = OpenFrom(owner);
    // A 10 ms interval lets the running timer, not a direct Timer1_Action call, pick up the
    // owner's change within WaitUntil.
    errata->Timer1->setInterval(10);
    owner->ErrataFi = pageB;
    EXPECT_TRUE(WaitUntil([&] { return Shown(errata) == "Erratum B"; }));
}

TEST_F(ErrataWindowTest, AnotherMainWindowTakesItOver) {
    owner->ErrataFi = pageA;
    ErrataWindow* errata = OpenFrom(owner);
    ThisAppModule::MakeMainWindow();
    MainWindow* second = ThisAppModule::MainWindows[2];
    ASSERT_TRUE(second);
    second->ErrataFi = pageB;
    // Opening from the second window returns the same errata window with the second window as its
    // owner. A later change on the first owner is therefore ignored by the tick.
    EXPECT_EQ(OpenFrom(second), errata);
    EXPECT_EQ(Shown(errata), "Erratum B");
    owner->ErrataFi = FolderItem();
    errata->Timer1_Action();
    EXPECT_EQ(Shown(errata), "Erratum B");
    EXPECT_TRUE(errata->NoErrataST->isHidden());
}

TEST_F(ErrataWindowTest, AClosedOwnerLeavesItsLastStateReadable) {
    owner->ErrataFi = pageA;
    ErrataWindow* errata = OpenFrom(owner);
    owner->close();
    // Sending the deferred deletes removes the closed window now, which nulls the QPointer. The
    // tick that follows keeps the last page shown and opens no dialog.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    ASSERT_FALSE(owner);
    errata->Timer1_Action();
    EXPECT_EQ(Shown(errata), "Erratum A");
    EXPECT_FALSE(errata->Viewer->isHidden());
    EXPECT_TRUE(dialogs.shown.isEmpty());
}

TEST_F(ErrataWindowTest, CloseAndEscapeEndItAndTheNextOneStartsAfresh) {
    owner->ErrataFi = pageA;
    ErrataWindow* errata = OpenFrom(owner);
    // The box is ticked before closing so that the next window can show it starts unchecked.
    errata->CheckBox1->setChecked(true);
    QTest::mouseClick(errata->CloseBT, Qt::LeftButton);
    EXPECT_EQ(ErrataWindow::Existing(), nullptr);
    ErrataWindow* next = OpenFrom(owner);
    EXPECT_NE(next, errata);
    EXPECT_FALSE(next->CheckBox1->isChecked());
    EXPECT_TRUE(next->Timer1->isActive());
    // The Escape key reaches the window only once it is active, hence the wait.
    ASSERT_TRUE(WaitUntil([&] { return next->isActiveWindow(); }));
    QTest::keyClick(next, Qt::Key_Escape);
    EXPECT_EQ(ErrataWindow::Existing(), nullptr);
}

}  // namespace
