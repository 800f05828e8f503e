#include "mainwindow/PdfPageEntry.h"

#include "dictionary/DicItem.h"
#include "dictionary/PageEntry.h"

namespace pdf_page_entry {

int IndexOf(const DicItem& item, const QString& fileName, int pageNumber) {
    for (int i = 0; i < item.DicImage.size(); ++i) {
        const QString& entry = item.DicImage[i];
        const int hash = entry.indexOf(QLatin1Char('#'));
        if (hash < 0 || dictionary::FilePartOf(entry).compare(fileName, Qt::CaseInsensitive) != 0) {
            continue;
        }
        if (dictionary::PageNumberFromText(entry.mid(hash + 1)) == pageNumber) {
            return i;
        }
    }
    return -1;
}

int NeighbourInAnotherFile(const DicItem& item, int index, int code) {
    const QStringList& entries = item.DicImage;
    const int size = static_cast<int>(entries.size());
    if (index < 0 || index >= size) {
        return -1;
    }
    // In the two-section form every page is listed twice, the second half starting again at the first
    // page: a step must not cross from one half into the other.
    int first = 0;
    int end = size;
    if (size % 2 == 0 && size > 0 && entries[size / 2].compare(entries[0], Qt::CaseInsensitive) == 0) {
        first = index < size / 2 ? 0 : size / 2;
        end = index < size / 2 ? size / 2 : size;
    }
    const int neighbour = code == 0 ? index - 1 : index + 1;
    if (neighbour < first || neighbour >= end) {
        return -1;
    }
    const QString here = dictionary::FilePartOf(entries[index]);
    const QString there = dictionary::FilePartOf(entries[neighbour]);
    return here.compare(there, Qt::CaseInsensitive) == 0 ? -1 : neighbour;
}

}  // namespace pdf_page_entry
