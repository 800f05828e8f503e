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
    if (PDFView->currentSelection().isNull()) {
        const platform::PdfPage page = PDFView->currentPage();
        PDFView->setCurrentSelection(page.selectionForWordAtPoint(1, row + 1));
    }
    platform::PdfSelection found = PDFdoc->findStringFromSelection(text, PDFView->currentSelection(), row + 1);
    if (found.isNull()) {
        PDFView->clearSelection();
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
