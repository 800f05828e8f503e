// Find in the PDF shown, and the two commands that move the focus to the find and search fields.
#include "display/MyPDFView.h"
#include "mainwindow/MainWindow.h"
#include "platform/pdf/PdfDocument.h"

void MainWindow::SearchOptionBV_Action() {}

void MainWindow::SearchOptionBV_Open() {
    SearchOptionBV->AddRow(QStringLiteral("Case Insensitive"));
    SearchOptionBV->AddRow(QStringLiteral("Literal"));
    SearchOptionBV->setVisible(true);
}

bool MainWindow::SearchPDF_KeyDown(const QString& key) {
    if (key == QString(QChar(9))) {
        SearchTF->setFocus();
        return true;
    }
    if (key != QString(QChar(13))) {
        return false;
    }
    if (!PDFView || !PDFdoc) {
        return true;
    }
    const QColor highlight = QColor::fromRgbF(1.0f, 0.5f, 0.2f, 1.0f);
    const QString text = SearchPDF->text();
    // Before the user picks an option, the first one is in force.
    const int row = SearchOptionBV->MenuValue == 1 ? 1 : 0;
    if (text.isEmpty()) {
        return true;
    }
    const platform::PdfSelection start = PDFView->currentSelection();
    platform::PdfSelection found;
    if (!start.isNull()) {
        found = PDFdoc->findStringFromSelection(text, start, row + 1);
    } else {
        // From the top of the page shown, so no hit of it is passed over; after a find that ran out of
        // hits on this same page, from the document's beginning, so Return wraps round to the first hit.
        const int page = PDFdoc->indexForPage(PDFView->currentPage());
        const bool wrap = findEndedInDocument_ == PDFdoc->serial() && findEndedOnPage_ == page;
        found =
            wrap ? PDFdoc->findStringFromSelection(text, {}, row + 1) : PDFdoc->findStringFromPage(text, page, row + 1);
    }
    findEndedInDocument_ = 0;
    findEndedOnPage_ = -1;
    if (found.isNull()) {
        PDFView->clearSelection();
        findEndedInDocument_ = PDFdoc->serial();
        findEndedOnPage_ = PDFdoc->indexForPage(PDFView->currentPage());
    } else {
        found.setColorValue(highlight);
        PDFView->setCurrentSelection(found);
        PDFView->goToSelection(found);
    }
    return true;
}

bool MainWindow::_EditSearchPDF_Action() {
    SearchPDF->setFocus();
    return true;
}

bool MainWindow::_EditStartSearch_Action() {
    SearchTF->setFocus();
    return true;
}
