#pragma once

#include "platform/FolderItem.h"

#include <QObject>
#include <functional>
#include <memory>

namespace platform {

class PdfDocument;

/// Opens PDF documents in threads of their own, so that the window never waits for poppler: reading a big
/// book's cross-reference table takes tens of milliseconds, and a broken file can take poppler seconds to
/// refuse. The document comes back on the opener's thread as soon as the page asked for is measured; the
/// other pages are then measured in the same thread, at the system's idle priority, out of the way of the
/// page's render.
class PdfOpener : public QObject {
    Q_OBJECT
  public:
    explicit PdfOpener(QObject* parent = nullptr);
    /// An opening still under way delivers nothing once the opener is gone.
    ~PdfOpener() override;

    using Opened = std::function<void(std::shared_ptr<PdfDocument>)>;
    /// Opens the file for the page of that index (from 0) and hands the document (not open when the file
    /// cannot be read as a PDF) to done, on this object's thread, from its event loop.
    void Open(const FolderItem& file, int pageIndex, Opened done);
    /// How many openings have not delivered yet.
    int Pending() const { return pending_; }

  private:
    struct Shared;
    std::shared_ptr<Shared> shared_;
    int pending_ = 0;
};

}  // namespace platform
