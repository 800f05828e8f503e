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
/// over the budget takes the room of one other document, its last pages first, until that one has nothing
/// left; a document never lets its own pages go for another of its pages, so a book of more text than the
/// budget keeps what its first pages fill. A page let go is simply read from the file again by the next find
/// that needs it: what finds find does not change.
///
/// Which document gives way: one not used since the document asking was last used (or opened) is idle
/// beside it, and the one of those used longest ago goes first. When every other document has been used
/// since, they are taking turns with it, as when finds go round the open windows; the one used last will be
/// needed again last, so it goes first. Taking the room of the one used longest ago there would take exactly
/// the book the next find needs, and every find would read its whole book again; this way a round of finds
/// reads again about what does not fit, and the other books stay whole.
///
/// Safe across threads: one mutex for all shares, held only to look a page up, keep one or let a few go;
/// never while a page is read or the characters let go are freed. Documents take it under their own locks,
/// and it never takes theirs.
class PdfTextBudget {
  public:
    /// The bytes of the program's budget on a machine of that much memory: an eighth of it, no less than
    /// 256 MiB and no more than 1 GiB. One byte a character on a page of Latin-1 alone, two on any other:
    /// a 6,000-page book of 12,000 Latin characters a page takes 72 MB, of Greek or Japanese ones 144 MB.
    static qint64 BytesForMemory(qint64 physicalBytes);
    static constexpr qint64 kLeastBytes = qint64{256} * 1024 * 1024;
    static constexpr qint64 kMostBytes = qint64{1024} * 1024 * 1024;
    /// The program's budget, sized from the machine's memory when first asked for, which every document
    /// shares unless a test gives it another; it lives as long as the program (documents are let go in worker
    /// threads, up to the end).
    static const std::shared_ptr<PdfTextBudget>& Program();

    explicit PdfTextBudget(qint64 bytes) : limit_(bytes) {}
    PdfTextBudget(const PdfTextBudget&) = delete;
    PdfTextBudget& operator=(const PdfTextBudget&) = delete;

    /// The characters one document keeps of its pages. Each use makes the document the one used last; its
    /// making counts as its first use.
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
        /// Marks the document used now; under the budget's mutex.
        void Use();

        std::shared_ptr<PdfTextBudget> budget_;
        PdfPageTexts texts_;  ///< guarded by the budget's mutex
        quint64 used_ = 0;    ///< when the document was used last, on the budget's clock
        quint64 before_ = 0;  ///< when it was last used before another document was used after it
    };

    /// The bytes of the characters kept by all documents.
    qint64 bytes();
    qint64 limit() const { return limit_; }

  private:
    /// The share that gives way to the one given (see the class); null when no other keeps any page.
    Share* GivingWayTo(const Share* share) const;

    std::mutex mutex_;
    const qint64 limit_;
    qint64 bytes_ = 0;
    quint64 clock_ = 0;
    const Share* usedLast_ = nullptr;
    std::vector<Share*> shares_;
};

}  // namespace platform
