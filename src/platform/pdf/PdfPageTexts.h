#pragma once

#include <QByteArray>
#include <QString>
#include <QtGlobal>
#include <optional>
#include <vector>

namespace platform {

/// The characters of a book's pages, as finds read them, kept compactly: a page whose characters are all
/// Latin-1 (as most of a Latin or Western text layer is) takes one byte a character, any other page (Greek,
/// Japanese) two. The page's text comes back exactly as it was kept. It has no bound of its own: the
/// program's budget (PdfTextBudget) decides what is kept and what goes. Not safe across threads by itself:
/// its owner guards it.
class PdfPageTexts {
  public:
    /// The characters of one page as kept: copying it copies no characters.
    class Page {
      public:
        /// The characters of that text, in one byte each when they are all Latin-1.
        explicit Page(const QString& text);
        Page() = default;
        /// The page's text as it was kept.
        QString text() const;
        /// True when every character is below U+00C0: none of them decomposes or is a combining mark, so the
        /// text is its own canonically decomposed form.
        bool plain() const { return plain_; }
        /// The bytes its characters take.
        qint64 bytes() const { return wide_.isNull() ? latin1_.size() : 2 * static_cast<qint64>(wide_.size()); }

      private:
        QByteArray latin1_;  ///< the characters of a page of Latin-1 alone
        QString wide_;       ///< the characters of any other page
        bool plain_ = false;
    };

    explicit PdfPageTexts(int pages);

    /// The page of that index as kept; nothing when it is not (or outside the book).
    std::optional<Page> page(int index) const;
    /// How many pages the book has.
    int pages() const { return static_cast<int>(pages_.size()); }
    bool contains(int index) const { return index >= 0 && index < static_cast<int>(pages_.size()) && kept_[index]; }
    /// Keeps the characters of a page unless they are kept already; false outside the book.
    bool keep(int index, const Page& page);
    /// Lets go of the page of the highest index kept, and gives it; nothing when none is kept.
    std::optional<Page> takeLast();
    /// The bytes of the characters kept.
    qint64 bytes() const { return bytes_; }

  private:
    std::vector<Page> pages_;
    std::vector<bool> kept_;
    qint64 bytes_ = 0;
    int last_ = -1;  ///< no page above it is kept
};

}  // namespace platform
