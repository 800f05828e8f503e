// Showing a dictionary's page: the open PDF kept between pages of one file, files that cannot be shown,
// the canvas's scroll arrows and speed field, and the search field's up arrow.
#include "MainWindowFixture.h"

#include "display/MyPDFView.h"
#include "display/NewSmartCanvas.h"
#include "platform/pdf/PdfDocument.h"
#include "support/DisplayWaits.h"
#include "support/PdfFixture.h"

#include <QFile>
#include <QPainter>
#include <functional>
#include <vector>

class ShowPageTest : public MainWindowFixture {};

TEST_F(ShowPageTest, PdfFilesAreTheSameOnlyWhenTheirResolvedPathsAre) {
    // Two volumes whose names differ by letter case alone.
    WriteIndexedDictionary("A", "D", {"A", "B", "C"}, {"vol1.pdf#1", "Vol1.pdf#1", "vol1.pdf#2"},
                           {"vol1.pdf", "Vol1.pdf"});
    MainWindow* window = NewWindow();
    ChooseGroup(window, "A");
    TypeAndReturn(window, "a");
    // Kept to compare identities: a new file must give a new document object, and the same file
    // the same one.
    const auto first = window->PDFdoc;
    ASSERT_TRUE(window->PDFdocFiPath.endsWith("/vol1.pdf"));
    TypeAndReturn(window, "b");
    EXPECT_NE(window->PDFdoc, first);
    EXPECT_TRUE(window->PDFdocFiPath.endsWith("/Vol1.pdf"));
    // The page's text names Vol1.pdf, so the page came from the second file and not from the first
    // one again.
    EXPECT_TRUE(window->PDFView->currentPage().string().contains("Vol1.pdf"));
    const auto second = window->PDFdoc;
    TypeAndReturn(window, "b");
    EXPECT_EQ(window->PDFdoc, second);  // kept for the same file

    // The ".." path reaches the same file, so the two paths count as one.
    EXPECT_TRUE(MainWindow::SameFile(GroupPath("A") + "/D/mImg/vol1.pdf", GroupPath("A") + "/D/mImg/../mImg/vol1.pdf"));
    // Only letter case differs here, and these count as two files.
    EXPECT_FALSE(MainWindow::SameFile(GroupPath("A") + "/D/mImg/vol1.pdf", GroupPath("A") + "/D/mImg/Vol1.pdf"));
    // Two empty paths are never taken for the same file.
    EXPECT_FALSE(MainWindow::SameFile("", ""));
}

TEST_F(ShowPageTest, TheCanvasBoxDoesNothingWithoutASelectedDictionaryRow) {
    MainWindow* window = NewWindow();
    // No group is chosen yet, so ticking the box leaves the PDF view in place.
    window->CanvasModeCB->setChecked(true);
    EXPECT_EQ(window->ViewerIndex, 0);

    WriteDictionary("A", "X");
    window->CanvasModeCB->setChecked(false);
    ChooseGroup(window, "A");
    TypeAndReturn(window, "a");
    ASSERT_EQ(window->ViewerIndex, 0);
    {
        // The blocker keeps the list from signalling, so clearing its row runs no dictionary
        // change; it stops at the end of the braces.
        QSignalBlocker quiet(window->DicPU);
        window->DicPU->SetListIndex(-1);
    }
    window->CanvasModeCB->setChecked(true);
    // With no row selected, neither the window's viewer nor the dictionary's own mode changes.
    EXPECT_EQ(window->ViewerIndex, 0);
    EXPECT_EQ(window->DicItems[0]->ViewerMode, 0);
}

TEST_F(ShowPageTest, PagesThatCannotBeShownAreToldOnceAndShowNothingNew) {
    // Only good.pdf is written: broken.pdf gets text that is no PDF, and gone.pdf is never
    // written; good.pdf#9 asks for a page the file does not have.
    WriteIndexedDictionary("A", "D", {"A", "B", "C", "D"}, {"good.pdf#1", "broken.pdf#1", "good.pdf#9", "gone.pdf#1"},
                           {"good.pdf"});
    folder.WriteFile("program/DictionaryGroupFolder/A/D/mImg/broken.pdf", "not a PDF at all");
    MainWindow* window = NewWindow();
    ChooseGroup(window, "A");
    TypeAndReturn(window, "a");
    const auto good = window->PDFdoc;
    ASSERT_TRUE(good);

    TypeAndReturn(window, "b");  // a file that is no PDF
    EXPECT_EQ(dialogs.shown.size(), 1);
    EXPECT_TRUE(dialogs.shown.value(0).contains("broken.pdf"));
    // The failed page leaves the last good document and its first page on screen.
    EXPECT_EQ(window->PDFdoc, good);
    EXPECT_EQ(window->PDFView->currentPage().index(), 0);

    TypeAndReturn(window, "c");  // a page beyond the file's end
    EXPECT_EQ(dialogs.shown.size(), 2);
    EXPECT_EQ(window->PDFdoc, good);
    EXPECT_EQ(window->PDFView->currentPage().index(), 0);

    TypeAndReturn(window, "d");  // a page file that does not exist: the page area is emptied
    EXPECT_EQ(dialogs.shown.size(), 3);
    EXPECT_TRUE(dialogs.shown.value(2).contains("gone.pdf"));
    // A missing file is handled unlike the two cases above: the document is dropped instead of
    // kept.
    EXPECT_FALSE(window->PDFdoc);
    EXPECT_FALSE(window->PDFView->document());
}

TEST_F(ShowPageTest, ABookThatCannotBeOpenedIsOpenedOnceAndToldOncePerAction) {
    WriteIndexedDictionary("A", "D", {"A", "B", "C"}, {"good.pdf#1", "broken.pdf#1", "broken.pdf#2"}, {"good.pdf"});
    const QString broken = folder.WriteFile("program/DictionaryGroupFolder/A/D/mImg/broken.pdf", "not a PDF at all");
    MainWindow* window = NewWindow();
    ChooseGroup(window, "A");
    // Counts the files the PDF layer has opened, taken as a baseline because the group's own setup
    // may open some.
    const int opened = platform::PdfDocument::OpenedFiles();
    TypeAndReturn(window, "b");
    // The failed open is counted once, just as a good one would be.
    EXPECT_EQ(platform::PdfDocument::OpenedFiles() - opened, 1);
    EXPECT_EQ(dialogs.shown.size(), 1);

    // One action that asks for the page again and again, as entering edition mode does. The lookup's own
    // action ends when control is back in the event loop, which the wait for the book may not have reached.
    QTest::qWait(1);
    DicItem* item = window->CurrentDicItem();
    ASSERT_TRUE(item);
    // Three requests within one action make one more dialog in all, 2, and no second attempt to
    // open the file.
    for (int ask = 0; ask < 3; ++ask) {
        window->ShowPagePicture(*item);
    }
    EXPECT_EQ(platform::PdfDocument::OpenedFiles() - opened, 1);
    EXPECT_EQ(dialogs.shown.size(), 2);

    QTest::qWait(1);
    TypeAndReturn(window, "c");  // another page of the same file, as it was
    // The failure is remembered for the file: no new open, though this new action tells it again,
    // the third dialog.
    EXPECT_EQ(platform::PdfDocument::OpenedFiles() - opened, 1);
    EXPECT_EQ(dialogs.shown.size(), 3);
    EXPECT_TRUE(dialogs.shown.value(2).contains("broken.pdf"));

    // Once mended, it is opened again.
    ASSERT_TRUE(QFile::remove(broken));
    // The broken file is replaced by a real two-page PDF; asking again opens it, the second open,
    // and "c" shows its page 2 with no further dialog.
    ASSERT_TRUE(testing_support::WriteTextPdf(broken, {"Mended 1", "Mended 2"}));
    TypeAndReturn(window, "c");
    EXPECT_EQ(platform::PdfDocument::OpenedFiles() - opened, 2);
    EXPECT_EQ(dialogs.shown.size(), 3);
    ASSERT_TRUE(window->PDFdoc);
    EXPECT_EQ(window->PDFView->currentPage().string(), "Mended 2");
}

TEST_F(ShowPageTest, GoingBackToADictionaryFindsItsBookOpen) {
    WriteDictionary("A", "X", {"A", "B", "C"});
    WriteDictionary("A", "Y", {"A", "B", "C"});
    MainWindow* window = NewWindow();
    ChooseGroup(window, "A");
    ChooseDictionary(window, "X");
    TypeAndReturn(window, "b");
    const auto x = window->PDFdoc;
    ASSERT_TRUE(x);
    ChooseDictionary(window, "Y");
    TypeAndReturn(window, "c");
    ASSERT_TRUE(window->PDFdoc);
    ASSERT_NE(window->PDFdoc, x);
    // Baseline taken after Y's book is open, so that any further open would show up.
    const int opened = platform::PdfDocument::OpenedFiles();
    ChooseDictionary(window, "X");
    TypeAndReturn(window, "c");
    // Going back to X reuses X's document object with no new open, and "c" lands on index 2.
    EXPECT_EQ(window->PDFdoc, x);
    EXPECT_EQ(platform::PdfDocument::OpenedFiles(), opened);
    EXPECT_EQ(window->PDFView->currentPage().index(), 2);
}

TEST_F(ShowPageTest, ABookOpensBesideTheWindowAndShowsThePageAskedForLast) {
    WriteDictionary("A", "X", {"A", "B", "C", "D"});
    MainWindow* window = NewWindow();
    ChooseGroup(window, "A");
    ChooseDictionary(window, "X");
    const int opened = platform::PdfDocument::OpenedFiles();
    window->SearchTF->setText("b");
    // Search returns at once while the file opens in the background, as the next two checks show.
    window->Search();
    // The lookup has returned without waiting for the book.
    EXPECT_TRUE(window->IsOpeningPdf());
    EXPECT_FALSE(window->PDFdoc);
    // A second lookup while the first book still opens: after the wait, "d" is shown (index 3),
    // the file was opened once, and "b" never showed.
    window->SearchTF->setText("d");
    window->Search();
    WaitForPdf(window);
    ASSERT_TRUE(window->PDFdoc);
    EXPECT_EQ(window->PDFView->currentPage().index(), 3);
    EXPECT_EQ(platform::PdfDocument::OpenedFiles() - opened, 1);
}

TEST_F(ShowPageTest, PageCommandsGivenWhileABookOpensTurnItsPages) {
    const QStringList pages = {"A", "B", "C", "D", "E", "F"};
    WriteDictionary("A", "X", pages);
    for (const char* name : {"Y1", "Y2", "Y3", "Y4", "Y5"}) {
        // A fresh dictionary for each case below, so that each lookup has to open its book.
        WriteDictionary("A", name, pages);  // books never opened before, one for each case
    }
    MainWindow* window = NewWindow();
    ChooseGroup(window, "A");
    ChooseDictionary(window, "X");
    struct Case {
        const char* dictionary;
        std::vector<int> commands;
        int page;  // from 0, after "c" was looked up
    };
    // Codes as these cases show: 1 next, 0 previous, 6 first, 7 last; "c" is index 2, so Y1 gives
    // 2+1+1=4, Y3 gives the last index 5 and then 4, and Y4 gives 0.
    const std::vector<Case> cases = {
        {"Y1", {1, 1}, 4},  // two steps forward
        {"Y2", {1, 0}, 2},  // forward and back
        {"Y3", {7, 0}, 4},  // the last page, then back
        {"Y4", {6}, 0},     // the first page
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.dictionary);
        ChooseDictionary(window, "X");
        TypeAndReturn(window, "b");
        WaitForPdf(window);
        const auto x = window->PDFdoc;
        ASSERT_TRUE(x);
        window->DicPU->SetListIndex(window->DicPU->findText(c.dictionary));
        window->SearchTF->setText("c");
        window->Search();
        // The new dictionary's book is still opening, so the steps below are given before it is on
        // screen.
        ASSERT_TRUE(window->IsOpeningPdf());
        const int onScreen = window->PDFView->currentPage().index();
        for (int code : c.commands) {
            window->PDFPage(code);
        }
        // The steps must not touch X's book, which stays on screen at the same page until the new
        // book arrives.
        EXPECT_EQ(window->PDFView->document(), x);
        EXPECT_EQ(window->PDFView->currentPage().index(), onScreen) << "the book on screen was turned";
        WaitForPdf(window);
        ASSERT_TRUE(window->PDFdoc);
        EXPECT_NE(window->PDFdoc, x);
        // Once open, the new book shows "c" with the steps given meanwhile applied to it.
        EXPECT_EQ(window->PDFView->currentPage().index(), c.page);
    }
    // A lookup after the steps goes where it was asked, steps forgotten.
    ChooseDictionary(window, "X");
    window->DicPU->SetListIndex(window->DicPU->findText("Y5"));
    window->SearchTF->setText("c");
    window->Search();
    // A step given while opening, then a new lookup: the page is "e", index 4, and not 5, so the
    // step was dropped.
    window->PDFPage(1);
    window->SearchTF->setText("e");
    window->Search();
    WaitForPdf(window);
    EXPECT_EQ(window->PDFView->currentPage().index(), 4);
}

TEST_F(ShowPageTest, InADictionaryOfPictureFilesTheNextPageIsReadAhead) {
    WriteIndexedDictionary("A", "D", {"A", "B", "C"}, {"p1.png", "p2.png", "p3.png"}, {"p1.png", "p2.png", "p3.png"});
    MainWindow* window = NewWindow();
    ChooseGroup(window, "A");
    TypeAndReturn(window, "a");
    NewSmartCanvas* canvas = window->Viewer_Canvas;
    ASSERT_EQ(window->ViewerIndex, 1);
    // The first load ends only after p2.png has also been read ahead.
    testing_support::WaitUntilLoaded(*canvas);  // the page asked, then the next one read ahead
    ASSERT_EQ(canvas->PictureFi.Name(), "p1.png");
    for (const char* name : {"p2.png", "p3.png"}) {
        window->PDFPage(1);
        // Not loading right after the step means the page came from the picture read ahead, and
        // the next one is then read behind it.
        EXPECT_FALSE(canvas->IsLoading()) << name << " was not read ahead";
        EXPECT_EQ(canvas->PictureFi.Name(), name);
        testing_support::WaitUntilLoaded(*canvas);
    }
    // Back to the page just left: it was kept.
    window->PDFPage(0);
    EXPECT_FALSE(canvas->IsLoading());
    EXPECT_EQ(canvas->PictureFi.Name(), "p2.png");
}

TEST_F(ShowPageTest, AMissingPictureEmptiesTheCanvas) {
    // However the missing page is reached: a lookup, or a page step in the canvas.
    const std::vector<std::function<void(MainWindow*)>> roads = {
        [](MainWindow* window) { TypeAndReturn(window, "b"); },
        [](MainWindow* window) { window->PageBT(1)->Action(); },
        [](MainWindow* window) { window->PDFPage(7); },
    };
    WriteIndexedDictionary("A", "D", {"A", "B"}, {"p1.png", "p2.png"}, {"p1.png"});
    for (std::size_t road = 0; road < roads.size(); ++road) {
        SCOPED_TRACE(road);
        // A fresh window for each way, closed at the end, with the dialogs cleared so each way
        // must show exactly one.
        MainWindow* window = NewWindow();
        ChooseGroup(window, "A");
        TypeAndReturnUntilLoaded(window, "a");
        ASSERT_EQ(window->ViewerIndex, 1);
        ASSERT_FALSE(window->Viewer_Canvas->SC_Pict.isNull());
        roads[road](window);
        EXPECT_TRUE(window->Viewer_Canvas->SC_Pict.isNull());
        ASSERT_EQ(dialogs.shown.size(), 1);
        EXPECT_TRUE(dialogs.shown[0].contains("p2.png"));
        dialogs.shown.clear();
        window->close();
    }
}

TEST_F(ShowPageTest, TheScrollSpeedStaysBetweenOneAndNine) {
    struct Case {
        const char* typed;
        const char* kept;
        int distance;
    };
    // Accepted speeds move the picture ten times their value, for example 9.5 moves it 95;
    // rejected text falls back to "2" (20); "0.05" is kept but moves it 0.
    const Case cases[] = {
        {"9.5", "9.5", 95}, {"10", "2", 20}, {"0", "2", 20},      {"-3", "2", 20},
        {"abc", "2", 20},   {"", "2", 20},   {"0.05", "0.05", 0}, {"4", "4", 40},
    };
    WriteIndexedDictionary("A", "D", {"A"}, {"p1.png"}, {"p1.png"});
    MainWindow* window = NewWindow();
    ChooseGroup(window, "A");
    TypeAndReturn(window, "a");
    NewSmartCanvas* canvas = window->Viewer_Canvas;
    ASSERT_EQ(window->ViewerIndex, 1);
    canvas->SetDisplayMode(1, 1.0);  // page width, so that the tall picture overflows the canvas
    canvas->SetPicture(QImage(400, 5000, QImage::Format_RGB32));
    QImage screen(canvas->size(), QImage::Format_RGB32);
    QPainter painter(&screen);
    canvas->Event_Paint(painter);  // a paint fits the picture to the canvas
    for (const Case& c : cases) {
        SCOPED_TRACE(c.typed);
        // Set to "4" first, so that a rejected value shows a reset to "2" and not the value
        // already there.
        window->ScrollTF->setText("4");
        window->ScrollTF->setText(c.typed);
        EXPECT_EQ(window->ScrollTF->text(), c.kept);
        // Each case starts from the same position, so the step down and then up can be checked
        // exactly.
        canvas->SC_ScrollPosition[1] = 1000;
        window->ScrollUpDownArrows_Down();
        EXPECT_EQ(canvas->SC_ScrollPosition[1], 1000 + c.distance);
        window->ScrollUpDownArrows_Up();
        EXPECT_EQ(canvas->SC_ScrollPosition[1], 1000);
    }
}

TEST_F(ShowPageTest, TheUpArrowNeverSendsTheFocusToAHiddenViewer) {
    WriteDictionary("A", "X");
    MainWindow* window = NewWindow();
    ChooseGroup(window, "A");
    TypeAndReturn(window, "b");
    // Shown and made active so that the key press really reaches the field and focus can move.
    window->Show();
    ASSERT_TRUE(MakeActive(window));
    ASSERT_EQ(window->ViewerIndex, 0);
    window->SearchTF->setFocus();
    // The PDF view is the viewer in use here (index 0); the up arrow must leave the focus in the
    // search field.
    QTest::keyClick(window->SearchTF, Qt::Key_Up);
    EXPECT_TRUE(window->SearchTF->hasFocus());
}

TEST_F(ShowPageTest, StepsOnTheBookShownWhileAnotherStillOpensTurnIt) {
    const QStringList pages = {"A", "B", "C", "D", "E", "F"};
    WriteDictionary("A", "X", pages);
    WriteDictionary("A", "Y", pages);
    MainWindow* window = NewWindow();
    ChooseGroup(window, "A");
    ChooseDictionary(window, "X");
    TypeAndReturn(window, "b");
    const auto x = window->PDFdoc;
    ASSERT_TRUE(x);
    window->DicPU->SetListIndex(window->DicPU->findText("Y"));
    window->SearchTF->setText("c");
    window->Search();
    ASSERT_TRUE(window->IsOpeningPdf());
    // Back to X before Y has come: X's book is on screen, shown at once.
    window->DicPU->SetListIndex(window->DicPU->findText("X"));
    window->SearchTF->setText("b");
    window->Search();
    ASSERT_EQ(window->PDFView->document(), x);
    const int before = window->PDFView->currentPage().index();
    window->PDFPage(1);
    // The step acts on X's book at once, even though Y's book is still opening.
    EXPECT_EQ(window->PDFView->currentPage().index(), before + 1);
    // Y's open is let to finish and events to run; the later lookup of X still decides what stays
    // on screen, with the step kept.
    WaitForPdf(window);
    QTest::qWait(50);
    EXPECT_EQ(window->PDFView->document(), x);
    EXPECT_EQ(window->PDFView->currentPage().index(), before + 1) << "the step was lost";
}

TEST_F(ShowPageTest, AMalformedNextEntryDoesNotHideThePageAsked) {
    // The second entry points outside the picture folder; reading it ahead must not stop p1.png
    // from showing or raise any dialog.
    WriteIndexedDictionary("A", "D", {"A", "B"}, {"p1.png", "../p2.png"}, {"p1.png"});
    MainWindow* window = NewWindow();
    ChooseGroup(window, "A");
    TypeAndReturnUntilLoaded(window, "a");
    EXPECT_EQ(window->Viewer_Canvas->PictureFi.Name(), "p1.png");
    EXPECT_TRUE(dialogs.shown.isEmpty()) << dialogs.shown.join("|").toStdString();
}
