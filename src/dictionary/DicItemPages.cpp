// Lookup, paging and page files of an open dictionary.
#include "dictionary/DicItem.h"
#include "dictionary/HeadwordOrder.h"
#include "dictionary/PageEntry.h"
#include "platform/PlatformErrors.h"

#include <algorithm>
#include <utility>

QString DicItem::Search() {
    // One forward pass. last is the latest non-empty headword seen; it starts at 0, so a key before
    // every headword lands on entry 0 whatever that entry's headword is.
    CurrentNum = -1;
    int last = 0;
    int outcome = 0;
    const int count = static_cast<int>(HeadWords.size());
    for (int i = 0; i < count; ++i) {
        const QString& headword = HeadWords[i];
        outcome = dictionary::CompareHeadwords(headword, SearchWord);
        if (outcome == 0) {
            CurrentNum = i;
        } else if (outcome > 0) {
            CurrentNum = last + 1;
            break;
        }
        if (!headword.isEmpty()) {
            last = i;
        }
    }
    if (outcome > 0) {
        CurrentNum = std::max(0, CurrentNum - 1);
    } else if (outcome < 0) {
        for (int i = count - 1; i >= 0; --i) {
            if (!HeadWords[i].isEmpty()) {
                CurrentNum = i;
                break;
            }
        }
    }

    if (CurrentNum < 0 || CurrentNum >= DicImage.size()) {
        CurrentNum = -1;
        return QStringLiteral("No reusult.");
    }
    GetPictureFi(DicImage[CurrentNum]);
    return QStringLiteral("◆ ORIGINAL SEARCH ◆ word: ") + SearchWord + QStringLiteral("; hit: ") +
           HeadWords[CurrentNum] + QStringLiteral("; Image: ") + DicImage[CurrentNum] + QLatin1Char(' ') +
           QString::number(PdfPageNum);
}

FolderItem DicItem::PageFile(const QString& filePart) const {
    if (filePart.isEmpty()) {
        return {};  // an empty page entry names no file: nothing is shown
    }
    // A name with "/" names a file in a sub-folder of mImg (which usually does not exist); nothing may
    // lead out of mImg.
    if (filePart.startsWith(QLatin1Char('/')) || filePart == QLatin1String(".") ||
        filePart.split(QLatin1Char('/')).contains(QLatin1String(".."))) {
        throw platform::NilObjectException(
            QStringLiteral("The page entry \"%1\" names no file in \"%2\".").arg(filePart, mImg.NativePath()));
    }
    if (filePart.contains(QLatin1Char('/'))) {
        return FolderItem(mImg.NativePath() + QLatin1Char('/') + filePart);
    }
    return FolderItem(mImg.Child(filePart).NativePath());
}

void DicItem::GetPictureFi(const QString& entry) {
    PictureInArchive = ArchivePicture();
    if (!DicImageIsZip) {
        const qsizetype hash = entry.indexOf(QLatin1Char('#'));
        if (hash >= 0) {
            PdfPageMode = true;
            PdfPageNum = dictionary::PageNumberFromText(entry.mid(hash + 1).section(QLatin1Char('#'), 0, 0));
        } else {
            PdfPageMode = false;
            PdfPageNum = 1;
        }
        PictureFi = PageFile(dictionary::FilePartOf(entry));
        return;
    }

    PdfPageMode = false;
    PdfPageNum = 1;
    // The main window may set the flag itself; without an archive to read there is no page to extract.
    if (!ZipDic || ZipDic->Count() == 0) {
        throw platform::NilObjectException(
            QStringLiteral("The page entry \"%1\" names a zip archive, but \"%2\" holds none.")
                .arg(entry, mImg.NativePath()));
    }
    QString zipEntryName;
    if (dictionary::IsBareArchiveName(entry)) {
        // Bare names suit a dictionary of one archive: the reader already open is used, whatever
        // archive it reads, so paging does not reopen the archive at every page.
        const QString& key = ZipDic->Key(0);
        zipEntryName = key + QLatin1Char('/') + entry;
        if (!MyUnZipMBS) {
            MyUnZipMBS = OpenArchive(ZipDic->Lookup(key));
        }
    } else {
        const dictionary::ArchivePage page = dictionary::ParseArchiveSeparatorForm(entry);
        if (!ZipDic->HasKey(page.base)) {
            throw platform::NilObjectException(QStringLiteral("The page entry \"%1\" names the archive \"%2\", which "
                                                              "is not in \"%3\".")
                                                   .arg(entry, page.base, mImg.NativePath()));
        }
        MyUnZipMBS.reset();
        MyUnZipMBS = OpenArchive(ZipDic->Lookup(page.base));
        zipEntryName = page.entryName;
    }
    FindArchivePage(zipEntryName);
}

void DicItem::FindArchivePage(const QString& zipEntryName) {
    const QString stored = MyUnZipMBS->FindEntry(zipEntryName);
    const QString outputName =
        DicName + zipEntryName.section(QLatin1Char('/'), 0, 0) + zipEntryName.section(QLatin1Char('/'), 1, 1);
    const FolderItem target = platform::ZipExtractionFolder().ExactChild(outputName);
    // An entry the archive does not hold leaves nothing to extract: PictureFi then names a page that does
    // not exist, and the window shows nothing rather than an older page.
    if (!stored.isEmpty() && !stored.endsWith(QLatin1Char('/'))) {
        // A name that would lead out of the extraction folder is refused at once, as its extraction would be.
        if (!platform::ZipArchive::IsSafeEntryName(stored)) {
            platform::ThrowPageNotExtracted(stored, MyUnZipMBS->File(),
                                            QStringLiteral("unsafe entry name \"%1\"").arg(stored));
        }
        PictureInArchive = ArchivePicture{MyUnZipMBS->File(), stored, outputName};
    }
    PictureFi = target;
}

void DicItem::ExtractPictureNow() {
    if (!PictureInArchive.IsNull()) {
        ExtractPictureNow(platform::PrepareZipExtractionFolder());
    }
}

void DicItem::ExtractPictureNow(const FolderItem& folder) {
    if (PictureInArchive.IsNull()) {
        return;
    }
    const ArchivePicture page = std::exchange(PictureInArchive, ArchivePicture());
    // The reader kept open serves when it reads that archive, as it does right after GetPictureFi.
    if (MyUnZipMBS && MyUnZipMBS->File().NativePath() == page.archive.NativePath()) {
        PictureFi = platform::ExtractArchivePage(*MyUnZipMBS, page.entry, folder, page.target);
    } else {
        PictureFi = platform::ExtractArchivePage(platform::ZipArchive(page.archive), page.entry, folder, page.target);
    }
}

FolderItem DicItem::NextPageFile() const {
    if (DicImageIsZip || PdfPageMode || CurrentNum < 0 || CurrentNum + 1 >= DicImage.size()) {
        return {};
    }
    const QString& next = DicImage[CurrentNum + 1];
    if (next.contains(QLatin1Char('#'))) {
        return {};
    }
    try {
        return PageFile(dictionary::FilePartOf(next));
    } catch (const platform::NilObjectException&) {
        return {};  // told when the reader steps onto it, not before
    }
}

bool DicItem::PrevAndNextPage(int code) {
    if (PdfPageMode || DicImage.isEmpty()) {
        return false;
    }
    const int before = CurrentNum;
    const int lastIndex = static_cast<int>(DicImage.size()) - 1;
    // A current page far outside DicImage (the list shrank under it, or a stray value) is first brought
    // next to it, so stepping by one can never overflow; the result is the same as from the far value.
    const int current = std::clamp(CurrentNum, -1, lastIndex + 1);
    int next = current;
    switch (code) {
        case 0:
            next = std::max(0, current - 1);
            break;
        case 1:
            next = std::min(lastIndex, current + 1);
            break;
        case 6:
            next = 0;
            break;
        case 7:
            next = lastIndex;
            break;
        default:
            return false;
    }
    // A current page outside DicImage (the list shrank under it) steps to the nearest real entry.
    CurrentNum = std::clamp(next, 0, lastIndex);
    if (CurrentNum == before) {
        return false;
    }
    GetPictureFi(DicImage[CurrentNum]);
    return true;
}

QString DicItem::TreatTOC(int index) {
    if (index < 0 || index >= TOC.size()) {
        throw platform::OutOfBoundsException(QStringLiteral("contents line %1 of %2").arg(index).arg(TOC.size()));
    }
    const QString line = TOC[index];
    const QString entry = line.section(QLatin1Char('\t'), 0, 0);
    for (int i = 0; i < DicImage.size(); ++i) {
        if (DicImage[i].compare(entry, Qt::CaseInsensitive) == 0) {
            CurrentNum = i;
        }
    }
    GetPictureFi(entry);
    return line;
}

FolderItem DicItem::ReturnErrata() const {
    if (CurrentNum < 0 || CurrentNum >= DicImage.size()) {
        return {};
    }
    const QString& entry = DicImage[CurrentNum];
    if (!PimgDic.HasKey(entry)) {
        return {};
    }
    const QString& path = PimgDic.Lookup(entry);
    return path.isEmpty() ? FolderItem() : FolderItem(path);
}
