/*
 * Tests NewSmartCanvas page loading through the CanvasLoading fixture. Each test picks the PDF,
 * archive or picture path by the file's extension, points PdfImagesDir and PdfInfoDir at the real
 * poppler tools or at shell scripts written by Script, and checks the picture in SC_Pict, the page
 * fields and the messages that dialogs records. Loading runs off the window thread. Load,
 * WaitUntilLoaded and the PageShown signal follow a request until it ends, while GatedRenderer and
 * ExtractionGate hold renders or archive reads for as long as a test needs. Later tests cover
 * read-ahead of the next page, keeping pages already left, and PageFileLedger's removal of page
 * files beside the window.
 */
#include "CanvasFixture.h"
#include "DisplayFixtures.h"
#include "display/NewSmartCanvas.h"
#include "platform/BackgroundJob.h"
#include "platform/KnownFolders.h"
#include "platform/PlatformErrors.h"
#include "platform/Shell.h"
#include "platform/ZipArchive.h"
#include "support/DisplayWaits.h"
#include "support/EventLoopWait.h"
#include "support/GatedRenderer.h"
#include "support/NoKeeper.h"
#include "support/PdfFixture.h"
#include "support/RunProgram.h"
#include "support/SampleDictionaries.h"
#include "support/ScriptedDialogs.h"
#include "support/TestFolder.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QImageReader>
#include <QSignalSpy>
#include <QTest>
#include <QThreadPool>
#include <QTimer>
#include <algorithm>
#include <mutex>
#include <optional>

using display_testing::CanvasLoading;
using display_testing::EncodedPicture;
using display_testing::HangGuard;
using display_testing::Near;
using display_testing::WriteZip;
using platform::SpecialFolder;
using testing_support::GatedRenderer;

namespace {

// The exact text shown when no pdftocairo path is set; tests compare it whole, so it must match
// the canvas's message character for character.
const QString kNoTools =
    QStringLiteral("The image cant be loaded: maybe poppler tools is not properly installed on your machine.");

// Needs the tools installed: the canvas must find both on the path when it is built.
TEST_F(CanvasLoading, FindsBothToolsOnPath) {
    ASSERT_TRUE(ToolsPresent()) << "poppler-utils is needed";
    // Despite its name, PdfImagesDir holds the full path of the pdftocairo program, not a folder.
    EXPECT_TRUE(canvas.PdfImagesDir.endsWith("/pdftocairo"));
    // pdfinfo is expected in the same folder as pdftocairo.
    EXPECT_EQ(QFileInfo(canvas.PdfInfoDir).dir(), QFileInfo(canvas.PdfImagesDir).dir());
}

TEST_F(CanvasLoading, RendersAPdfPageWithTheRealToolAndCountsItsPagesOnce) {
    ASSERT_TRUE(ToolsPresent());
    // Every character that a shell would read reaches the tools unchanged.
    QString pdf = temp.PathOf("we $HOME `x` \"q\" 'a'\\b.pdf");
    ASSERT_TRUE(testing_support::WriteTextPdf(pdf, {"one", "two", "three"}));
    QString realInfo = canvas.PdfInfoDir;
    // The script replaces itself with the real pdfinfo via exec and passes all arguments on, so
    // the count is real while each run is still logged.
    canvas.PdfInfoDir = Script("pdfinfo", "exec '" + realInfo + "' \"$@\"");

    FolderItem file(pdf);
    // Page 2 of a three-page file; the real pdftocairo renders it.
    EXPECT_TRUE(Load(file, 2));
    EXPECT_TRUE(dialogs.shown.isEmpty()) << dialogs.shown.join("|").toStdString();
    EXPECT_FALSE(canvas.SC_Pict.isNull());
    EXPECT_EQ(canvas.PageTotal, 3);
    EXPECT_EQ(canvas.ReturnPageNum(), 2);
    EXPECT_EQ(canvas.ReturnPictureFi(), file);
    // One pdfinfo run, whose only argument was the PDF path, given as one line in calls.log.
    EXPECT_EQ(Calls(), 1);
    EXPECT_EQ(temp.ReadFile("calls.log"), (pdf + "\n").toUtf8());

    // Same source, another page: PageTotal is reused, so the call count must stay at 1.
    EXPECT_TRUE(Load(FolderItem(pdf), 3));
    EXPECT_EQ(Calls(), 1) << "the page count is asked once per source";
}

TEST_F(CanvasLoading, APdfPageComesAsAnUncompressedTiffThatQtReadsBack) {
    ASSERT_TRUE(ToolsPresent());
    // RenderFormat is "tiff" only when Qt can read TIFF; otherwise the canvas falls back to png,
    // which the next test covers.
    ASSERT_EQ(canvas.RenderFormat, "tiff") << "qt6-image-formats-plugins is needed";
    QString pdf = temp.PathOf("book.pdf");
    ASSERT_TRUE(testing_support::WriteTextPdf(pdf, {"one"}));
    // Wraps the renderer so that a copy of each file it writes lands in the kept folder, since the
    // canvas removes its own render file.
    canvas.PdfImagesDir = KeepingRenderer(canvas.PdfImagesDir);
    ASSERT_TRUE(Load(FolderItem(pdf), 1));
    EXPECT_TRUE(dialogs.shown.isEmpty()) << dialogs.shown.join("|").toStdString();
    ASSERT_FALSE(canvas.SC_Pict.isNull());

    const QStringList kept = QDir(temp.PathOf("kept")).entryList(QDir::Files);
    ASSERT_EQ(kept.size(), 1);
    EXPECT_TRUE(kept[0].endsWith(".tif"));
    const QString rendered = temp.PathOf("kept/" + kept[0]);
    QImageReader reader(rendered);
    EXPECT_EQ(reader.format(), "tiff");
    const QSize size = canvas.SC_Pict.size();
    EXPECT_EQ(reader.size(), size);
    // An uncompressed RGB page needs at least 3 bytes per pixel, e.g. 600 x 800 pixels needs at
    // least 1,440,000 bytes; a smaller file means a compressed TIFF.
    EXPECT_GE(QFileInfo(rendered).size(), qint64(size.width()) * size.height() * 3) << "the page was compressed";
    // Hidden files count too: after loading, the temporary folder must hold no render file.
    EXPECT_TRUE(QDir(TempFolder()).entryList(QDir::Files | QDir::Hidden).isEmpty()) << "the render file stayed";
}

TEST_F(CanvasLoading, WithoutQtsTiffReaderPagesComeAsPngAfterOneMessage) {
    ASSERT_TRUE(ToolsPresent());
    QString pdf = temp.PathOf("book.pdf");
    ASSERT_TRUE(testing_support::WriteTextPdf(pdf, {"one", "two"}));
    // Forces the png fallback directly instead of removing the plugin.
    canvas.RenderFormat = "png";  // what the canvas chooses when the plugin is not installed
    canvas.PdfImagesDir = KeepingRenderer(canvas.PdfImagesDir);
    // Two loads of two pages, so the test can check the plugin message is not repeated per page.
    for (int page : {1, 2}) {
        ASSERT_TRUE(Load(FolderItem(pdf), page));
        EXPECT_FALSE(canvas.SC_Pict.isNull());
    }
    // Across both loads only one dialog appears, and it names the package to install.
    ASSERT_EQ(dialogs.shown.size(), 1) << "the missing plugin is told once";
    EXPECT_TRUE(dialogs.shown[0].contains("qt6-image-formats-plugins"));
    const QStringList kept = QDir(temp.PathOf("kept")).entryList(QDir::Files);
    ASSERT_EQ(kept.size(), 2);
    for (const QString& name : kept) {
        EXPECT_EQ(QImageReader(temp.PathOf("kept/" + name)).format(), "png") << name.toStdString();
    }
}

// The canvas must read only a file that this render wrote, never any file already in the temporary
// folder.
TEST_F(CanvasLoading, ShowsTheRenderingJustMadeNeverAnOlderFile) {
    QString pdf = temp.PathOf("book.pdf");
    ASSERT_TRUE(testing_support::WriteTextPdf(pdf, {"one"}));
    // Old renderings under every name the tool could use.
    for (QString name : {"Folivant-CurrImage.tif", "Folivant-CurrImage-1.tif", "Folivant-CurrImage.png",
                         "Folivant-CurrImage-1.png", "Folivant-CurrImage-01.png"}) {
        QFile old(TempFolder() + "/" + name);
        ASSERT_TRUE(old.open(QIODevice::WriteOnly));
        old.write(EncodedPicture(10, 10, Qt::green));
    }
    // The tool exits 0 yet writes nothing, so success alone must not lead to loading a file.
    canvas.PdfImagesDir = Script("pdftocairo", "exit 0");  // succeeds but writes nothing
    // The padding after "Pages:" must be skipped; 412 proves the count comes from this output, not
    // from the real two-page file.
    canvas.PdfInfoDir = Script("pdfinfo", "echo 'Pages:          412'");
    // Load still reports true: the request was carried out even though no picture resulted.
    EXPECT_TRUE(Load(FolderItem(pdf), 1));
    EXPECT_TRUE(canvas.SC_Pict.isNull()) << "an old picture of the same prefix was shown";
    EXPECT_EQ(canvas.PageTotal, 412);
}

TEST_F(CanvasLoading, ToolFailuresGiveTheirMessagesAndLeaveTheCanvasUsable) {
    QString pdf = temp.PathOf("book.pdf");
    ASSERT_TRUE(testing_support::WriteTextPdf(pdf, {"one", "two"}));
    // A 5 x 5 picture set first, so the test can tell whether a failed load clears it.
    canvas.SetPicture(QImage(5, 5, QImage::Format_RGB32));

    // No pdftocairo at all: the message, False, nothing changes.
    canvas.PdfImagesDir.clear();
    // Without pdftocairo the load is refused before anything runs: false, only kNoTools, and the
    // old picture stays.
    EXPECT_FALSE(Load(FolderItem(pdf), 1));
    EXPECT_EQ(dialogs.shown, QStringList{kNoTools});
    EXPECT_FALSE(canvas.SC_Pict.isNull());
    // ConvertPDF refuses the same way on its own.
    EXPECT_FALSE(canvas.ConvertPDF(FolderItem(pdf)));

    // A pdftocairo path that does not run, a pdfinfo that fails.
    dialogs.shown.clear();
    canvas.PdfImagesDir = temp.PathOf("missing/pdftocairo");
    // /bin/false exits with code 1 and writes nothing, so only the exit code can appear in the
    // message.
    canvas.PdfInfoDir = "/bin/false";
    // A count set before the load, to show that a failed pdfinfo leaves it untouched.
    canvas.PageTotal = 7;
    // A tool that cannot be started is not a refusal: Load is true, and both failures are reported
    // in the order render, then count.
    EXPECT_TRUE(Load(FolderItem(pdf), 1));
    ASSERT_EQ(dialogs.shown.size(), 2);
    // The render message quotes the command line, with the uncompressed TIFF options and the
    // single page, -f 1 -l 1.
    EXPECT_TRUE(dialogs.shown[0].startsWith("The pdf image is not available: \n" + canvas.PdfImagesDir +
                                            " -tiff -tiffcompression none -f 1 -l 1"));
    EXPECT_EQ(dialogs.shown[1], "I could not get the pdf information.\nThe program ended with exit code 1.");
    // The page is cleared rather than kept, unlike the no-tool case above.
    EXPECT_TRUE(canvas.SC_Pict.isNull()) << "the credits text shows";
    EXPECT_EQ(canvas.PageTotal, 7);
    // The canvas still counts as showing a PDF, so page steps keep using the PDF path.
    EXPECT_TRUE(canvas.PdfOrNot);
}

// Each tool's failure says what happened: its exit code, its crash, that it could not be started, or that it
// was not run because it could not be tied to the program's end.
TEST_F(CanvasLoading, EachToolsFailureSaysWhatHappened) {
    QString pdf = temp.PathOf("book.pdf");
    ASSERT_TRUE(testing_support::WriteTextPdf(pdf, {"one"}));
    // The no-keeper case expects this fixed first sentence, followed by platform::kUntiedReason,
    // after each tool's message.
    const QString untied =
        QStringLiteral("The program was not started: ") + QString::fromLatin1(platform::kUntiedReason);
    // Each case gives both tools the same script body, so the render message and the count message
    // end alike.
    const struct {
        const char* name;
        QByteArray body;  ///< of both tools; none: their paths lead nowhere
        bool keeper;
        QString says;  ///< after the first sentence of each tool's message
    } cases[] = {
        {"an exit code", "echo 'Syntax Error: no page' >&2\nexit 3", true,
         "The program ended with exit code 3.\nSyntax Error: no page\n"},
        {"a crash", "kill -9 $$", true, "The program crashed or was killed."},
        {"no program there", {}, true, "The program could not be started.\n"},
        {"no keeper", "exit 0", false, untied},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        dialogs.shown.clear();
        // Only the no-keeper case installs a NoKeeper, under a path in the test folder; it lives
        // for the one iteration and is dropped when the optional goes out of scope.
        std::optional<testing_support::NoKeeper> noKeeper;
        if (!c.keeper) {
            noKeeper.emplace(temp.PathOf("no-keeper/folivant-keeper"));
        }
        NewSmartCanvas fresh;  // a source new to it, so that its pages are counted
        // A null body means no script at all: both paths point to files that do not exist.
        fresh.PdfImagesDir = c.body.isNull() ? temp.PathOf("missing/pdftocairo") : Script("pdftocairo", c.body);
        fresh.PdfInfoDir = c.body.isNull() ? temp.PathOf("missing/pdfinfo") : Script("pdfinfo", c.body);
        fresh.GetPageFromFi(FolderItem(pdf), 1);
        testing_support::WaitUntilLoaded(fresh);
        // The two messages can arrive in either order, so the test waits until both are there and
        // finds each by its opening.
        ASSERT_TRUE(testing_support::ProcessEventsUntil([&] { return dialogs.shown.size() >= 2; }))
            << dialogs.shown.join("|").toStdString();
        const QString render = dialogs.shown.filter("The pdf image is not available: ").value(0);
        // After the command line, whose last word is the quoted prefix.
        EXPECT_TRUE(render.startsWith("The pdf image is not available: \n" + fresh.PdfImagesDir))
            << render.toStdString();
        // The prefix is quoted last on the command line, so its closing quote and a newline come
        // just before the case's text.
        EXPECT_TRUE(render.contains("\"\n" + c.says)) << render.toStdString();
        const QString count = dialogs.shown.filter("I could not get the pdf information.").value(0);
        // pdfinfo's message has no command line: the case's text follows right after its first
        // sentence.
        EXPECT_TRUE(count.startsWith("I could not get the pdf information.\n" + c.says)) << count.toStdString();
    }
}

TEST_F(CanvasLoading, ARenderThatNeverEndsIsStoppedAtItsLimitAndToldAsAFailedRender) {
    QString pdf = temp.PathOf("book.pdf");
    ASSERT_TRUE(testing_support::WriteTextPdf(pdf, {"one"}));
    // The limit also bounds a wait for a new keeper, which a busy machine may start slower than that: one
    // watches already, so that the limit times the render alone.
    testing_support::AwaitWatchingKeeper();
    // The limit is static, shared by all canvases; it is lowered to 300 ms for this load only and
    // put back right after.
    const int savedLimit = CanvasPageLoader::RenderTimeoutMs;
    CanvasPageLoader::RenderTimeoutMs = 300;
    // exec makes sleep the script's own process, so stopping the tool stops the sleep too.
    canvas.PdfImagesDir = Script("pdftocairo", "exec sleep 600");
    canvas.PdfInfoDir = Script("pdfinfo", "echo 'Pages: 1'");
    EXPECT_TRUE(Load(FolderItem(pdf), 1));
    CanvasPageLoader::RenderTimeoutMs = savedLimit;
    ASSERT_EQ(dialogs.shown.size(), 1);
    EXPECT_TRUE(dialogs.shown[0].startsWith("The pdf image is not available: \n" + canvas.PdfImagesDir));
    // 300 ms is given in seconds as 0.3.
    EXPECT_TRUE(dialogs.shown[0].endsWith("\nThe program was stopped: it had not ended within 0.3 seconds."))
        << dialogs.shown[0].toStdString();
    EXPECT_TRUE(canvas.SC_Pict.isNull());
}

TEST_F(CanvasLoading, AToolThatWritesMegabytesIsQuotedByItsLastLinesOnly) {
    QString pdf = temp.PathOf("book.pdf");
    ASSERT_TRUE(testing_support::WriteTextPdf(pdf, {"one"}));
    // 25 bytes a line: a tool stopped at the cap was last read whole at this line.
    const QString lastKeptLine =
        QStringLiteral("\nSyntax Error: %1\n").arg(platform::kKeptOutputBytes / 25, 10, 10, QChar('0'));
    // One case per way a tool can write a lot: failing after a finite stream, rendering without
    // end, counting without end.
    const struct {
        const char* name;
        QString renderer;
        QString info;
        QString says;  ///< how the message of the tool that writes megabytes begins
        QString lastLine;
        bool stopped;  ///< the message says the tool was stopped, before what it wrote
    } cases[] = {
        {"a render that fails after megabytes",
         "seq -f 'Syntax Error: %010g' 150000\necho 'Error: the last line' >&2\nexit 1", "echo 'Pages: 1'",
         "The pdf image is not available: \n", "\nSyntax Error: 0000150000\nError: the last line\n", false},
        {"a render that writes without end", "seq -f 'Syntax Error: %010g' 400000", "echo 'Pages: 1'",
         "The pdf image is not available: \n", lastKeptLine + "Synt", true},
        {"a page count that writes without end", "exit 1", "seq -f 'Syntax Error: %010g' 400000",
         "I could not get the pdf information.\nThe program was stopped: it wrote more than 4 MiB", lastKeptLine, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        dialogs.shown.clear();
        NewSmartCanvas fresh;  // a source new to it, so that its pages are counted
        fresh.PdfImagesDir = Script("pdftocairo", c.renderer);
        fresh.PdfInfoDir = Script("pdfinfo", c.info);
        fresh.GetPageFromFi(FolderItem(pdf), 1);
        testing_support::WaitUntilLoaded(fresh);
        // The message is found by how it begins, since the other tool may report too.
        const auto message = std::find_if(dialogs.shown.begin(), dialogs.shown.end(),
                                          [&c](const QString& shown) { return shown.startsWith(c.says); });
        ASSERT_NE(message, dialogs.shown.end()) << dialogs.shown.join("|").left(300).toStdString();
        EXPECT_TRUE(message->contains(c.lastLine)) << message->right(300).toStdString();
        // Why the tool was stopped comes before what it wrote, as in every message about a tool.
        const qsizetype why = message->indexOf("\nThe program was stopped: it wrote more than 4 MiB");
        // The stop notice appears exactly when the case expects it.
        EXPECT_EQ(why >= 0, c.stopped);
        // When the tool was not stopped, indexOf gives -1, which is always before the last line's
        // position, so the check holds for both kinds.
        EXPECT_LT(why, message->indexOf(c.lastLine));
        for (const QString& shown : dialogs.shown) {
            // Each message, of either tool, stays within 16 KiB as UTF-8 however much the tool
            // wrote.
            EXPECT_LE(shown.toUtf8().size(), 16 * 1024);
        }
    }
}

TEST_F(CanvasLoading, APageBeyondTheLastShowsTheToolsRefusal) {
    ASSERT_TRUE(ToolsPresent());
    QString pdf = temp.PathOf("book.pdf");
    ASSERT_TRUE(testing_support::WriteTextPdf(pdf, {"one", "two"}));
    // Page 5 of a two-page file: the real pdftocairo refuses, its message is shown, and the page
    // is cleared.
    EXPECT_TRUE(Load(FolderItem(pdf), 5));
    ASSERT_EQ(dialogs.shown.size(), 1);
    EXPECT_TRUE(dialogs.shown[0].startsWith("The pdf image is not available: \n"));
    EXPECT_TRUE(canvas.SC_Pict.isNull());
    // The count still comes from pdfinfo even though the render failed.
    EXPECT_EQ(canvas.PageTotal, 2);
}

TEST_F(CanvasLoading, ConvertRefusesANameThatIsNotPdf) {
    FolderItem file(temp.WriteFile("page.txt", "x"));
    EXPECT_FALSE(canvas.ConvertPDF(file));
    // The refusal names the file and then its native path on a second line.
    EXPECT_EQ(dialogs.shown, QStringList{"This is not a pdf file: page.txt\n" + file.NativePath()});
}

TEST_F(CanvasLoading, TheExtensionIsTheTextAfterTheLastDot) {
    const std::vector<std::pair<QString, QString>> cases = {
        {"book.PDF", "PDF"}, {"a.b.jpg", "jpg"}, {"README", "README"}, {"book.pdf.zip", "zip"}, {"end.", ""}};
    for (const auto& [name, extension] : cases) {
        EXPECT_EQ(canvas.GetExtensionFromFileName(name), extension) << name.toStdString();
    }
}

TEST_F(CanvasLoading, ThePdfAndArchivePathsAreChosenByExtensionIgnoringCase) {
    canvas.PdfImagesDir.clear();  // the PDF path then says so at once
    struct Case {
        const char* name;
        QString message;
    };
    const std::vector<Case> cases = {
        {"Book.PDF", kNoTools},
        {"book.pdf", kNoTools},
        {"book.pdf.zip", "GetPageFromZipFi: error: pagenum is too big."},  // no such archive: no pages
        {"pages.ZIP", "GetPageFromZipFi: error: pagenum is too big."},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        dialogs.shown.clear();
        // Page 6 is asked for in each case, so the check below shows PageNum is set even when the
        // load fails.
        EXPECT_FALSE(Load(FolderItem(temp.PathOf(c.name)), 6));
        EXPECT_EQ(dialogs.shown, QStringList{c.message});
        EXPECT_EQ(canvas.PageNum, 6);
    }
}

TEST_F(CanvasLoading, DispatchesByExtensionAndShowsPicturePages) {
    // An upper-case extension still selects the picture path.
    FolderItem picture(temp.WriteFile("page.PNG", EncodedPicture(40, 60, Qt::red)));
    // Set first, to show that loading a picture clears it.
    canvas.PdfOrNot = true;
    EXPECT_TRUE(Load(picture, 4));
    EXPECT_EQ(canvas.SC_Pict.size(), QSize(40, 60));
    EXPECT_EQ(canvas.PictureFi, picture);
    EXPECT_FALSE(canvas.PdfOrNot);
    // The page number asked for is stored even for a single picture.
    EXPECT_EQ(canvas.PageNum, 4);

    FolderItem text(temp.WriteFile("notes.txt", "x"));
    // An unknown extension is refused, yet PageNum still takes the requested value.
    EXPECT_FALSE(Load(text, 9));
    EXPECT_EQ(canvas.PageNum, 9);
    EXPECT_EQ(canvas.SC_Pict.size(), QSize(40, 60)) << "a refused file leaves the page shown";

    FolderItem broken(temp.WriteFile("broken.jpg", "not a picture"));
    // A .jpg that does not decode fails and leaves PictureFi on the file shown before.
    EXPECT_FALSE(Load(broken, 1));
    EXPECT_EQ(canvas.PictureFi, picture);

    // An empty FolderItem is rejected with an exception by GetPageFromFi, while GetPictureFromFi
    // accepts it, returns true and clears the picture, showing no message.
    EXPECT_THROW(canvas.GetPageFromFi(FolderItem(), 1), platform::NilObjectException);
    EXPECT_TRUE(canvas.GetPictureFromFi(FolderItem()));
    EXPECT_TRUE(canvas.SC_Pict.isNull());
    EXPECT_TRUE(dialogs.shown.isEmpty());
}

/// A canvas on a PDF of five pages whose renderer is held at its gate as long as a test wants; page n
/// renders as a picture n * 10 pixels wide.
class CanvasPageTurns : public CanvasLoading {
  protected:
    // Each test starts with a five-page PDF, a closed-off GatedRenderer whose pages differ only in
    // width, and a 5 x 5 picture on screen.
    void SetUp() override {
        CanvasLoading::SetUp();
        ASSERT_TRUE(testing_support::WriteTextPdf(pdf, {"1", "2", "3", "4", "5"}));
        for (int page = 1; page <= 5; ++page) {
            // Widths 10, 20 ... 50 let PageShown read the page number back: 30 / 10 gives page 3.
            renderer.SetPage(page, QImage(page * 10, 20, QImage::Format_RGB32));
        }
        canvas.PdfImagesDir = renderer.Program();
        // A fixed count of five, so no real pdfinfo is needed.
        canvas.PdfInfoDir = Script("pdfinfo", "echo 'Pages: 5'");
        canvas.RenderFormat = "tiff";
        // Width 5 gives PageShown() == 0 (5 / 10), which can never be mistaken for a real page.
        canvas.SetPicture(QImage(5, 5, QImage::Format_RGB32));
    }
    /// The page that the picture on screen was rendered for.
    int PageShown() const { return canvas.SC_Pict.width() / 10; }

    // Initialised from temp, which exists before SetUp runs; WriteTextPdf fills the file in SetUp.
    QString pdf = temp.PathOf("book.pdf");
    // Built on the fixture's test folder, where its program and any pages it writes live.
    GatedRenderer renderer{temp};
};

TEST_F(CanvasPageTurns, ThePageShownStaysAliveWhileTheNextRenders) {
    // From here every render waits at the renderer's gate until Open is called.
    renderer.Close();
    QSignalSpy shown(&canvas, &NewSmartCanvas::PageShown);
    // GetPageFromFi returns true while the render is still held, so the load runs off the window
    // thread.
    EXPECT_TRUE(canvas.GetPageFromFi(FolderItem(pdf), 2));
    // The loading call came back while the renderer still waits; the window goes on meanwhile.
    EXPECT_TRUE(canvas.IsLoading());
    // A zero-delay timer that fires only if the event loop keeps turning while the page loads.
    bool ticked = false;
    QTimer::singleShot(0, [&] { ticked = true; });
    EXPECT_TRUE(QTest::qWaitFor([&] { return ticked; }, 60000));
    EXPECT_TRUE(canvas.IsLoading());
    // The old 5 x 5 picture stays on screen until the new page arrives.
    EXPECT_EQ(canvas.SC_Pict.size(), QSize(5, 5)) << "the page shown before went away";
    EXPECT_EQ(canvas.PageNum, 2);
    // PageShown is emitted only when a page is actually put on screen.
    EXPECT_EQ(shown.count(), 0);

    renderer.Open();
    testing_support::WaitUntilLoaded(canvas);
    EXPECT_EQ(PageShown(), 2);
    // Exactly one PageShown for the one page that arrived.
    EXPECT_EQ(shown.count(), 1);
    EXPECT_EQ(canvas.PageTotal, 5);
    EXPECT_TRUE(dialogs.shown.isEmpty()) << dialogs.shown.join("|").toStdString();
}

TEST_F(CanvasPageTurns, OfPagesAskedFasterThanTheyLoadOnlyTheLastArrives) {
    renderer.Close();
    QSignalSpy shown(&canvas, &NewSmartCanvas::PageShown);
    ASSERT_TRUE(canvas.GetPageFromFi(FolderItem(pdf), 1));
    const FolderItem source = canvas.PictureFi;
    for (int step = 0; step < 3; ++step) {
        // Three steps while page 1 is still held: PageNum moves on at once, 1 + 3 = 4, and the
        // source stays the same.
        canvas.PageManipulation(1);
    }
    EXPECT_EQ(canvas.PageNum, 4);
    EXPECT_EQ(canvas.PictureFi, source);
    renderer.Open();
    testing_support::WaitUntilLoaded(canvas);
    EXPECT_EQ(PageShown(), 4);
    // Of the four pages requested only page 4 was shown, with a single signal.
    EXPECT_EQ(shown.count(), 1);
    // A picture given meanwhile wins over the page still loading.
    renderer.Close();
    canvas.GetPageFromFi(FolderItem(pdf), 1);
    // A picture set directly after a page request replaces that request; the page arriving later
    // must be dropped.
    canvas.SetPicture(QImage());
    renderer.Open();
    testing_support::WaitUntilLoaded(canvas);
    EXPECT_TRUE(canvas.SC_Pict.isNull());
    // The signal count stays at 1: the dropped page was never shown.
    EXPECT_EQ(shown.count(), 1);
}

TEST_F(CanvasPageTurns, TheNextPageIsRenderedAheadAndThePagesLeftAreKept) {
    // Load waits for page 2; the renderer then also receives page 3 as the page after it.
    ASSERT_TRUE(Load(FolderItem(pdf), 2));
    EXPECT_EQ(renderer.PagesAsked(), (QList<int>{2, 3})) << "the next page was not rendered ahead";
    renderer.Close();  // from here a render does not come back until the test says so
    // Page 3 was rendered ahead, so it shows at once although the renderer is held.
    canvas.PageManipulation(1);
    EXPECT_FALSE(canvas.IsLoading());
    EXPECT_EQ(PageShown(), 3);
    // Asked for while it is being rendered ahead, the page is waited for, not rendered a second time.
    canvas.PageManipulation(1);
    // Page 4 was asked for ahead when page 3 showed but is held at the gate, so the canvas waits
    // for it.
    EXPECT_TRUE(canvas.IsLoading());
    renderer.Open();
    testing_support::WaitUntilLoaded(canvas);
    EXPECT_EQ(PageShown(), 4);
    // Each page was rendered once: 5 was added as the page after 4, and 4 was not asked for a
    // second time.
    EXPECT_EQ(renderer.PagesAsked(), (QList<int>{2, 3, 4, 5}));
    renderer.Close();
    // Going back, pages 3 and 2 come from those kept, with no render, while the renderer is held.
    for (int page : {3, 2}) {
        canvas.PageManipulation(-1);
        EXPECT_FALSE(canvas.IsLoading());
        EXPECT_EQ(PageShown(), page);
    }
}

TEST_F(CanvasPageTurns, APageResizedWhileItRendersIsRenderedAgainAtTheNewSizeOnceItArrives) {
    struct Case {
        const char* what;
        bool blank;  // no page shown yet, as in a window maximised while its first page loads
        int page;    // a page of its own, never kept from a case before
    };
    // Each case uses its own page so that a page kept from the case before cannot answer it.
    const Case cases[] = {{"a page shown before", false, 2}, {"nothing shown before", true, 4}};
    canvas.SetDisplayMode(1, 1.0);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        canvas.SetPicture(c.blank ? QImage() : QImage(5, 5, QImage::Format_RGB32));
        // The page is requested at width 300, then the canvas widens to 600 while the render is
        // held.
        canvas.resize(300, 400);
        renderer.Close();
        ASSERT_TRUE(canvas.GetPageFromFi(FolderItem(pdf), c.page));
        canvas.resize(600, 400);
        // The resize rests and its refit comes while the page still renders.
        const QList<QTimer*> timers = canvas.findChildren<QTimer*>(Qt::FindDirectChildrenOnly);
        EXPECT_TRUE(QTest::qWaitFor(
            [&] { return std::none_of(timers.begin(), timers.end(), [](QTimer* t) { return t->isActive(); }); },
            60000));
        EXPECT_TRUE(canvas.IsLoading());
        renderer.Open();
        // The render expected for the new size, e.g. for page 2 "-f 2 -l 2 -singlefile -scale-to-x
        // 600 ".
        const QString again = QStringLiteral("-f %1 -l %1 -singlefile -scale-to-x 600 ").arg(c.page);
        // Once released, the page rendered at the old size is rendered again at 600, not shown at
        // the old width.
        EXPECT_TRUE(QTest::qWaitFor([&] { return !renderer.Runs().filter(again).isEmpty(); }, 60000))
            << renderer.Runs().join("|").toStdString();
        testing_support::WaitUntilLoaded(canvas);
        EXPECT_EQ(PageShown(), c.page);
    }
    EXPECT_TRUE(dialogs.shown.isEmpty()) << dialogs.shown.join("|").toStdString();
}

// Sets up a shared archive whose entries are out of order and mixed with entries that are not
// pages, so each test sees the filter and the sorting.
class CanvasZip : public CanvasLoading {
  protected:
    void SetUp() override {
        CanvasLoading::SetUp();
        archive = temp.PathOf("pages.zip");
        // b/02.jpg comes before b/01.jpg, next to a folder entry, an entry starting with a dot, a
        // text file and an upper-case .PNG; only the three pictures should become pages.
        ASSERT_TRUE(WriteZip(archive, {{"b/02.jpg", EncodedPicture(20, 30, Qt::green, "JPG")},
                                       {"b/01.jpg", EncodedPicture(20, 30, Qt::red, "JPG")},
                                       {"b/", {}},
                                       {"._x.png", EncodedPicture(5, 5, Qt::black)},
                                       {"b/notes.txt", "text"},
                                       {"b/03.PNG", EncodedPicture(20, 30, Qt::blue)}}));
    }
    // The archive's path, used by every test of this fixture.
    QString archive;
};

TEST_F(CanvasZip, ListsThePagePicturesInOrder) {
    canvas.GetZipFiInfo(FolderItem(archive));
    // Index 0 is empty, so the list index equals the page number; the pages are sorted by name,
    // and upper-case PNG counts.
    EXPECT_EQ(canvas.ZipPageName, (QStringList{"", "b/01.jpg", "b/02.jpg", "b/03.PNG"}));
    EXPECT_EQ(canvas.PageTotal, 3);
    // Reading the list alone does not pick a page: PageNum is 0.
    EXPECT_EQ(canvas.PageNum, 0);
}

TEST_F(CanvasZip, OnlyTheFirstCharacterOfTheWholeEntryNameHidesAnEntry) {
    QString other = temp.PathOf("mac.zip");
    ASSERT_TRUE(WriteZip(other, {{"__MACOSX/._01.jpg", EncodedPicture(5, 5, Qt::black, "JPG")},
                                 {".hidden/02.jpg", EncodedPicture(5, 5, Qt::black, "JPG")},
                                 {"01.tiff", EncodedPicture(5, 5, Qt::black, "TIFF")}}));
    canvas.GetZipFiInfo(FolderItem(other));
    // "__MACOSX/._01.jpg" stays because only the first character of the whole name is checked,
    // while ".hidden/02.jpg" starts with a dot and is dropped; "01.tiff" sorts first because '0'
    // comes before '_'.
    EXPECT_EQ(canvas.ZipPageName, (QStringList{"", "01.tiff", "__MACOSX/._01.jpg"}));
    EXPECT_EQ(canvas.PageTotal, 2);
}

TEST_F(CanvasZip, ShowsAPageOfTheArchiveAndLeavesTheFilesOfOthersInTheExtractionFolder) {
    // Another window's page file: it shows that page, so it must stay.
    QDir extraction(TempFolder() + "/Folivant2-temp");
    ASSERT_TRUE(extraction.mkpath("."));
    // A file another window could be showing: loading must not clear the extraction folder.
    QFile leftover(extraction.filePath("Lexiconb01.png"));
    ASSERT_TRUE(leftover.open(QIODevice::WriteOnly));
    leftover.close();

    // Page 4 of three pictures is refused with a message.
    EXPECT_FALSE(Load(FolderItem(archive), 4));
    EXPECT_EQ(dialogs.shown, QStringList{"GetPageFromZipFi: error: pagenum is too big."});

    EXPECT_TRUE(Load(FolderItem(archive), 2));
    EXPECT_EQ(canvas.PageNum, 2);
    // Only the other window's file is there: showing page 2 neither removed it nor left a file of
    // its own.
    EXPECT_EQ(extraction.entryList(QDir::Files | QDir::Hidden), QStringList{"Lexiconb01.png"});
    ASSERT_FALSE(canvas.SC_Pict.isNull());
    // Page 2 is b/02.jpg, green; the tolerance of 40 allows for JPEG changing the colour.
    EXPECT_TRUE(Near(canvas.SC_Pict.pixel(10, 10), qRgb(0, 255, 0), 40));

    // Stepping within the archive.
    canvas.PageManipulation(2);
    testing_support::WaitUntilLoaded(canvas);
    EXPECT_EQ(canvas.PageNum, 3);
    // b/03.PNG is lossless, so a tolerance of 10 is enough for its blue.
    EXPECT_TRUE(Near(canvas.SC_Pict.pixel(10, 10), qRgb(0, 0, 255), 10));
    canvas.PageManipulation(1);  // already the last page
    EXPECT_EQ(canvas.PageNum, 3);
    canvas.PageManipulation(-1);
    EXPECT_EQ(canvas.PageNum, 2);
    canvas.PageManipulation(-2);
    testing_support::WaitUntilLoaded(canvas);
    EXPECT_EQ(canvas.PageNum, 1);
    EXPECT_TRUE(Near(canvas.SC_Pict.pixel(10, 10), qRgb(255, 0, 0), 40));
    dialogs.shown.clear();
    // A step of 0 is refused with a message and the page stays.
    canvas.PageManipulation(0);
    EXPECT_EQ(dialogs.shown, QStringList{"PageManipulation: Error; Type is not right."});
    EXPECT_EQ(canvas.PageNum, 1);
}

TEST_F(CanvasZip, ABrokenArchiveLoadsNothingAndDoesNotCrash) {
    // Starts like a zip local header but is not an archive; it must be handled without a crash.
    FolderItem broken(temp.WriteFile("broken.zip", "PK\x03\x04 this is no archive"));
    EXPECT_FALSE(Load(broken, 1));
    EXPECT_EQ(canvas.PageTotal, 0);
    // Page 0 of an archive with no pages is refused too.
    EXPECT_FALSE(canvas.GetPageFromFi(broken, 0));
}

/// Holds every read of a page beside the window thread at its start for as long as it lives, as a slow
/// archive would.
class ExtractionGate {
  public:
    // Takes the gate exclusively from construction; any page read that takes it shared has to wait
    // until Open or the destructor releases it.
    ExtractionGate() : lock_(CanvasPageLoader::ReadGate()) {}
    // Releases the gate before the end of scope; the unique_lock then does not unlock again when
    // destroyed.
    void Open() { lock_.unlock(); }

  private:
    // Exclusive hold of CanvasPageLoader::ReadGate for this gate's lifetime.
    std::unique_lock<std::shared_mutex> lock_;
};

TEST_F(CanvasZip, AZipPageIsReadBesideTheWindowThread) {
    canvas.SetPicture(QImage(5, 5, QImage::Format_RGB32));
    QSignalSpy shown(&canvas, &NewSmartCanvas::PageShown);
    ExtractionGate gate;
    // Returns true at once while the read is held at the gate.
    EXPECT_TRUE(canvas.GetPageFromFi(FolderItem(archive), 2));
    EXPECT_TRUE(canvas.IsLoading());
    bool ticked = false;
    QTimer::singleShot(0, [&] { ticked = true; });
    EXPECT_TRUE(QTest::qWaitFor([&] { return ticked; }, 60000));
    // The 5 x 5 picture stays on screen while page 2 is being read.
    EXPECT_EQ(canvas.SC_Pict.size(), QSize(5, 5)) << "the page shown before went away";
    EXPECT_EQ(canvas.PageNum, 2);
    EXPECT_EQ(shown.count(), 0);

    // Once the gate is released, the read finishes and page 2 (green, 20 x 30) is shown with a
    // single signal.
    gate.Open();
    testing_support::WaitUntilLoaded(canvas);
    EXPECT_EQ(shown.count(), 1);
    ASSERT_EQ(canvas.SC_Pict.size(), QSize(20, 30));
    EXPECT_TRUE(Near(canvas.SC_Pict.pixel(10, 10), qRgb(0, 255, 0), 40));
    EXPECT_TRUE(dialogs.shown.isEmpty()) << dialogs.shown.join("|").toStdString();
}

TEST_F(CanvasZip, OfZipPagesAskedFasterThanTheyLoadOnlyTheLastArrives) {
    QSignalSpy shown(&canvas, &NewSmartCanvas::PageShown);
    ExtractionGate gate;
    ASSERT_TRUE(canvas.GetPageFromFi(FolderItem(archive), 1));
    // Two steps while page 1 is held: PageNum becomes 3.
    canvas.PageManipulation(1);
    canvas.PageManipulation(1);
    EXPECT_EQ(canvas.PageNum, 3);
    gate.Open();
    testing_support::WaitUntilLoaded(canvas);
    EXPECT_EQ(shown.count(), 1);
    ASSERT_FALSE(canvas.SC_Pict.isNull());
    // Only page 3, blue, arrives, with one signal.
    EXPECT_TRUE(Near(canvas.SC_Pict.pixel(10, 10), qRgb(0, 0, 255), 10));
}

TEST_F(CanvasZip, AnEntryThatCannotBeExtractedOrReadLeavesThePageShown) {
    // Page 2 is the archive's first entry, so its data lies right after the first local header; page 3
    // is no picture.
    const QString damaged = temp.PathOf("damaged.zip");
    // Written in this order, 02.png is the archive's first entry, but after sorting it is page 2;
    // 60000 poorly compressible bytes make its data long enough to damage.
    ASSERT_TRUE(WriteZip(damaged, {{"02.png", sample_data::PoorlyCompressible(60000)},
                                   {"01.png", EncodedPicture(20, 30, Qt::red)},
                                   {"03.png", "no picture"}}));
    // Damages the first entry's data so that page 2 cannot be extracted.
    ASSERT_TRUE(sample_data::DamageFirstEntry(damaged));

    const FolderItem file(damaged);
    ASSERT_TRUE(Load(file, 1));
    ASSERT_TRUE(Near(canvas.SC_Pict.pixel(10, 10), qRgb(255, 0, 0), 10));
    // Page 2 cannot be extracted and page 3 is not a picture: each leaves page 1's red on screen
    // without a message, while PageNum still moves on.
    for (int page : {2, 3}) {
        SCOPED_TRACE(page);
        canvas.PageManipulation(1);
        testing_support::WaitUntilLoaded(canvas);
        EXPECT_EQ(canvas.PageNum, page);
        ASSERT_FALSE(canvas.SC_Pict.isNull());
        EXPECT_TRUE(Near(canvas.SC_Pict.pixel(10, 10), qRgb(255, 0, 0), 10)) << "the page shown went away";
    }
    EXPECT_TRUE(dialogs.shown.isEmpty()) << dialogs.shown.join("|").toStdString();
    // The canvas goes on loading pages.
    canvas.PageManipulation(-2);
    testing_support::WaitUntilLoaded(canvas);
    EXPECT_EQ(canvas.PageNum, 1);
    EXPECT_TRUE(Near(canvas.SC_Pict.pixel(10, 10), qRgb(255, 0, 0), 10));
}

TEST_F(CanvasZip, TwoCanvasesLoadingZipPagesAtOnceEachGetTheirOwnPage) {
    const QString second = temp.PathOf("second.zip");
    ASSERT_TRUE(WriteZip(
        second, {{"p1.png", EncodedPicture(40, 50, Qt::yellow)}, {"p2.png", EncodedPicture(40, 50, Qt::magenta)}}));
    NewSmartCanvas other;
    other.resize(300, 400);
    other.show();
    // Round r asks this canvas for page 3 - r (blue, green, red) and the other for page 2 - r % 2
    // (magenta, yellow, magenta), so the two requests differ each round.
    for (int round = 0; round < 3; ++round) {
        SCOPED_TRACE(round);
        // A new gate each round holds both reads until both requests are made, so they run at the
        // same time.
        ExtractionGate gate;
        ASSERT_TRUE(canvas.GetPageFromFi(FolderItem(archive), 3 - round));
        ASSERT_TRUE(other.GetPageFromFi(FolderItem(second), 2 - round % 2));
        gate.Open();
        testing_support::WaitUntilLoaded(canvas);
        testing_support::WaitUntilLoaded(other);
        const QRgb mine[] = {qRgb(0, 0, 255), qRgb(0, 255, 0), qRgb(255, 0, 0)};
        const QRgb theirs[] = {qRgb(255, 0, 255), qRgb(255, 255, 0)};
        ASSERT_FALSE(canvas.SC_Pict.isNull());
        EXPECT_TRUE(Near(canvas.SC_Pict.pixel(10, 10), mine[round], 40));
        ASSERT_EQ(other.SC_Pict.size(), QSize(40, 50));
        EXPECT_TRUE(Near(other.SC_Pict.pixel(10, 10), theirs[round % 2], 10));
    }
}

TEST_F(CanvasZip, TwoCanvasesOnDictionaryPagesEachKeepTheirOwnPageFile) {
    // Two windows show pages of two archive dictionaries, each asking for the entry and the file the page
    // becomes, as the main window asks; a third window's page file lies in the extraction folder meanwhile.
    const QString second = temp.PathOf("second.zip");
    ASSERT_TRUE(WriteZip(
        second, {{"p1.png", EncodedPicture(40, 50, Qt::yellow)}, {"p2.png", EncodedPicture(40, 50, Qt::magenta)}}));
    QDir extraction(TempFolder() + "/Folivant2-temp");
    ASSERT_TRUE(extraction.mkpath("."));
    // The expected path, built from the extraction folder, must equal the one WriteFile writes, so
    // TempFolder lies at tmp inside the test folder.
    const QString third = extraction.filePath("Fbookpage.pdf");
    ASSERT_TRUE(temp.WriteFile("tmp/Folivant2-temp/Fbookpage.pdf", "the third window's page") == third);
    NewSmartCanvas other;
    other.resize(300, 400);
    other.show();
    struct Page {
        const char* entry;
        QRgb colour;
        int tolerance;
    };
    const Page mine[] = {
        {"b/01.jpg", qRgb(255, 0, 0), 40}, {"b/02.jpg", qRgb(0, 255, 0), 40}, {"b/03.PNG", qRgb(0, 0, 255), 10}};
    const Page theirs[] = {{"p1.png", qRgb(255, 255, 0), 10}, {"p2.png", qRgb(255, 0, 255), 10}};
    QString mineBefore;
    QString theirsBefore;
    // 40 rounds cycle through three pages of one archive and two of the other, so each file is
    // written, left and written again many times.
    for (int round = 0; round < 40; ++round) {
        SCOPED_TRACE(round);
        const Page& a = mine[round % 3];
        const Page& b = theirs[round % 2];
        // Page files are named by a letter, the archive's base name and the entry's file name,
        // e.g. "b/02.jpg" gives "Dpages02.jpg".
        const QString aFile = extraction.filePath(QStringLiteral("Dpages") + QString(a.entry).section('/', -1));
        const QString bFile = extraction.filePath(QStringLiteral("Esecond") + b.entry);
        // Unlike GetPageFromFi, the caller names the entry and the page file to write.
        canvas.GetPageFromArchiveEntry(FolderItem(archive), a.entry, FolderItem(aFile));
        other.GetPageFromArchiveEntry(FolderItem(second), b.entry, FolderItem(bFile));
        testing_support::WaitUntilLoaded(canvas);
        testing_support::WaitUntilLoaded(other);
        ASSERT_FALSE(canvas.SC_Pict.isNull());
        ASSERT_FALSE(other.SC_Pict.isNull());
        EXPECT_TRUE(Near(canvas.SC_Pict.pixel(10, 10), a.colour, a.tolerance));
        EXPECT_TRUE(Near(other.SC_Pict.pixel(10, 10), b.colour, b.tolerance));
        // Each page shown is there as its own file, for the reader to open, until its canvas turns on.
        EXPECT_EQ(canvas.PictureFi.NativePath(), aFile);
        EXPECT_TRUE(Near(QImage(aFile).pixel(10, 10), a.colour, a.tolerance)) << "the page file went away";
        EXPECT_TRUE(Near(QImage(bFile).pixel(10, 10), b.colour, b.tolerance)) << "the page file went away";
        // The page files left are removed beside the window.
        EXPECT_TRUE(QTest::qWaitFor([&] { return !QFileInfo::exists(mineBefore); }, 10000))
            << "the page file left stayed";
        EXPECT_TRUE(QTest::qWaitFor([&] { return !QFileInfo::exists(theirsBefore); }, 10000))
            << "the page file left stayed";
        // A file this canvas never wrote stays through all 40 rounds.
        EXPECT_TRUE(QFileInfo::exists(third)) << "another window's page file was removed";
        mineBefore = aFile;
        theirsBefore = bFile;
    }
    EXPECT_TRUE(dialogs.shown.isEmpty()) << dialogs.shown.join("|").toStdString();
}

TEST(PageFileLedger, APageFileLetGoIsRemovedUnlessItsPageWasAskedForAndWrittenAgainSince) {
    testing_support::TestFolder temp;
    // The ledger is shared: RemoveBeside receives the pointer, not the ledger itself.
    const auto ledger = std::make_shared<PageFileLedger>();
    const QString file = temp.PathOf("Dbook2.png");
    for (int round = 0; round < 30; ++round) {
        SCOPED_TRACE(round);
        // Ask gives the page a turn, and Write records the file under that turn while writing the
        // file.
        ledger->Write(file, ledger->Ask(), [&] { temp.WriteFile("Dbook2.png", "shown before"); });
        // A new Ask from another page marks the file as let go, so RemoveBeside may delete it.
        ledger->Ask();  // another page arrives: the page file is let go
        PageFileLedger::RemoveBeside(ledger, file);
        // The page is asked for again at once, and written anew, before or after the removal ran.
        ledger->Write(file, ledger->Ask(), [&] { temp.WriteFile("Dbook2.png", "shown again"); });
        // Waits for every background job, including the removal, to finish before checking the
        // content.
        ASSERT_TRUE(testing_support::ProcessEventsUntil([] { return platform::JobsRunning() == 0; }, 30000));
        ASSERT_EQ(temp.ReadFile("Dbook2.png"), "shown again") << "the page file shown went away";
        // This time nothing is asked again after letting go, so the removal must delete the file.
        ledger->Ask();
        PageFileLedger::RemoveBeside(ledger, file);
        ASSERT_TRUE(testing_support::ProcessEventsUntil([&] { return !QFileInfo::exists(file); }, 30000));
    }
}

TEST_F(CanvasZip, TheNextZipPageIsReadAheadAndThePagesLeftAreKept) {
    ASSERT_TRUE(Load(FolderItem(archive), 1));
    // The gate is taken after page 2 has been read ahead, so any read from here waits.
    ExtractionGate gate;  // from here a page that is extracted does not come until the test says so
    canvas.PageManipulation(1);
    // Page 2 shows at once from the read-ahead while reads are held.
    EXPECT_FALSE(canvas.IsLoading()) << "the next page was not read ahead";
    EXPECT_EQ(canvas.PageNum, 2);
    ASSERT_FALSE(canvas.SC_Pict.isNull());
    EXPECT_TRUE(Near(canvas.SC_Pict.pixel(10, 10), qRgb(0, 255, 0), 40));

    gate.Open();
    testing_support::WaitUntilLoaded(canvas);
    // After page 2 showed, page 3 was read ahead; the new gate then holds any further read.
    ExtractionGate again;
    canvas.PageManipulation(1);
    EXPECT_FALSE(canvas.IsLoading());
    EXPECT_TRUE(Near(canvas.SC_Pict.pixel(10, 10), qRgb(0, 0, 255), 10));
    // Back to pages 2 and 1, which were kept, so neither needs a read while the gate is closed.
    for (const QRgb colour : {qRgb(0, 255, 0), qRgb(255, 0, 0)}) {
        canvas.PageManipulation(-1);
        EXPECT_FALSE(canvas.IsLoading()) << "a page just left is read again";
        EXPECT_TRUE(Near(canvas.SC_Pict.pixel(10, 10), colour, 40));
    }
    // Releases reads that are still waiting, so nothing stays blocked when the test ends.
    again.Open();
    testing_support::WaitUntilLoaded(canvas);
}

TEST_F(CanvasZip, APageBeingReadDoesNotHoldUpQtsOwnWorkOnTheWindowThread) {
    // Qt scales a large picture, as the paint of a page shown smaller does, by splitting the work over its
    // global pool and waiting for it; here that pool has one thread.
    QThreadPool* global = QThreadPool::globalInstance();
    const int threads = global->maxThreadCount();
    // With one thread, a reader sitting on the global pool would leave the scale below nothing to
    // run on.
    global->setMaxThreadCount(1);
    QImage large(2000, 2000, QImage::Format_RGB32);
    large.fill(Qt::gray);
    {
        ExtractionGate gate;  // the page's reader waits here for as long as the test holds it
        // The page's read is started and held at the gate before the scale.
        ASSERT_TRUE(canvas.GetPageFromFi(FolderItem(archive), 2));
        HangGuard guard("the window thread waited for a page being read");
        // The scale must finish while the read is still held, which shows the read does not occupy
        // the pool the window thread waits on.
        const QImage scaled = large.scaled(1000, 1000, Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
        EXPECT_EQ(scaled.size(), QSize(1000, 1000));
        gate.Open();
    }
    testing_support::WaitUntilLoaded(canvas);
    // The global pool size is put back for the tests that follow.
    global->setMaxThreadCount(threads);
    ASSERT_FALSE(canvas.SC_Pict.isNull());
    EXPECT_TRUE(Near(canvas.SC_Pict.pixel(10, 10), qRgb(0, 255, 0), 40));
}

TEST_F(CanvasZip, WithoutATemporaryFolderPagesOfTheArchiveShowButADictionarysPageIsReported) {
    // Loads page 1, which also reads page 2 ahead.
    ASSERT_TRUE(Load(FolderItem(archive), 1));
    QStringList warnings;
    // A message handler must be a plain function pointer, so the lambda cannot capture; a static
    // pointer takes the list to it.
    static QStringList* sink = nullptr;
    sink = &warnings;
    const QtMessageHandler previous =
        qInstallMessageHandler([](QtMsgType, const QMessageLogContext&, const QString& text) { *sink << text; });
    // From here the temporary folder is an empty FolderItem.
    platform::OverrideSpecialFolder(SpecialFolder::Temporary, FolderItem());
    // The archive's own pages are read in memory: no folder is needed.
    EXPECT_TRUE(canvas.GetPageFromFi(FolderItem(archive), 3));  // not the page read ahead
    testing_support::WaitUntilLoaded(canvas);
    // Page 3, blue, shows without any folder.
    EXPECT_TRUE(Near(canvas.SC_Pict.pixel(10, 10), qRgb(0, 0, 255), 10));
    // A dictionary's page must be there as a file too.
    canvas.GetPageFromArchiveEntry(FolderItem(archive), "b/01.jpg", FolderItem(temp.PathOf("gone/Db01.jpg")));
    testing_support::WaitUntilLoaded(canvas);
    // The earlier handler is put back before checking, so messages after this are not captured.
    qInstallMessageHandler(previous);
    EXPECT_TRUE(Near(canvas.SC_Pict.pixel(10, 10), qRgb(0, 0, 255), 10));
    EXPECT_EQ(warnings.filter("there is no temporary folder").size(), 1) << warnings.join("|").toStdString();
}

TEST_F(CanvasLoading, PageStepsWithoutASourceDoNothing) {
    // With no source loaded, steps in either direction do nothing, show no message and leave no
    // picture.
    canvas.PageManipulation(1);
    canvas.PageManipulation(-2);
    EXPECT_TRUE(dialogs.shown.isEmpty());
    EXPECT_TRUE(canvas.SC_Pict.isNull());
}

}  // namespace
