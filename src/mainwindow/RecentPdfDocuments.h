#pragma once

#include <QDateTime>
#include <QString>
#include <memory>
#include <vector>

namespace platform {
class PdfDocument;
}

/// The PDF documents a main window opened last, so that going back to a dictionary shows its page without
/// opening its book again, and the files that could not be opened, so that a broken file (which can take
/// poppler seconds to refuse) is not opened again while it stays as it is. Bounded: the documents of the
/// last few books only, the most recently used first.
class RecentPdfDocuments {
  public:
    explicit RecentPdfDocuments(int maxDocuments = 4) : maxDocuments_(maxDocuments) {}

    /// The open document of that file, if it is kept and the file has not changed since (and marks it
    /// used); else null.
    std::shared_ptr<platform::PdfDocument> Find(const QString& path);
    /// True when the file, as it is now (same size, same time of change), could not be opened before.
    bool KnownToFail(const QString& path) const;
    /// Keeps an opened document (or, when it is not open, remembers its file as one that fails). A document
    /// no longer kept is not let go here: see ReleaseDropped.
    void Keep(const std::shared_ptr<platform::PdfDocument>& document);
    /// Lets go of the documents no longer kept, in a worker thread. Freeing a long book takes milliseconds
    /// of processor time: the window calls this once the page it asked for is on screen, so that the
    /// freeing neither holds up the window nor takes the processor from that page's render.
    void ReleaseDropped();

    int Count() const { return static_cast<int>(documents_.size()); }

  private:
    /// A file as it stands: its resolved path, size and time of change.
    struct Identity {
        QString path;
        qint64 size = -1;
        QDateTime modified;
        bool operator==(const Identity&) const = default;
    };
    static Identity IdentityOf(const QString& path);

    int maxDocuments_;
    struct Kept {
        Identity identity;
        std::shared_ptr<platform::PdfDocument> document;
    };
    std::vector<Kept> documents_;
    std::vector<Identity> failures_;
    std::vector<std::shared_ptr<platform::PdfDocument>> dropped_;
};
