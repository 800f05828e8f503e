#include "dictionary/DicItem.h"

#include "dictionary/IndexFile.h"
#include "dictionary/IndexFileReplace.h"
#include "dictionary/PageEntry.h"
#include "platform/Dialogs.h"
#include "platform/FolderDescriptor.h"
#include "platform/PdfPageCount.h"
#include "platform/PlatformErrors.h"
#include "text/Fi_Module.h"
#include "text/NumberText.h"
#include "text/StringModule.h"

#include <QFile>
#include <vector>

namespace {

// Page pictures inside an archive, by the extension of their name.
bool IsPictureName(const QString& name) {
    static const QStringList kPictureExtensions{QStringLiteral("png"),  QStringLiteral("jpg"),  QStringLiteral("jpeg"),
                                                QStringLiteral("tiff"), QStringLiteral("tif"),  QStringLiteral("bmp"),
                                                QStringLiteral("gif"),  QStringLiteral("pict"), QStringLiteral("pct")};
    return kPictureExtensions.contains(Fi_Module::mFiMod_GetExtensionFromFileName(name), Qt::CaseInsensitive);
}

bool HasExtension(const FolderItem& item, QLatin1String extension) {
    return Fi_Module::mFiMod_GetExtensionFromFileName(item.Name()).compare(extension, Qt::CaseInsensitive) == 0;
}

/// The page sources of mImg, each list in listing order.
struct PageSources {
    std::vector<FolderItem> pdfs;
    std::vector<FolderItem> archives;
};

PageSources SourcesIn(const FolderItem& mImg) {
    PageSources sources;
    for (const FolderItem& item : mImg.Entries()) {
        if (!item.Visible()) {
            continue;
        }
        if (HasExtension(item, QLatin1String("pdf"))) {
            sources.pdfs.push_back(item);
        } else if (HasExtension(item, QLatin1String("zip"))) {
            sources.archives.push_back(item);
        }
    }
    return sources;
}

// A folder name from VelDicPimg that stays inside mPimg.
bool IsPlainChildName(const QString& name) {
    return !name.isEmpty() && name != QLatin1String(".") && name != QLatin1String("..") &&
           !name.contains(QLatin1Char('/'));
}

}  // namespace

DicItem::DicItem(const FolderItem& folder, bool opened, int fitWidth, std::optional<CountedPdf> counted)
    : counted_(std::move(counted)) {
    if (folder.IsNull()) {
        throw platform::NilObjectException(QStringLiteral("no dictionary folder to open"));
    }
    VelDictionaryFi = folder;
    DicName = folder.Name();

    // A save cut off by a crash is finished before anything is read, so the index files read belong together.
    // A folder that cannot be written (a read-only copy) is read as it stands.
    try {
        dictionary::FinishInterruptedReplace(folder);
    } catch (const platform::PlatformException&) {
    }
    PDFdisplaysize = fitWidth;

    VelDicHeadWord = folder.Child(QStringLiteral("VelDicHeadWord"));
    VelDicImage = folder.Child(QStringLiteral("VelDicImage"));
    VelDicPimg = folder.Child(QStringLiteral("VelDicPimg"));
    VelDicTOC = folder.Child(QStringLiteral("VelDicTOC"));
    mImg = folder.Child(QStringLiteral("mImg"));
    mPimg = folder.Child(QStringLiteral("mPimg"));

    // Read after generating, so the lists hold what the folder holds when the opening ends.
    if (!VelDicHeadWord.Exists()) {
        MakeNecessaryFiles(0, folder);
    }
    if (VelDicHeadWord.Exists()) {
        HeadWords += dictionary::ReadIndexFile(VelDicHeadWord);
    }
    if (!VelDicImage.Exists()) {
        MakeNecessaryFiles(1, folder);
    }
    if (VelDicImage.Exists()) {
        DicImage += dictionary::ReadIndexFile(VelDicImage);
    }
    if (VelDicTOC.Exists()) {
        TOC += dictionary::ReadIndexFile(VelDicTOC);
    }

    ReadErrata();

    const FolderItem formatFile = folder.Child(QStringLiteral("format"));
    if (formatFile.Exists()) {
        PageNumFormat = dictionary::ReadIndexFile(formatFile).value(0);
    }

    language = CheckLanguage(folder);
    if (!opened) {
        mCheckDic();
    }
    mCheckZipDic();
    mSetViewerMode();
}

void DicItem::ReadErrata() {
    PimgDic = {};
    if (!VelDicPimg.Exists()) {
        return;
    }
    const QStringList lines = dictionary::ReadIndexFile(VelDicPimg);
    for (qsizetype i = 0; i < lines.size(); ++i) {
        const QString& line = lines[i];
        const qsizetype tab = line.indexOf(QLatin1Char('\t'));
        if (tab < 0) {
            continue;  // a malformed line names no erratum; it must not keep the whole dictionary from opening
        }
        const QString key = line.left(tab);
        const QString folderName = line.mid(tab + 1).section(QLatin1Char('\t'), 0, 0);
        // A name that would lead out of mPimg gives no erratum page rather than a page elsewhere.
        QString notePath;
        if (IsPlainChildName(folderName)) {
            notePath = mPimg.Child(folderName).Child(QStringLiteral("Note.html")).NativePath();
        }
        PimgDic.Set(key, notePath);
    }
}

QString DicItem::CheckLanguage(const FolderItem& folder) {
    static const char* const kMarkers[] = {"Greek", "Spanish", "Mittelhochdeutsch", "IJUV", "UV"};
    for (const char* marker : kMarkers) {
        const FolderItem child = folder.Child(QLatin1String(marker));
        if (child.Exists()) {
            return child.Name();
        }
    }
    return {};
}

FolderItem DicItem::PdfToCount(const FolderItem& folder) {
    if (folder.IsNull() || (folder.Child(QStringLiteral("VelDicHeadWord")).Exists() &&
                            folder.Child(QStringLiteral("VelDicImage")).Exists())) {
        return {};
    }
    const PageSources sources = SourcesIn(folder.Child(QStringLiteral("mImg")));
    return sources.pdfs.empty() ? FolderItem() : sources.pdfs.front();
}

int DicItem::PagesOf(const FolderItem& pdf) {
    // Both missing index files are written from one count.
    if (!counted_ || counted_->pdf.NativePath() != pdf.NativePath()) {
        counted_ = CountedPdf{pdf, platform::PdfPageCount(pdf)};
    }
    return counted_->pages;
}

void DicItem::MakeNecessaryFiles(int kind, const FolderItem& folder) {
    const PageSources sources = SourcesIn(mImg);
    const std::vector<FolderItem>& pdfs = sources.pdfs;
    const std::vector<FolderItem>& archives = sources.archives;

    QString name;
    qint64 count = 0;
    if (!pdfs.empty()) {
        const int pages = PagesOf(pdfs.front());
        if (pages < 0) {
            // Writing empty index files here would hide the dictionary for good once the PDF is mended.
            throw platform::IOException(
                QStringLiteral("The PDF file \"%1\" cannot be read.").arg(pdfs.front().NativePath()));
        }
        count = pages;
        name = pdfs.front().Name();
    } else if (archives.empty()) {
        platform::MsgBox(QStringLiteral("In `mImg', no appropriate file is not found."));
        return;
    } else {
        const std::unique_ptr<platform::ZipArchive> archive = OpenArchive(archives.front());
        for (const QString& path : archive->EntryNames()) {
            const QStringList parts = path.split(QLatin1Char('/'));
            const QString& last = parts.last();
            // Only pictures are pages: a folder entry ("Atlas/") or a hidden file such as "._001.jpg" would
            // add a page that names no picture, and a folder entry counted last would leave every entry
            // without its extension.
            if (last.isEmpty() || last.startsWith(QLatin1Char('.')) || !IsPictureName(last)) {
                continue;
            }
            name = parts.first() + QLatin1Char('.') + dictionary::SecondDotField(last);
            ++count;
        }
    }

    const QString run = StringModule::mStrMod_GetFormatOfNumber(count);
    QStringList lines;
    lines.reserve(static_cast<qsizetype>(count * 2));
    if (kind == 1) {
        for (qint64 i = 1; i <= count; ++i) {
            lines << name + QLatin1Char('#') + NumberText::FormatInteger(i, run);
        }
        lines += lines;
        dictionary::WriteIndexFile(VelDicImage, lines, dictionary::LastLineEnd::Written);
    } else if (kind == 0) {
        for (qint64 i = 1; i <= count; ++i) {
            lines << NumberText::FormatInteger(i, run);
        }
        for (qint64 i = 1; i <= count; ++i) {
            lines << QString();
        }
        dictionary::WriteIndexFile(VelDicHeadWord, lines, dictionary::LastLineEnd::Written);
        // An existing format file of any spelling is the one rewritten, so readers and this writer agree.
        FolderItem formatFile = folder.Child(QStringLiteral("format"));
        if (!formatFile.Exists()) {
            formatFile = folder.ExactChild(QStringLiteral("Format"));
        }
        dictionary::WriteIndexFile(formatFile, {run}, dictionary::LastLineEnd::Written);
    }
}

void DicItem::mCheckDic() {
    if (DicImage.isEmpty()) {
        platform::MsgBox(QStringLiteral(
            "You cant search this dictionary, which is to be constructed. Please select `Dictionary edition mode' "
            "in FIle menu."));
        return;
    }
    FolderItem child;
    try {
        child = mImg.Child(dictionary::FilePartOf(DicImage.first()));
    } catch (const platform::NilObjectException&) {
        return;  // a file part that cannot name a child of mImg names no existing child
    }
    if (!child.Exists()) {
        return;
    }
    const FolderItem again = ItemFromNativePath(child.NativePath());
    if (!again.IsNull() && again.Exists()) {
        return;
    }
    QString firstPdf;
    for (const FolderItem& item : mImg.Entries()) {
        if (item.Visible() && HasExtension(item, QLatin1String("pdf"))) {
            firstPdf = item.Name();
            break;
        }
    }
    DicImage = dictionary::ConvertOlderPageEntries(DicImage, firstPdf);
    ReplacePageEntryFile(DicImage);
}

void DicItem::ReplacePageEntryFile(const QStringList& entries) {
    // The folder is reached once: the backup and the new file land in the same folder, whatever is renamed
    // around it meanwhile.
    const platform::Descriptor folder = platform::OpenChosenFolder(VelDictionaryFi.NativePath());
    const FolderItem current =
        VelDictionaryFi.ExactChild(platform::ChildNameAt(folder.get(), QStringLiteral("VelDicImage")));
    if (folder.valid() && platform::PresentAt(folder.get(), current.Name())) {
        // A second name, not a move, so a failed write below still leaves the page entries in place (the
        // write puts a new file in the name's place); an older backup is kept and this one takes a free name
        // beside it. Where the file system refuses a hard link, only a plain file of an index file's size is
        // copied: a FIFO or a device put there meanwhile never holds the opening up.
        QString backupName = QStringLiteral("VelDicImage-original");
        if (platform::PresentAt(folder.get(), platform::ChildNameAt(folder.get(), backupName))) {
            backupName = Fi_Module::mFiMod_GetUniqueFileNameAt(backupName, folder.get());
        }
        try {
            dictionary::fileOperations().Link(folder.get(), current.Name(), backupName);
        } catch (const platform::PlatformException& e) {
            throw platform::IOException(QStringLiteral("The backup \"%1\" cannot be made: %2")
                                            .arg(VelDictionaryFi.ExactChild(backupName).NativePath(), e.Message()));
        }
    }
    dictionary::WriteIndexFileAt(folder.get(), current, entries, dictionary::LastLineEnd::Omitted);
    VelDicImage = current;
}

void DicItem::mCheckZipDic() {
    dictionary::TextKeyDictionary<FolderItem> archives;
    for (const FolderItem& item : mImg.Entries()) {
        const QString name = item.Name();
        if (HasExtension(item, QLatin1String("zip")) && !name.startsWith(QLatin1Char('.'))) {
            archives.Set(Fi_Module::mFiMod_RemoveExtesionFromFileName(name), item);
        }
    }
    DicImageIsZip = archives.Count() > 0;
    if (DicImageIsZip) {
        ZipDic = std::move(archives);
    } else {
        ZipDic.reset();
    }
}

void DicItem::mSetViewerMode() {
    const std::optional<QStringList> lines = dictionary::TryReadIndexFile(VelDicImage);
    if (!lines) {
        return;
    }
    QString first;
    for (const QString& line : *lines) {
        if (!line.isEmpty()) {
            first = line;
            break;
        }
    }
    const QString field = dictionary::SecondDotField(dictionary::FilePartOf(first));
    ViewerMode = field.compare(QLatin1String("pdf"), Qt::CaseInsensitive) == 0 ? 0 : 1;
}

std::unique_ptr<platform::ZipArchive> DicItem::OpenArchive(const FolderItem& archive) {
    auto reader = std::make_unique<platform::ZipArchive>(archive);
    if (!reader->IsOpen()) {
        throw platform::IOException(
            QStringLiteral("The zip archive \"%1\" cannot be read: %2").arg(archive.NativePath(), reader->ErrorText()));
    }
    return reader;
}
