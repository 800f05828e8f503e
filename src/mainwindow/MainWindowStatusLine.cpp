// The window title as the status line, the "Errata" button and the "Table" button.
#include "dictionary/DicItem.h"
#include "display/MyPDFView.h"
#include "display/NewSmartCanvas.h"
#include "mainwindow/MainWindow.h"
#include "mainwindow/PdfPageEntry.h"
#include "platform/Screens.h"
#include "platform/pdf/PdfDocument.h"
#include "reference/ErrataWindow.h"

#include <QWindow>
#include <algorithm>

void MainWindow::Timer1_Action() {
    if (CurrentMode == 1 || DicItems.empty() || CurrentDicItemNum == -1) {
        return;
    }
    DicItem* item = CurrentDicItem();
    if (!item) {
        return;
    }
    // The canvas needs no open PDF document once it shows the dictionary's own current page. Until then,
    // with no PDF document opened since the group was chosen, the title and the errata of the page on
    // screen stay as they were.
    if (!PDFdoc && (ViewerIndex == 0 || item->PictureFi.IsNull())) {
        return;
    }
    // The dictionary is already on the page asked for while the canvas still shows the page before: the
    // title goes on naming the page on screen until the new one arrives.
    if (ViewerIndex != 0 && Viewer_Canvas->IsLoading()) {
        return;
    }
    // After a switch to a dictionary that showed no page, the page on screen is still another
    // dictionary's: neither the new one's headwords nor its errata describe it.
    if (!IsShownPageOf(*item)) {
        setWindowTitle(QString());
        ErrataFi = FolderItem();
        ErrataBV->setEnabled(false);
        return;
    }
    QString title;
    if (item->PdfPageMode) {
        // The canvas shows a page of a PDF as a picture; the hidden view's page is not the one on screen.
        const int pageNumber = ViewerIndex == 0 ? PDFdoc->indexForPage(PDFView->currentPage()) + 1 : item->PdfPageNum;
        // In a book of several PDF files the line that describes the page is that of its own entry.
        const int entry = pdf_page_entry::IndexOf(*item, item->PictureFi.Name(), pageNumber);
        const int i = entry >= 0 ? entry : pageNumber - 1;
        // An index file shorter than the PDF has no line for the page on screen: the book part is then
        // empty.
        const QString book = i >= 0 && i < item->HeadWords.size() ? item->HeadWords[i] : QString();
        title = CurrentSearchInfo + QStringLiteral("      ◆ CURRENT PAGE ◆ book: ") + book + QStringLiteral("; pdf: ") +
                QString::number(pageNumber);
    } else if (!item->PictureFi.IsNull()) {
        title = CurrentSearchInfo + QStringLiteral("      ◆ CURRENT PAGE IMAGE: ") + item->PictureFi.Name();
    }
    setWindowTitle(title);
    ErrataFi = item->ReturnErrata();
    ErrataBV->setEnabled(!ErrataFi.IsNull());
}

bool MainWindow::IsShownPageOf(const DicItem& item) const {
    if (item.PictureFi.IsNull()) {
        // Nothing of this dictionary has been shown yet; the title form for that is the empty one.
        return true;
    }
    if (ViewerIndex != 0) {
        return !Viewer_Canvas->PictureFi.IsNull() &&
               SameFile(Viewer_Canvas->PictureFi.NativePath(), item.PictureFi.NativePath());
    }
    return PDFdoc && SameFile(PDFdocFiPath, item.PictureFi.NativePath());
}

int MainWindow::ErrataWindowLeft() const {
    const int available = platform::ScreenAvailableArea(0).width();
    const int room = available - Width();
    const int left = room < 500 ? available - 600 : Left() + Width() + 20;
    const ErrataWindow* errata = ErrataWindow::Existing();
    // The window manager's borders count as part of the window; one not shown yet has none of its own yet,
    // and gets those of this window.
    const QWindow* framed = errata && errata->ShownBefore() ? errata->windowHandle() : windowHandle();
    const QMargins frame = framed ? framed->frameMargins() : QMargins();
    const int width = (errata ? errata->Width() : ErrataWindow::kDesignWidth) + frame.left() + frame.right();
    for (int n = 0; n < platform::ScreenCount(); ++n) {
        const QRect screen = platform::ScreenAvailableArea(n);
        if (left >= screen.left() && left + width <= screen.left() + screen.width()) {
            return left;
        }
    }
    // Beside a window right of the screen's middle that place lies past the screen's edge, and pressing
    // "Errata" would seem to do nothing. The erratum window then stands on this window's screen where it
    // hides least of this window: that place pushed onto the screen when nothing hides less, else 20 apart
    // from this window on its right or, failing that, on its left. (Pushed onto the screen, those two are
    // also where it hides least when every place on the screen hides some of this window.)
    const QRect self = frameGeometry();
    const QRect screen = platform::AreaShowingMost(self);
    const int lowest = screen.left();
    const int highest = std::max(lowest, screen.left() + screen.width() - width);
    // Its top is not changed; one not shown yet is taken to stand level with this window.
    const QRect levels = errata && errata->ShownBefore() ? errata->frameGeometry() : self;
    const auto hidden = [&](int x) {
        const QRect part = QRect(x, levels.top(), width, levels.height()).intersected(self);
        return qint64{part.width()} * part.height();
    };
    int best = std::clamp(left, lowest, highest);
    for (const int x : {self.right() + 21, self.left() - 20 - width}) {
        const int place = std::clamp(x, lowest, highest);
        if (hidden(place) < hidden(best)) {
            best = place;
        }
    }
    return best;
}

void MainWindow::ErrataBV_Action() {
    ErrataWindow* errata = ErrataWindow::Instance();
    errata->SetLeft(ErrataWindowLeft());
    errata->Show();
    errata->MyParentWindow = this;
    errata->load();
}

void MainWindow::ContentsBV_Action() {
    // The rows can be another dictionary's (they are set when a dictionary is first opened), and the
    // slot can be empty after the group was reordered: then there is no contents line to go to.
    DicItem* item = CurrentDicItem();
    const int row = ContentsBV->MenuValue;
    if (!item || row < 0 || row >= item->TOC.size()) {
        return;
    }
    setWindowTitle(item->TreatTOC(row));
    ShowPagePicture(*item);
}
