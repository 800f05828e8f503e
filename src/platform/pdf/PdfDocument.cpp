#include "platform/pdf/PdfDocument.h"

#include "platform/BackgroundJob.h"
#include "platform/RegularFile.h"
#include "platform/pdf/PdfLibrary.h"

#include <poppler-qt6.h>

#include <QVariant>
#include <algorithm>
#include <utility>
#include <vector>

namespace platform {

namespace {

std::atomic<quint64> nextSerial{1};
std::atomic<int> openedFiles{0};
std::atomic<void (*)(int)> pauseBeforeReading{nullptr};

qint64 BytesOf(const QString& text) {
    return static_cast<qint64>(text.size()) * static_cast<qint64>(sizeof(QChar));
}

/// A text in canonically decomposed form (NFD), with, for each of its characters, the position in the
/// original text of the character it comes from (and one more entry: the original's length).
struct Decomposed {
    QString text;
    std::vector<int> origin;
};

Decomposed Decompose(const QString& text) {
    Decomposed result;
    for (qsizetype i = 0; i < text.size();) {
        qsizetype length = (text[i].isHighSurrogate() && i + 1 < text.size() && text[i + 1].isLowSurrogate()) ? 2 : 1;
        const QString part = text.mid(i, length).normalized(QString::NormalizationForm_D);
        for (QChar c : part) {
            result.text.append(c);
            result.origin.push_back(static_cast<int>(i));
        }
        i += length;
    }
    result.origin.push_back(static_cast<int>(text.size()));
    return result;
}

/// Finds needle in text from position from, treating canonically equivalent spellings as equal: "é" typed
/// as one character matches "e" followed by a combining acute in the page's text, and the other way round.
/// A match must cover whole characters: "e" does not match the "e" of an accented "é". Gives the range of
/// the match in the original text, or (-1, -1).
std::pair<int, int> FindEquivalent(const QString& text, bool plain, const QString& needle, int from,
                                   Qt::CaseSensitivity sensitivity) {
    const QString wanted = needle.normalized(QString::NormalizationForm_D);
    // A page of characters below U+00C0 alone, as most of a Latin text layer is, is its own decomposed form,
    // and decomposing it would take most of a find's time.
    if (plain) {
        const qsizetype found = text.indexOf(wanted, from, sensitivity);
        return found < 0 ? std::pair(-1, -1)
                         : std::pair(static_cast<int>(found), static_cast<int>(found + wanted.size()));
    }
    const Decomposed page = Decompose(text);
    const qsizetype size = page.text.size();
    qsizetype start = std::lower_bound(page.origin.begin(), page.origin.end() - 1, from) - page.origin.begin();
    while (start < size) {
        const qsizetype found = page.text.indexOf(wanted, start, sensitivity);
        if (found < 0) {
            break;
        }
        const qsizetype end = found + wanted.size();
        const bool startsWhole = found == 0 || page.origin[found] != page.origin[found - 1];
        const bool endsWhole = end >= size || (page.origin[end] != page.origin[end - 1] && !page.text[end].isMark());
        if (startsWhole && endsWhole) {
            return {page.origin[found], end >= size ? static_cast<int>(text.size()) : page.origin[end]};
        }
        start = found + 1;
    }
    return {-1, -1};
}

/// The range of the first occurrence of needle in a page's text from position from: exact characters when
/// literal, else canonically equivalent ones; (-1, -1) when there is none.
std::pair<int, int> FindIn(const PdfPageTexts::Page& page, const QString& needle, int from,
                           Qt::CaseSensitivity sensitivity, bool literal) {
    const QString text = page.text();
    if (!literal) {
        return FindEquivalent(text, page.plain(), needle, from, sensitivity);
    }
    const qsizetype begin = text.indexOf(needle, from, sensitivity);
    return begin < 0 ? std::pair(-1, -1) : std::pair(static_cast<int>(begin), static_cast<int>(begin + needle.size()));
}

/// The text of a page with its character boxes, read on that poppler document (an empty text for none).
std::shared_ptr<const PdfTextLayout> ReadLayout(Poppler::Document* document, int index) {
    auto layout = std::make_shared<PdfTextLayout>();
    std::unique_ptr<Poppler::Page> page = document ? document->page(index) : nullptr;
    if (!page) {
        return layout;
    }
    std::vector<std::unique_ptr<Poppler::TextBox>> boxes = page->textList();
    for (size_t i = 0; i < boxes.size(); ++i) {
        const Poppler::TextBox& box = *boxes[i];
        QString text = box.text();
        QVector<QRectF> charBoxes;
        charBoxes.reserve(text.size());
        for (int c = 0; c < text.size(); ++c) {
            charBoxes.append(box.charBoundingBox(c));
        }
        layout->AppendWord(text, box.boundingBox(), charBoxes);
        if (i + 1 < boxes.size()) {
            if (box.hasSpaceAfter()) {
                layout->AppendSeparator(QLatin1Char(' '));
            } else if (box.nextWord() == nullptr) {
                layout->AppendSeparator(QLatin1Char('\n'));
            }
        }
    }
    return layout;
}

QSizeF SizeOf(Poppler::Document& document, int index) {
    std::unique_ptr<Poppler::Page> page = document.page(index);
    const QSizeF size = page ? page->pageSizeF() : QSizeF();
    // A page that gives no size is drawn as a Letter page, never as nothing.
    return size.isEmpty() ? QSizeF(612, 792) : size;
}

}  // namespace

std::shared_ptr<PdfDocument> PdfDocument::Open(const FolderItem& file) {
    return std::shared_ptr<PdfDocument>(new PdfDocument(file, -1));
}

std::shared_ptr<PdfDocument> PdfDocument::OpenForPage(const FolderItem& file, int pageIndex) {
    return std::shared_ptr<PdfDocument>(new PdfDocument(file, std::max(pageIndex, 0)));
}

std::shared_ptr<PdfDocument> PdfDocument::NotOpen(const FolderItem& file) {
    return std::shared_ptr<PdfDocument>(new PdfDocument(file, kNotOpened));
}

int PdfDocument::OpenedFiles() {
    return openedFiles.load();
}

PdfDocument::PdfDocument(const FolderItem& file, int firstPage)
    : file_(file), serial_(nextSerial++), texts_(std::make_unique<PdfTextBudget::Share>(PdfTextBudget::Program(), 0)) {
    if (firstPage == kNotOpened || file.IsNull() || !IsRegularFile(file.NativePath())) {
        return;
    }
    ++openedFiles;
    PopplerDocument document = LoadPdf(file.NativePath());
    if (!document) {
        return;
    }
    pageCount_ = std::max(document->numPages(), 0);
    pageSizes_.assign(pageCount_, QSizeF());
    unmeasured_ = pageCount_;
    layouts_.assign(pageCount_, nullptr);
    texts_ = std::make_unique<PdfTextBudget::Share>(PdfTextBudget::Program(), pageCount_);
    if (firstPage < 0) {
        for (int index = 0; index < pageCount_; ++index) {
            pageSizes_[index] = SizeOf(*document, index);
        }
        unmeasured_ = 0;
        firstPage = 0;
    }
    // The page to be shown and the two that are rendered ahead beside it; the first of them gives the
    // size every other page is drawn at until it is measured.
    firstPage = std::min(firstPage, std::max(pageCount_ - 1, 0));
    for (int index : {firstPage, firstPage + 1, firstPage - 1}) {
        if (index >= 0 && index < pageCount_ && pageSizes_[index].isEmpty()) {
            pageSizes_[index] = SizeOf(*document, index);
            --unmeasured_;
        }
    }
    provisional_ = pageCount_ > 0 ? pageSizes_[firstPage] : QSizeF();
    renderSource_ = std::make_shared<PdfRenderSource>(file.NativePath());
    // The first render takes the book as this opening loaded it, rather than load it again; it has walked the
    // page tree up to the pages measured.
    const int walked = unmeasured_ == 0 ? pageCount_ - 1 : std::min(firstPage + 1, pageCount_ - 1);
    renderSource_->Give(std::move(document), walked);
}

std::vector<QSizeF> PdfDocument::measurePageSizes(const std::function<bool()>& stop) const {
    if (!renderSource_) {
        return {};
    }
    PopplerDocument document = LoadPdf(file_.NativePath());
    if (!document || document->numPages() != pageCount_) {
        return {};
    }
    std::vector<QSizeF> sizes(pageCount_);
    // In order: poppler finds a page by walking the page tree up to it, and keeps what it walked.
    for (int index = 0; index < pageCount_; ++index) {
        if (stop && stop()) {
            return {};
        }
        sizes[index] = SizeOf(*document, index);
    }
    // Loaded all the same: the renders to come use it, and it knows where every page is.
    renderSource_->Give(std::move(document), pageCount_ - 1);
    return sizes;
}

void PdfDocument::setPageSizes(std::vector<QSizeF> sizes) {
    if (static_cast<int>(sizes.size()) != pageCount_ || unmeasured_ == 0) {
        return;
    }
    pageSizes_ = std::move(sizes);
    unmeasured_ = 0;
}

PdfDocument::~PdfDocument() {
    ReleaseBeside(std::shared_ptr<Poppler::Document>(std::move(document_)));
    ReleaseBeside(std::move(renderSource_));
}

Poppler::Document* PdfDocument::TextDocument() {
    if (!document_ && renderSource_) {
        document_ = renderSource_->Take();
    }
    return document_.get();
}

PdfPage PdfDocument::pageAtIndex(int index) {
    if (index < 0 || index >= pageCount_) {
        return {};
    }
    return PdfPage(shared_from_this(), index);
}

int PdfDocument::indexForPage(const PdfPage& page) const {
    if (page.isNull() || page.document().get() != this) {
        return -1;
    }
    return page.index();
}

QSizeF PdfDocument::pageSize(int index) const {
    if (index < 0 || index >= pageCount_) {
        return {};
    }
    return pageSizes_[index].isEmpty() ? provisional_ : pageSizes_[index];
}

std::shared_ptr<const PdfTextLayout> PdfDocument::textLayout(int index) {
    if (index < 0 || index >= pageCount_) {
        return std::make_shared<const PdfTextLayout>();
    }
    if (std::shared_ptr<const PdfTextLayout> kept = KeptLayout(index)) {
        return kept;
    }
    std::lock_guard<std::mutex> lock(mutex_);
    return Keep(index, ReadLayout(TextDocument(), index));
}

std::shared_ptr<const PdfTextLayout> PdfDocument::KeptLayout(int index) {
    std::lock_guard<std::mutex> lock(cacheMutex_);
    if (layouts_[index]) {
        UseLayout(index);
    }
    return layouts_[index];
}

std::shared_ptr<const PdfTextLayout> PdfDocument::Keep(int index, std::shared_ptr<const PdfTextLayout> layout) {
    std::lock_guard<std::mutex> lock(cacheMutex_);
    if (!layouts_[index]) {
        layouts_[index] = std::move(layout);
    }
    std::shared_ptr<const PdfTextLayout> kept = layouts_[index];
    UseLayout(index);
    return kept;
}

void PdfDocument::UseLayout(int index) {
    std::erase(layoutsInUse_, index);
    layoutsInUse_.push_back(index);
    if (static_cast<int>(layoutsInUse_.size()) <= kKeptLayouts) {
        return;
    }
    const int oldest = layoutsInUse_.front();
    layoutsInUse_.erase(layoutsInUse_.begin());
    if (!texts_->contains(oldest)) {
        texts_->keep(oldest, PdfPageTexts::Page(layouts_[oldest]->text()));
    }
    layouts_[oldest].reset();
}

std::optional<PdfPageTexts::Page> PdfDocument::KeptText(int index) {
    std::shared_ptr<const PdfTextLayout> layout;
    {
        std::lock_guard<std::mutex> lock(cacheMutex_);
        if (std::optional<PdfPageTexts::Page> kept = texts_->page(index)) {
            return kept;
        }
        layout = layouts_[index];
    }
    return layout ? std::optional(PdfPageTexts::Page(layout->text())) : std::nullopt;
}

void PdfDocument::KeepText(int index, const PdfPageTexts::Page& page) {
    std::lock_guard<std::mutex> lock(cacheMutex_);
    texts_->keep(index, page);
}

qint64 PdfDocument::keptTextBytes() {
    std::lock_guard<std::mutex> lock(cacheMutex_);
    qint64 bytes = texts_->bytes();
    for (int index : layoutsInUse_) {
        bytes += texts_->contains(index) ? 0 : BytesOf(layouts_[index]->text());
    }
    return bytes;
}

void PdfDocument::setTextBudgetForTests(std::shared_ptr<PdfTextBudget> budget) {
    std::lock_guard<std::mutex> lock(cacheMutex_);
    texts_ = std::make_unique<PdfTextBudget::Share>(std::move(budget), pageCount_);
}

int PdfDocument::keptLayouts() {
    std::lock_guard<std::mutex> lock(cacheMutex_);
    return static_cast<int>(layoutsInUse_.size());
}

void PdfDocument::SetPauseBeforeReadingForTests(void (*pause)(int index)) {
    pauseBeforeReading = pause;
}

PdfSelection PdfDocument::findStringFromSelection(const QString& text, const PdfSelection& start, int options,
                                                  const std::function<bool()>& stop,
                                                  const std::function<void(int)>& reaching) {
    if (!start.isNull() && start.document().get() == this) {
        const PdfSelection::Range& last = start.ranges().last();
        return FindFrom(text, last.page, last.end, options, stop, reaching);
    }
    return FindFrom(text, 0, 0, options, stop, reaching);
}

PdfSelection PdfDocument::findStringFromPage(const QString& text, int pageIndex, int options,
                                             const std::function<bool()>& stop,
                                             const std::function<void(int)>& reaching) {
    return FindFrom(text, std::max(0, pageIndex), 0, options, stop, reaching);
}

PdfSelection PdfDocument::FindFrom(const QString& text, int page, int from, int options,
                                   const std::function<bool()>& stop, const std::function<void(int)>& reaching) {
    if (text.isEmpty() || pageCount_ == 0) {
        return {};
    }
    Qt::CaseSensitivity sensitivity = (options & kPdfFindCaseInsensitive) ? Qt::CaseInsensitive : Qt::CaseSensitive;
    const bool literal = (options & kPdfFindLiteral) != 0;
    // Taken at the first page whose text is to be read, and given back for the renders at the end.
    PopplerDocument reader;
    bool taken = false;
    int walked = -1;
    const auto read = [&](int index) {
        if (!std::exchange(taken, true)) {
            reader = renderSource_->Take(index, &walked);
        }
        if (void (*pause)(int) = pauseBeforeReading.load()) {
            pause(index);
        }
        walked = std::max(walked, index);
        return ReadLayout(reader.get(), index);
    };
    PdfSelection found;
    for (; page < pageCount_ && found.isNull() && !(stop && stop()); ++page, from = 0) {
        if (reaching) {
            reaching(page);
        }
        std::optional<PdfPageTexts::Page> pageText = KeptText(page);
        std::shared_ptr<const PdfTextLayout> layout;
        if (!pageText) {
            layout = read(page);
            pageText = PdfPageTexts::Page(layout->text());
            KeepText(page, *pageText);
        }
        if (const auto [begin, end] = FindIn(*pageText, text, from, sensitivity, literal); begin >= 0) {
            // The hit is shown with the boxes of its page's characters: read here, not by the window.
            if (!KeptLayout(page)) {
                Keep(page, layout ? std::move(layout) : read(page));
            }
            found = PdfSelection(shared_from_this(), {{page, begin, end}});
        }
    }
    if (reader) {
        renderSource_->Give(std::move(reader), walked);
    }
    return found;
}

QImage PdfDocument::renderPage(int index, double xres, double yres, bool antialias, const std::atomic<bool>* cancel,
                               bool* aborted) {
    if (aborted != nullptr) {
        *aborted = false;
    }
    if (!renderSource_ || index < 0 || index >= pageCount_) {
        return {};
    }
    return renderSource_->Render(
        index, xres, yres, antialias, [cancel] { return cancel != nullptr && cancel->load(); }, aborted);
}

}  // namespace platform
