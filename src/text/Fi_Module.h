#pragma once

#include "platform/FolderItem.h"

#include <QFileInfo>
#include <QFileInfoList>
#include <QString>
#include <QStringList>
#include <functional>
#include <vector>

class QObject;

/// File and folder routines: the preference container, file-name helpers, folder listing, recursive
/// copy and the PDF split. Files and folders are FolderItems; each routine also takes native paths
/// (QString) and QFileInfo.
namespace Fi_Module {

/// The preference container "Tamlin_SoftWare"; the null item until mFiMod_OpenThisModule sets it, and
/// when no base folder can be found.
extern FolderItem pFiMod_UserPrefContainer;

/// Finds or makes the preference container.
void mFiMod_OpenThisModule();

/// The text after the last dot, without the dot: "archive.tar.gz" gives "gz"; "", "README", "notes." give "".
QString mFiMod_GetExtensionFromFileName(const QString& name);
/// The name without its last dot and what follows: "archive.tar.gz" gives "archive.tar".
QString mFiMod_RemoveExtesionFromFileName(const QString& name);

/// A name not yet used in the folder (an item whose name differs only in letter case counts as using it).
/// A free name comes back as it is; otherwise base and extension are shortened to 31 UTF-8 bytes, cut
/// between characters, then numbered: "VelDicHeadWord" gives "VelDicHeadWord_1", then "VelDicHeadWord_2".
/// A null folder, or a name that cannot name a child, throws platform::NilObjectException.
QString mFiMod_GetUniqueFileName(const QString& name, const FolderItem& folder);
QString mFiMod_GetUniqueFileName(const QString& name, const QString& folderPath);
QString mFiMod_GetUniqueFileName(const QString& name, const QFileInfo& folder);
/// The same among the entries of the open folder.
QString mFiMod_GetUniqueFileNameAt(const QString& name, int folder);

/// Empties items, then fills it with the visible sub-folders of the folder, ordered by the number their
/// names begin with (names without a number last). asIs true: entries are taken as they stand, so a link
/// to a folder is not listed; false: links are followed and the folder they point to is listed.
void mFiMod_MakeDirFiArray_Directory(const FolderItem& folder, std::vector<FolderItem>& items, bool asIs);
void mFiMod_MakeDirFiArray_Directory(const QString& folderPath, QStringList& items, bool asIs);
void mFiMod_MakeDirFiArray_Directory(const QFileInfo& folder, QFileInfoList& items, bool asIs);

/// Orders items by the number their names begin with (1000000 for none), names in order among equal keys.
void mFiMod_SortFiArray(std::vector<FolderItem>& items);
void mFiMod_SortFiArray(QStringList& items);
void mFiMod_SortFiArray(QFileInfoList& items);

/// Copies a file, or a folder with everything in it (hidden entries too), into the destination folder and
/// returns the copy. A link is copied as what it points to, under the link's own name; a link to a folder
/// that is or holds a folder being copied (the source itself, its group, "/") is left out, since following
/// it would copy the disk rather than the source. An entry that cannot be copied, or is left out, is passed
/// over and the rest of the folder still copied; a copy that is not complete is told to the user and gives
/// the null item (the empty path, an empty QFileInfo); one stopped before its end (see below) gives the null
/// item without a message. A null item throws platform::NilObjectException.
FolderItem mFiMod_CopyFileOrFolderTo_Complete(const FolderItem& source, const FolderItem& destinationFolder);
/// How a copy for a caller that reports its failures together ended.
struct CopyResult {
    FolderItem copy;       ///< the null item unless everything was copied
    QString failure;       ///< what could not be copied; empty after a full copy and after a stop
    bool stopped = false;  ///< stopped before its end (see below): nothing more was copied
};
/// The same copy without a message. Each file's content is copied beside the window thread, whose own
/// events (not the user's input) are served meanwhile. The copy stops where it is when the owner (if any) is
/// destroyed, when every job is stopped and when the program quits; a file it was copying then never stands
/// half copied under its name.
CopyResult mFiMod_CopyFileOrFolderTo_Complete(const FolderItem& source, const FolderItem& destinationFolder,
                                              QObject* owner);
/// The same into the open destination folder, which the caller reached once (-1 for none); destinationShown is
/// its path as the user knows it, for the failure and the copy's item. Everything is made below that
/// descriptor: moving the folder aside meanwhile, and putting a link to another folder at its place, neither
/// redirects the copy nor strands a partial file.
CopyResult mFiMod_CopyFileOrFolderTo_Complete(const FolderItem& source, int destinationFolder,
                                              const QString& destinationShown, QObject* owner);
QString mFiMod_CopyFileOrFolderTo_Complete(const QString& sourcePath, const QString& destinationFolderPath);
QFileInfo mFiMod_CopyFileOrFolderTo_Complete(const QFileInfo& source, const QFileInfo& destinationFolder);
/// The canonical paths a complete copy of source reads from: the source itself and the target of every link
/// that the copy follows on its way down (those it leaves out are not read). Empty for a missing source.
QStringList ItemsACopyReads(const FolderItem& source);
/// Whether the path is the folder or lies inside it, both canonical: "/a/b" lies inside "/a" and "/", not
/// inside "/a/bc".
bool IsOrLiesInside(const QString& path, const QString& folder);

/// pdftk is looked for on PATH under this name first, then at PdftkFallbackPath; it counts as installed
/// when running it with no arguments prints its usage ("SYNOPSIS").
inline const QString kPdftkProgramName = QStringLiteral("pdftk");
/// Where pdflabs' installer puts pdftk; the fallback when it is not on PATH.
inline const QString kDefaultPdftkFallbackPath = QStringLiteral("/opt/pdflabs/pdftk/bin/pdftk");
/// The fallback path in use (tests point it elsewhere).
extern QString PdftkFallbackPath;
/// How long pdftk is given to print its usage; one that has not ended by then is stopped and told as one that
/// does not answer (it is there: installing it would not help).
inline constexpr int kDefaultPdftkProbeTimeoutMs = 60000;
/// The time in use (tests shorten it).
extern int PdftkProbeTimeoutMs;
/// How long pdftk is given to split a PDF: a base for starting and reading the document, and a time for each
/// page. A split of 3,000 pages takes about 12 s; it is given 7 minutes.
inline constexpr int kDefaultPdftkSplitBaseTimeoutMs = 120000;
inline constexpr int kDefaultPdftkSplitPageTimeoutMs = 100;
/// The times in use (tests shorten them).
extern int PdftkSplitBaseTimeoutMs;
extern int PdftkSplitPageTimeoutMs;
/// The page offered when pdftk is missing.
inline const QString kPdftkDownloadURL = QStringLiteral("https://www.pdflabs.com/tools/pdftk-the-pdf-toolkit/");

/// Splits a PDF into one file per page in the output folder with pdftk (files 1.pdf … 9.pdf for 9 pages,
/// 01.pdf … 10.pdf for 10), beside the window thread: the call returns at once, false for a missing
/// argument (quietly), true once the split has started. Every failure (pdftk missing, an unreadable PDF,
/// pdftk failing) and the end are told to the user as they come, from the event loop; then `done` gets
/// true when pdftk split the file, false otherwise. The split belongs to its owner (the application when
/// none is given): when the owner goes, pdftk and all it started are stopped and nothing more comes.
using SplitDone = std::function<void(bool split)>;
bool mFiMod_SplitPDF(const FolderItem& pdf, const FolderItem& outputFolder, QObject* owner, SplitDone done = {});
bool mFiMod_SplitPDF(const QString& pdfPath, const QString& outputFolderPath, QObject* owner, SplitDone done = {});
bool mFiMod_SplitPDF(const QFileInfo& pdf, const QFileInfo& outputFolder, QObject* owner, SplitDone done = {});

}  // namespace Fi_Module
