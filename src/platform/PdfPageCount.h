#pragma once

#include "platform/BackgroundJob.h"
#include "platform/FolderItem.h"

#include <exception>
#include <functional>

namespace platform {

/// Number of pages of a PDF file, or -1 when the file cannot be read as a PDF.
/// The model libraries link no PDF engine: the program installs one (poppler) at start-up.
int PdfPageCount(const FolderItem& pdf);
/// PdfPageCount made ready here and run later, on any thread: a null item or no installed counter fails
/// here already (NilObjectException); the file is looked at only when the count runs, with the counter
/// installed now.
std::function<int()> PdfPageCountLater(const FolderItem& pdf);

/// A page count made beside the window thread: the count, or what the counting threw.
struct CountedPages {
    int pages = -1;
    std::exception_ptr failure;
    /// The count (-1 for a file that is no readable PDF); throws what the counting threw.
    int Get() const {
        if (failure) {
            std::rethrow_exception(failure);
        }
        return pages;
    }
};

/// Counts the PDF's pages beside the window thread (poppler takes seconds, even tens of seconds, over a big
/// or broken file) and hands the count, or what the counting threw, to `done` from the event loop of the
/// context's thread, by the rules of RunBeside: counts are limited (JobLimit::PageCount), and a count
/// stopped while it waits never begins. A null item or no installed counter throws here, as
/// PdfPageCountLater does.
Job CountPdfPagesBeside(QObject* context, const FolderItem& pdf, std::function<void(const CountedPages&)> done);

using PdfPageCounter = std::function<int(const QString& nativePath)>;
/// Installs the page counter; an empty function removes it (PdfPageCount then throws NilObjectException).
void InstallPdfPageCounter(PdfPageCounter counter);

}  // namespace platform
