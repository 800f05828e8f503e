#pragma once

#include "platform/FolderItem.h"

#include <functional>

namespace platform {

/// Number of pages of a PDF file, or -1 when the file cannot be read as a PDF.
/// The model libraries link no PDF engine: the program installs one (poppler) at start-up.
int PdfPageCount(const FolderItem& pdf);
/// PdfPageCount made ready here and run later, on any thread: a null item or no installed counter fails
/// here already (NilObjectException); the file is looked at only when the count runs, with the counter
/// installed now.
std::function<int()> PdfPageCountLater(const FolderItem& pdf);

using PdfPageCounter = std::function<int(const QString& nativePath)>;
/// Installs the page counter; an empty function removes it (PdfPageCount then throws NilObjectException).
void InstallPdfPageCounter(PdfPageCounter counter);

}  // namespace platform
