// Page display: the dictionary's current page in the PDF view or the picture canvas, and the switch
// between the two viewers.
#include "dictionary/DicItem.h"
#include "display/MyPDFView.h"
#include "display/NewSmartCanvas.h"
#include "mainwindow/MainWindow.h"
#include "platform/ControlLayout.h"
#include "platform/pdf/PdfDocument.h"
#include "text/NumberText.h"

#include <cmath>

void MainWindow::ShowPagePicture(DicItem& item) {
    if (item.ViewerMode != ViewerIndex) {
        // The box's change handler switches the viewers before the page is shown.
        CanvasModeCB->setChecked(item.ViewerMode == 1);
    }
    const bool havePage = !item.PictureFi.IsNull() && item.PictureFi.Exists();
    if (ViewerIndex != 0 && havePage) {
        Viewer_Canvas->SetDisplayMode(item.PDFdisplaysize, 1.0);
        Viewer_Canvas->GetPageFromFi(item.PictureFi, item.PdfPageNum);
    }
    if (ViewerIndex == 0 && havePage) {
        const QString path = item.PictureFi.NativePath();
        if (!PDFdoc || path.compare(PDFdocFiPath, Qt::CaseInsensitive) != 0) {
            PDFdoc = platform::PdfDocument::Open(item.PictureFi);
            PDFView->setDocument(PDFdoc);
            PDFdocFiPath = path;
        }
        platform::PdfPage page = PDFdoc->pageAtIndex(item.PdfPageNum - 1);
        PDFView->setShouldAntiAlias(false);
        PDFView->setDisplayMode(0);
        PDFView->setAutoScales(true);
        if (item.PDFdisplaysize != 0) {
            PDFView->setScaleFactor(1.0);
            const double rowWidth = PDFView->rowSizeForPage(page).width();
            if (rowWidth > 0) {
                PDFView->setScaleFactor(viewer->width() / rowWidth);
            }
        } else {
            PDFView->setAutoScales(true);
        }
        page = PDFdoc->pageAtIndex(item.PdfPageNum - 1);
        PDFView->setDocument(PDFdoc);
        PDFView->goToPage(page);
        if (item.PDFdisplaysize == 1) {
            PDFView->scrollPageDown();
        }
    }
    if (ViewerIndex == 1) {
        Viewer_Canvas->update();
    }
    // A page looked up from the keyboard alone must reach the screen too, not wait for a mouse move.
    if (havePage) {
        (ViewerIndex == 0 ? static_cast<QWidget*>(viewer) : Viewer_Canvas)->setVisible(true);
    }
}

void MainWindow::SwitchViewer() {
    QWidget* leaving = ViewerIndex == 0 ? static_cast<QWidget*>(viewer) : Viewer_Canvas;
    QWidget* coming = ViewerIndex == 0 ? static_cast<QWidget*>(Viewer_Canvas) : viewer;
    const QRect bounds = leaving->geometry();
    layout_->Replace(leaving, QRect(0, 0, 5, 5));
    leaving->setVisible(false);
    if (leaving == Viewer_Canvas) {
        Viewer_Canvas->setEnabled(false);
    }
    layout_->Replace(coming, bounds);
    coming->setVisible(true);
    coming->setEnabled(true);
    const bool toCanvas = ViewerIndex == 0;
    SearchOptionBV->setVisible(!toCanvas);
    ScrollUpDownArrows->setVisible(toCanvas);
    ScrollTF->setVisible(toCanvas);
    if (toCanvas) {
        Viewer_Canvas->update();
    }
    ViewerIndex = toCanvas ? 1 : 0;
}

void MainWindow::CanvasModeCB_Action() {
    if (DicPU->ListIndex() == -1) {
        return;
    }
    if (DicItem* item = CurrentDicItem()) {
        item->ViewerMode = CanvasModeCB->isChecked() ? 1 : 0;
    }
    SwitchViewer();
}

void MainWindow::CanvasModeCB_Open() {
    CanvasModeCB->setVisible(true);
}

QWidget* MainWindow::viewer_GetView() {
    if (!PDFView) {
        PDFView = new MyPDFView(0, 0, viewer->width(), viewer->height(), viewer);
    }
    return PDFView;
}

void MainWindow::viewer_MouseDrag(int, int) {}

namespace {

int ScrollDistance(const QString& speed) {
    return static_cast<int>(std::trunc(10 * NumberText::Val(speed)));
}

}  // namespace

void MainWindow::ScrollUpDownArrows_Up() {
    Viewer_Canvas->Scroll_VerticalByUnit(0, ScrollDistance(ScrollTF->text()));
}

void MainWindow::ScrollUpDownArrows_Down() {
    Viewer_Canvas->Scroll_VerticalByUnit(1, ScrollDistance(ScrollTF->text()));
}

void MainWindow::ScrollTF_TextChange() {
    const double speed = NumberText::Val(ScrollTF->text());
    if (speed > 0 && speed < 10) {
        return;
    }
    ScrollTF->setText(QStringLiteral("2"));
}
