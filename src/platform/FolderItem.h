#pragma once

#include <QFileInfo>
#include <QString>
#include <QStringList>
#include <vector>

/// The one value type for files and folders. A default-made item is the null item ("none"); an item
/// for a path that does not exist is not null, but its Exists() is false.
///
/// Entries of a folder are listed in a fixed order (names in byte order of their UTF-8 text), since
/// Linux gives none of its own; Count() and Item(i) count every entry, hidden ones included, from 1.
class FolderItem {
  public:
    FolderItem() = default;
    explicit FolderItem(const QString& nativePath);
    explicit FolderItem(const QFileInfo& info) : FolderItem(info.absoluteFilePath()) {}

    bool IsNull() const { return path_.isEmpty(); }
    explicit operator bool() const { return !IsNull(); }
    bool operator==(const FolderItem& other) const { return path_ == other.path_; }

    QString NativePath() const { return path_; }
    QFileInfo Info() const { return QFileInfo(path_); }
    QString Name() const;

    bool Exists() const;
    /// A name that does not begin with "." is visible.
    bool Visible() const;
    bool Directory() const;
    /// A symbolic link.
    bool Alias() const;
    qint64 Length() const;

    /// The folder that holds this item; the null item for the root or the null item.
    FolderItem Parent() const;
    /// The child of that name: the exact name when it exists, else an existing child whose name
    /// differs only in letter case, else the exact name (which then does not exist).
    FolderItem Child(const QString& name) const;
    /// The child of exactly that name, whether or not it exists.
    FolderItem ExactChild(const QString& name) const;

    /// Number of entries of a folder (hidden ones included); 0 for a file or a missing folder.
    int Count() const;
    /// Entry i (from 1) with links resolved to their targets; throws OutOfBoundsException.
    FolderItem Item(int index) const;
    /// Entry i (from 1) as it stands, links not resolved; throws OutOfBoundsException.
    FolderItem TrueItem(int index) const;
    /// Every entry in listing order, links not resolved.
    std::vector<FolderItem> Entries() const;
    /// The visible entries (name not beginning with ".") in listing order.
    std::vector<FolderItem> VisibleEntries() const;

    /// Creates the folder (and missing parents); true when it exists as a folder afterwards.
    bool CreateAsFolder() const;
    /// Deletes a file, a link or an empty folder; true on success.
    bool Delete() const;
    /// Deletes a folder and everything in it without following links out of it.
    bool DeleteTree() const;
    /// Copies this file into a folder under its own name, replacing a file of that name.
    /// Returns the copy, or the null item when the copy failed.
    FolderItem CopyFileTo(const FolderItem& destinationFolder) const;
    /// Renames the item within its folder; true on success.
    bool Rename(const QString& newName);

    /// Names of entries in listing order: plain byte order of the UTF-8 names.
    static bool NameLess(const QString& a, const QString& b);

  private:
    void RequireNotNull(const char* operation) const;
    QString path_;
};
