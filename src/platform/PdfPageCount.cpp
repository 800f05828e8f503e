/*
 * Counts a PDF's pages through the counter the program installs, either at once or as a closure
 * made now and run later. CountPdfPagesBeside runs that closure on a worker through RunBeside,
 * under the page-count limit.
 */
#include "platform/PdfPageCount.h"

#include "platform/PlatformErrors.h"
#include "platform/RegularFile.h"

#include <memory>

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
    // The counter and the path are captured by value, so a counter installed afterwards does not
    // change a count already made ready.
    return [count = counter(), path = pdf.NativePath()] {
        // A FIFO or a device would hold the PDF reader forever.
        if (!IsRegularFile(path)) {
            return -1;
        }
        return count(path);
    };
}

Job CountPdfPagesBeside(QObject* context, const FolderItem& pdf, std::function<void(const CountedPages&)> done) {
    // Held in a shared pointer because both the result handler and the failure handler call the
    // same `done`, and one function cannot be moved into both.
    auto shared = std::make_shared<std::function<void(const CountedPages&)>>(std::move(done));
    return RunBeside(
        context,
        [count = PdfPageCountLater(pdf)](std::stop_token) {
            return CountedPages{count(), nullptr};
        },
        [shared](const CountedPages& counted) { (*shared)(counted); },
        [shared](std::exception_ptr failure) {
            (*shared)(CountedPages{-1, std::move(failure)});
        },
        JobLimit::PageCount);
}

void InstallPdfPageCounter(PdfPageCounter c) {
    counter() = std::move(c);
}

}  // namespace platform
