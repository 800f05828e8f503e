// Finds going round four open books of dense text, as when the user searches each window in turn: a word on
// no page is looked for in book A, then B, C, D, then A again, and so on; each find reads the text of every
// page its book does not keep, and keeps it within the program's one budget of kept text.
//
// The books are scaled down twenty times from four 6,000-page books of 12,000 characters a page (4 x 73 MB
// of text): each is a 300-page book of the same dense pages (two columns of 100 lines of made-up words, no
// scan under them; the same file opened as four documents, each with its own poppler documents and kept
// text). The budget is scaled down with them, by the same twenty:
//   - all_fit: the program's own budget as sized on this machine, over twenty (on a machine of 8 GiB or
//     more, 1 GiB: the four books fit);
//   - least_budget: the least budget (256 MiB, what every machine had before it was sized from memory) over
//     twenty, 13.4 MB for 14.4 MB of text: a little less than the four books;
//   - room_for_three: the text of three of the books exactly.
// The first round reads every page of every book from the file. The rounds after it are timed: each find's
// time, the second find of each book (the round after the first) on its own, and the pages each find read
// from the file again. A find that reads no page takes the all-fit time.
//
// The PDF is written once to $FOLIVANT_ROUND_FIND_BENCH_PDF (default: folivant-round-find-bench-300p-dense.pdf
// in the system's temporary folder) and used again by later runs.
#include "OffscreenBenchmarks.h"
#include "ScannedBook.h"
#include "Spread.h"
#include "platform/FolderItem.h"
#include "platform/pdf/PdfDocument.h"
#include "platform/pdf/PdfTextBudget.h"

#include <benchmark/benchmark.h>

#include <QElapsedTimer>
#include <atomic>
#include <memory>
#include <string>
#include <vector>

using platform::PdfDocument;
using platform::PdfTextBudget;

namespace {

constexpr int kBooks = 4;
constexpr int kPages = 300;
constexpr int kScale = 20;  // 6,000 pages over 300
constexpr int kRounds = 6;  // the first, and five timed

std::atomic<int> pagesRead{0};

QString BookPath() {
    return scanned_book::PdfPath("FOLIVANT_ROUND_FIND_BENCH_PDF", "folivant-round-find-bench-300p-dense.pdf");
}

std::shared_ptr<PdfDocument> OpenBook(const std::shared_ptr<PdfTextBudget>& budget) {
    auto book = PdfDocument::OpenForPage(FolderItem(BookPath()), 0);
    book->setTextBudgetForTests(budget);
    return book;
}

/// The bytes of the characters one book keeps once every page is read.
qint64 BookTextBytes() {
    static const qint64 bytes = [] {
        auto book = OpenBook(std::make_shared<PdfTextBudget>(PdfTextBudget::kMostBytes));
        book->findStringFromPage(QStringLiteral("xylograph"), 0, platform::kPdfFindCaseInsensitive);
        return book->keptTextBytes();
    }();
    return bytes;
}

enum Budget { kAllFit, kLeastBudget, kRoomForThree };

qint64 LimitOf(Budget budget) {
    switch (budget) {
        case kAllFit:
            return PdfTextBudget::Program()->limit() / kScale;
        case kLeastBudget:
            return PdfTextBudget::kLeastBytes / kScale;
        case kRoomForThree:
            return 3 * BookTextBytes();
    }
    return 0;
}

/// One find of a word on no page, from the first page: its seconds, and the pages it read from the file.
std::pair<double, int> Find(PdfDocument& book) {
    pagesRead = 0;
    QElapsedTimer timer;
    timer.start();
    const bool found =
        !book.findStringFromPage(QStringLiteral("xylograph"), 0, platform::kPdfFindCaseInsensitive).isNull();
    const double seconds = timer.nsecsElapsed() / 1e9;
    benchmark::DoNotOptimize(found);
    return {seconds, pagesRead.load()};
}

/// An iteration is a round of finds in the four books after the first round.
void BM_FindsGoingRoundFourBooks(benchmark::State& state) {
    if (!scanned_book::EnsureDensePdf(BookPath(), kPages)) {
        state.SkipWithError("the book could not be written");
        return;
    }
    const auto budget = std::make_shared<PdfTextBudget>(LimitOf(static_cast<Budget>(state.range(0))));
    std::vector<std::shared_ptr<PdfDocument>> books;
    for (int i = 0; i < kBooks; ++i) {
        books.push_back(OpenBook(budget));
    }
    PdfDocument::SetPauseBeforeReadingForTests([](int) { ++pagesRead; });
    std::vector<double> firstMs;
    for (auto& book : books) {
        firstMs.push_back(1000 * Find(*book).first);
    }
    std::vector<double> laterMs;
    std::vector<double> secondMs;
    std::vector<double> pagesPerFind;
    std::vector<double> pagesPerRound;
    for (auto _ : state) {
        double roundSeconds = 0;
        int roundPages = 0;
        for (auto& book : books) {
            const auto [seconds, pages] = Find(*book);
            roundSeconds += seconds;
            roundPages += pages;
            laterMs.push_back(1000 * seconds);
            pagesPerFind.push_back(pages);
            if (secondMs.size() < books.size()) {
                secondMs.push_back(1000 * seconds);
            }
        }
        pagesPerRound.push_back(roundPages);
        state.SetIterationTime(roundSeconds);
    }
    PdfDocument::SetPauseBeforeReadingForTests(nullptr);
    state.counters["budget_mb"] = budget->limit() / 1e6;
    state.counters["books_text_mb"] = kBooks * BookTextBytes() / 1e6;
    ReportSpread(state, "first_find_ms", firstMs);
    for (size_t i = 0; i < secondMs.size(); ++i) {
        state.counters[std::string("second_find_ms_") + static_cast<char>('A' + i)] = secondMs[i];
    }
    ReportSpread(state, "later_find_ms", laterMs);
    ReportSpread(state, "pages_read_a_find", pagesPerFind);
    ReportSpread(state, "pages_read_a_round", pagesPerRound);
}
BENCHMARK(BM_FindsGoingRoundFourBooks)
    ->ArgName("budget")
    ->Arg(kAllFit)
    ->Arg(kLeastBudget)
    ->Arg(kRoomForThree)
    ->Unit(benchmark::kMillisecond)
    ->UseManualTime()
    ->Iterations(kRounds - 1);

}  // namespace

int main(int argc, char** argv) {
    return RunOffscreenBenchmarks(argc, argv);
}
