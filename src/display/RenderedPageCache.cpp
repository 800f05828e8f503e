/*
 * Entries are kept in a list ordered most recently used first, and every lookup scans it. Find
 * moves a hit to the front. Insert drops any entry with the same key, then trims from the back, so
 * bytes_ stays equal to the sum of the image sizes held.
 */
#include "display/RenderedPageCache.h"

QImage RenderedPageCache::Find(const RenderKey& key) {
    for (auto it = entries_.begin(); it != entries_.end(); ++it) {
        if (it->key == key) {
            // splice relinks the node without copying its image, which makes it the most recently
            // used entry.
            entries_.splice(entries_.begin(), entries_, it);
            return entries_.front().image;
        }
    }
    return {};
}

bool RenderedPageCache::Contains(const RenderKey& key) const {
    for (const Entry& entry : entries_) {
        if (entry.key == key) {
            return true;
        }
    }
    return false;
}

// The first match is the most recently used of that page's sizes.
QImage RenderedPageCache::FindAnySize(quint64 document, int page) const {
    for (const Entry& entry : entries_) {
        if (entry.key.document == document && entry.key.page == page) {
            return entry.image;
        }
    }
    return {};
}

void RenderedPageCache::Insert(const RenderKey& key, const QImage& image, bool recent) {
    for (auto it = entries_.begin(); it != entries_.end(); ++it) {
        if (it->key == key) {
            // Removing the old entry first stops bytes_ from counting the same key twice.
            bytes_ -= it->image.sizeInBytes();
            entries_.erase(it);
            break;
        }
    }
    // An entry that is not recent goes to the back, where it is the first to be trimmed. An empty
    // list takes it at the front either way.
    if (recent || entries_.empty()) {
        entries_.push_front({key, image});
    } else {
        entries_.push_back({key, image});
    }
    bytes_ += image.sizeInBytes();
    Trim();
}

void RenderedPageCache::Clear() {
    entries_.clear();
    bytes_ = 0;
}

void RenderedPageCache::Trim() {
    // The newest entry always stays, even when it alone is over the byte bound: it is the page on screen.
    while (entries_.size() > 1 && (static_cast<int>(entries_.size()) > maxPages_ || bytes_ > maxBytes_)) {
        bytes_ -= entries_.back().image.sizeInBytes();
        entries_.pop_back();
    }
}
