#pragma once

#include "platform/pdf/PdfPageTexts.h"

#include <QtGlobal>
#include <memory>
#include <mutex>
#include <optional>
#include <vector>

namespace platform {

/// One budget of bytes for the characters that finds keep of the pages of every open document, so that
/// the text kept stays bounded for the program as a whole, however many windows each keep however many
/// documents. Each document keeps its pages in a Share of the budget. A page that would take the program
/// over the budget takes the room of the document used longest ago, its last pages first, then of the one
/// used next longest ago; a document never lets its own pages go for another of its pages, so a book of
/// more text than the budget keeps what its first pages fill. A page let go is simply read from the file
/// again by the next find that needs it: what finds find does not change.
///
/// Safe across threads: one mutex for all shares, held only to look a page up, keep one or let a few go;
/// never while a page is read or the characters let go are freed. Documents take it under their own locks,
/// and it never takes theirs.
class PdfTextBudget {
  public:
    /// The bytes of the program's budget: one byte a character on a page of Latin-1 alone, two on any other.
    /// A 6,000-page book of 12,000 Latin characters a page takes 72 MB, of Greek or Japanese ones 144 MB.
    static constexpr qint64 kProgramBytes = 256 * 1024 * 1024;
    /// The program's budget, which every document shares unless a test gives it another; it lives as long
    /// as the program (documents are let go in worker threads, up to the end).
    static const std::shared_ptr<PdfTextBudget>& Program();

    explicit PdfTextBudget(qint64 bytes) : limit_(bytes) {}
    PdfTextBudget(const PdfTextBudget&) = delete;
    PdfTextBudget& operator=(const PdfTextBudget&) = delete;

    /// The characters one document keeps of its pages. Each use makes the document the one used last.
    class Share {
      public:
        Share(std::shared_ptr<PdfTextBudget> budget, int pages);
        /// Its pages leave the budget (and are freed after its mutex is let go).
        ~Share();
        Share(const Share&) = delete;
        Share& operator=(const Share&) = delete;

        /// The page of that index as kept; nothing when it is not.
        std::optional<PdfPageTexts::Page> page(int index);
        bool contains(int index);
        /// Keeps the characters of a page, letting go of other documents' pages as long as it does not fit;
        /// true when the page is kept (now or before), false when it does not fit even so.
        bool keep(int index, const PdfPageTexts::Page& page);
        /// The bytes of the characters this document keeps.
        qint64 bytes();

      private:
        friend class PdfTextBudget;
        std::shared_ptr<PdfTextBudget> budget_;
        PdfPageTexts texts_;  ///< guarded by the budget's mutex
        quint64 used_ = 0;    ///< when the document was used last, on the budget's clock
    };

    /// The bytes of the characters kept by all documents.
    qint64 bytes();
    qint64 limit() const { return limit_; }

  private:
    /// The share used longest ago, other than the one given, that keeps any page; null when none.
    Share* LeastRecentlyUsedBut(const Share* share) const;

    std::mutex mutex_;
    const qint64 limit_;
    qint64 bytes_ = 0;
    quint64 clock_ = 0;
    std::vector<Share*> shares_;
};

}  // namespace platform
