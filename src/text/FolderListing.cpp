#include "text/Fi_Module.h"
#include "text/NumberText.h"
#include "text/ResolvedEntry.h"

#include "platform/PlatformErrors.h"

#include <QByteArray>
#include <algorithm>

namespace Fi_Module {
namespace {

constexpr qint64 kNoNumberKey = 1000000;

/// A name keys by the number it begins with, truncated toward zero: "2b Late" keys 2, "-3 Notes" -3,
/// "0 Intro" 0. A name that does not begin with a number keys 1000000, unless it begins with "0".
qint64 SortKey(const QString& name) {
    const double value = NumberText::Val(name);
    if (value == 0 && !name.startsWith(QLatin1Char('0'))) {
        return kNoNumberKey;
    }
    return NumberText::LeadingInteger(name);
}

struct Keyed {
    qint64 key;
    QByteArray name;
    qsizetype index;
};

/// Orders by key, names in byte order among equal keys, and the given order among equal names.
template <typename List, typename NameOf>
void SortByLeadingNumber(List& items, NameOf nameOf) {
    std::vector<Keyed> keyed;
    keyed.reserve(static_cast<size_t>(items.size()));
    for (qsizetype i = 0; i < static_cast<qsizetype>(items.size()); ++i) {
        const QString name = nameOf(items[static_cast<size_t>(i)]);
        keyed.push_back({SortKey(name), name.toUtf8(), i});
    }
    std::stable_sort(keyed.begin(), keyed.end(), [](const Keyed& a, const Keyed& b) {
        if (a.key != b.key) {
            return a.key < b.key;
        }
        return a.name < b.name;
    });
    List sorted;
    sorted.reserve(items.size());
    for (const Keyed& k : keyed) {
        sorted.push_back(items[static_cast<size_t>(k.index)]);
    }
    items = std::move(sorted);
}

QString NameOfPath(const QString& path) {
    const FolderItem item(path);
    return item.IsNull() ? QString() : item.Name();
}

}  // namespace

void mFiMod_SortFiArray(std::vector<FolderItem>& items) {
    SortByLeadingNumber(items, [](const FolderItem& item) { return item.Name(); });
}

void mFiMod_SortFiArray(QStringList& items) {
    SortByLeadingNumber(items, NameOfPath);
}

void mFiMod_SortFiArray(QFileInfoList& items) {
    SortByLeadingNumber(items, [](const QFileInfo& info) { return NameOfPath(info.filePath()); });
}

void mFiMod_MakeDirFiArray_Directory(const FolderItem& folder, std::vector<FolderItem>& items, bool asIs) {
    items.clear();
    if (folder.IsNull()) {
        throw platform::NilObjectException(QStringLiteral("mFiMod_MakeDirFiArray_Directory: no folder"));
    }
    for (const FolderItem& entry : folder.Entries()) {
        // Taken as it stands, a link is a link and not a folder, even when it points to one.
        const FolderItem item = asIs ? entry : detail::ResolvedEntry(entry);
        if (item.Visible() && item.Directory() && !item.Alias()) {
            items.push_back(item);
        }
    }
    mFiMod_SortFiArray(items);
}

void mFiMod_MakeDirFiArray_Directory(const QString& folderPath, QStringList& items, bool asIs) {
    items.clear();
    std::vector<FolderItem> found;
    mFiMod_MakeDirFiArray_Directory(FolderItem(folderPath), found, asIs);
    for (const FolderItem& item : found) {
        items << item.NativePath();
    }
}

void mFiMod_MakeDirFiArray_Directory(const QFileInfo& folder, QFileInfoList& items, bool asIs) {
    items.clear();
    std::vector<FolderItem> found;
    mFiMod_MakeDirFiArray_Directory(folder.filePath().isEmpty() ? FolderItem() : FolderItem(folder), found, asIs);
    for (const FolderItem& item : found) {
        items << item.Info();
    }
}

}  // namespace Fi_Module
