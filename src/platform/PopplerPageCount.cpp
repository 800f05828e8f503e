/*
 * Registers with PdfPageCount a counter that opens the file through LoadPdf and returns poppler's
 * page count.
 */
#include "platform/PopplerPageCount.h"

#include "platform/PdfPageCount.h"
#include "platform/pdf/PdfLibrary.h"

#include <poppler-qt6.h>

namespace platform {

void InstallPopplerPageCounter() {
    InstallPdfPageCounter([](const QString& path) -> int {
        const PopplerDocument document = LoadPdf(path);
        // A document that tests false has no page count to give, so the counter returns -1 for it.
        return document ? document->numPages() : -1;
    });
}

}  // namespace platform
