// Find in the PDF shown, and the two commands that move the focus to the find and search fields.
#include "app/ErrorReport.h"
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
    const QString text = SearchPDF->text();
    // Before the user picks an option, the first one is in force.
    const int options = (SearchOptionBV->MenuValue == 1 ? 1 : 0) + 1;
    if (text.isEmpty()) {
        return true;
    }
    const platform::PdfSelection start = PDFView->currentSelection();
    const int page = PDFdoc->indexForPage(PDFView->currentPage());
    // With nothing selected, from the top of the page shown, so no hit of it is passed over; after a find
    // that ran out of hits on this same page, from the document's beginning, so Return wraps round to the
    // first hit.
    const bool wrap = start.isNull() && findEndedInDocument_ == PDFdoc->serial() && findEndedOnPage_ == page;
    // Reading every page's text of a long book takes seconds: beside the window, which stays in use.
    find_ = platform::RunBeside(
        this,
        [document = PDFdoc, text, start, page, wrap, options](std::stop_token stop) {
            const auto stopped = [&stop] { return stop.stop_requested(); };
            if (!start.isNull() || wrap) {
                return document->findStringFromSelection(text, start, options, stopped);
            }
            return document->findStringFromPage(text, page, options, stopped);
        },
        [this, document = PDFdoc, page](platform::PdfSelection found) {
            ErrorReport::Guard([&] { ShowFound(document, page, std::move(found)); });
        },
        [](const std::exception_ptr& failure) { ErrorReport::Guard([&] { std::rethrow_exception(failure); }); },
        platform::JobLimit::Find);
    return true;
}

void MainWindow::ShowFound(const std::shared_ptr<platform::PdfDocument>& document, int page,
                           platform::PdfSelection found) {
    if (document != PDFdoc) {
        return;  // the hit of a book no longer shown
    }
    findEndedInDocument_ = 0;
    findEndedOnPage_ = -1;
    if (found.isNull()) {
        PDFView->clearSelection();
        findEndedInDocument_ = document->serial();
        findEndedOnPage_ = page;
    } else {
        found.setColorValue(QColor::fromRgbF(1.0f, 0.5f, 0.2f, 1.0f));
        PDFView->setCurrentSelection(found);
        PDFView->goToSelection(found);
    }
}

bool MainWindow::_EditSearchPDF_Action() {
    SearchPDF->setFocus();
    return true;
}

bool MainWindow::_EditStartSearch_Action() {
    SearchTF->setFocus();
    return true;
}
