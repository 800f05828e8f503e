// A dictionary whose page pictures lie in a zip archive of its mImg folder: the canvas extracts and reads its
// pages beside the window thread; the PDF view opens the extracted file as before.
#include "MainWindowFixture.h"

#include "display/CanvasPageLoader.h"
#include "display/MyPDFView.h"
#include "platform/ZipArchive.h"
#include "support/DisplayWaits.h"
#include "support/PdfFixture.h"

#include <QBuffer>
#include <QFile>
#include <QSignalSpy>
#include <QTest>
#include <shared_mutex>

namespace {

QByteArray Png(const QColor& color) {
    QImage picture(60, 80, QImage::Format_RGB32);
    picture.fill(color);
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    picture.save(&buffer, "PNG");
    return bytes;
}

bool Near(QRgb a, QRgb b) {
    return std::abs(qRed(a) - qRed(b)) + std::abs(qGreen(a) - qGreen(b)) + std::abs(qBlue(a) - qBlue(b)) < 30;
}

}  // namespace

class ArchivePagesTest : public MainWindowFixture {
  protected:
    /// The dictionary "D" of group "A": headwords A, B, C on the pages book/1.png .. book/3.png of
    /// mImg/book.zip, in the entry order given.
    void WriteArchiveDictionary(const std::vector<sample_data::ZipItem>& items) {
        const QString dictionary = GroupPath("A") + "/D";
        ASSERT_TRUE(sample_data::WriteLines(dictionary + "/VelDicHeadWord", {"A", "B", "C"}));
        ASSERT_TRUE(sample_data::WriteLines(dictionary + "/VelDicImage", {"book.png#1", "book.png#2", "book.png#3"}));
        archive = dictionary + "/mImg/book.zip";
        ASSERT_TRUE(sample_data::WriteZip(archive, items));
    }
    /// The page file of that name that the window's canvas writes, in its own folder of the extraction folder.
    QString OfCanvas(MainWindow* window, const QString& name) const {
        return window->Viewer_Canvas->OwnPageFile(name).NativePath();
    }
    QRgb Shown(MainWindow* window) const { return window->Viewer_Canvas->SC_Pict.pixel(10, 10); }

    QString archive;
};

TEST_F(ArchivePagesTest, LookupsAndTurnsReturnBeforeThePageIsExtractedAndTheLastAskedArrives) {
    WriteArchiveDictionary(
        {{"book/1.png", Png(Qt::red)}, {"book/2.png", Png(Qt::green)}, {"book/3.png", Png(Qt::blue)}});
    MainWindow* window = NewWindow();
    ChooseGroup(window, "A");
    NewSmartCanvas* canvas = window->Viewer_Canvas;
    QSignalSpy shown(canvas, &NewSmartCanvas::PageShown);
    {
        // Held as a slow extraction would hold it: the lookup must not wait for it.
        std::unique_lock<std::shared_mutex> extraction(CanvasPageLoader::ReadGate());
        TypeAndReturn(window, "b");
        ASSERT_EQ(window->ViewerIndex, 1);
        EXPECT_TRUE(canvas->IsLoading());
        EXPECT_FALSE(QFileInfo::exists(OfCanvas(window, "Dbook2.png")))
            << "the page was extracted on the window thread";
        EXPECT_EQ(window->CurrentDicItem()->PictureFi.NativePath(), OfCanvas(window, "Dbook2.png"));
    }
    testing_support::WaitUntilLoaded(*canvas);
    EXPECT_EQ(shown.count(), 1);
    ASSERT_FALSE(canvas->SC_Pict.isNull());
    EXPECT_TRUE(Near(Shown(window), qRgb(0, 255, 0)));
    // The page on screen is the dictionary's page: its file is there, and the title names it.
    EXPECT_EQ(canvas->PictureFi.NativePath(), OfCanvas(window, "Dbook2.png"));
    EXPECT_TRUE(QFileInfo::exists(OfCanvas(window, "Dbook2.png")));
    window->Timer1_Action();
    EXPECT_EQ(window->windowTitle(), window->CurrentSearchInfo + "      ◆ CURRENT PAGE IMAGE: Dbook2.png");

    // Fast turns: each returns at once, and only the last page asked arrives.
    shown.clear();
    {
        std::unique_lock<std::shared_mutex> extraction(CanvasPageLoader::ReadGate());
        window->PageBT(0)->Action();
        window->PageBT(1)->Action();
        window->PageBT(1)->Action();
        EXPECT_TRUE(canvas->IsLoading());
        EXPECT_TRUE(Near(Shown(window), qRgb(0, 255, 0))) << "the page shown went away";
    }
    testing_support::WaitUntilLoaded(*canvas);
    EXPECT_EQ(shown.count(), 1);
    EXPECT_TRUE(Near(Shown(window), qRgb(0, 0, 255)));
    EXPECT_EQ(canvas->PictureFi.NativePath(), OfCanvas(window, "Dbook3.png"));
    EXPECT_TRUE(QTest::qWaitFor([&] { return !QFileInfo::exists(OfCanvas(window, "Dbook2.png")); }, 10000))
        << "the page file left stayed";
    window->Timer1_Action();
    EXPECT_EQ(window->windowTitle(), window->CurrentSearchInfo + "      ◆ CURRENT PAGE IMAGE: Dbook3.png");
    EXPECT_TRUE(dialogs.shown.isEmpty()) << dialogs.shown.join("|").toStdString();
}

TEST_F(ArchivePagesTest, TwoWindowsOnOneArchiveDictionaryKeepEachTheirOwnPageFile) {
    WriteArchiveDictionary(
        {{"book/1.png", Png(Qt::red)}, {"book/2.png", Png(Qt::green)}, {"book/3.png", Png(Qt::blue)}});
    std::vector<MainWindow*> windows;
    for (int i = 0; i < 2; ++i) {
        windows.push_back(NewWindow());
        ChooseGroup(windows.back(), "A");
        TypeAndReturnUntilLoaded(windows.back(), "b");
        ASSERT_EQ(windows.back()->ViewerIndex, 1);
    }
    const QString first = windows[0]->CurrentDicItem()->PictureFi.NativePath();
    const QString second = windows[1]->CurrentDicItem()->PictureFi.NativePath();
    EXPECT_NE(first, second) << "two windows share one page file";
    // The second window turns on: the page file of the first, which it shows, stays.
    windows[1]->PageBT(1)->Action();
    testing_support::WaitUntilLoaded(*windows[1]->Viewer_Canvas);
    EXPECT_TRUE(Near(Shown(windows[1]), qRgb(0, 0, 255)));
    // The page file left is removed beside the window.
    EXPECT_TRUE(QTest::qWaitFor([&] { return !QFileInfo::exists(second); }, 10000)) << "the page file left stayed";
    ASSERT_TRUE(QFileInfo::exists(first)) << "another window took the page file away";
    EXPECT_TRUE(Near(QImage(first).pixel(10, 10), qRgb(0, 255, 0)));
    EXPECT_TRUE(dialogs.shown.isEmpty()) << dialogs.shown.join("|").toStdString();
}

TEST_F(ArchivePagesTest, APageThatCannotBeExtractedIsToldAndThePageShownStays) {
    // The damaged page is the archive's first entry.
    WriteArchiveDictionary({{"book/2.png", sample_data::PoorlyCompressible(60000)},
                            {"book/1.png", Png(Qt::red)},
                            {"book/3.png", Png(Qt::blue)}});
    ASSERT_TRUE(sample_data::DamageFirstEntry(archive));
    MainWindow* window = NewWindow();
    ChooseGroup(window, "A");
    TypeAndReturnUntilLoaded(window, "a");
    ASSERT_FALSE(window->Viewer_Canvas->SC_Pict.isNull());
    ASSERT_TRUE(Near(Shown(window), qRgb(255, 0, 0)));

    window->PageBT(1)->Action();
    testing_support::WaitUntilLoaded(*window->Viewer_Canvas);
    ASSERT_TRUE(WaitUntil([&] { return !dialogs.shown.isEmpty(); }));
    EXPECT_TRUE(dialogs.shown[0].contains(
        QStringLiteral("The page \"book/2.png\" of the archive \"%1\" cannot be extracted: ").arg(archive)))
        << dialogs.shown.join("|").toStdString();
    EXPECT_TRUE(Near(Shown(window), qRgb(255, 0, 0))) << "the page shown went away";
    dialogs.shown.clear();

    // The canvas goes on showing the dictionary's pages.
    window->PageBT(1)->Action();
    testing_support::WaitUntilLoaded(*window->Viewer_Canvas);
    EXPECT_TRUE(Near(Shown(window), qRgb(0, 0, 255)));
    EXPECT_TRUE(dialogs.shown.isEmpty()) << dialogs.shown.join("|").toStdString();
}

TEST_F(ArchivePagesTest, InThePdfViewTheExtractedPageIsOpenedAsADocument) {
    // Pages that are PDFs inside the archive go to the PDF view, which opens the extracted file.
    const QString dictionary = GroupPath("A") + "/D";
    ASSERT_TRUE(sample_data::WriteLines(dictionary + "/VelDicHeadWord", {"A", "B"}));
    ASSERT_TRUE(sample_data::WriteLines(dictionary + "/VelDicImage", {"book.pdf#1", "book.pdf#2"}));
    std::vector<sample_data::ZipItem> items;
    for (const QString page : {"1", "2"}) {
        const QString pdf = folder.PathOf("page" + page + ".pdf");
        ASSERT_TRUE(testing_support::WriteTextPdf(pdf, {"page " + page}));
        items.push_back({"book/" + page + ".pdf", folder.ReadFile("page" + page + ".pdf")});
    }
    ASSERT_TRUE(sample_data::WriteZip(dictionary + "/mImg/book.zip", items));
    MainWindow* window = NewWindow();
    ChooseGroup(window, "A");
    TypeAndReturn(window, "b");
    ASSERT_EQ(window->ViewerIndex, 0);
    WaitForPdf(window);
    ASSERT_TRUE(window->PDFdoc);
    EXPECT_TRUE(window->PDFdoc->isOpen());
    // Extracted into the window's own folder in the extraction folder.
    EXPECT_TRUE(window->PDFdocFiPath.startsWith(platform::ZipExtractionFolder().NativePath() + "/"));
    EXPECT_EQ(QFileInfo(window->PDFdocFiPath).fileName(), "Dbook2.pdf");
    EXPECT_TRUE(dialogs.shown.isEmpty()) << dialogs.shown.join("|").toStdString();
}

TEST_F(ArchivePagesTest, TwoWindowsOnArchivesOfPdfPagesNeverTakeAPageFromEachOther) {
    // A dictionary of PDF pages in a zip archive for each window; each window looks a word up in turn, its
    // book opening (and each render reopening its page file) while the other window extracts its own page.
    const QStringList headwords = {"A", "B", "C", "D"};
    for (const QString name : {"D", "E"}) {
        const QString dictionary = GroupPath("A") + "/" + name;
        QStringList entries;
        std::vector<sample_data::ZipItem> items;
        for (int page = 1; page <= headwords.size(); ++page) {
            entries << QStringLiteral("book.pdf#%1").arg(page);
            const QString pdf = folder.PathOf(QStringLiteral("%1%2.pdf").arg(name).arg(page));
            ASSERT_TRUE(testing_support::WriteTextPdf(pdf, {QStringLiteral("%1 page %2").arg(name).arg(page)}));
            items.push_back({QStringLiteral("book/%1.pdf").arg(page), folder.ReadFile(QFileInfo(pdf).fileName())});
        }
        ASSERT_TRUE(sample_data::WriteLines(dictionary + "/VelDicHeadWord", headwords));
        ASSERT_TRUE(sample_data::WriteLines(dictionary + "/VelDicImage", entries));
        ASSERT_TRUE(sample_data::WriteZip(dictionary + "/mImg/book.zip", items));
    }
    std::vector<std::pair<MainWindow*, QString>> windows;
    for (const QString name : {"D", "E"}) {
        MainWindow* window = NewWindow();
        window->Show();
        ChooseGroup(window, "A");
        window->DicPU->SetListIndex(window->DicPU->findText(name));
        windows.emplace_back(window, name);
    }
    for (int round = 0; round < 40; ++round) {
        SCOPED_TRACE(round);
        for (size_t i = 0; i < windows.size(); ++i) {
            windows[i].first->SearchTF->setText(headwords[(round + i) % headwords.size()]);
            windows[i].first->Search();
        }
        for (size_t i = 0; i < windows.size(); ++i) {
            auto [window, name] = windows[i];
            const int page = static_cast<int>((round + i) % headwords.size()) + 1;
            WaitForPdf(window);
            ASSERT_TRUE(window->PDFdoc);
            EXPECT_EQ(window->PDFView->currentPage().string(), QStringLiteral("%1 page %2").arg(name).arg(page));
            ASSERT_TRUE(WaitUntil([&] { return window->PDFView->isCurrentPageRendered(); })) << name.toStdString();
        }
        ASSERT_TRUE(dialogs.shown.isEmpty()) << dialogs.shown.join("|").toStdString();
    }
}

TEST_F(ArchivePagesTest, APdfPageOfAnArchiveShowsInTheCanvas) {
    const QString pdfPath = folder.Path() + "/one.pdf";
    ASSERT_TRUE(testing_support::WriteTextPdf(pdfPath, {"Page one"}));
    QFile file(pdfPath);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    const QByteArray pdf = file.readAll();
    const QString dictionary = GroupPath("A") + "/D";
    ASSERT_TRUE(sample_data::WriteLines(dictionary + "/VelDicHeadWord", {"A", "B"}));
    ASSERT_TRUE(sample_data::WriteLines(dictionary + "/VelDicImage", {"book.pdf#1", "book.pdf#2"}));
    ASSERT_TRUE(sample_data::WriteZip(dictionary + "/mImg/book.zip", {{"book/1.pdf", pdf}, {"book/2.pdf", pdf}}));
    MainWindow* window = NewWindow();
    ChooseGroup(window, "A");
    window->CanvasModeCB->setChecked(true);
    TypeAndReturnUntilLoaded(window, "a");
    EXPECT_TRUE(dialogs.shown.isEmpty()) << dialogs.shown.join("|").toStdString();
    EXPECT_FALSE(window->Viewer_Canvas->SC_Pict.isNull()) << "the PDF page was read as a picture";
    EXPECT_EQ(window->Viewer_Canvas->PictureFi.Name(), "Dbook1.pdf");
}
