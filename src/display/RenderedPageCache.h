#pragma once

#include <QImage>
#include <QSize>
#include <QtGlobal>
#include <list>

/// What a rendered page was made for: a page of a document at a pixel size, with or without anti-aliasing.
struct RenderKey {
    quint64 document = 0;  ///< the document's serial number
    int page = -1;
    QSize pixelSize;
    bool antialias = false;
    bool operator==(const RenderKey&) const = default;
};

/// The few pages rendered last, the most recently used first. Bounded both in pages and in bytes, so a
/// book of thousands of pages never fills the memory, whatever the page size.
class RenderedPageCache {
  public:
    explicit RenderedPageCache(int maxPages = 6, qint64 maxBytes = 256LL * 1024 * 1024)
        : maxPages_(maxPages), maxBytes_(maxBytes) {}

    /// The picture for exactly that key (and marks it used), or a null image.
    QImage Find(const RenderKey& key);
    bool Contains(const RenderKey& key) const;
    /// Any picture of that page of that document, whatever its size (for drawing while the right size renders).
    QImage FindAnySize(quint64 document, int page) const;
    /// Adds a picture as the most recently used, or (recent false) as the first to go when room is needed.
    void Insert(const RenderKey& key, const QImage& image, bool recent = true);
    void Clear();

    int Count() const { return static_cast<int>(entries_.size()); }
    qint64 Bytes() const { return bytes_; }
    int MaxPages() const { return maxPages_; }
    qint64 MaxBytes() const { return maxBytes_; }

  private:
    struct Entry {
        RenderKey key;
        QImage image;
    };
    void Trim();

    int maxPages_;
    qint64 maxBytes_;
    qint64 bytes_ = 0;
    std::list<Entry> entries_;
};
