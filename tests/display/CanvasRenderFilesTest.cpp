// The files the picture canvas has pdftocairo write: whose they are, how large they may grow, and that none
// stays behind.
#include "CanvasFixture.h"
#include "DisplayFixtures.h"
#include "display/CanvasPageLoader.h"
#include "platform/RunMark.h"
#include "support/DisplayWaits.h"
#include "support/PdfFixture.h"
#include "support/ScopedEnvironment.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFileInfo>
#include <QSet>
#include <QSignalSpy>
#include <QTest>
#include <cmath>

using display_testing::CanvasLoading;
using display_testing::WritePagePdf;

namespace {

// The run mark from platform::RunMark() follows a fixed stem, so render files of processes with
// different marks have different name starts; the last test relies on this to tell this process's
// files from another copy's.
QString RenderFilePrefix() {
    return QStringLiteral("Folivant-CurrImage-%1-").arg(platform::RunMark());
}

// Adds three things to CanvasLoading: a renderer script that always succeeds, the output prefix of
// each render read back from the call log, and the list of files left in the temp folder.
class CanvasRenderFiles : public CanvasLoading {
  protected:
    /// A pdftocairo that writes a small page as the TIFF of the prefix it was given.
    QString StubRenderer() {
        // The stub's page is always 30 x 40 whatever size is asked, so tests that use it check the
        // arguments of a render, never the size of its picture.
        QImage page(30, 40, QImage::Format_RGB32);
        page.fill(Qt::red);
        page.save(temp.PathOf("page.tif"), "TIFF");
        // The loop leaves $prefix holding the last argument, and the copy writes the page as that
        // prefix plus .tif.
        return Script("pdftocairo-stub",
                      "for word; do prefix=$word; done\ncp '" + temp.PathOf("page.tif") + "' \"$prefix.tif\"");
    }
    /// The output prefix of each render so far (the last argument of each call).
    QStringList Prefixes() const {
        QStringList prefixes;
        for (const QString& line : CallLines()) {
            // Only calls carrying " -f " are taken as renders, so the pdfinfo calls logged
            // alongside them are skipped.
            if (line.contains(" -f ")) {
                // Section -1 is the text after the last space, so a prefix that held a space would
                // come back cut.
                prefixes << line.section(QLatin1Char(' '), -1);
            }
        }
        return prefixes;
    }
    // Hidden and System are included so that a dot-file left behind still counts.
    QStringList FilesLeft() const { return QDir(TempFolder()).entryList(QDir::Files | QDir::Hidden | QDir::System); }

    QString pdf = temp.PathOf("book.pdf");
};

TEST_F(CanvasRenderFiles, EachRenderWritesAFileOfThisProcessAndCanvasAloneAndLeavesNone) {
    ASSERT_TRUE(testing_support::WriteTextPdf(pdf, {"one", "two"}));
    // Both canvases get the same scripts, so the call log holds the renders of both and their
    // prefixes can be compared.
    canvas.PdfImagesDir = StubRenderer();
    canvas.PdfInfoDir = Script("pdfinfo", "echo 'Pages: 2'");
    // A second canvas in the same process: its file names must not clash with the first canvas's.
    NewSmartCanvas other;
    other.resize(300, 400);
    other.PdfImagesDir = canvas.PdfImagesDir;
    other.PdfInfoDir = canvas.PdfInfoDir;
    ASSERT_TRUE(Load(FolderItem(pdf), 1));
    // The fixture's Load waits only for its own canvas, so the other canvas is waited for
    // separately.
    ASSERT_TRUE(other.GetPageFromFi(FolderItem(pdf), 1));
    testing_support::WaitUntilLoaded(other);
    EXPECT_FALSE(canvas.SC_Pict.isNull());
    EXPECT_FALSE(other.SC_Pict.isNull());

    // Pages 1 and 2 (ahead) of each canvas: four renders, four names, each naming this process.
    const QStringList prefixes = Prefixes();
    // Two canvases, each rendering page 1 and then page 2 ahead (pdfinfo reports 2 pages), give 4
    // renders.
    ASSERT_EQ(prefixes.size(), 4) << prefixes.join("|").toStdString();
    // Four distinct prefixes means no two renders shared a file name, across both pages and both
    // canvases.
    EXPECT_EQ(QSet<QString>(prefixes.begin(), prefixes.end()).size(), 4) << prefixes.join("|").toStdString();
    for (const QString& prefix : prefixes) {
        EXPECT_EQ(QFileInfo(prefix).absolutePath(), TempFolder());
        EXPECT_TRUE(QFileInfo(prefix).fileName().startsWith(RenderFilePrefix())) << prefix.toStdString();
    }
    // Every file a render wrote must be gone once the pictures are loaded.
    EXPECT_TRUE(FilesLeft().isEmpty()) << FilesLeft().join("|").toStdString();
    EXPECT_TRUE(dialogs.shown.isEmpty()) << dialogs.shown.join("|").toStdString();
}

TEST_F(CanvasRenderFiles, ThePageIsRenderedAtTheCanvasSizeWithinAPixelCap) {
    ASSERT_TRUE(WritePagePdf(pdf, QSizeF(1000, 1000)));
    canvas.PdfImagesDir = StubRenderer();
    canvas.PdfInfoDir = Script("pdfinfo", "echo 'Pages: 1'");
    // With a cap of 30000 pixels, fitting to a height of 400 leaves 30000 / 400 = 75 for the
    // width, fitting to a width of 300 leaves 100 for the height, and a fixed scale gets a square
    // of 173, the whole part of sqrt(30000) ≈ 173.2.
    canvas.RenderPixelCap = 30000;
    struct Case {
        int mode;
        const char* arguments;
    };
    const Case cases[] = {
        {0, "-singlefile -scale-to-x -1 -scale-to-y 400 -W 75 "},   // fit to the height of 400
        {1, "-singlefile -scale-to-x 300 -scale-to-y -1 -H 100 "},  // fit to the width of 300
        {2, "-singlefile -W 173 -H 173 "},                          // a fixed scale: the tool's resolution
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.mode);
        canvas.SetDisplayMode(c.mode, 1.5);
        canvas.PictureFi = FolderItem();  // a new source each time: nothing is kept
        ASSERT_TRUE(Load(FolderItem(pdf), 1));
        // pdfinfo reports one page, so nothing is rendered ahead and the last -f line is this
        // case's render; the log keeps the lines of earlier cases.
        EXPECT_TRUE(CallLines().filter(" -f ").last().contains(c.arguments)) << CallLines().join("|").toStdString();
    }
}

TEST_F(CanvasRenderFiles, AHugePageComesAtTheCanvasSizeAndALongOneNoLargerThanTheCap) {
    ASSERT_TRUE(ToolsPresent());
    // A page of 2000 x 2000 points would be 4167 pixels square at the tool's own resolution.
    ASSERT_TRUE(WritePagePdf(pdf, QSizeF(2000, 2000)));
    canvas.SetDisplayMode(0, 1.0);
    ASSERT_TRUE(Load(FolderItem(pdf), 1));
    // Fitted to the canvas height of 400, the square page comes at 400 x 400, not at the 4167
    // pixels of the tool's own resolution.
    EXPECT_EQ(canvas.SC_Pict.size(), QSize(400, 400));
    // A strip 30 times as long as wide, fitted to the width: 300 x 9000 pixels, cut at the cap.
    const QString strip = temp.PathOf("strip.pdf");
    ASSERT_TRUE(WritePagePdf(strip, QSizeF(100, 3000)));
    canvas.SetDisplayMode(1, 1.0);
    // A width of 300 under a cap of 300000 pixels allows at most 1000 rows, while the whole strip
    // would need 300 x 9000 = 2,700,000.
    canvas.RenderPixelCap = 300 * 1000;
    ASSERT_TRUE(Load(FolderItem(strip), 1));
    EXPECT_EQ(canvas.SC_Pict.size(), QSize(300, 1000));
    EXPECT_TRUE(dialogs.shown.isEmpty()) << dialogs.shown.join("|").toStdString();
    EXPECT_TRUE(FilesLeft().isEmpty()) << FilesLeft().join("|").toStdString();
}

TEST_F(CanvasRenderFiles, AfterAResizeThePageShownComesAgainAtTheNewSizeInTheSamePlace) {
    ASSERT_TRUE(ToolsPresent());
    ASSERT_TRUE(WritePagePdf(pdf, QSizeF(100, 300)));
    canvas.SetDisplayMode(1, 1.0);
    ASSERT_TRUE(Load(FolderItem(pdf), 1));
    // A page of 100 x 300 points fitted to a width of 300 is scaled 3 times, giving 300 x 900.
    ASSERT_EQ(canvas.SC_Pict.size(), QSize(300, 900));
    canvas.Scroll_VerticalByUnit(1, 100);
    const int place = canvas.SC_ScrollPosition[1];
    ASSERT_GT(place, 0);
    // The resize re-renders the page without a Load, so the test waits until the width has changed
    // and then for the load to finish.
    canvas.resize(600, 400);
    EXPECT_TRUE(QTest::qWaitFor([&] { return canvas.SC_Pict.width() == 600; }, 60000));
    testing_support::WaitUntilLoaded(canvas);
    EXPECT_EQ(canvas.SC_Pict.size(), QSize(600, 1800));
    // The scale doubles from 300 to 600 wide, so the same spot on the page lies at twice the
    // scroll position.
    EXPECT_EQ(canvas.SC_ScrollPosition[1], 2 * place);
    EXPECT_EQ(canvas.PageNum, 1);
    EXPECT_TRUE(dialogs.shown.isEmpty()) << dialogs.shown.join("|").toStdString();
}

TEST_F(CanvasRenderFiles, ARenderThatEndsWellButLeavesNoPictureSaysSoAsAFailedRenderDoes) {
    ASSERT_TRUE(testing_support::WriteTextPdf(pdf, {"one"}));
    // The scripts go into bin, which is put ahead of PATH, so Event_Open finds this pdftocairo
    // there, as the assertion after it checks.
    temp.MakeFolder("bin");
    struct Case {
        const char* what;
        const char* body;  ///< what the pdftocairo found on PATH does, ending well
    };
    const Case cases[] = {
        {"no picture", "echo 'rendered'"},
        {"a damaged picture", "for word; do prefix=$word; done\nprintf 'II*' > \"$prefix.tif\"\necho 'rendered'"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Script("bin/pdftocairo", c.body);
        Script("bin/pdfinfo", "echo 'Pages: 1'");
        testing_support::ScopedEnvironment environment;
        environment.Set("PATH", (temp.PathOf("bin") + ":" + qgetenv("PATH")).toUtf8());
        canvas.Event_Open();
        ASSERT_EQ(canvas.PdfImagesDir, temp.PathOf("bin/pdftocairo"));
        // The page shown before must be cleared by the failure, as the check on SC_Pict below
        // requires.
        canvas.SetPicture(QImage(10, 10, QImage::Format_RGB32));  // a page shown before
        dialogs.shown.clear();
        QSignalSpy shown(&canvas, &NewSmartCanvas::PageShown);

        ASSERT_TRUE(Load(FolderItem(pdf), 1));
        // The page-shown signal still comes once, for a render that ended well but gave no
        // picture.
        ASSERT_EQ(shown.size(), 1);
        ASSERT_EQ(dialogs.shown.size(), 1) << dialogs.shown.join("|").toStdString();
        EXPECT_TRUE(dialogs.shown[0].startsWith("The pdf image is not available: \n" + canvas.PdfImagesDir +
                                                " -tiff -tiffcompression none -f 1 -l 1"))
            << dialogs.shown[0].toStdString();
        // The dialog ends with the tool's own output, after the command line it begins with.
        EXPECT_TRUE(dialogs.shown[0].endsWith("\nrendered\n")) << dialogs.shown[0].toStdString();
        EXPECT_TRUE(canvas.SC_Pict.isNull()) << "the credits text shows, as after a failed render";
        EXPECT_TRUE(FilesLeft().isEmpty()) << FilesLeft().join("|").toStdString();
    }
}

TEST_F(CanvasRenderFiles, AStoppedRendersPartFileIsRemovedOnceItsProgramHasEnded) {
    ASSERT_TRUE(testing_support::WriteTextPdf(pdf, {"one"}));
    // Writes part of the page, then takes its time.
    canvas.PdfImagesDir =
        Script("pdftocairo", "for word; do prefix=$word; done\nprintf part > \"$prefix.tif\"\nsleep 30");
    canvas.PdfInfoDir = Script("pdfinfo", "echo 'Pages: 1'");
    for (const char* how : {"a picture given", "another page asked"}) {
        SCOPED_TRACE(how);
        ASSERT_TRUE(canvas.GetPageFromFi(FolderItem(pdf), 1));
        // Waits until the stub has written its part file, so the render is stopped only after the
        // file exists.
        ASSERT_TRUE(QTest::qWaitFor([&] { return !FilesLeft().isEmpty(); }, 60000));
        // Two ways to leave a render unfinished: give the canvas a picture directly, or ask for a
        // page again through a stub that finishes at once.
        if (QString(how) == "a picture given") {
            canvas.SetPicture(QImage());
        } else {
            canvas.PdfImagesDir = StubRenderer();
            ASSERT_TRUE(canvas.GetPageFromFi(FolderItem(pdf), 1));
        }
        // The 60-second wait is longer than the stub's 30-second sleep, so the check passes even
        // if the part file goes only when that program ends.
        EXPECT_TRUE(QTest::qWaitFor([&] { return FilesLeft().isEmpty(); }, 60000))
            << FilesLeft().join("|").toStdString();
    }
}

TEST_F(CanvasRenderFiles, AtTheEndOnlyThisProcesssRenderFilesAreRemoved) {
    const QStringList ours = {RenderFilePrefix() + "1-7.tif", RenderFilePrefix() + "2-9.png"};
    // Another running copy's, and files that only look alike.
    const QStringList theirs = {"Folivant-CurrImage-1-1-7.tif", "Folivant-CurrImage.tif", "notes.txt"};
    for (const QString& name : ours + theirs) {
        // The files go under tmp/, the folder FilesLeft() lists through TempFolder(), as the
        // expected result shows.
        temp.WriteFile("tmp/" + name, "x");
    }
    CanvasPageLoader::RemoveRenderFiles(FolderItem(TempFolder()));
    QStringList left = FilesLeft();
    // Both lists are sorted, so only which files are left is compared, not their order.
    left.sort();
    QStringList expected = theirs;
    expected.sort();
    EXPECT_EQ(left, expected);
}

}  // namespace
