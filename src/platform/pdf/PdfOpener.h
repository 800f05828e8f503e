#pragma once

#include "platform/BackgroundJob.h"
#include "platform/FolderItem.h"

#include <QObject>
#include <functional>
#include <memory>
#include <optional>

namespace platform {

class PdfDocument;

/// Opens PDF documents beside the window (platform::RunBeside), so that the window never waits for
/// poppler: reading a big book's cross-reference table takes tens of milliseconds, and a broken file can
/// take poppler seconds to refuse. The document comes back on the opener's thread as soon as the page
/// asked for is measured; the view measures the other pages afterwards.
///
/// poppler cannot be told to stop an opening, so openings are bounded instead: one at a time per opener
/// (a window), a few at a time in the whole program (JobLimit::Opening). A request made while the opener's
/// opening runs waits for its end, and a newer request replaces the one waiting (whose done is never
/// called). Every opening ends with done, also one that failed. Nothing waits for an opening: an opener
/// that goes away leaves its opening to run on, and its document goes nowhere.
class PdfOpener : public QObject {
    Q_OBJECT
  public:
    explicit PdfOpener(QObject* parent = nullptr);
    ~PdfOpener() override;

    using Opened = std::function<void(std::shared_ptr<PdfDocument>)>;
    /// Opens the file for the page of that index (from 0) and hands the document (not open when the file
    /// cannot be read as a PDF, or poppler failed on it) to done, on this object's thread, from its event
    /// loop.
    void Open(const FolderItem& file, int pageIndex, Opened done);

    /// For tests: runs in the opening's thread before poppler reads the file (a test holds an opening
    /// there as a slow book would). Set and cleared on the window thread; an opening keeps the one it began
    /// with.
    static void SetBeforeLoadForTests(std::function<void(const FolderItem& file)> hook);

  private:
    struct Request {
        FolderItem file;
        int pageIndex = 0;
        Opened done;
    };
    void Start();
    void Finished(std::shared_ptr<PdfDocument> document);

    std::optional<Request> opening_;  ///< the request whose opening runs or waits for its turn
    std::optional<Request> waiting_;  ///< the request asked for after it
    Job job_;
};

}  // namespace platform
