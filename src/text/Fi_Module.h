#pragma once

#include "platform/FolderItem.h"

#include <QFileInfo>
#include <QFileInfoList>
#include <QString>
#include <QStringList>
#include <vector>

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

/// A name not yet used in the folder; shortened and numbered candidates stay within 31 bytes.
QString mFiMod_GetUniqueFileName(const QString& name, const FolderItem& folder);
QString mFiMod_GetUniqueFileName(const QString& name, const QString& folderPath);
QString mFiMod_GetUniqueFileName(const QString& name, const QFileInfo& folder);

/// Empties items, then fills it with the visible sub-folders of the folder, ordered by the number their
/// names begin with (names without a number last). asIs true: links are taken as they stand.
void mFiMod_MakeDirFiArray_Directory(const FolderItem& folder, std::vector<FolderItem>& items, bool asIs);
void mFiMod_MakeDirFiArray_Directory(const QString& folderPath, QStringList& items, bool asIs);
void mFiMod_MakeDirFiArray_Directory(const QFileInfo& folder, QFileInfoList& items, bool asIs);

/// Orders items by the number their names begin with (1000000 for none), names in order among equal keys.
void mFiMod_SortFiArray(std::vector<FolderItem>& items);
void mFiMod_SortFiArray(QStringList& items);
void mFiMod_SortFiArray(QFileInfoList& items);

/// Copies a file, or a folder with everything in it, into the destination folder; returns the copy.
FolderItem mFiMod_CopyFileOrFolderTo_Complete(const FolderItem& source, const FolderItem& destinationFolder);
QString mFiMod_CopyFileOrFolderTo_Complete(const QString& sourcePath, const QString& destinationFolderPath);
QFileInfo mFiMod_CopyFileOrFolderTo_Complete(const QFileInfo& source, const QFileInfo& destinationFolder);

/// Splits a PDF into one file per page in the output folder with pdftk; true when the split succeeded.
bool mFiMod_SplitPDF(const FolderItem& pdf, const FolderItem& outputFolder);
bool mFiMod_SplitPDF(const QString& pdfPath, const QString& outputFolderPath);
bool mFiMod_SplitPDF(const QFileInfo& pdf, const QFileInfo& outputFolder);

}  // namespace Fi_Module
