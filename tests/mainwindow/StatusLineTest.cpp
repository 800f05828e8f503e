// The window title as the status line in each of its forms, the "Errata" button and its window's place,
// and the "Table" contents menu.
#include "MainWindowFixture.h"

#include "display/MyPDFView.h"
#include "platform/pdf/PdfDocument.h"
#include "reference/ErrataWindow.h"
#include "support/DisplayWaits.h"
#include "support/GatedRenderer.h"

#include <QWindow>

class StatusLineTest : public MainWindowFixture {
  protected:
    void TearDown() override {
        if (ErrataWindow* errata = ErrataWindow::Existing()) {
            errata->close();
        }
        MainWindowFixture::TearDown();
    }

    MainWindow* LatinWindow() {
        WriteSampleGroups();
        MainWindow* window = NewWindow();
        ChooseGroup(window, "1 Latin");
        ChooseDictionary(window, "Lexicon Latinum");
        return window;
    }
};

TEST_F(StatusLineTest, TheTitleFollowsTheLookupAndThePageOnScreen) {
    MainWindow* window = LatinWindow();
    TypeAndReturn(window, "canis");
    window->Timer1_Action();
    const QString lookup = window->CurrentSearchInfo;
    ASSERT_TRUE(lookup.startsWith("◆ ORIGINAL SEARCH ◆ word: CANIS"));
    EXPECT_EQ(window->windowTitle(), lookup + "      ◆ CURRENT PAGE ◆ book: 10; pdf: 10");
    window->PDFPage(1);
    WaitForPdf(window);
    window->Timer1_Action();
    EXPECT_EQ(window->windowTitle(), lookup + "      ◆ CURRENT PAGE ◆ book: 11; pdf: 11");

    // The whole-file form: a dictionary of one file per page.
    WriteIndexedDictionary("B", "Files", {"A", "B"}, {"p1.pdf", "p2.pdf"}, {"p1.pdf", "p2.pdf"});
    ChooseGroup(window, "B");
    TypeAndReturn(window, "a");
    window->Timer1_Action();
    EXPECT_EQ(window->windowTitle(), window->CurrentSearchInfo + "      ◆ CURRENT PAGE IMAGE: p1.pdf");
    window->PDFPage(1);
    WaitForPdf(window);
    window->Timer1_Action();
    EXPECT_EQ(window->windowTitle(), window->CurrentSearchInfo + "      ◆ CURRENT PAGE IMAGE: p2.pdf");

    // In edition mode the title the edition side wrote stays.
    window->ModeConfiguration(1);
    window->setWindowTitle("edition");
    window->Timer1_Action();
    EXPECT_EQ(window->windowTitle(), "edition");
}

TEST_F(StatusLineTest, PagesOfAPdfInTheCanvasAreNamedByTheirOwnNumber) {
    // A PDF document of another dictionary is open in the hidden view meanwhile.
    MainWindow* window = LatinWindow();
    TypeAndReturn(window, "canis");
    WriteIndexedDictionary("1 Latin", "Scans", {"1", "2", "3"},
                           {"my.lexicon.pdf#1", "my.lexicon.pdf#2", "my.lexicon.pdf#3"}, {"my.lexicon.pdf"});
    ChooseGroup(window, "1 Latin");
    ChooseDictionary(window, "Lexicon Latinum");
    TypeAndReturn(window, "canis");
    ChooseDictionary(window, "Scans");
    TypeAndReturnUntilLoaded(window, "2");
    ASSERT_EQ(window->ViewerIndex, 1);
    window->Timer1_Action();
    EXPECT_TRUE(window->windowTitle().endsWith("      ◆ CURRENT PAGE ◆ book: 2; pdf: 2"))
        << window->windowTitle().toStdString();
    window->PDFPage(1);
    WaitForPdf(window);
    window->Timer1_Action();
    EXPECT_TRUE(window->windowTitle().endsWith("      ◆ CURRENT PAGE ◆ book: 3; pdf: 3"))
        << window->windowTitle().toStdString();
}

TEST_F(StatusLineTest, TheTitleNamesTheCanvasPageOnScreenUntilTheNextArrives) {
    WriteIndexedDictionary("S", "Scans", {"1", "2", "3"}, {"my.lexicon.pdf#1", "my.lexicon.pdf#2", "my.lexicon.pdf#3"},
                           {"my.lexicon.pdf"});
    MainWindow* window = NewWindow();
    ChooseGroup(window, "S");
    TypeAndReturnUntilLoaded(window, "1");
    ASSERT_EQ(window->ViewerIndex, 1);
    // The pages from here on come from a renderer that the test holds back.
    testing_support::GatedRenderer renderer(folder);
    renderer.SetPage(0, QImage(30, 40, QImage::Format_RGB32));
    window->Viewer_Canvas->PdfImagesDir = renderer.Program();
    renderer.Close();
    window->PDFPage(1);  // page 2 was rendered ahead: it shows at once
    EXPECT_TRUE(window->windowTitle().endsWith("book: 2; pdf: 2")) << window->windowTitle().toStdString();
    window->PDFPage(1);
    ASSERT_TRUE(window->Viewer_Canvas->IsLoading());
    window->Timer1_Action();
    EXPECT_TRUE(window->windowTitle().endsWith("book: 2; pdf: 2")) << window->windowTitle().toStdString();
    renderer.Open();
    testing_support::WaitUntilLoaded(*window->Viewer_Canvas);
    EXPECT_EQ(window->Viewer_Canvas->SC_Pict.size(), QSize(30, 40));
    EXPECT_TRUE(window->windowTitle().endsWith("book: 3; pdf: 3")) << window->windowTitle().toStdString();
}

TEST_F(StatusLineTest, APageBeyondTheHeadwordsLeavesTheBookPartEmpty) {
    MainWindow* window = LatinWindow();
    TypeAndReturn(window, "canis");
    window->DicItems[1]->HeadWords = {"1", "2"};
    window->Timer1_Action();
    EXPECT_TRUE(window->windowTitle().endsWith("      ◆ CURRENT PAGE ◆ book: ; pdf: 10"));
}

TEST_F(StatusLineTest, TheErrataButtonFollowsTheLookedUpEntry) {
    MainWindow* window = LatinWindow();
    TypeAndReturn(window, "ager");  // page 3 carries the sample's erratum
    window->Timer1_Action();
    EXPECT_TRUE(window->ErrataBV->isEnabled());
    ASSERT_FALSE(window->ErrataFi.IsNull());
    EXPECT_TRUE(window->ErrataFi.NativePath().endsWith("mPimg/e1/Note.html"));
    // Turning the view's pages changes the title, not the erratum.
    window->PDFPage(1);
    WaitForPdf(window);
    window->Timer1_Action();
    EXPECT_TRUE(window->ErrataBV->isEnabled());

    TypeAndReturn(window, "canis");
    window->Timer1_Action();
    EXPECT_FALSE(window->ErrataBV->isEnabled());
    EXPECT_TRUE(window->ErrataFi.IsNull());
}

TEST_F(StatusLineTest, AnotherDictionarysPageIsNotDescribedWithTheNewOnesHeadwordsOrErrata) {
    MainWindow* window = LatinWindow();
    ChooseDictionary(window, "Atlas Antiquus");
    TypeAndReturn(window, "alpes");
    ChooseDictionary(window, "Lexicon Latinum");
    TypeAndReturn(window, "ager");
    window->Timer1_Action();
    ASSERT_TRUE(window->ErrataBV->isEnabled());
    // Back to the atlas with an empty field: nothing is looked up, the Latin page stays on screen, and the
    // atlas's own page of before is not on screen.
    window->SearchTF->clear();
    ChooseDictionary(window, "Atlas Antiquus");
    ASSERT_EQ(window->ViewerIndex, 0);
    window->Timer1_Action();
    EXPECT_EQ(window->windowTitle(), "");
    EXPECT_FALSE(window->ErrataBV->isEnabled());
    EXPECT_TRUE(window->ErrataFi.IsNull());
}

TEST_F(StatusLineTest, AnEmptiedPageAreaIsNotDescribed) {
    // The first page carries an erratum; the second page's file is gone.
    WriteIndexedDictionary("A", "Files", {"A", "B"}, {"p1.pdf", "p2.pdf"}, {"p1.pdf"});
    folder.WriteFile("program/DictionaryGroupFolder/A/Files/VelDicPimg", "p1.pdf\te1\n");
    folder.WriteFile("program/DictionaryGroupFolder/A/Files/mPimg/e1/Note.html", "<p>erratum</p>");
    MainWindow* window = NewWindow();
    ChooseGroup(window, "A");
    TypeAndReturn(window, "a");
    window->Timer1_Action();
    ASSERT_TRUE(window->windowTitle().endsWith("      ◆ CURRENT PAGE IMAGE: p1.pdf"));
    ASSERT_TRUE(window->ErrataBV->isEnabled());

    window->PDFPage(1);  // p2.pdf: nothing is left on screen
    ASSERT_FALSE(window->PDFView->document());
    window->Timer1_Action();
    EXPECT_EQ(window->windowTitle(), "");
    EXPECT_TRUE(window->ErrataFi.IsNull());
    EXPECT_FALSE(window->ErrataBV->isEnabled());
}

TEST_F(StatusLineTest, AfterAGroupSwitchTheTitleAndErrataStayUntilAPageOfTheNewGroupIsShown) {
    // A page with an erratum, shown in the PDF view (a PDF file) or in the canvas (a picture); the other
    // group's dictionary has no errata.
    for (const char* page : {"p1.pdf", "p1.png"}) {
        SCOPED_TRACE(page);
        const QString group = QStringLiteral("E ") + page;
        WriteIndexedDictionary(group, "Files", {"A", "B"}, {page, page}, {page});
        folder.WriteFile("program/DictionaryGroupFolder/" + group + "/Files/VelDicPimg", QByteArray(page) + "\te1\n");
        folder.WriteFile("program/DictionaryGroupFolder/" + group + "/Files/mPimg/e1/Note.html", "<p>erratum</p>");
        WriteDictionary("Plain", "Plain");
        MainWindow* window = NewWindow();
        ChooseGroup(window, group);
        TypeAndReturnUntilLoaded(window, "a");
        ASSERT_EQ(window->ViewerIndex, QByteArray(page).endsWith(".png") ? 1 : 0);
        window->Timer1_Action();
        const QString title = window->windowTitle();
        ASSERT_TRUE(title.endsWith(QStringLiteral("      ◆ CURRENT PAGE IMAGE: ") + page)) << title.toStdString();
        ASSERT_TRUE(window->ErrataBV->isEnabled());

        ChooseGroup(window, "Plain");
        window->Timer1_Action();
        EXPECT_EQ(window->windowTitle(), title);
        EXPECT_TRUE(window->ErrataBV->isEnabled());
        EXPECT_TRUE(window->ErrataFi.IsNull());

        TypeAndReturnUntilLoaded(window, "a");
        window->Timer1_Action();
        EXPECT_TRUE(window->windowTitle().endsWith("; pdf: 1")) << window->windowTitle().toStdString();
        EXPECT_FALSE(window->ErrataBV->isEnabled());
        window->close();
    }
}

TEST_F(StatusLineTest, TheErratumWindowStandsBesideTheMainWindowWhenThereIsRoomAndAlwaysOnAScreen) {
    // Places are those of whole windows, frames included: the erratum window not shown yet is framed as this
    // window is, so it is 500 wide plus its borders.
    MainWindow* window = LatinWindow();
    const QMargins frame = window->windowHandle()->frameMargins();
    const int whole = 500 + frame.left() + frame.right();
    struct Case {
        const char* what;
        std::vector<QRect> screens;
        int windowLeft;
        int windowWidth;
        int left;
    };
    const QRect main900(0, 0, 900, 1000);
    const QRect main1600(0, 0, 1600, 1000);
    const QRect second(1600, 0, 1600, 1000);
    const Case cases[] = {
        {"room 200: near the screen's right edge", {main900}, 0, 700, 300},
        {"room exactly 500: beside it, then as far left as it needs to stand on the screen",
         {QRect(0, 0, 1200, 1000)},
         0,
         700,
         1200 - whole},
        {"room 499", {QRect(0, 0, 1199, 1000)}, 100, 700, 599},
        {"room 520: beside it, on the screen", {QRect(0, 0, 1220, 1000)}, 0, 700, 1220 - whole},
        {"beside it would pass the screen's edge: on its left, where the screen is free",
         {main1600},
         900,
         700,
         900 - 20 - whole},
        {"the window itself past the screen's edge: on its left",
         {QRect(0, 0, 2000, 1000)},
         1500,
         700,
         1500 - 20 - whole},
        {"no room on either side: over as little of it as the screen allows", {QRect(0, 0, 1200, 1000)}, 300, 700, 0},
        {"room on its left for the window but not the gap: at the screen's edge",
         {QRect(0, 0, 1500, 1000)},
         510,
         700,
         0},
        {"beside it on the second screen", {main1600, second}, 1700, 700, 2420},
        {"on the second screen, where the window stands, on its left",
         {main1600, second},
         2400,
         700,
         2400 - 20 - whole},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        platform::OverrideScreens(c.screens);
        window->SetLeft(c.windowLeft);
        window->SetWidth(c.windowWidth);
        ASSERT_TRUE(WaitUntil([&] { return window->Width() == c.windowWidth; }));
        EXPECT_EQ(window->ErrataWindowLeft(), c.left);
    }
    TypeAndReturn(window, "ager");
    window->Timer1_Action();
    window->ErrataBV->Action();
    ErrataWindow* errata = ErrataWindow::Existing();
    ASSERT_TRUE(errata);
    EXPECT_EQ(errata->MyParentWindow.Window(), window);
    EXPECT_EQ(errata->Left(), window->ErrataWindowLeft());
    EXPECT_TRUE(errata->CurrentURLPath.endsWith("Note.html"));

    // An erratum window below the main window hides nothing of it anywhere: it goes where the place beside
    // the main window is held on the screen.
    platform::OverrideScreens(std::vector<QRect>{main1600});
    window->SetLeft(900);
    window->SetTop(0);
    ASSERT_TRUE(WaitUntil([&] { return window->Left() == 900 && window->Top() == 0; }));
    errata->SetTop(window->frameGeometry().bottom() + 1);
    ASSERT_TRUE(WaitUntil([&] { return errata->Top() == window->frameGeometry().bottom() + 1; }));
    const QMargins errataFrame = errata->windowHandle()->frameMargins();
    EXPECT_EQ(window->ErrataWindowLeft(), 1600 - errataFrame.left() - 500 - errataFrame.right());
}

TEST_F(StatusLineTest, TheContentsMenuJumpsAndWritesItsLine) {
    MainWindow* window = LatinWindow();
    // The contents line stands until the timer's next tick, which may come while the page opens on a busy
    // machine.
    window->Timer1->stop();
    DicItem* item = window->DicItems[1].get();
    ASSERT_GE(item->TOC.size(), 2);
    ASSERT_EQ(window->ContentsBV->MenuRowCount(), item->TOC.size());
    window->ContentsBV->MenuValue = 1;
    window->ContentsBV->Action();
    WaitForPdf(window);
    EXPECT_EQ(window->windowTitle(), item->TOC[1]);
    EXPECT_TRUE(window->windowTitle().contains('\t'));
    EXPECT_EQ(item->DicImage[item->CurrentNum], item->TOC[1].section('\t', 0, 0));
    EXPECT_EQ(window->PDFdoc->indexForPage(window->PDFView->currentPage()) + 1, item->PdfPageNum);

    // A row beyond the contents, or no dictionary: nothing happens.
    window->setWindowTitle("kept");
    window->ContentsBV->MenuValue = static_cast<int>(item->TOC.size());
    window->ContentsBV->Action();
    EXPECT_EQ(window->windowTitle(), "kept");
    window->ContentsBV->MenuValue = 0;
    window->DicItems[1].reset();
    window->ContentsBV->Action();
    EXPECT_EQ(window->windowTitle(), "kept");
    EXPECT_TRUE(dialogs.shown.isEmpty());
}
