/*
 * Wraps one absolute, cleaned path and asks QFileInfo, QDir and QFile about the item there on each
 * call, caching nothing. An empty path is the null item, and methods that need a path throw
 * NilObjectException on it. Entries sorts names with NameLess, and Child, Count, TrueItem, Item,
 * VisibleEntries and DeleteTree build on it, so they share one order and re-read the folder each
 * time.
 */
#include "platform/FolderItem.h"

#include "platform/PlatformErrors.h"
#include "platform/WholeFileWriter.h"

#include <QDir>
#include <QFile>
#include <algorithm>

FolderItem::FolderItem(const QString& nativePath) {
    // An empty path stays empty, keeping the item null; any other is made absolute against the
    // working folder and cleaned, so foo/../bar becomes <cwd>/bar.
    if (!nativePath.isEmpty()) {
        path_ = QDir::cleanPath(QDir(nativePath).absolutePath());
    }
}

void FolderItem::RequireNotNull(const char* operation) const {
    if (IsNull()) {
        throw platform::NilObjectException(
            QStringLiteral("FolderItem.%1 on a null item").arg(QLatin1String(operation)));
    }
}

QString FolderItem::Name() const {
    RequireNotNull("Name");
    // QFileInfo gives the root an empty file name, so the root is named by its path.
    if (path_ == QLatin1String("/")) {
        return path_;
    }
    return QFileInfo(path_).fileName();
}

bool FolderItem::Exists() const {
    RequireNotNull("Exists");
    QFileInfo info(path_);
    // exists() follows links, so a dangling link would read as missing; isSymLink keeps it
    // present.
    return info.exists() || info.isSymLink();
}

bool FolderItem::Visible() const {
    return !Name().startsWith(QLatin1Char('.'));
}

bool FolderItem::Directory() const {
    RequireNotNull("Directory");
    return QFileInfo(path_).isDir();
}

bool FolderItem::Alias() const {
    RequireNotNull("Alias");
    return QFileInfo(path_).isSymLink();
}

qint64 FolderItem::Length() const {
    RequireNotNull("Length");
    return QFileInfo(path_).size();
}

FolderItem FolderItem::Parent() const {
    if (IsNull() || path_ == QLatin1String("/")) {
        return {};
    }
    return FolderItem(QFileInfo(path_).path());
}

FolderItem FolderItem::ExactChild(const QString& name) const {
    RequireNotNull("Child");
    // A slash would reach past this folder and an empty name would name the folder itself, so both
    // are refused.
    if (name.isEmpty() || name.contains(QLatin1Char('/'))) {
        throw platform::NilObjectException(QStringLiteral("no item can be formed for the child \"%1\"").arg(name));
    }
    return FolderItem(path_ + QLatin1Char('/') + name);
}

FolderItem FolderItem::Child(const QString& name) const {
    FolderItem exact = ExactChild(name);
    if (exact.Exists()) {
        return exact;
    }
    for (const FolderItem& entry : Entries()) {
        if (entry.Name().compare(name, Qt::CaseInsensitive) == 0) {
            return entry;
        }
    }
    return exact;
}

bool FolderItem::NameLess(const QString& a, const QString& b) {
    // Plain byte order of the UTF-8 text puts capitals before small letters: B (0x42) before a
    // (0x61).
    return a.toUtf8() < b.toUtf8();
}

std::vector<FolderItem> FolderItem::Entries() const {
    RequireNotNull("Entries");
    std::vector<FolderItem> items;
    QDir dir(path_);
    if (!QFileInfo(path_).isDir()) {
        return items;
    }
    QStringList names = dir.entryList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot);
    std::sort(names.begin(), names.end(), NameLess);
    items.reserve(names.size());
    for (const QString& name : names) {
        items.emplace_back(path_ + QLatin1Char('/') + name);
    }
    return items;
}

std::vector<FolderItem> FolderItem::VisibleEntries() const {
    std::vector<FolderItem> items = Entries();
    std::erase_if(items, [](const FolderItem& item) { return !item.Visible(); });
    return items;
}

int FolderItem::Count() const {
    return static_cast<int>(Entries().size());
}

FolderItem FolderItem::TrueItem(int index) const {
    std::vector<FolderItem> items = Entries();
    // Indices run from 1: in a folder of 3 entries, 1 to 3 are valid, and 0 or 4 throw.
    if (index < 1 || index > static_cast<int>(items.size())) {
        throw platform::OutOfBoundsException(
            QStringLiteral("item %1 of a folder of %2 entries").arg(index).arg(items.size()));
    }
    return items[static_cast<size_t>(index - 1)];
}

FolderItem FolderItem::Item(int index) const {
    FolderItem item = TrueItem(index);
    QFileInfo info(item.NativePath());
    if (info.isSymLink()) {
        QString target = info.canonicalFilePath();
        // A dangling link has no canonical path, so the link itself is returned.
        if (!target.isEmpty()) {
            return FolderItem(target);
        }
    }
    return item;
}

bool FolderItem::CreateAsFolder() const {
    RequireNotNull("CreateAsFolder");
    return QDir().mkpath(path_) && QFileInfo(path_).isDir();
}

bool FolderItem::Delete() const {
    RequireNotNull("Delete");
    QFileInfo info(path_);
    // A link to a folder goes to QFile::remove, so the link goes and its target is untouched.
    if (info.isDir() && !info.isSymLink()) {
        return QDir().rmdir(path_);
    }
    return QFile::remove(path_);
}

bool FolderItem::DeleteTree() const {
    RequireNotNull("DeleteTree");
    QFileInfo info(path_);
    if (!info.isDir() || info.isSymLink()) {
        return Delete();
    }
    bool ok = true;
    for (const FolderItem& entry : Entries()) {
        // Each entry is tried after a failure; the failure is kept, and removing the folder itself
        // is still attempted.
        ok = entry.DeleteTree() && ok;
    }
    return Delete() && ok;
}

FolderItem FolderItem::CopyFileTo(const FolderItem& destinationFolder) const {
    RequireNotNull("CopyFileTo");
    destinationFolder.RequireNotNull("CopyFileTo");
    FolderItem target = destinationFolder.ExactChild(Name());
    const QFileInfo source(path_);
    const QFileInfo existing(target.NativePath());
    // canonicalFilePath resolves links on both sides, so a target that is the source under another
    // path is caught.
    if (existing.exists() && existing.canonicalFilePath() == source.canonicalFilePath()) {
        return target;  // copying a file onto itself: deleting the target first would lose it
    }
    // A failed copy leaves any older file of that name as it was; a link at the name is replaced.
    QString failure;
    return platform::CopyWholeFile(path_, target.NativePath(), failure) ? target : FolderItem();
}

bool FolderItem::Rename(const QString& newName) {
    RequireNotNull("Rename");
    // The root's Parent is the null item, whose ExactChild throws; path_ changes only after the
    // rename succeeded.
    FolderItem target = Parent().ExactChild(newName);
    if (!QFile::rename(path_, target.NativePath())) {
        return false;
    }
    path_ = target.path_;
    return true;
}
