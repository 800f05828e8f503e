// Quick dictionary choices as the job service sees them: each choice of a dictionary whose pages are not
// counted yet asks poppler for a count of its book and replaces the count asked before (the window keeps one
// handle), which poppler cannot stop once it has begun. Measured: how long the count asked for last takes to
// arrive after 70 quick requests, against one count asked alone; on one CPU, as on a busy machine. Counts
// are limited in the whole program and a waiting one is replaced by the newer request, so the last waits for
// at most the few counts that had begun.
//
// The book is the page-stall benchmark's 3,000-page one, written once to $FOLIVANT_STALL_BENCH_PDF (default:
// folivant-stall-bench-3000p-300dpi.pdf in the system's temporary folder) and used again by later runs.
#include "ScannedBookWindow.h"
#include "platform/BackgroundJob.h"
#include "platform/PdfPageCount.h"
#include "platform/PopplerPageCount.h"

#include <benchmark/benchmark.h>

#include <QCoreApplication>
#include <QElapsedTimer>
#include <vector>

namespace {

constexpr int kPages = 3000;
constexpr int kDistinctScans = 25;
constexpr int kQuickChoices = 70;

QString BenchPdfPath() {
    return scanned_book::PdfPath("FOLIVANT_STALL_BENCH_PDF", "folivant-stall-bench-3000p-300dpi.pdf");
}

/// Milliseconds from the last of `requests` count requests, each replacing the one before, to its count's
/// arrival; -1 when the count is wrong. The counts still running end before it returns.
double LastCountMs(int requests) {
    QObject context;
    platform::Job job;
    int pages = 0;
    QElapsedTimer timer;
    for (int request = 1; request <= requests; ++request) {
        if (request == requests) {
            timer.start();
        }
        job = platform::CountPdfPagesBeside(&context, FolderItem(BenchPdfPath()),
                                            [&pages](const platform::CountedPages& counted) { pages = counted.pages; });
    }
    while (pages == 0) {
        QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
    }
    const double ms = timer.nsecsElapsed() / 1e6;
    while (platform::JobsRunning() > 0) {
        QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
    }
    return pages == kPages ? ms : -1;
}

void BM_LastOfQuickCountRequests(benchmark::State& state) {
    platform::InstallPopplerPageCounter();
    std::vector<double> alone;
    std::vector<double> last;
    for (auto _ : state) {
        alone.push_back(LastCountMs(1));
        last.push_back(LastCountMs(kQuickChoices));
        if (alone.back() < 0 || last.back() < 0) {
            state.SkipWithError("a count gave the wrong number of pages");
            return;
        }
    }
    state.counters["one_count_median_ms"] = Median(alone);
    state.counters["last_of_70_median_ms"] = Median(last);
    state.counters["ratio"] = Median(last) / Median(alone);
}
BENCHMARK(BM_LastOfQuickCountRequests)->Unit(benchmark::kMillisecond)->Iterations(5);

}  // namespace

int main(int argc, char** argv) {
    return RunScannedBookBenchmarks(argc, argv, BenchPdfPath(), kPages, kDistinctScans, true);
}
