/*
 * Keeps each page's text either as Latin-1 bytes or as a tight QString copy, and keeps a book-wide
 * table of which pages are held. The table also holds the sum of their bytes and a mark above
 * which no page is kept, so takeLast can let pages go from the end. keep and takeLast keep bytes_
 * equal to the bytes of the pages kept.
 */
#include "platform/pdf/PdfPageTexts.h"

#include <QStringView>
#include <algorithm>
#include <utility>

namespace platform {

// plain_ is worked out on the text as given: "é" (U+00E9) is Latin-1 but not plain, "e" is both.
PdfPageTexts::Page::Page(const QString& text)
    : plain_(std::all_of(text.begin(), text.end(), [](QChar c) { return c.unicode() < 0xC0; })) {
    if (QtPrivate::isLatin1(QStringView(text))) {
        // text() rebuilds the same characters with fromLatin1, so nothing is lost.
        latin1_ = text.toLatin1();
    } else {
        // A copy of its own: the text read was built by appending, and may hold room for twice its characters.
        wide_ = QString(text.constData(), text.size());
    }
}

QString PdfPageTexts::Page::text() const {
    // A null wide_ marks the Latin-1 form; a default-made Page gives an empty text and 0 bytes.
    return wide_.isNull() ? QString::fromLatin1(latin1_) : wide_;
}

// A negative page count makes a book of no pages; kept_ starts all false.
PdfPageTexts::PdfPageTexts(int pages) : pages_(static_cast<size_t>(std::max(pages, 0))), kept_(pages_.size(), false) {}

std::optional<PdfPageTexts::Page> PdfPageTexts::page(int index) const {
    if (!contains(index)) {
        return std::nullopt;
    }
    return pages_[index];
}

bool PdfPageTexts::keep(int index, const Page& page) {
    if (index < 0 || index >= static_cast<int>(pages_.size())) {
        return false;
    }
    if (kept_[index]) {
        // A page kept already is not replaced, so its bytes are counted once.
        return true;
    }
    pages_[index] = page;
    kept_[index] = true;
    bytes_ += page.bytes();
    // last_ only grows here; takeLast walks it down past pages no longer kept.
    last_ = std::max(last_, index);
    return true;
}

std::optional<PdfPageTexts::Page> PdfPageTexts::takeLast() {
    // With pages 2 and 5 kept and last_ 5, the first call takes 5 and leaves last_ at 4; the next
    // walks 4 and 3 down to 2.
    while (last_ >= 0 && !kept_[last_]) {
        --last_;
    }
    if (last_ < 0) {
        return std::nullopt;
    }
    kept_[last_] = false;
    // The slot gets an empty Page, so the table no longer holds the characters given back.
    Page taken = std::exchange(pages_[last_], Page());
    bytes_ -= taken.bytes();
    --last_;
    return taken;
}

}  // namespace platform
