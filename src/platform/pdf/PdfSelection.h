#pragma once

#include <QColor>
#include <QRectF>
#include <QString>
#include <QVector>
#include <memory>

namespace platform {

class PdfDocument;
class PdfPage;

/// A stretch of text of a document: one character range per page, in document order. A default-made
/// selection is the "nil" selection: it selects nothing.
class PdfSelection {
  public:
    struct Range {
        int page = 0;   ///< page index from 0
        int begin = 0;  ///< first character in the page's text
        int end = 0;    ///< one past the last character
        bool operator==(const Range&) const = default;
    };

    PdfSelection() = default;
    PdfSelection(std::shared_ptr<PdfDocument> document, QVector<Range> ranges);

    /// True for the nil selection and for one that holds no character.
    bool isNull() const;
    explicit operator bool() const { return !isNull(); }
    std::shared_ptr<PdfDocument> document() const { return document_; }
    const QVector<Range>& ranges() const { return ranges_; }

    /// The selected text; the parts on different pages are joined with a line end.
    QString stringValue() const;
    /// The colour the view highlights the selection in; invalid means the view's own highlight colour.
    QColor colorValue() const { return color_; }
    void setColorValue(const QColor& color) { color_ = color; }

    /// The first page the selection touches (the null page for the nil selection).
    PdfPage firstPage() const;
    /// Boxes of the selected text on one page, in points with the origin at the page's top-left corner.
    QVector<QRectF> boundsForPage(int pageIndex) const;

    /// Same document and same text ranges (the colour aside).
    bool operator==(const PdfSelection& other) const {
        return document_ == other.document_ && ranges_ == other.ranges_;
    }

  private:
    std::shared_ptr<PdfDocument> document_;
    QVector<Range> ranges_;
    QColor color_;
};

}  // namespace platform
