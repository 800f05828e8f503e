#include "platform/pdf/PdfOpener.h"

#include "platform/BackgroundJob.h"
#include "platform/pdf/PdfDocument.h"

#include <QPointer>
#include <deque>
#include <list>
#include <utility>

namespace platform {

namespace {

// Openings running at once in the whole program. Each may hold a processor and, on a broken file, a
// gigabyte for a minute: stepping through the dictionaries of several windows must not start one each.
constexpr size_t kMaxOpenings = 3;

using BeforeLoad = std::function<void(const FolderItem&)>;
std::shared_ptr<const BeforeLoad>& BeforeLoadHook() {
    static std::shared_ptr<const BeforeLoad> hook;
    return hook;
}

}  // namespace

/// The openings of the whole program, on the window thread. The jobs deliver to an object that lives as
/// long as the program, so that an opening always reports its end, whether its opener is there or not.
struct Openings {
    struct Running {
        quint64 id = 0;
        QPointer<PdfOpener> opener;
        PdfOpener::Request request;
        Job job;
    };

    static Openings& Get() {
        static Openings* const openings = new Openings;  // never destroyed: jobs may still deliver at the end
        return *openings;
    }

    /// Starts the openings waiting, first asked first, as far as the bounds allow.
    void StartWaiting() {
        for (auto it = waiting.begin(); it != waiting.end() && running.size() < kMaxOpenings;) {
            PdfOpener* opener = *it;
            if (!opener || !opener->waiting_) {
                it = waiting.erase(it);
            } else if (opener->running_) {
                ++it;
            } else {
                it = waiting.erase(it);
                Start(*opener);
            }
        }
    }

    void Start(PdfOpener& opener) {
        opener.running_ = true;
        Running& entry = running.emplace_back();
        entry.id = nextId++;
        entry.opener = &opener;
        entry.request = std::move(*opener.waiting_);
        opener.waiting_.reset();
        entry.job = RunBeside(
            context,
            [file = entry.request.file, page = entry.request.pageIndex, hook = BeforeLoadHook()](std::stop_token) {
                if (hook) {
                    (*hook)(file);
                }
                return PdfDocument::OpenForPage(file, page);
            },
            [this, id = entry.id](std::shared_ptr<PdfDocument> document) { Finished(id, std::move(document)); });
    }

    void Finished(quint64 id, std::shared_ptr<PdfDocument> document) {
        auto found =
            std::find_if(running.begin(), running.end(), [id](const Running& entry) { return entry.id == id; });
        if (found == running.end()) {
            return;
        }
        QPointer<PdfOpener> opener = found->opener;
        PdfOpener::Request request = std::move(found->request);
        running.erase(found);
        if (opener) {
            opener->running_ = false;
            // Asked again for the same book while it opened: it is open now.
            std::optional<PdfOpener::Request> again;
            if (opener->waiting_ && opener->waiting_->file.NativePath() == request.file.NativePath()) {
                again = std::exchange(opener->waiting_, std::nullopt);
            }
            request.done(document);
            if (again) {
                again->done(document);
            }
        }
        StartWaiting();
    }

    QObject* const context = new QObject;  // never destroyed, as the openings
    std::list<Running> running;
    std::deque<QPointer<PdfOpener>> waiting;
    quint64 nextId = 1;
};

PdfOpener::PdfOpener(QObject* parent) : QObject(parent) {}

// An opening under way runs on and delivers nothing (its entry's opener is gone); one waiting is dropped.
PdfOpener::~PdfOpener() = default;

void PdfOpener::Open(const FolderItem& file, int pageIndex, Opened done) {
    Openings& openings = Openings::Get();
    if (!waiting_) {
        openings.waiting.push_back(this);
    }
    waiting_ = Request{file, pageIndex, std::move(done)};
    openings.StartWaiting();
}

void PdfOpener::SetBeforeLoadForTests(std::function<void(const FolderItem& file)> hook) {
    BeforeLoadHook() = hook ? std::make_shared<const BeforeLoad>(std::move(hook)) : nullptr;
}

}  // namespace platform
