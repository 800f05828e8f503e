#pragma once

#include "platform/FolderItem.h"
#include "platform/pdf/PdfPage.h"
#include "platform/pdf/PdfRenderSource.h"
#include "platform/pdf/PdfSelection.h"
#include "platform/pdf/PdfTextLayout.h"

#include <QImage>
#include <QSizeF>
#include <QString>
#include <atomic>
#include <memory>
#include <mutex>
#include <vector>

namespace Poppler {
class Document;
}

namespace platform {

/// Comparison options of findStringFromSelection, as the find's option rows pass them.
inline constexpr int kPdfFindCaseInsensitive = 1;
inline constexpr int kPdfFindLiteral = 2;

/// An open PDF document over poppler, shared (std::shared_ptr) by the window that opened it and the view
/// that shows it. poppler documents are not safe across threads: the text of the pages comes from this
/// document's own poppler document, behind one mutex, while pages render on poppler documents of their
/// own (renderSource), so a render, however long, never holds up the window. Page sizes are read once
/// when the document opens.
class PdfDocument : public std::enable_shared_from_this<PdfDocument> {
  public:
    /// Opens the file; never null. A file that cannot be read as a PDF (or is locked) gives a document
    /// that is not open and has no page.
    static std::shared_ptr<PdfDocument> Open(const FolderItem& file);
    ~PdfDocument();
    PdfDocument(const PdfDocument&) = delete;
    PdfDocument& operator=(const PdfDocument&) = delete;

    bool isOpen() const { return document_ != nullptr; }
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
    PdfSelection findStringFromSelection(const QString& text, const PdfSelection& start, int options);
    /// The first occurrence of text from the top of the page of that index (from 0) on, in document order;
    /// as findStringFromSelection otherwise.
    PdfSelection findStringFromPage(const QString& text, int pageIndex, int options);

    /// Size of a page in points; empty outside the document. Never waits for poppler.
    QSizeF pageSize(int index) const;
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
    explicit PdfDocument(const FolderItem& file);
    PdfSelection FindFrom(const QString& text, int page, int from, int options);

    FolderItem file_;
    quint64 serial_ = 0;
    int pageCount_ = 0;
    std::unique_ptr<Poppler::Document> document_;
    std::mutex mutex_;  ///< guards document_; no render ever takes it
    std::vector<QSizeF> pageSizes_;
    std::shared_ptr<PdfRenderSource> renderSource_;
    std::mutex cacheMutex_;  ///< guards the layouts, which never need poppler once made
    std::vector<std::shared_ptr<const PdfTextLayout>> layouts_;
};

}  // namespace platform
