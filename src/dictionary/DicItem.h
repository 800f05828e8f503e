#pragma once

#include "dictionary/TextKeyDictionary.h"
#include "platform/FolderItem.h"
#include "platform/ZipArchive.h"

#include <QString>
#include <QStringList>
#include <functional>
#include <memory>
#include <optional>

/// One open dictionary: the index files of one VelDictionary folder in memory, and its current page.
///
/// Opening reads every index file, generates a missing VelDicHeadWord or VelDicImage (with the format
/// file) from the first PDF or zip archive of mImg, maps the errata, the archives and the language, and
/// decides the viewer mode. The main window reads and writes the properties directly.
///
/// A page picture still inside its zip archive: what the viewer extracts to show it.
struct ArchivePicture {
    FolderItem archive;  ///< the archive file
    QString entry;       ///< the entry's name as the archive stores it
    QString target;      ///< the name of the file it is extracted as, in "Folivant2-temp"
    bool IsNull() const { return archive.IsNull(); }
};

/// The page count of a PDF, counted before an opening that writes index files from it.
struct CountedPdf {
    FolderItem pdf;
    int pages = -1;  ///< -1: the file cannot be read as a PDF
};

/// Failures are the platform's exceptions (platform/PlatformErrors.h): an index file that cannot be read
/// or written, an unreadable page source, a malformed VelDicPimg line. A failed opening makes no object.
class DicItem {
  public:
    /// Opens the dictionary folder. opened: the dictionary was opened in its group before (the check of
    /// its page entries is then skipped); fitWidth: 0 whole page, 1 page width. counted: the pages of
    /// PdfToCount(folder), counted beforehand; without it, or for another file, the opening counts them
    /// itself, which for a big or broken PDF takes seconds.
    DicItem(const FolderItem& folder, bool opened, int fitWidth, std::optional<CountedPdf> counted = std::nullopt);
    /// The PDF whose pages opening the folder counts to write a missing index file (the first PDF of mImg
    /// when VelDicHeadWord or VelDicImage is missing); the null item when the opening counts none. A window
    /// counts it beside its thread and opens the dictionary with the count.
    static FolderItem PdfToCount(const FolderItem& folder);

    DicItem(const DicItem&) = delete;
    DicItem& operator=(const DicItem&) = delete;

    // Lookup and paging.

    /// Looks SearchWord up: the page of the last non-empty headword that does not sort after it in byte
    /// order (entry 0 when there is none). Returns the report line of the hit, or "No reusult." with
    /// CurrentNum -1 and the page shown before left in place.
    QString Search();
    /// Resolves a page entry to the file and page that hold it (PictureFi, PdfPageMode, PdfPageNum);
    /// CurrentNum is left alone. A page of an archive dictionary is not extracted here: PictureFi names
    /// the file in "Folivant2-temp" it is extracted as, and PictureInArchive what to extract, which the
    /// viewer does (the picture canvas beside the window thread).
    void GetPictureFi(const QString& entry);
    /// Extracts the page in PictureInArchive now, for a viewer that opens PictureFi itself; PictureInArchive
    /// is then null. Throws IOException when the page cannot be extracted.
    void ExtractPictureNow();
    /// The same into a folder of the viewer's own, which the viewer has emptied; PictureFi then names the
    /// file there, which no other window's extraction takes away while the viewer shows it.
    void ExtractPictureNow(const FolderItem& folder);
    /// The file of the page after the current one when both are files of their own outside any archive
    /// (what the next page command shows, for a viewer to read ahead); else the null item.
    FolderItem NextPageFile() const;
    /// Steps the current page by a page command code (0 previous, 1 next, 6 first, 7 last) over all of
    /// DicImage; true when the page changed. Does nothing for a page inside a PDF.
    bool PrevAndNextPage(int code);
    /// Goes to the page of the contents line at index and returns that line whole (entry, TAB, title).
    QString TreatTOC(int index);
    /// The erratum page ("Note.html") of the current page entry, or the null item when it has none.
    FolderItem ReturnErrata() const;

    // Opening; called by the constructor.

    /// Checks the page entries at a dictionary's first opening in its group.
    void mCheckDic();
    /// How the entry check forms an item again from a page file's native path. Where the file system
    /// keeps names in a form of its own, that item may not name the file found a moment before, and the
    /// check then converts older page entries; a Linux file system always names it again, so only a
    /// test puts another former here.
    static inline std::function<FolderItem(const QString& nativePath)> ItemFromNativePath =
        [](const QString& nativePath) { return FolderItem(nativePath); };
    /// The name of the first language marker present ("Greek", "Spanish", "Mittelhochdeutsch", "IJUV",
    /// "UV"), as the folder spells it; empty when there is none.
    static QString CheckLanguage(const FolderItem& folder);
    /// Generates a missing index file from the first PDF (else the first zip archive) of mImg:
    /// kind 0 VelDicHeadWord and the format file, kind 1 VelDicImage.
    void MakeNecessaryFiles(int kind, const FolderItem& folder);
    /// Maps the zip archives of mImg by base name.
    void mCheckZipDic();
    /// Viewer mode from the first non-empty line of VelDicImage on disk.
    void mSetViewerMode();

    // Properties, in the order of the folder format's description.
    FolderItem VelDicHeadWord;
    FolderItem VelDicImage;
    FolderItem VelDicPimg;
    /// The page-number format: the first line of the format file; empty when there is none.
    QString PageNumFormat;
    FolderItem mImg;
    FolderItem mPimg;
    /// Name of the language marker found, or empty.
    QString language;
    /// The lines of VelDicHeadWord, empty lines included; parallel to DicImage.
    QStringList HeadWords;
    /// The page entries: the lines of VelDicImage.
    QStringList DicImage;
    /// The lookup key, written by the caller before Search.
    QString SearchWord;
    /// The current page entry names a page inside a PDF (the "#" form).
    bool PdfPageMode = false;
    /// Number, from 1, of the current page inside PictureFi; 0 before the first page.
    int PdfPageNum = 0;
    /// Index of the current page entry in DicImage and HeadWords; -1 after a lookup found nothing.
    int CurrentNum = 0;
    /// The file that holds the current page; the null item before the first page.
    FolderItem PictureFi;
    /// The current page while it is still inside its archive (PictureFi names the file it becomes); null
    /// for every other page, and for an entry the archive does not hold.
    ArchivePicture PictureInArchive;
    /// Fit-width flag: 0 whole page, 1 page width.
    int PDFdisplaysize = 0;
    FolderItem VelDictionaryFi;
    FolderItem VelDicTOC;
    /// The lines of VelDicTOC: page entry, TAB, title.
    QStringList TOC;
    /// Page entry to the native path of its erratum page (an empty path: the entry has none).
    dictionary::TextKeyDictionary<QString> PimgDic;
    /// mImg holds at least one zip archive: every page entry is read in the archive forms.
    bool DicImageIsZip = false;
    /// Archive base name to the archive; none exactly when DicImageIsZip is false.
    std::optional<dictionary::TextKeyDictionary<FolderItem>> ZipDic;
    /// The archive reader in use; kept open between lookups.
    std::unique_ptr<platform::ZipArchive> MyUnZipMBS;
    /// 0 pages go to the PDF view, 1 to the picture canvas.
    int ViewerMode = 0;
    /// The dictionary folder's name; prefix of the names of extracted pictures.
    QString DicName;

  private:
    /// The page count of the first PDF of mImg, counted once per opening.
    int PagesOf(const FolderItem& pdf);

    std::optional<CountedPdf> counted_;

    void ReadErrata();
    void ReplacePageEntryFile(const QStringList& entries);
    FolderItem PageFile(const QString& filePart) const;
    void FindArchivePage(const QString& zipEntryName);
    static std::unique_ptr<platform::ZipArchive> OpenArchive(const FolderItem& archive);
};
