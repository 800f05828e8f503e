#include "platform/PopplerPageCount.h"

#include "platform/PdfPageCount.h"

#include <poppler-qt6.h>

namespace platform {

void InstallPopplerPageCounter() {
    InstallPdfPageCounter([](const QString& path) -> int {
        std::unique_ptr<Poppler::Document> document = Poppler::Document::load(path);
        if (!document || document->isLocked()) {
            return -1;
        }
        return document->numPages();
    });
}

}  // namespace platform
