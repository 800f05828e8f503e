/*
 * Holds a document and the character ranges selected in it, dropping ranges that name no page of
 * the document or hold no character. The other methods read the text and the boxes of those ranges
 * from the document's text layout of each page.
 */
#include "platform/pdf/PdfSelection.h"

#include "platform/pdf/PdfDocument.h"
#include "platform/pdf/PdfPage.h"

#include <QStringList>

namespace platform {

PdfSelection::PdfSelection(std::shared_ptr<PdfDocument> document, QVector<Range> ranges)
    : document_(std::move(document)) {
    if (!document_) {
        return;
    }
    for (const Range& range : ranges) {
        // {page 3, begin 5, end 5} holds no character and is dropped, as is any range on a page
        // the document lacks.
        if (range.page >= 0 && range.page < document_->pageCount() && range.end > range.begin) {
            ranges_.append(range);
        }
    }
    // With no range left the document goes too, so the result compares equal to the default nil
    // selection.
    if (ranges_.isEmpty()) {
        document_.reset();
    }
}

bool PdfSelection::isNull() const {
    return document_ == nullptr || ranges_.isEmpty();
}

QString PdfSelection::stringValue() const {
    if (isNull()) {
        return {};
    }
    QStringList parts;
    for (const Range& range : ranges_) {
        // mid takes end - begin characters from begin; two ranges on one page make two parts as
        // well.
        parts << document_->textLayout(range.page)->text().mid(range.begin, range.end - range.begin);
    }
    // Two ranges "abc" and "def" give "abc\ndef"; one range gives no line end.
    return parts.join(QLatin1Char('\n'));
}

PdfPage PdfSelection::firstPage() const {
    if (isNull()) {
        return {};
    }
    // The page of the first range in the order given: the constructor keeps that order and does
    // not sort.
    return document_->pageAtIndex(ranges_.first().page);
}

QVector<QRectF> PdfSelection::boundsForPage(int pageIndex) const {
    QVector<QRectF> boxes;
    if (isNull()) {
        return boxes;
    }
    for (const Range& range : ranges_) {
        if (range.page == pageIndex) {
            // Several ranges on one page add their boxes in turn; a page with no range gives none.
            boxes += document_->textLayout(pageIndex)->BoxesFor(range.begin, range.end);
        }
    }
    return boxes;
}

}  // namespace platform
