/*
 * Keeps a short most-recent-first list of opened PDF documents and a capped list of files that
 * failed to open, both keyed by resolved path, size and modification time. Documents pushed out or
 * gone stale are not freed on the spot but gathered in dropped_ until ReleaseDropped hands them
 * on.
 */
#include "mainwindow/RecentPdfDocuments.h"

#include "platform/BackgroundJob.h"
#include "platform/pdf/PdfDocument.h"

#include <QFileInfo>
#include <algorithm>

namespace {

// Files that failed, remembered at most: a broken file mended is opened again anyway (its size or time
// changes), so only the last few matter.
constexpr size_t kMaxFailures = 16;

// An existing file resolves through links to its canonical path; a missing one falls back to its
// absolute path, so it still gets a key.
QString Resolved(const QString& path) {
    const QFileInfo info(path);
    const QString canonical = info.canonicalFilePath();
    return canonical.isEmpty() ? info.absoluteFilePath() : canonical;
}

}  // namespace

RecentPdfDocuments::Identity RecentPdfDocuments::IdentityOf(const QString& path) {
    const QFileInfo info(Resolved(path));
    // Size -1 marks a missing file, so a file that appears later no longer matches its old
    // identity.
    return Identity{info.absoluteFilePath(), info.exists() ? info.size() : -1, info.lastModified()};
}

std::shared_ptr<platform::PdfDocument> RecentPdfDocuments::Find(const QString& path) {
    if (path.isEmpty()) {
        return nullptr;
    }
    const Identity wanted = IdentityOf(path);
    auto found = std::find_if(documents_.begin(), documents_.end(),
                              [&wanted](const Kept& kept) { return kept.identity.path == wanted.path; });
    if (found == documents_.end()) {
        return nullptr;
    }
    // Found by path alone, then compared whole: a match moves to the front.
    Kept kept = *found;
    documents_.erase(found);
    if (!(kept.identity == wanted)) {
        dropped_.push_back(std::move(kept.document));
        return nullptr;  // the file changed: its pages may not be those kept
    }
    documents_.insert(documents_.begin(), kept);
    return kept.document;
}

bool RecentPdfDocuments::KnownToFail(const QString& path) const {
    if (path.isEmpty()) {
        return false;
    }
    return std::find(failures_.begin(), failures_.end(), IdentityOf(path)) != failures_.end();
}

void RecentPdfDocuments::Keep(const std::shared_ptr<platform::PdfDocument>& document) {
    if (!document || document->file().IsNull()) {
        return;
    }
    const Identity identity = IdentityOf(document->file().NativePath());
    // A new attempt on a path replaces any earlier record of it, failed or kept, so each path
    // stands at most once in the two lists together.
    std::erase_if(failures_, [&identity](const Identity& failure) { return failure.path == identity.path; });
    for (auto kept = documents_.begin(); kept != documents_.end();) {
        if (kept->identity.path == identity.path) {
            dropped_.push_back(std::move(kept->document));
            kept = documents_.erase(kept);
        } else {
            ++kept;
        }
    }
    if (!document->isOpen()) {
        failures_.insert(failures_.begin(), identity);
        if (failures_.size() > kMaxFailures) {
            failures_.pop_back();
        }
        return;
    }
    documents_.insert(documents_.begin(), Kept{identity, document});
    // One document is added per call, so dropping the last one once keeps the list within
    // maxDocuments_.
    if (documents_.size() > static_cast<size_t>(maxDocuments_)) {
        dropped_.push_back(std::move(documents_.back().document));
        documents_.pop_back();
    }
}

void RecentPdfDocuments::ReleaseDropped() {
    for (std::shared_ptr<platform::PdfDocument>& document : dropped_) {
        platform::ReleaseBeside(std::move(document));
    }
    dropped_.clear();
}
