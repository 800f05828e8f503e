#pragma once

#include "platform/FolderItem.h"
#include "platform/pdf/PdfPage.h"
#include "platform/pdf/PdfPageTexts.h"
#include "platform/pdf/PdfRenderSource.h"
#include "platform/pdf/PdfSelection.h"
#include "platform/pdf/PdfTextBudget.h"
#include "platform/pdf/PdfTextLayout.h"

#include <QImage>
#include <QSizeF>
#include <QString>
#include <atomic>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <vector>

namespace Poppler {
class Document;
}

namespace platform {

/// Comparison options of findStringFromSelection, as the find's option rows pass them.
inline constexpr int kPdfFindCaseInsensitive = 1;
inline constexpr int kPdfFindLiteral = 2;

/// An open PDF document over poppler, shared (std::shared_ptr) by the window that opened it and the view
/// that shows it. poppler documents are not safe across threads: pages render on poppler documents of their
/// own (renderSource), the first of them the one the opening loaded, so a render never holds up the window
/// nor loads the book a second time; the text of a page the window asks for comes from one more of them,
/// behind one mutex that no work beside the window takes, and a find beside the window reads pages on one
/// of its own. The text of a page, once read, is kept; a find keeps only the characters of the pages it
/// passes (with their boxes, the pages of a long book's text layer take a gigabyte), compactly and within the
/// program's one budget for every document (PdfTextBudget), and only the pages used last keep their boxes. All of it
/// goes with the document. Page sizes: the page to be shown first and its neighbours are measured when the document
/// opens; the others are measured beside the window (measurePageSizes, a 3,000-page book takes poppler a tenth of a
/// second) and handed to the document on its own thread. The document lets go of its poppler documents in a worker
/// thread: freeing a long book takes milliseconds.
class PdfDocument : public std::enable_shared_from_this<PdfDocument> {
  public:
    /// Opens the file and measures every page; never null. A file that cannot be read as a PDF (or is
    /// locked) gives a document that is not open and has no page.
    static std::shared_ptr<PdfDocument> Open(const FolderItem& file);
    /// Opens the file and measures only the page of that index and its two neighbours: the others are
    /// measured by measurePageSizes. Opening can take long (poppler reads the file's whole cross-reference
    /// table, and may take seconds to refuse a broken one): call it off the window thread.
    static std::shared_ptr<PdfDocument> OpenForPage(const FolderItem& file, int pageIndex);
    /// A document of the file that could not be opened: not open, no page.
    static std::shared_ptr<PdfDocument> NotOpen(const FolderItem& file);
    /// How many times this class has had poppler open a file (for measurements and tests).
    static int OpenedFiles();
    ~PdfDocument();
    PdfDocument(const PdfDocument&) = delete;
    PdfDocument& operator=(const PdfDocument&) = delete;

    bool isOpen() const { return renderSource_ != nullptr; }
    const FolderItem& file() const { return file_; }
    /// A number that no other document of this run has (unlike an address, it is never reused).
    quint64 serial() const { return serial_; }

    int pageCount() const { return pageCount_; }
    /// The page of that index (from 0); the nil page outside the document.
    PdfPage pageAtIndex(int index);
    /// The index of a page of this document; -1 for the nil page or a page of another document.
    int indexForPage(const PdfPage& page) const;

    /// The first occurrence of text after the start selection, in document order; from the beginning of
    /// the document when start is nil (or of another document). The nil selection when there is none up
    /// to the end of the document, or when text is empty. options: kPdfFindCaseInsensitive ignores letter
    /// case; kPdfFindLiteral compares exact characters, and without it canonically equivalent spellings
    /// match (an accented letter written as one character or as a letter and a combining accent).
    /// From any thread: the pages not read yet are read on a poppler document of the find's own, so a find
    /// beside the window never holds up the window's own reading of a page. stop (when given) is asked
    /// before each page; once it answers true the find ends with the nil selection. reaching (when given)
    /// is told the index of each page as the find comes to it.
    PdfSelection findStringFromSelection(const QString& text, const PdfSelection& start, int options,
                                         const std::function<bool()>& stop = {},
                                         const std::function<void(int)>& reaching = {});
    /// The first occurrence of text from the top of the page of that index (from 0) on, in document order;
    /// as findStringFromSelection otherwise.
    PdfSelection findStringFromPage(const QString& text, int pageIndex, int options,
                                    const std::function<bool()>& stop = {},
                                    const std::function<void(int)>& reaching = {});
    /// For tests: `pause` runs in the find's thread before a find reads a page's text from the file (given
    /// the page's index). Null for none.
    static void SetPauseBeforeReadingForTests(void (*pause)(int index));

    /// How many pages keep their text with its boxes (about a third of a megabyte for a dense page): the
    /// pages used last, such as the page shown and the page of the last hit.
    static constexpr int kKeptLayouts = 16;
    /// The bytes of characters kept now, with or without their boxes (for measurements and tests).
    qint64 keptTextBytes();
    /// How many pages keep their text with its boxes now (for tests).
    int keptLayouts();
    /// For tests: a budget other than the program's; the characters kept so far are let go.
    void setTextBudgetForTests(std::shared_ptr<PdfTextBudget> budget);

    /// Size of a page in points; empty outside the document. Never waits for poppler: a page not measured
    /// yet answers the size of the page measured first (the pages of a book are mostly of one size). On the
    /// document's own thread, as are setPageSizes and pageSizesKnown.
    QSizeF pageSize(int index) const;
    /// The size of every page, measured on a poppler document of its own, from any thread; empty when stop
    /// (when given) answers true before the end, or when the file cannot be read any more.
    std::vector<QSizeF> measurePageSizes(const std::function<bool()>& stop = {}) const;
    /// Takes the sizes measurePageSizes gave (a list of another length is ignored).
    void setPageSizes(std::vector<QSizeF> sizes);
    /// True once every page has been measured.
    bool pageSizesKnown() const { return unmeasured_ == 0; }
    /// The text of a page with its character boxes (empty outside the document); built once per page.
    std::shared_ptr<const PdfTextLayout> textLayout(int index);

    /// What renders the pages, from any thread; null for a document that is not open. It stays usable
    /// after the document is gone.
    std::shared_ptr<PdfRenderSource> renderSource() const { return renderSource_; }
    /// Renders a page at a resolution in dots per inch (through renderSource). The render stops early when
    /// *cancel becomes true: the image is then null and *aborted true. A page outside the document gives
    /// a null image.
    QImage renderPage(int index, double xres, double yres, bool antialias, const std::atomic<bool>* cancel,
                      bool* aborted = nullptr);

  private:
    /// firstPage -1: every page is measured; kNotOpened: the file is not read.
    PdfDocument(const FolderItem& file, int firstPage);
    static constexpr int kNotOpened = -2;
    /// The poppler document for the text of the pages, taken from the render source on first use; called
    /// under mutex_.
    Poppler::Document* TextDocument();
    /// The text of a page read before; null when it was not.
    std::shared_ptr<const PdfTextLayout> KeptLayout(int index);
    /// Keeps the text of a page just read, unless another thread kept it first; what is kept.
    std::shared_ptr<const PdfTextLayout> Keep(int index, std::shared_ptr<const PdfTextLayout> layout);
    /// The characters of a page read before, with or without their boxes.
    std::optional<PdfPageTexts::Page> KeptText(int index);
    /// Keeps the characters of a page a find read, within the budget.
    void KeepText(int index, const PdfPageTexts::Page& page);
    PdfSelection FindFrom(const QString& text, int page, int from, int options, const std::function<bool()>& stop,
                          const std::function<void(int)>& reaching);
    /// Marks a kept layout used, and lets the one used longest ago go back to its bare characters once more
    /// than kKeptLayouts are kept; under cacheMutex_.
    void UseLayout(int index);

    FolderItem file_;
    quint64 serial_ = 0;
    int pageCount_ = 0;
    std::mutex mutex_;  ///< guards document_; no work beside the window ever takes it
    PopplerDocument document_;
    std::vector<QSizeF> pageSizes_;  ///< empty for a page not measured yet
    QSizeF provisional_;             ///< what a page not measured yet answers
    int unmeasured_ = 0;
    std::shared_ptr<PdfRenderSource> renderSource_;
    std::mutex cacheMutex_;  ///< guards the layouts and texts, which never need poppler once made
    std::vector<std::shared_ptr<const PdfTextLayout>> layouts_;
    /// The characters of the pages finds passed and layouts let go of; the pointer is guarded by cacheMutex_.
    std::unique_ptr<PdfTextBudget::Share> texts_;
    std::vector<int> layoutsInUse_;  ///< the pages whose layout is kept, used last at the end
};

}  // namespace platform
