#pragma once

#include "platform/FolderItem.h"

#include <functional>

namespace platform {

/// Number of pages of a PDF file, or -1 when the file cannot be read as a PDF.
/// The model libraries link no PDF engine: the program installs one (poppler) at start-up.
int PdfPageCount(const FolderItem& pdf);

using PdfPageCounter = std::function<int(const QString& nativePath)>;
/// Installs the page counter; an empty function removes it (PdfPageCount then throws NilObjectException).
void InstallPdfPageCounter(PdfPageCounter counter);

}  // namespace platform
