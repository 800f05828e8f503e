/*
 * Builds one page's text in reading order together with a parallel list of character boxes, so
 * that index i of text_ and of charBoxes_ always describe the same character, while words_ records
 * each word's span and box. AppendWord and AppendSeparator are the only writers and must be called
 * in reading order. WordAt, PositionNear and BoxesFor then map points to words or positions, and
 * positions back to highlight rectangles. Separators carry invalid boxes, which every lookup
 * skips.
 */
#include "platform/pdf/PdfTextLayout.h"

#include <algorithm>
#include <cmath>
#include <limits>

namespace platform {

void PdfTextLayout::AppendWord(const QString& text, const QRectF& box, const QVector<QRectF>& charBoxes) {
    Word word;
    word.begin = static_cast<int>(text_.size());
    word.box = box;
    for (qsizetype i = 0; i < text.size(); ++i) {
        text_.append(text[i]);
        // A missing or invalid character box falls back to the word's box, so every character of a
        // word has a valid box.
        QRectF charBox = i < charBoxes.size() ? charBoxes[i] : QRectF();
        charBoxes_.append(charBox.isValid() ? charBox : box);
    }
    word.end = static_cast<int>(text_.size());
    words_.append(word);
}

void PdfTextLayout::AppendSeparator(QChar separator) {
    text_.append(separator);
    // The invalid box marks the separator as having no place on the page; PositionNear and
    // BoxesFor skip it.
    charBoxes_.append(QRectF());
}

const PdfTextLayout::Word* PdfTextLayout::WordAt(const QPointF& point) const {
    // Words are tried in the order they were appended, so where boxes overlap the earliest word
    // wins.
    for (const Word& word : words_) {
        if (word.box.contains(point)) {
            return &word;
        }
    }
    return nullptr;
}

int PdfTextLayout::PositionNear(const QPointF& point) const {
    // With no valid box, as on an empty page, position 0 comes back; the strict comparison below
    // keeps the earlier character on ties.
    int best = 0;
    double bestDistance = std::numeric_limits<double>::max();
    for (int i = 0; i < charBoxes_.size(); ++i) {
        const QRectF& box = charBoxes_[i];
        if (!box.isValid()) {
            continue;
        }
        // Distance to the box; a point inside the line's height counts as nearer than any other line.
        double dx = std::max({box.left() - point.x(), 0.0, point.x() - box.right()});
        double dy = std::max({box.top() - point.y(), 0.0, point.y() - box.bottom()});
        // Example: a point on a line's own height but 300 points to the side scores 300, while a
        // box directly under it but 1 point above scores 1000, so the same line wins.
        double distance = dy * 1000.0 + dx;
        if (distance < bestDistance) {
            bestDistance = distance;
            // For a box spanning x 10 to 20, a point at x 16 lies right of the centre 15 and gives
            // the position after the character.
            best = point.x() > box.center().x() ? i + 1 : i;
        }
    }
    return best;
}

QVector<QRectF> PdfTextLayout::BoxesFor(int begin, int end) const {
    QVector<QRectF> boxes;
    begin = std::max(begin, 0);
    // Both ends are clamped, so a span outside the text yields fewer boxes, and begin at or past
    // end yields none.
    end = std::min(end, static_cast<int>(charBoxes_.size()));
    for (int i = begin; i < end; ++i) {
        const QRectF& box = charBoxes_[i];
        if (!box.isValid()) {
            continue;
        }
        if (!boxes.isEmpty()) {
            QRectF& last = boxes.last();
            // Heights 10 and 12 with centres 100 and 104 differ by 4, under half the taller height
            // (6), so the boxes count as one line.
            bool sameLine = std::abs(last.center().y() - box.center().y()) < std::max(last.height(), box.height()) / 2;
            // A box starting left of the current rectangle, such as the start of a new line,
            // begins a new rectangle instead of merging backwards.
            if (sameLine && box.left() >= last.left()) {
                last = last.united(box);
                continue;
            }
        }
        boxes.append(box);
    }
    return boxes;
}

}  // namespace platform
