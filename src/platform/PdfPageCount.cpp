#include "platform/PdfPageCount.h"

#include "platform/PlatformErrors.h"
#include "platform/RegularFile.h"

namespace platform {
namespace {
PdfPageCounter& counter() {
    static PdfPageCounter installed;
    return installed;
}
}  // namespace

int PdfPageCount(const FolderItem& pdf) {
    return PdfPageCountLater(pdf)();
}

std::function<int()> PdfPageCountLater(const FolderItem& pdf) {
    if (pdf.IsNull()) {
        throw NilObjectException(QStringLiteral("PdfPageCount of a null item"));
    }
    if (!counter()) {
        throw NilObjectException(QStringLiteral("no PDF reader is installed"));
    }
    return [count = counter(), path = pdf.NativePath()] {
        // A FIFO or a device would hold the PDF reader forever.
        if (!IsRegularFile(path)) {
            return -1;
        }
        return count(path);
    };
}

Job CountPdfPagesBeside(QObject* context, const FolderItem& pdf, std::function<void(const CountedPages&)> done) {
    return RunBeside(
        context,
        [count = PdfPageCountLater(pdf)](std::stop_token) {
            CountedPages counted;
            try {
                counted.pages = count();
            } catch (...) {
                counted.failure = std::current_exception();
            }
            return counted;
        },
        [done = std::move(done)](const CountedPages& counted) { done(counted); });
}

void InstallPdfPageCounter(PdfPageCounter c) {
    counter() = std::move(c);
}

}  // namespace platform
