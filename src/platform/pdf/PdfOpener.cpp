#include "platform/pdf/PdfOpener.h"

#include "platform/BackgroundJob.h"
#include "platform/pdf/PdfDocument.h"

#include <utility>

namespace platform {

namespace {

using BeforeLoad = std::function<void(const FolderItem&)>;
std::shared_ptr<const BeforeLoad>& BeforeLoadHook() {
    static std::shared_ptr<const BeforeLoad> hook;
    return hook;
}

}  // namespace

PdfOpener::PdfOpener(QObject* parent) : QObject(parent) {}

// An opening under way runs on and delivers nothing; one waiting is dropped.
PdfOpener::~PdfOpener() = default;

void PdfOpener::Open(const FolderItem& file, int pageIndex, Opened done) {
    waiting_ = Request{file, pageIndex, std::move(done)};
    if (!opening_) {
        Start();
    }
}

void PdfOpener::Start() {
    opening_ = std::move(waiting_);
    waiting_.reset();
    // Openings are limited in the whole program: this one may wait for others' to end first.
    job_ = RunBeside(
        this,
        [file = opening_->file, page = opening_->pageIndex, hook = BeforeLoadHook()](std::stop_token) {
            if (hook) {
                (*hook)(file);
            }
            return PdfDocument::OpenForPage(file, page);
        },
        [this](std::shared_ptr<PdfDocument> document) { Finished(std::move(document)); },
        // A book poppler fails on (out of memory on a hostile file) is a book that cannot be opened.
        [this](const std::exception_ptr&) { Finished(PdfDocument::NotOpen(opening_->file)); }, JobLimit::Opening);
}

void PdfOpener::Finished(std::shared_ptr<PdfDocument> document) {
    Request request = std::move(*opening_);
    opening_.reset();
    // Asked again for the same book while it opened: it is open now.
    std::optional<Request> again;
    if (waiting_ && waiting_->file.NativePath() == request.file.NativePath()) {
        again = std::exchange(waiting_, std::nullopt);
    }
    // What `done` does may ask for the next book at once.
    if (waiting_) {
        Start();
    }
    request.done(document);
    if (again) {
        again->done(document);
    }
}

void PdfOpener::SetBeforeLoadForTests(std::function<void(const FolderItem& file)> hook) {
    BeforeLoadHook() = hook ? std::make_shared<const BeforeLoad>(std::move(hook)) : nullptr;
}

}  // namespace platform
