// The page commands: the page buttons and the page menu, in the PDF view and in the picture canvas.
#include "dictionary/DicItem.h"
#include "display/MyPDFView.h"
#include "display/NewSmartCanvas.h"
#include "mainwindow/MainWindow.h"
#include "mainwindow/PdfPageEntry.h"
#include "platform/Dialogs.h"
#include "platform/pdf/PdfDocument.h"

namespace {

/// Steps the dictionary's current entry. The dictionary steps only entries that are whole files (the PDF
/// view turns the pages of one PDF itself); the canvas has no pages of its own to turn, so there an entry
/// that is a page of a PDF is stepped to its neighbouring entry as well.
bool StepEntry(DicItem& item, int code, bool alsoPdfPages) {
    if (!item.PdfPageMode || !alsoPdfPages) {
        return item.PrevAndNextPage(code);
    }
    item.PdfPageMode = false;
    const bool moved = item.PrevAndNextPage(code);
    if (!moved) {
        item.PdfPageMode = true;
    }
    return moved;
}

}  // namespace

bool MainWindow::StepIntoNeighbouringFile(DicItem& item, int code) {
    if (!PDFdoc || !IsShownPageOf(item)) {
        return false;
    }
    const int shown = PDFdoc->indexForPage(PDFView->currentPage());
    const bool atEdge = code == 0 ? shown == 0 : shown == PDFdoc->pageCount() - 1;
    if (!atEdge) {
        return false;
    }
    const int entry = pdf_page_entry::IndexOf(item, item.PictureFi.Name(), shown + 1);
    const int neighbour = pdf_page_entry::NeighbourInAnotherFile(item, entry, code);
    if (neighbour < 0) {
        return false;
    }
    item.CurrentNum = neighbour;
    item.GetPictureFi(item.DicImage[neighbour]);
    return true;
}

void MainWindow::PDFPage(int code) {
    DicItem* item = CurrentDicItem();
    if (ViewerIndex != 0) {
        switch (code) {
            case 2:
                Viewer_Canvas->Scroll_Vertical(0);
                break;
            case 3:
                Viewer_Canvas->Scroll_Vertical(1);
                break;
            case 4:
            case 5:
                platform::MsgBox(QStringLiteral("This function is available only on MacOS."));
                break;
            case 0:
            case 1:
            case 6:
            case 7:
                // A step needs a dictionary; without a page file there is nothing to load.
                if (!item) {
                    break;
                }
                StepEntry(*item, code, true);
                if (!item->PictureFi.IsNull() && PageFileIsThere(*item)) {
                    // The page in the file, so that a page of a PDF comes from its own place in that PDF.
                    ShowInCanvas(*item, item->PdfPageMode ? item->PdfPageNum : 1);
                }
                break;
            default:
                break;
        }
        return;
    }
    if (!PDFView) {
        return;
    }
    // While the book asked for opens, the view still shows the book before: a step through the pages is
    // meant for the page on its way, and is taken once it has come. (Steps through whole-file entries
    // move the dictionary itself, whatever the view shows.)
    if (IsOpeningPdf() && ((code != 0 && code != 1) || (item && item->PdfPageMode))) {
        pageCommandsWhileOpening_.push_back(code);
        return;
    }
    switch (code) {
        case 0:
        case 1:
            // Without a dictionary, or for an entry inside a PDF, the view turns its own pages; at the
            // first or last page of one volume of a book in several PDF files, the step goes on into the
            // neighbouring volume.
            if (item && item->PdfPageMode && StepIntoNeighbouringFile(*item, code)) {
                ShowPagePicture(*item);
            } else if (!item || item->PdfPageMode) {
                code == 0 ? PDFView->goToPreviousPage() : PDFView->goToNextPage();
            } else if (item->PrevAndNextPage(code)) {
                ShowPagePicture(*item);
            }
            PDFPageUpDown(0);
            break;
        case 2:
            PDFPageUpDown(0);
            break;
        case 3:
            PDFPageUpDown(1);
            break;
        case 4:
            PDFView->goForward();
            break;
        case 5:
            PDFView->goBack();
            break;
        case 6:
            PDFView->goToFirstPage();
            break;
        case 7:
            PDFView->goToLastPage();
            break;
        default:
            break;
    }
}

void MainWindow::PDFPageUpDown(int where) {
    if (ViewerIndex != 0 || !PDFdoc || !PDFView) {
        return;
    }
    const platform::PdfPage page = PDFView->currentPage();
    if (page.isNull()) {
        return;
    }
    // Page space has its origin at the bottom-left corner: the page's height is its top edge.
    const double y = where == 0 ? page.size().height() : 0.0;
    PDFView->goToDestination(platform::PdfDestination(page, 0, y));
}

void MainWindow::PageBT_Action(int index) {
    PDFPage(index);
}

bool MainWindow::_PageManipulation_Action(int index) {
    PDFPage(index);
    return true;
}
