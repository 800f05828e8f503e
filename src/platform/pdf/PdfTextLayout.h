#pragma once

#include <QPointF>
#include <QRectF>
#include <QString>
#include <QVector>

namespace platform {

/// The text of one PDF page in reading order, with the box of every character, in points with the
/// origin at the page's top-left corner. Blanks and line ends that the page only implies (between words,
/// between lines) are part of the text and have empty boxes.
class PdfTextLayout {
  public:
    struct Word {
        int begin = 0;  ///< first character of the word in text()
        int end = 0;    ///< one past its last character
        QRectF box;
    };

    PdfTextLayout() = default;

    /// Appends one word as the page's text engine gave it; charBoxes holds one box per character of text
    /// (missing boxes are taken from the word's box).
    void AppendWord(const QString& text, const QRectF& box, const QVector<QRectF>& charBoxes);
    /// Appends a blank or a line end that separates words.
    void AppendSeparator(QChar separator);

    const QString& text() const { return text_; }
    const QVector<QRectF>& charBoxes() const { return charBoxes_; }
    const QVector<Word>& words() const { return words_; }

    /// The word whose box holds the point (top-left origin, points); nullptr when none does.
    const Word* WordAt(const QPointF& point) const;
    /// The character position nearest to a point, for selecting with the mouse: the position before the
    /// character under the point, or after it when the point lies on its right half.
    int PositionNear(const QPointF& point) const;
    /// The boxes that cover the characters [begin, end), merged per line.
    QVector<QRectF> BoxesFor(int begin, int end) const;

  private:
    QString text_;
    QVector<QRectF> charBoxes_;
    QVector<Word> words_;
};

}  // namespace platform
