#pragma once

#include "platform/pdf/PdfSelection.h"

#include <QSizeF>
#include <QString>
#include <memory>

namespace platform {

class PdfDocument;

/// One page of an open document. A default-made page is the "nil" page: every operation on it
/// answers nothing (an empty size, the nil selection) and never fails.
class PdfPage {
  public:
    PdfPage() = default;
    PdfPage(std::shared_ptr<PdfDocument> document, int index);

    bool isNull() const { return document_ == nullptr; }
    explicit operator bool() const { return !isNull(); }
    std::shared_ptr<PdfDocument> document() const { return document_; }
    /// Index of the page in its document, from 0; -1 for the nil page.
    int index() const { return document_ ? index_ : -1; }

    /// Size of the page in points (1/72 inch).
    QSizeF size() const;
    /// The page's text in reading order.
    QString string() const;

    /// The word at a point of the page in page space (points, origin at the bottom-left corner, y up);
    /// the nil selection when no word lies there.
    PdfSelection selectionForWordAtPoint(double x, double y) const;

    bool operator==(const PdfPage& other) const { return document_ == other.document_ && index() == other.index(); }

  private:
    std::shared_ptr<PdfDocument> document_;
    int index_ = -1;
};

/// A point on a page, in page space (points, origin at the page's bottom-left corner, y up).
class PdfDestination {
  public:
    PdfDestination() = default;
    PdfDestination(PdfPage page, double x, double y) : page_(std::move(page)), x_(x), y_(y) {}

    bool isNull() const { return page_.isNull(); }
    const PdfPage& page() const { return page_; }
    double x() const { return x_; }
    double y() const { return y_; }

  private:
    PdfPage page_;
    double x_ = 0;
    double y_ = 0;
};

}  // namespace platform
