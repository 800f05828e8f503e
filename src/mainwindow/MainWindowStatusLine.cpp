// The window title as the status line, the "Errata" button and the "Table" button.
#include "dictionary/DicItem.h"
#include "display/MyPDFView.h"
#include "mainwindow/MainWindow.h"
#include "platform/pdf/PdfDocument.h"

void MainWindow::Timer1_Action() {
    if (CurrentMode == 1 || DicItems.empty() || !PDFdoc || CurrentDicItemNum == -1) {
        return;
    }
    DicItem* item = CurrentDicItem();
    if (!item) {
        return;
    }
    const int i = PDFdoc->indexForPage(PDFView->currentPage());
    QString title;
    if (item->PdfPageMode) {
        // An index file shorter than the PDF, or a document left from another dictionary of the group,
        // has no line for the page on screen: the book part is then empty.
        const QString book = i >= 0 && i < item->HeadWords.size() ? item->HeadWords[i] : QString();
        title = CurrentSearchInfo + QStringLiteral("      ◆ CURRENT PAGE ◆ book: ") + book + QStringLiteral("; pdf: ") +
                QString::number(i + 1);
    } else if (!item->PictureFi.IsNull()) {
        title = CurrentSearchInfo + QStringLiteral("      ◆ CURRENT PAGE IMAGE: ") + item->PictureFi.Name();
    }
    setWindowTitle(title);
    ErrataFi = item->ReturnErrata();
    ErrataBV->setEnabled(!ErrataFi.IsNull());
}

void MainWindow::ErrataBV_Action() {}

void MainWindow::ContentsBV_Action() {}
