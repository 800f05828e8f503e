/*
 * Tests that mFiMod_SplitPDF splits a PDF into one file per page with pdftk, keeps the event loop
 * running while pdftk works, and reports each outcome through a dialog and a completion callback.
 * Each test builds PDFs in a TestFolder and runs either the real pdftk, a StubPdftk, or a shell
 * script named pdftk put first on PATH. It then starts a split, through SplitAndWait or directly,
 * and pumps the event loop until the callback fires. ScriptedDialogs and RecordingDesktop capture
 * the messages shown and the URLs opened, and the tests compare them word for word. The fixture
 * saves PATH and puts back the pdftk fallback path, the timeouts and the page counter after every
 * test, so one test's settings never reach the next.
 */
#include "text/Fi_Module.h"

#include "platform/PdfPageCount.h"
#include "platform/PopplerPageCount.h"
#include "platform/Shell.h"
#include "support/EventLoopWait.h"
#include "support/NoKeeper.h"
#include "support/PdfFixture.h"
#include "support/ProcessWatch.h"
#include "support/RecordingDesktop.h"
#include "support/RunProgram.h"
#include "support/ScriptedDialogs.h"
#include "support/StubPdftk.h"
#include "support/TestFolder.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QScopeGuard>
#include <QSemaphore>
#include <QStandardPaths>
#include <QThread>
#include <QThreadPool>
#include <QTimer>
#include <atomic>
#include <memory>
#include <optional>

using namespace Fi_Module;
using testing_support::ProcessEventsUntil;
using testing_support::RecordingDesktop;
using testing_support::ScriptedDialogs;
using testing_support::StubPdftk;
using testing_support::TestFolder;

namespace {

// The exact question shown when no working pdftk is found. Tests compare the whole list of shown
// messages against it, so a change of wording in the module has to be made here too.
const QString kQuestion = QStringLiteral(
    "The process is canceled:  to use this function, you have to install pdftk. \n"
    "Do you want see the WEB site of pdftk ?");

/// How a split ended, as its caller learns it.
enum class Outcome { NotStarted, Split, NotSplit, NoEnd };

/// What a split hands its caller, kept apart from the test's stack: a split may end after the test waited.
struct Ending {
    // Stays empty until the callback runs, then holds the value the split passed to it.
    std::optional<bool> split;
    // The returned callback captures this, so the Ending must outlive every split it is given. The
    // fixture holds each one in a unique_ptr, so its address stays put even when the vector grows.
    SplitDone Done() {
        return [this](bool ok) { split = ok; };
    }
    // Pumps events for at most the given time (one minute by default). It gives NoEnd if the
    // callback has not run by then, and otherwise maps true to Split and false to NotSplit.
    Outcome Wait(int milliseconds = 60000) const {
        if (!ProcessEventsUntil([this] { return split.has_value(); }, milliseconds)) {
            return Outcome::NoEnd;
        }
        return *split ? Outcome::Split : Outcome::NotSplit;
    }
};

/// Sets PATH, the pdftk fallback and the page counter for one test and puts them back afterwards.
class PdfSplitTest : public ::testing::Test {
  protected:
    // The whole suite counts pages with poppler. Once the suite ends, an empty function is
    // installed in its place.
    static void SetUpTestSuite() { platform::InstallPopplerPageCounter(); }
    static void TearDownTestSuite() { platform::InstallPdfPageCounter({}); }
    // Saved so that TearDown can restore PATH after tests that clear it or put their own bin
    // folder in front.
    void SetUp() override { savedPath_ = qgetenv("PATH"); }
    // The owner is destroyed first, which ends any split it still owns, as the owner test below
    // shows. Only then do PATH and the module's pdftk settings go back to their defaults. The
    // poppler counter is installed again because one test installs a blocking counter of its own.
    void TearDown() override {
        owner.reset();
        qputenv("PATH", savedPath_);
        PdftkFallbackPath = kDefaultPdftkFallbackPath;
        PdftkProbeTimeoutMs = kDefaultPdftkProbeTimeoutMs;
        PdftkSplitBaseTimeoutMs = kDefaultPdftkSplitBaseTimeoutMs;
        PdftkSplitPageTimeoutMs = kDefaultPdftkSplitPageTimeoutMs;
        platform::InstallPopplerPageCounter();
    }

    // Writes a text PDF with one "page N" line per page and creates any missing parent folders
    // first. A failed write only marks the test as failed; the path is still returned.
    QString MakePdf(const QString& relative, int pages) {
        QStringList texts;
        for (int i = 1; i <= pages; ++i) {
            texts << QStringLiteral("page %1").arg(i);
        }
        const QString path = folder.PathOf(relative);
        QDir().mkpath(QFileInfo(path).path());
        EXPECT_TRUE(testing_support::WriteTextPdf(path, texts));
        return path;
    }
    // Lists files only, hidden ones included, in sorted order. A leftover hidden file or
    // doc_data.txt therefore shows up in the comparisons.
    static QStringList SortedEntries(const QString& path) {
        QStringList names = QDir(path).entryList(QDir::Files | QDir::Hidden);
        names.sort();
        return names;
    }

    /// Starts a split owned by `owner` and lets the event loop run until it ends.
    template <class Item>
    Outcome SplitAndWait(const Item& pdf, const Item& out) {
        // The Ending is stored before the split starts, so the callback's pointer stays valid even
        // if the test stops early.
        endings.push_back(std::make_unique<Ending>());
        // A false return means the split refused to start, for example on an empty argument. No
        // callback is then expected, which gives NotStarted.
        if (!mFiMod_SplitPDF(pdf, out, owner.get(), endings.back()->Done())) {
            return Outcome::NotStarted;
        }
        return endings.back()->Wait();
    }

    TestFolder folder;
    ScriptedDialogs dialogs;
    RecordingDesktop desktop;
    std::unique_ptr<QObject> owner = std::make_unique<QObject>();
    // Declared after owner, so the endings are destroyed after it: members are destroyed in
    // reverse order.
    std::vector<std::unique_ptr<Ending>> endings;  ///< outlive the owner, and so every split

    // Lets a test put PATH back between its own cases, before TearDown runs.
    QByteArray savedPath() const { return savedPath_; }

  private:
    QByteArray savedPath_;
};

// Searches PATH only. Tests that need the real pdftk skip when it is not found.
bool PdftkInstalled() {
    return !QStandardPaths::findExecutable(QStringLiteral("pdftk")).isEmpty();
}

/// Whether a timer set now fires while the test waits: the event loop is free.
bool EventLoopRuns() {
    // A zero-delay timer fires only while events are being processed. A blocked loop therefore
    // makes this false once ProcessEventsUntil gives up.
    bool fired = false;
    QTimer::singleShot(0, [&fired] { fired = true; });
    return ProcessEventsUntil([&fired] { return fired; });
}

// Runs the real pdftk. The number of digits in the page count sets how wide the file names are: 9
// pages give "1.pdf" to "9.pdf", while 10 pages need two digits and give "01.pdf" to "10.pdf".
TEST_F(PdfSplitTest, SplitsIntoOneFileNumberedToTheWidthOfThePageCount) {
    if (!PdftkInstalled()) {
        GTEST_SKIP() << "pdftk is not installed";
    }
    const struct {
        int pages;
        QStringList files;
    } cases[] = {
        {9, {"1.pdf", "2.pdf", "3.pdf", "4.pdf", "5.pdf", "6.pdf", "7.pdf", "8.pdf", "9.pdf"}},
        {10, {"01.pdf", "02.pdf", "03.pdf", "04.pdf", "05.pdf", "06.pdf", "07.pdf", "08.pdf", "09.pdf", "10.pdf"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.pages);
        // Each split shows exactly one message, so the list is cleared for every case.
        dialogs.shown.clear();
        const QString pdf = MakePdf(QStringLiteral("in/%1 pages.pdf").arg(c.pages), c.pages);
        const QString out = folder.MakeFolder(QStringLiteral("out%1").arg(c.pages));
        EXPECT_EQ(SplitAndWait(FolderItem(pdf), FolderItem(out)), Outcome::Split);
        EXPECT_EQ(SortedEntries(out), c.files);  // doc_data.txt is gone
        // The last file must hold a single page, proving pdftk burst the input page by page.
        EXPECT_EQ(platform::PdfPageCount(FolderItem(out + QLatin1Char('/') + c.files.last())), 1);
        ASSERT_EQ(dialogs.shown.size(), 1);
        EXPECT_TRUE(dialogs.shown.first().startsWith(QStringLiteral("The process is finished: \n")));
    }
}

// Quotes, $, backquotes, a backslash and % in either path must reach pdftk literally, with no
// shell expansion. The second half passes QFileInfo instead of QString, which SplitAndWait's
// template accepts.
TEST_F(PdfSplitTest, PathsReachPdftkUnchanged) {
    if (!PdftkInstalled()) {
        GTEST_SKIP() << "pdftk is not installed";
    }
    const QString pdf = MakePdf(QStringLiteral("in \"q\" $HOME `x`/a \"b\" $PATH.pdf"), 3);
    const QString out = folder.MakeFolder(QStringLiteral("out \"q\" $USER \\ 100%d x"));
    EXPECT_EQ(SplitAndWait(pdf, out), Outcome::Split);
    EXPECT_EQ(SortedEntries(out), QStringList({"1.pdf", "2.pdf", "3.pdf"}));
    ASSERT_EQ(dialogs.shown.size(), 1);
    EXPECT_TRUE(dialogs.shown.first().startsWith(QStringLiteral("The process is finished: \n")));

    const QString plain = folder.MakeFolder(QStringLiteral("plain $HOME \"x\""));
    EXPECT_EQ(SplitAndWait(QFileInfo(pdf), QFileInfo(plain)), Outcome::Split);
    EXPECT_EQ(SortedEntries(plain), QStringList({"1.pdf", "2.pdf", "3.pdf"}));
}

TEST_F(PdfSplitTest, PdftkIsGivenTheArgumentListInTheOutputFolder) {
    const QString pdf = MakePdf(QStringLiteral("book.pdf"), 10);
    // The output folder is pdftk's working folder and the output the bare pattern: pdftk reads its whole
    // output argument as a printf pattern, so a "%" in a folder's path would be taken for a field.
    for (const char* folderName : {"pages", "100% pages %d"}) {
        SCOPED_TRACE(folderName);
        TestFolder run;
        // A fresh TestFolder for each run keeps the stub's records of one case out of the next.
        StubPdftk pdftk(run, 0);
        dialogs.shown.clear();
        const QString out = folder.MakeFolder(QString::fromUtf8(folderName));
        // A doc_data.txt is planted beforehand; after a successful split it must be gone.
        folder.WriteFile(QString::fromUtf8(folderName) + QStringLiteral("/doc_data.txt"), "report");

        EXPECT_EQ(SplitAndWait(pdf, out), Outcome::Split);
        // Ten pages give the pattern "%02d.pdf". The input path is passed as one argument, and the
        // output is the bare pattern with no folder in front.
        EXPECT_EQ(pdftk.Arguments(),
                  QStringList({pdf, "burst", "output", "%02d.pdf"}).join(QLatin1Char('\n')) + QLatin1Char('\n'));
        EXPECT_EQ(pdftk.WorkingFolder(), QFileInfo(out).canonicalFilePath());
        EXPECT_FALSE(QFileInfo::exists(out + QStringLiteral("/doc_data.txt")));
        // The stub's own output, "stub ran", is quoted after the finished line.
        EXPECT_EQ(dialogs.shown, QStringList({QStringLiteral("The process is finished: \nstub ran\n")}));
    }
}

// Hold::Split makes the stub wait until Release. The pages must land in the folder pdftk was
// started in, even after it is renamed, and the report must be removed there. The folder now
// linked at the old path must stay as it was.
TEST_F(PdfSplitTest, AnOutputFolderSwappedWhilePdftkRunsGetsThePagesAndTheFolderAtItsPlaceNothing) {
    const QString pdf = MakePdf(QStringLiteral("book.pdf"), 2);
    TestFolder run;
    StubPdftk pdftk(run, 0, StubPdftk::Hold::Split);
    const QString out = run.MakeFolder(QStringLiteral("pages"));
    run.WriteFile(QStringLiteral("other/1.pdf"), "other");
    Ending ending;
    ASSERT_TRUE(mFiMod_SplitPDF(pdf, out, owner.get(), ending.Done()));
    // The swap has to happen while pdftk is already running, so the test waits until the stub
    // holds.
    ASSERT_TRUE(ProcessEventsUntil([&pdftk] { return pdftk.Holding(); }));
    // The output folder is moved aside while pdftk runs, and a link to another folder put at its place.
    ASSERT_TRUE(QFile::rename(out, run.PathOf(QStringLiteral("aside"))));
    ASSERT_TRUE(QFile::link(run.PathOf(QStringLiteral("other")), out));
    pdftk.Release();

    EXPECT_EQ(ending.Wait(), Outcome::Split);
    EXPECT_EQ(dialogs.shown, QStringList({QStringLiteral("The process is finished: \nstub ran\n")}));
    EXPECT_EQ(SortedEntries(run.PathOf(QStringLiteral("aside"))), QStringList{"1.pdf"});  // the report removed
    // The stub wrote "page\n" into the renamed folder.
    EXPECT_EQ(run.ReadFile(QStringLiteral("aside/1.pdf")), "page\n");
    EXPECT_EQ(SortedEntries(run.PathOf(QStringLiteral("other"))), QStringList{"1.pdf"});
    EXPECT_EQ(run.ReadFile(QStringLiteral("other/1.pdf")), "other");
}

TEST_F(PdfSplitTest, AFailedSplitIsReportedAsAFailure) {
    // With 3 here, the split is reported as failed.
    StubPdftk pdftk(folder, 3);
    const QString pdf = MakePdf(QStringLiteral("book.pdf"), 2);
    const QString out = folder.MakeFolder(QStringLiteral("pages"));
    folder.WriteFile(QStringLiteral("pages/doc_data.txt"), "the user's own file");

    EXPECT_EQ(SplitAndWait(pdf, out), Outcome::NotSplit);
    ASSERT_EQ(dialogs.shown.size(), 1);
    EXPECT_TRUE(dialogs.shown.first().startsWith(QStringLiteral("The process failed: ")));
    EXPECT_TRUE(dialogs.shown.first().contains(QStringLiteral("stub ran")));
    EXPECT_FALSE(dialogs.shown.first().contains(QStringLiteral("finished")));
    // After a failure, the doc_data.txt already in the output folder is left alone.
    EXPECT_EQ(folder.ReadFile(QStringLiteral("pages/doc_data.txt")), "the user's own file");
}

// PATH is emptied and the fallback points at a file that does not exist, so no pdftk can be found.
// Yes opens the download URL, while No and Cancel open nothing; every case ends as NotSplit.
TEST_F(PdfSplitTest, AMissingPdftkOffersItsWebSite) {
    qputenv("PATH", "");
    PdftkFallbackPath = folder.PathOf(QStringLiteral("no/pdftk"));
    const QString pdf = MakePdf(QStringLiteral("book.pdf"), 2);
    const QString out = folder.MakeFolder(QStringLiteral("pages"));

    const struct {
        platform::Answer answer;
        QStringList urls;
    } cases[] = {
        {platform::Answer::Yes, {kPdftkDownloadURL}},
        {platform::Answer::No, {}},
        {platform::Answer::Cancel, {}},
    };
    for (const auto& c : cases) {
        dialogs.shown.clear();
        desktop.urls.clear();
        // Each split asks the question once, so one scripted answer is enough.
        dialogs.answers = {c.answer};
        EXPECT_EQ(SplitAndWait(pdf, out), Outcome::NotSplit);
        EXPECT_EQ(dialogs.shown, QStringList({kQuestion}));
        EXPECT_EQ(desktop.urls, c.urls);
    }
    // No case writes anything into the output folder.
    EXPECT_TRUE(QDir(out).isEmpty());

    // A program that does not print pdftk's usage is not pdftk.
    const QString impostor = folder.WriteFile(QStringLiteral("bin/impostor"), "#!/bin/sh\necho hello\n");
    // Without the owner's execute bit the script could not run at all, and the probe would fail
    // for another reason.
    QFile::setPermissions(impostor, QFile::permissions(impostor) | QFileDevice::ExeOwner);
    PdftkFallbackPath = impostor;
    dialogs.shown.clear();
    EXPECT_EQ(SplitAndWait(pdf, out), Outcome::NotSplit);
    EXPECT_EQ(dialogs.shown, QStringList({kQuestion}));
}

// Hold::Probe keeps the stub waiting while it is being probed, and the module stops it at
// PdftkProbeTimeoutMs. The tries use 1500, 6000, 24000 and then 96000 ms. They stop as soon as the
// stub has reported both ids, so there are at most four.
TEST_F(PdfSplitTest, APdftkThatNeverAnswersIsToldSoAndStopped) {
    const QString pdf = MakePdf(QStringLiteral("book.pdf"), 2);
    const QString out = folder.MakeFolder(QStringLiteral("pages"));
    // The limit must leave the stub time to start its child and tell both ids before it is stopped: a busy
    // machine may need longer than a quiet one, so each try gives it four times as long.
    testing_support::AwaitWatchingKeeper();
    std::vector<pid_t> held;
    for (int timeout = 1500; held.size() < 2 && timeout <= 96000; timeout *= 4) {
        SCOPED_TRACE(timeout);
        TestFolder run;
        StubPdftk pdftk(run, 0, StubPdftk::Hold::Probe);
        PdftkProbeTimeoutMs = timeout;
        dialogs.shown.clear();
        desktop.urls.clear();
        EXPECT_EQ(SplitAndWait(pdf, out), Outcome::NotSplit);
        // pdftk is there: it is not offered for installing.
        ASSERT_EQ(dialogs.shown.size(), 1);
        // The limit is shown in seconds: 1500 gives "1.5" and 6000 gives "6".
        EXPECT_EQ(dialogs.shown.first(),
                  QStringLiteral("The process is canceled: pdftk \"%1\" is installed but does not work.\n"
                                 "The program was stopped: it had not ended within %2 seconds.")
                      .arg(PdftkFallbackPath)
                      .arg(timeout / 1000.0));
        EXPECT_TRUE(desktop.urls.isEmpty());
        // After a probe fails, the split itself is never run.
        EXPECT_FALSE(pdftk.Ran());
        held = pdftk.HeldProcesses();
        // Both the stub and the child it started must be gone once the probe is stopped.
        for (pid_t pid : held) {
            EXPECT_TRUE(testing_support::ProcessEnds(pid)) << "process " << pid << " outlived the probe";
        }
    }
    EXPECT_EQ(held.size(), 2u);
}

/// A pdftk of the test's own on PATH: its usage for the probe, and the given script's body for the split.
QString InstallTalkativePdftk(const TestFolder& folder, const QByteArray& probe, const QByteArray& split) {
    // Called with no arguments, the script prints the probe text and exits 0; called with
    // arguments, it runs the split body. Its bin folder goes in front of PATH so it is found
    // first, and callers put PATH back after each case.
    const QString path = folder.WriteFile(QStringLiteral("bin/pdftk"),
                                          "#!/bin/sh\nif [ $# -eq 0 ]; then\n" + probe + "\nexit 0\nfi\n" + split);
    QFile::setPermissions(path, QFile::permissions(path) | QFileDevice::ExeOwner);
    qputenv("PATH", QFile::encodeName(folder.PathOf(QStringLiteral("bin"))) + ':' + qgetenv("PATH"));
    return path;
}

TEST_F(PdfSplitTest, APdftkThatWritesMegabytesIsQuotedByItsLastLinesOnly) {
    const QString pdf = MakePdf(QStringLiteral("book.pdf"), 2);
    const QString out = folder.MakeFolder(QStringLiteral("pages"));
    // 25 bytes a line: a tool stopped at the cap was last read whole at this line.
    const QString lastKeptLine =
        QStringLiteral("\npdftk said: %1\n").arg(platform::kKeptOutputBytes / 25, 12, 10, QChar('0'));
    // Every line from seq, such as "pdftk said: 000000120000\n", is 25 bytes. So 120000 lines are
    // 3,000,000 bytes and 400000 lines are 10,000,000. One case puts a line on stderr after the
    // flood, and it must still be quoted last.
    const struct {
        const char* name;
        QByteArray probe;
        QByteArray split;
        QString says;
        QString lastLine;
    } cases[] = {
        {"a split that fails after megabytes", "echo SYNOPSIS",
         "seq -f 'pdftk said: %012g' 120000\necho 'Error: the last line' >&2\nexit 1\n",
         QStringLiteral("The process failed: pdftk could not split"),
         QStringLiteral("\npdftk said: 000000120000\nError: the last line\n")},
        {"a split that writes 10 MB and fails", "echo SYNOPSIS", "seq -f 'pdftk said: %012g' 400000\nexit 1\n",
         QStringLiteral("\nThe program was stopped: it wrote more than 4 MiB; the rest of its output was dropped.\n"),
         lastKeptLine},
        {"a split that ends well after megabytes", "echo SYNOPSIS", "seq -f 'pdftk said: %012g' 120000\n",
         QStringLiteral("The process is finished: \n"), QStringLiteral("\npdftk said: 000000120000\n")},
        {"a probe that writes without end", "seq -f 'pdftk said: %012g' 400000", "exit 1\n",
         QStringLiteral("is installed but does not work.\nThe program was stopped: it wrote more than 4 MiB"),
         lastKeptLine},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        TestFolder run;
        InstallTalkativePdftk(run, c.probe, c.split);
        dialogs.shown.clear();
        // Only the message is checked here, so the outcome is ignored.
        SplitAndWait(pdf, out);
        ASSERT_EQ(dialogs.shown.size(), 1);
        const QString& message = dialogs.shown.first();
        EXPECT_TRUE(message.contains(c.says)) << message.left(300).toStdString();
        EXPECT_TRUE(message.contains(c.lastLine)) << message.right(300).toStdString();
        // Why the tool was stopped comes before what it wrote.
        if (message.contains(QStringLiteral("The program was stopped"))) {
            EXPECT_LT(message.indexOf(QStringLiteral("The program was stopped")), message.indexOf(c.lastLine));
        }
        // However much the tool wrote, the dialog stays within 16 KiB of UTF-8.
        EXPECT_LE(message.toUtf8().size(), 16 * 1024);
        // Puts PATH back so that the folders of earlier cases do not pile up in front of it.
        qputenv("PATH", savedPath());
    }
}

// A split that fails says what happened to pdftk: its exit code, its crash, or that it was not run because no
// keeper could tie it to the program's end.
TEST_F(PdfSplitTest, AFailedSplitSaysWhatHappened) {
    // Each case installs its own script; the probe passes by printing SYNOPSIS.
    const QString pdf = MakePdf(QStringLiteral("book.pdf"), 2);
    const QString out = folder.MakeFolder(QStringLiteral("pages"));
    const QString untied =
        QStringLiteral("The program was not started: ") + QString::fromLatin1(platform::kUntiedReason);
    const struct {
        const char* name;
        QByteArray split;
        bool keeper;
        QString begins;
        QString says;  ///< on the lines after
    } cases[] = {
        {"an exit code", "echo 'Error: no such page' >&2\nexit 3\n", true,
         QStringLiteral("The process failed: pdftk could not split"),
         QStringLiteral("The program ended with exit code 3.\nError: no such page\n")},
        {"a crash", "kill -9 $$\n", true, QStringLiteral("The process failed: pdftk could not split"),
         QStringLiteral("The program crashed or was killed.")},
        {"no keeper", "exit 0\n", false, QStringLiteral("The process is canceled: pdftk "), untied},
    };
    // "kill -9 $$" kills the script's own shell, which the message reports as a crash.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        TestFolder run;
        InstallTalkativePdftk(run, "echo SYNOPSIS", c.split);
        dialogs.shown.clear();
        {
            // The NoKeeper exists only in the no-keeper case, and the inner block ends it before
            // the next case begins.
            std::optional<testing_support::NoKeeper> noKeeper;
            if (!c.keeper) {
                noKeeper.emplace(run.PathOf(QStringLiteral("no-keeper/folivant-keeper")));
            }
            EXPECT_EQ(SplitAndWait(pdf, out), Outcome::NotSplit);
        }
        ASSERT_EQ(dialogs.shown.size(), 1);
        const QString& message = dialogs.shown.first();
        EXPECT_TRUE(message.startsWith(c.begins)) << message.toStdString();
        // The reason has to be the last line or lines of the message.
        EXPECT_TRUE(message.endsWith(QLatin1Char('\n') + c.says)) << message.toStdString();
        qputenv("PATH", savedPath());
    }
}

TEST_F(PdfSplitTest, ASplitThatNeverEndsIsStoppedAtItsLimitAndToldAsAFailure) {
    TestFolder run;
    StubPdftk pdftk(run, 0, StubPdftk::Hold::Split);
    // The limit is the base plus one page time for each page: 1000 + 2 × 250 = 1500 ms, shown as
    // "1.5 seconds".
    PdftkSplitBaseTimeoutMs = 1000;
    PdftkSplitPageTimeoutMs = 250;  // with 2 pages: 1.5 s
    const QString pdf = MakePdf(QStringLiteral("book.pdf"), 2);
    const QString out = folder.MakeFolder(QStringLiteral("pages"));

    EXPECT_EQ(SplitAndWait(pdf, out), Outcome::NotSplit);
    ASSERT_EQ(dialogs.shown.size(), 1);
    EXPECT_TRUE(dialogs.shown.first().startsWith(QStringLiteral("The process failed: pdftk could not split")));
    EXPECT_TRUE(dialogs.shown.first().contains(
        QStringLiteral("\nThe program was stopped: it had not ended within 1.5 seconds.")))
        << dialogs.shown.first().toStdString();
    // The held stub and its child must both be ended once the limit is reached.
    for (pid_t pid : pdftk.HeldProcesses()) {
        EXPECT_TRUE(testing_support::ProcessEnds(pid)) << "process " << pid << " outlived the split";
    }
}

// A file that is not a PDF is refused before pdftk runs, and the message names that file. Empty
// arguments are refused outright, with no callback, no dialog and the event loop left free.
TEST_F(PdfSplitTest, AnUnreadablePdfOrAMissingArgument) {
    StubPdftk pdftk(folder, 0);
    const QString out = folder.MakeFolder(QStringLiteral("pages"));
    const QString garbage = folder.WriteFile(QStringLiteral("broken.pdf"), "not a PDF at all");

    EXPECT_EQ(SplitAndWait(garbage, out), Outcome::NotSplit);
    ASSERT_EQ(dialogs.shown.size(), 1);
    EXPECT_TRUE(dialogs.shown.first().startsWith(QStringLiteral("The process is canceled: ")));
    EXPECT_TRUE(dialogs.shown.first().contains(garbage));
    EXPECT_FALSE(pdftk.Ran());

    dialogs.shown.clear();
    EXPECT_EQ(SplitAndWait(FolderItem(), FolderItem(out)), Outcome::NotStarted);
    EXPECT_EQ(SplitAndWait(FolderItem(garbage), FolderItem()), Outcome::NotStarted);
    EXPECT_EQ(SplitAndWait(QString(), out), Outcome::NotStarted);
    // Shows that the refusals return at once without blocking the event loop.
    EXPECT_TRUE(EventLoopRuns());
    EXPECT_TRUE(dialogs.shown.isEmpty());
}

// Covers both the probe and the split being held. The call returns while pdftk waits, and the loop
// stays free. Destroying the owner kills both held processes, and no callback, dialog or removal
// follows. Releasing the stub instead ends with a success.
TEST_F(PdfSplitTest, TheWindowGoesOnWhilePdftkRunsAndAnOwnerThatGoesStopsIt) {
    const QString pdf = MakePdf(QStringLiteral("book.pdf"), 2);
    for (StubPdftk::Hold hold : {StubPdftk::Hold::Probe, StubPdftk::Hold::Split}) {
        for (bool ownerGoes : {false, true}) {
            SCOPED_TRACE(testing::Message() << "held " << static_cast<int>(hold) << ", owner goes " << ownerGoes);
            TestFolder run;
            StubPdftk pdftk(run, 0, hold);
            const QString out = run.MakeFolder(QStringLiteral("pages"));
            run.WriteFile(QStringLiteral("pages/doc_data.txt"), "report");
            dialogs.shown.clear();
            auto window = std::make_unique<QObject>();

            Ending ending;
            ASSERT_TRUE(mFiMod_SplitPDF(pdf, out, window.get(), ending.Done()));
            ASSERT_TRUE(ProcessEventsUntil([&pdftk] { return pdftk.Holding(); }));
            // The event loop still runs while pdftk is held.
            EXPECT_TRUE(EventLoopRuns());
            // The call has already returned, yet the split has not ended.
            EXPECT_FALSE(ending.split.has_value());
            EXPECT_TRUE(dialogs.shown.isEmpty());

            if (ownerGoes) {
                const std::vector<pid_t> held = pdftk.HeldProcesses();
                ASSERT_EQ(held.size(), 2u);
                window.reset();
                for (pid_t pid : held) {
                    EXPECT_TRUE(testing_support::ProcessEnds(pid)) << "process " << pid << " outlived its owner";
                }
                // No end is expected, so a short wait is enough.
                EXPECT_EQ(ending.Wait(300), Outcome::NoEnd);
                EXPECT_TRUE(dialogs.shown.isEmpty());
                // When the owner goes away, the split is cut short and the report file is kept.
                EXPECT_EQ(run.ReadFile(QStringLiteral("pages/doc_data.txt")), "report");
            } else {
                pdftk.Release();
                EXPECT_EQ(ending.Wait(), Outcome::Split);
                EXPECT_EQ(dialogs.shown, QStringList({QStringLiteral("The process is finished: \nstub ran\n")}));
                EXPECT_FALSE(QFileInfo::exists(out + QStringLiteral("/doc_data.txt")));
            }
        }
    }
}

// The page count must run neither on the test's own thread nor in Qt's global pool. With the pool
// limited to one thread, a count held there would block the pooled task below.
TEST_F(PdfSplitTest, ThePagesAreCountedBesideTheWindowThread) {
    const QString pdf = MakePdf(QStringLiteral("book.pdf"), 2);
    // As on a machine of one processor, where Qt's pool has one thread.
    const int globalThreads = QThreadPool::globalInstance()->maxThreadCount();
    QThreadPool::globalInstance()->setMaxThreadCount(1);
    // Puts the pool size back even when an ASSERT leaves the test early.
    auto restore = qScopeGuard([globalThreads] { QThreadPool::globalInstance()->setMaxThreadCount(globalThreads); });
    for (bool ownerGoes : {false, true}) {
        SCOPED_TRACE(ownerGoes);
        TestFolder run;
        StubPdftk pdftk(run, 0);
        const QString out = run.MakeFolder(QStringLiteral("pages"));
        dialogs.shown.clear();
        // A counter as slow as poppler over a broken book: it counts only once the test lets it.
        auto entered = std::make_shared<QSemaphore>();
        auto release = std::make_shared<QSemaphore>();
        auto countingThread = std::make_shared<std::atomic<QThread*>>(nullptr);
        // The counter records its thread, signals that it has started, then blocks until it is
        // released. It claims 12 pages, which gives two-digit names and so the "%02d.pdf" expected
        // below.
        platform::InstallPdfPageCounter([entered, release, countingThread](const QString&) {
            *countingThread = QThread::currentThread();
            entered->release();
            release->acquire();
            return 12;
        });
        auto window = std::make_unique<QObject>();

        Ending ending;
        ASSERT_TRUE(mFiMod_SplitPDF(pdf, out, window.get(), ending.Done()));
        ASSERT_TRUE(ProcessEventsUntil([&entered] { return entered->available() > 0; }));
        // The count must run on a thread other than the window's thread.
        EXPECT_NE(countingThread->load(), QThread::currentThread());
        EXPECT_TRUE(EventLoopRuns());
        // Qt's own pool stays free for Qt's painting, which scales big pictures there and waits for it.
        // Nothing of this test's is read in the pool's thread, which Qt starts out of a race detector's sight.
        static QSemaphore pooled;
        // The semaphore is static so the task captures nothing, and it stays valid even if the
        // wait below times out.
        QThreadPool::globalInstance()->start([] { pooled.release(); });
        EXPECT_TRUE(pooled.tryAcquire(1, 60000)) << "the count holds Qt's own thread pool";
        if (ownerGoes) {
            // The owner goes while the count is still blocked. After the release nothing follows:
            // no callback, no dialog and no pdftk.
            window.reset();
        }
        release->release();
        if (ownerGoes) {
            EXPECT_EQ(ending.Wait(300), Outcome::NoEnd);
            EXPECT_TRUE(dialogs.shown.isEmpty());
            EXPECT_FALSE(pdftk.Ran());
        } else {
            EXPECT_EQ(ending.Wait(), Outcome::Split);
            EXPECT_EQ(pdftk.Arguments(),
                      QStringList({pdf, "burst", "output", "%02d.pdf"}).join(QLatin1Char('\n')) + QLatin1Char('\n'));
            EXPECT_EQ(dialogs.shown, QStringList({QStringLiteral("The process is finished: \nstub ran\n")}));
        }
        // Takes out the blocking counter so the next iteration, and later tests, start from
        // poppler again.
        platform::InstallPopplerPageCounter();
    }
}

}  // namespace
