// Page display: the dictionary's current page in the PDF view or the picture canvas, and the switch
// between the two viewers.
#include "appservices/ErrorReport.h"
#include "dictionary/DicItem.h"
#include "display/MyPDFView.h"
#include "display/NewSmartCanvas.h"
#include "mainwindow/MainWindow.h"
#include "platform/ControlLayout.h"
#include "platform/Dialogs.h"
#include "platform/PageFileFolder.h"
#include "platform/pdf/PdfDocument.h"
#include "platform/pdf/PdfOpener.h"
#include "text/NumberText.h"

#include <QFileInfo>
#include <QTimer>
#include <cmath>
#include <utility>

void MainWindow::ShowPagePicture(DicItem& item) {
    if (item.ViewerMode != ViewerIndex) {
        // The box's change handler switches the viewers before the page is shown.
        CanvasModeCB->setChecked(item.ViewerMode == 1);
    }
    if (item.PictureFi.IsNull()) {
        return;
    }
    if (ViewerIndex == 0) {
        // The PDF view opens the page file itself, later and again for each render: into this window's own
        // folder. The canvas extracts a page of an archive on its own.
        item.ExtractPictureNow(OwnPageFolder());
    }
    if (!PageFileIsThere(item)) {
        return;
    }
    if (ViewerIndex != 0) {
        Viewer_Canvas->SetDisplayMode(item.PDFdisplaysize, 1.0);
        ShowInCanvas(item, item.PdfPageNum);
        Viewer_Canvas->update();
    } else if (!ShowPdfPage(item)) {
        return;
    }
    // A page looked up from the keyboard alone must reach the screen too, not wait for a mouse move.
    ViewerInUse()->setVisible(true);
}

void MainWindow::ShowInCanvas(DicItem& item, int page) {
    Viewer_Canvas->SetNextPictureFile(item.NextPageFile());
    const ArchivePicture& inArchive = item.PictureInArchive;
    if (!inArchive.IsNull() && !Viewer_Canvas->IsPictureFileName(inArchive.entry)) {
        // A page that is no picture (a PDF) is rendered from its file, which must be there first.
        item.ExtractPictureNow(OwnPageFolder());
    }
    if (inArchive.IsNull()) {
        Viewer_Canvas->GetPageFromFi(item.PictureFi, page);
    } else {
        // The page becomes a file of the canvas's own, which "Launch the picture" opens while it is shown.
        item.PictureFi = Viewer_Canvas->OwnPageFile(item.PictureFi.Name());
        Viewer_Canvas->GetPageFromArchiveEntry(inArchive.archive, inArchive.entry, item.PictureFi);
    }
}

bool MainWindow::ShowPdfPage(DicItem& item) {
    const QString path = item.PictureFi.NativePath();
    if (PDFdoc && SameFile(path, PDFdocFiPath)) {
        // A book still opening for an earlier request is not wanted any more.
        ++pdfRequest_;
        openingPdfPath_.clear();
        return ShowPdfPageOf(PDFdoc, item);
    }
    // Steps given before this request were meant for the page it replaces.
    pageCommandsWhileOpening_.clear();
    if (IsOpeningPdf() && SameFile(path, openingPdfPath_)) {
        return true;  // the page asked for last is the one shown when the document comes
    }
    ++pdfRequest_;
    openingPdfPath_.clear();
    if (std::shared_ptr<platform::PdfDocument> kept = recentPdfs_.Find(path)) {
        return ShowPdfPageOf(kept, item);
    }
    if (recentPdfs_.KnownToFail(path)) {
        TellUnopenablePdf(path);
        return false;
    }
    // The page on screen stays while the book opens, and stays when it cannot be opened.
    if (!pdfOpener_) {
        pdfOpener_ = new platform::PdfOpener(this);
    }
    openingPdfPath_ = path;
    const quint64 request = pdfRequest_;
    pdfOpener_->Open(item.PictureFi, item.PdfPageNum - 1,
                     [this, request, path](std::shared_ptr<platform::PdfDocument> document) {
                         ErrorReport::Guard([&] { PdfOpened(request, path, document); });
                     });
    return true;
}

void MainWindow::PdfOpened(quint64 request, const QString& path,
                           const std::shared_ptr<platform::PdfDocument>& document) {
    // Kept even when no longer asked for: going back to that dictionary finds it open.
    recentPdfs_.Keep(document);
    if (request != pdfRequest_) {
        return;
    }
    openingPdfPath_.clear();
    DicItem* item = CurrentDicItem();
    if (!item || ViewerIndex != 0 || !SameFile(item->PictureFi.NativePath(), path)) {
        return;
    }
    const std::vector<int> commands = std::exchange(pageCommandsWhileOpening_, {});
    if (!document->isOpen()) {
        TellUnopenablePdf(path);
        return;
    }
    if (ShowPdfPageOf(document, *item)) {
        for (int code : commands) {
            PDFPage(code);
        }
    }
}

void MainWindow::TellUnopenablePdf(const QString& path) {
    if (SameFile(path, toldUnopenablePdf_)) {
        return;
    }
    platform::MsgBox(QStringLiteral("The PDF file \"%1\" cannot be opened.").arg(path));
    // Posted after the message is closed: the action that asked ends before the next one may tell again.
    toldUnopenablePdf_ = path;
    QTimer::singleShot(0, this, [this] { toldUnopenablePdf_.clear(); });
}

bool MainWindow::ShowPdfPageOf(const std::shared_ptr<platform::PdfDocument>& document, const DicItem& item) {
    const QString path = item.PictureFi.NativePath();
    platform::PdfPage page = document->pageAtIndex(item.PdfPageNum - 1);
    if (page.isNull()) {
        platform::MsgBox(QStringLiteral("The PDF file \"%1\" has no page %2.").arg(path).arg(item.PdfPageNum));
        return false;
    }
    // The steps below each change what the view would render: only the page they end on is rendered.
    const MyPDFView::RenderBatch batch(*PDFView);
    if (document != PDFdoc) {
        StopFind();
        PDFdoc = document;
        PDFView->setDocument(PDFdoc);
        PDFdocFiPath = path;
    }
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
    // The page's top, where its first headword stands, is what a lookup must show, at page width too.
    PDFView->goToPage(page);
    return true;
}

FolderItem MainWindow::OwnPageFolder() {
    if (pageFolderName_.isEmpty()) {
        pageFolderName_ = platform::NewPageFolderName();
    }
    return platform::PrepareOwnPageFolder(pageFolderName_);
}

bool MainWindow::PageFileIsThere(const DicItem& item) {
    if (item.PictureFi.Exists() || !item.PictureInArchive.IsNull()) {
        return true;
    }
    // The previous page (perhaps another dictionary's) must not stay on screen as if it were this one.
    ClearPageArea();
    platform::MsgBox(QStringLiteral("The page file \"%1\" cannot be found.").arg(item.PictureFi.NativePath()));
    return false;
}

void MainWindow::ClearPageArea() {
    ++pdfRequest_;
    openingPdfPath_.clear();
    pageCommandsWhileOpening_.clear();
    StopFind();
    PDFdoc.reset();
    PDFdocFiPath.clear();
    PDFView->setDocument(nullptr);
    Viewer_Canvas->SetPicture(QImage());
    Viewer_Canvas->PictureFi = FolderItem();
    // Without an open document the status line's timer stops: what it wrote last must not go on describing
    // the page just taken away, nor offer that page's erratum. The edition side's title stays its own.
    if (CurrentMode == 0) {
        setWindowTitle(QString());
        ErrataFi = FolderItem();
        ErrataBV->setEnabled(false);
    }
}

bool MainWindow::SameFile(const QString& a, const QString& b) {
    auto resolved = [](const QString& path) {
        const QFileInfo info(path);
        const QString canonical = info.canonicalFilePath();
        return canonical.isEmpty() ? info.absoluteFilePath() : canonical;
    };
    return !a.isEmpty() && !b.isEmpty() && resolved(a) == resolved(b);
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
        // Books no longer kept are freed once the page asked for is on screen, not while it renders or paints.
        connect(PDFView, &MyPDFView::currentPageOnScreen, this, [this] { recentPdfs_.ReleaseDropped(); });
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
