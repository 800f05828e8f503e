/*
 * Turns a document and a page index into a page handle whose queries forward to the document, and
 * turns an index outside the document into the nil page so that the later calls need no bounds
 * checks of their own.
 */
#include "platform/pdf/PdfPage.h"

#include "platform/pdf/PdfDocument.h"

namespace platform {

PdfPage::PdfPage(std::shared_ptr<PdfDocument> document, int index) : document_(std::move(document)), index_(index) {
    // For a 10-page document, index 10 or -1 drops the document: isNull() is then true and index()
    // answers -1.
    if (document_ && (index_ < 0 || index_ >= document_->pageCount())) {
        document_.reset();
        index_ = -1;
    }
}

QSizeF PdfPage::size() const {
    // A set document_ always comes with an index the constructor checked.
    return document_ ? document_->pageSize(index_) : QSizeF();
}

QString PdfPage::string() const {
    return document_ ? document_->textLayout(index_)->text() : QString();
}

PdfSelection PdfPage::selectionForWordAtPoint(double x, double y) const {
    if (!document_) {
        return {};
    }
    // Page space has its origin at the bottom-left corner; the text boxes theirs at the top-left.
    QPointF point(x, size().height() - y);
    std::shared_ptr<const PdfTextLayout> layout = document_->textLayout(index_);
    const PdfTextLayout::Word* word = layout->WordAt(point);
    if (word == nullptr) {
        return {};
    }
    // The word's characters [begin, end) on this page; the PdfSelection constructor makes the nil
    // selection of an empty range.
    return PdfSelection(document_, {{index_, word->begin, word->end}});
}

}  // namespace platform
