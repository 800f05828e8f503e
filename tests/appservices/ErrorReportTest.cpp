// The error report: the message box, the report file on the Desktop, and the guard around handlers.
#include "app/AppFixture.h"

#include "appservices/ErrorReport.h"
#include "platform/PlatformErrors.h"

#include <QFileInfo>
#include <QTimer>

// Report reads the report file from the overridden Desktop folder, where the code under test
// writes it.
class ErrorReportTest : public AppFixture {
  protected:
    QByteArray Report() const { return folder.ReadFile(QStringLiteral("Desktop/") + kErrorReportName); }
};

// The box is "Something wrong !\n", then the message, then the breadcrumbs joined by \r, with
// nothing between message and breadcrumbs. The file holds the message and a newline, then each
// breadcrumb followed by a newline, so with no breadcrumbs it is "no crumbs\n\n".
TEST_F(ErrorReportTest, BoxAndFileForAnInjectedFailure) {
    struct Case {
        QStringList breadcrumbs;
        QString message;
        QString box;
        QByteArray file;
    };
    const Case cases[] = {
        {{"mStrMod_OpenThisModule", "MakeMainWindow"},
         "Index out of bounds",
         "Something wrong !\nIndex out of boundsmStrMod_OpenThisModule\rMakeMainWindow",
         "Index out of bounds\nmStrMod_OpenThisModule\nMakeMainWindow\n"},
        {{}, "no crumbs", "Something wrong !\nno crumbs", "no crumbs\n\n"},
        {{"A"}, "", "Something wrong !\nA", "\nA\n"},
        {{"A", "B"}, "two\nlines", "Something wrong !\ntwo\nlinesA\rB", "two\nlines\nA\nB\n"},
    };
    for (const Case& c : cases) {
        dialogs.shown.clear();
        app->CheckError = c.breadcrumbs;
        // Guard catches the thrown platform exception and reports its message together with the
        // current CheckError.
        ErrorReport::Guard([&] { throw platform::OutOfBoundsException(c.message); });
        ASSERT_EQ(dialogs.shown.size(), 1);
        EXPECT_EQ(dialogs.shown[0], c.box);
        EXPECT_EQ(Report(), c.file);
    }
}

// The report file is replaced, not appended to or partly overwritten: a longer old file leaves no
// tail behind the new text.
TEST_F(ErrorReportTest, SecondReportReplacesTheFirst) {
    folder.WriteFile(QStringLiteral("Desktop/") + kErrorReportName, "an old report that is longer than the new one\n");
    // Event_UnhandledException answers true when the report file was written.
    EXPECT_TRUE(app->Event_UnhandledException("first"));
    EXPECT_TRUE(app->Event_UnhandledException("second"));
    EXPECT_EQ(Report(), QByteArray("second\n\n"));
}

// Without a Desktop folder the file cannot be written, so the answer is false. The box is still
// shown, and Guard still lets no exception escape.
TEST_F(ErrorReportTest, WithoutDesktopTheBoxIsShownAndTheProgramGoesOn) {
    platform::OverrideSpecialFolder(platform::SpecialFolder::Desktop, FolderItem());
    EXPECT_FALSE(app->Event_UnhandledException("lost"));
    EXPECT_EQ(dialogs.shown, QStringList{"Something wrong !\nlost"});

    // Through the guard: nothing escapes.
    EXPECT_NO_THROW(ErrorReport::Guard([] { throw platform::NilObjectException("again"); }));
    EXPECT_EQ(dialogs.shown.size(), 2);
}

// A folder standing where the report file goes makes the write fail; the answer is false, and one
// box is still shown.
TEST_F(ErrorReportTest, UnwritableReportIsAnsweredFalseWithoutEndingTheProgram) {
    folder.MakeFolder(QStringLiteral("Desktop/") + kErrorReportName);
    EXPECT_FALSE(app->Event_UnhandledException("cannot write"));
    EXPECT_EQ(dialogs.shown.size(), 1);
}

// Guarded wraps a handler so that a throw from it inside the event loop is reported. The second
// timer still runs afterwards, which shows the loop went on.
TEST_F(ErrorReportTest, FailureInABoundHandlerReachesTheReportAndTheLoopGoesOn) {
    bool later = false;
    QTimer::singleShot(0, ErrorReport::Guarded([] { throw platform::IOException("in a bound handler"); }));
    QTimer::singleShot(0, [&later] { later = true; });
    EXPECT_TRUE(WaitUntil([&later] { return later; }));
    EXPECT_EQ(Report(), QByteArray("in a bound handler\n\n"));
}

namespace {

/// Message boxes that, like a real modal box's event loop, let another failure come while one is open.
class NestedFailureDialogs final : public platform::Dialogs {
  public:
    // On the first box it raises a second failure through Guard before returning, as a real modal
    // box's event loop could; later boxes are only recorded.
    void MsgBox(const QString& text) override {
        shown << text;
        if (shown.size() == 1) {
            ErrorReport::Guard([] { throw platform::IOException("while the box is open"); });
        }
    }
    platform::Answer AskYesNo(const QString&) override { return platform::Answer::No; }
    platform::Answer AskYesNoCancel(const QString&) override { return platform::Answer::Cancel; }
    FolderItem GetOpenFolderItem(const QString&) override { return {}; }
    FolderItem SelectFolder(const QString&) override { return {}; }
    QStringList shown;
};

}  // namespace

// While a box is open, a second guarded failure shows no further box, and the report file keeps
// the first failure's text. Once the outer box returns, new failures are reported normally.
TEST_F(ErrorReportTest, FailureWhileABoxIsOpenDoesNotStackASecondBox) {
    NestedFailureDialogs nested;
    platform::InstallDialogs(&nested);
    ErrorReport::Guard([] { throw platform::NilObjectException("first"); });
    // The fixture's dialogs are reinstalled before the checks, so the later failure is recorded
    // there and not in nested.
    platform::InstallDialogs(&dialogs);

    EXPECT_EQ(nested.shown, QStringList{"Something wrong !\nfirst"});
    EXPECT_EQ(Report(), QByteArray("first\n\n"));

    // Once the box is closed, the next failure is reported as usual.
    ErrorReport::Guard([] { throw platform::NilObjectException("later"); });
    EXPECT_EQ(dialogs.shown, QStringList{"Something wrong !\nlater"});
}
