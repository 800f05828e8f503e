// Find in the PDF shown, and the two commands that move the focus to the find and search fields.
#include "appservices/ErrorReport.h"
#include "display/MyPDFView.h"
#include "mainwindow/MainWindow.h"
#include "platform/pdf/PdfDocument.h"

#include <QTimer>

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
    if (key == QString(QChar(27)) && IsFinding()) {
        StopFind();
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
    if (!findProgress_) {
        MakeFindProgress();
    }
    if (!IsFinding()) {
        SearchPDF->ShowNotice(QString());
    }
    auto reached = std::make_shared<std::atomic<int>>(page);
    // Reading every page's text of a long book takes seconds: beside the window, which stays in use.
    find_ = platform::RunBeside(
        this,
        [document = PDFdoc, text, start, page, wrap, options, reached](std::stop_token stop) {
            const auto stopped = [&stop] { return stop.stop_requested(); };
            const auto reaching = [&reached](int index) { reached->store(index, std::memory_order_relaxed); };
            if (!start.isNull() || wrap) {
                return document->findStringFromSelection(text, start, options, stopped, reaching);
            }
            return document->findStringFromPage(text, page, options, stopped, reaching);
        },
        [this, document = PDFdoc, page](platform::PdfSelection found) {
            ErrorReport::Guard([&] { ShowFound(document, page, std::move(found)); });
        },
        [this](const std::exception_ptr& failure) {
            EndFindProgress();
            ErrorReport::Guard([&] { std::rethrow_exception(failure); });
        },
        platform::JobLimit::Find);
    findReached_ = std::move(reached);
    findPages_ = PDFdoc->pageCount();
    findProgress_->start();
    return true;
}

void MainWindow::MakeFindProgress() {
    findProgress_ = new QTimer(this);
    findProgress_->setInterval(kFindProgressPeriodMs);
    connect(findProgress_, &QTimer::timeout, this, [this] { ErrorReport::Guard([this] { ShowFindProgress(); }); });
    // What the last find ended with no longer applies to another text.
    connect(SearchPDF, &QLineEdit::textChanged, this, [this] {
        if (!IsFinding()) {
            SearchPDF->ShowNotice(QString());
        }
    });
}

void MainWindow::ShowFindProgress() {
    if (!IsFinding() || !findReached_) {
        EndFindProgress();
        return;
    }
    // The pointer over the page says the window is at work, the field how far: the page the find reads, of
    // the book's pages, as the title counts them.
    PDFView->setCursor(Qt::BusyCursor);
    SearchPDF->ShowNotice(
        QStringLiteral("%1/%2").arg(findReached_->load(std::memory_order_relaxed) + 1).arg(findPages_));
}

void MainWindow::EndFindProgress() {
    if (findProgress_) {
        findProgress_->stop();
    }
    findReached_.reset();
    if (PDFView) {
        PDFView->unsetCursor();
    }
}

void MainWindow::StopFind() {
    find_.Stop();
    EndFindProgress();
    if (SearchPDF) {
        SearchPDF->ShowNotice(QString());
    }
}

void MainWindow::ShowFound(const std::shared_ptr<platform::PdfDocument>& document, int page,
                           platform::PdfSelection found) {
    EndFindProgress();
    SearchPDF->ShowNotice(QString());
    if (document != PDFdoc) {
        return;  // the hit of a book no longer shown
    }
    findEndedInDocument_ = 0;
    findEndedOnPage_ = -1;
    if (found.isNull()) {
        // The field says that the find has ended, which a cleared selection alone does not.
        SearchPDF->ShowNotice(QStringLiteral("Not found"));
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
