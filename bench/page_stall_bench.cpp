// The window thread while a reader meets the pages: the first lookup in a 3,000-page book of 300-dpi scans
// (the book not opened before), and bursts of page turns (Ctrl+Right in the search field, a turn every
// 30 or 80 ms, as a held key or a quick hand gives them). Each case measures the longest time the window's
// event loop stood still, from the key press until the last page asked for is shown and everything has
// settled, and the longest gap of the same thread doing nothing, measured in the same iteration just
// before: "caused_ms" is the first minus the second, the stall the program caused. The first lookup is
// also timed until its page's pixels are ready, against poppler's own renderToImage of that page at the
// same size, on this thread right after ("ratio"), against that and poppler's load of the book
// ("ratio_with_load"), and against poppler's own first page of the book on a fresh document: load, page,
// render ("ratio_to_first_page"). The process is pinned to one CPU (FOLIVANT_BENCH_CPU).
//
// The PDF is written once to $FOLIVANT_STALL_BENCH_PDF (default: folivant-stall-bench-3000p-300dpi.pdf
// in the system's temporary folder) and used again by later runs.
#include "EventLoopStall.h"
#include "ScannedBook.h"
#include "ScannedBookWindow.h"
#include "display/MyPDFView.h"
#include "mainwindow/MainWindow.h"
#include "platform/pdf/PdfDocument.h"

#include <benchmark/benchmark.h>
#include <poppler-qt6.h>

#include <QDir>
#include <QElapsedTimer>
#include <QTest>
#include <QTimer>
#include <algorithm>
#include <vector>

namespace {

constexpr int kPages = 3000;
constexpr int kDistinctScans = 25;

QString BenchPdfPath() {
    const QString path = qEnvironmentVariable("FOLIVANT_STALL_BENCH_PDF");
    return path.isEmpty() ? QDir::temp().filePath(QStringLiteral("folivant-stall-bench-3000p-300dpi.pdf")) : path;
}

ScannedBookWindow& Fixture() {
    static ScannedBookWindow* fixture = new ScannedBookWindow(BenchPdfPath(), kPages);
    return *fixture;
}

/// Everything asked for is done: the page shown, the book measured, no render running.
bool AllSettled(ScannedBookWindow& f, int page) {
    return f.Shown(page) && !f.window->IsOpeningPdf() && f.window->PDFdoc->pageSizesKnown() &&
           !f.View().renderer().busy();
}

void ReportStalls(benchmark::State& state, const std::vector<double>& gaps, const std::vector<double>& idles) {
    std::vector<double> caused;
    for (size_t i = 0; i < gaps.size(); ++i) {
        caused.push_back(gaps[i] - idles[i]);
    }
    state.counters["stall_max_ms"] = *std::max_element(gaps.begin(), gaps.end());
    state.counters["idle_max_ms"] = *std::max_element(idles.begin(), idles.end());
    state.counters["caused_max_ms"] = *std::max_element(caused.begin(), caused.end());
    state.counters["caused_median_ms"] = Median(caused);
}

/// Headword + Return in a book not opened yet, at pages all over the book.
void BM_FirstLookupInABigBook(benchmark::State& state) {
    ScannedBookWindow& f = Fixture();
    std::unique_ptr<Poppler::Document> poppler = Poppler::Document::load(BenchPdfPath());
    std::vector<double> gaps;
    std::vector<double> idles;
    std::vector<double> lookups;
    std::vector<double> popplers;
    std::vector<double> loads;
    std::vector<double> firstPages;
    int number = 0;
    for (auto _ : state) {
        ++number;
        const int page = 1 + (number * 997) % kPages;
        f.Settle();
        if (!f.UseUnopenedBook(BenchPdfPath(), number)) {
            state.SkipWithError("no name for the book");
            break;
        }
        f.window->SearchTF->setText(ScannedBookWindow::Headword(page));
        idles.push_back(IdleLongestGapMs());
        QElapsedTimer timer;
        double shown = 0;
        gaps.push_back(LongestGapDuring(
            [&] {
                timer.start();
                QTest::keyClick(f.window->SearchTF, Qt::Key_Return);
            },
            [&] {
                if (shown == 0 && f.Shown(page)) {
                    shown = timer.nsecsElapsed() / 1e9;
                }
                return AllSettled(f, page);
            }));
        state.SetIterationTime(shown);
        lookups.push_back(shown);
        popplers.push_back(f.PopplerRenderSeconds(*poppler, page - 1));
        // What any reader of a book not open yet does first: poppler's own load of it, then the page (which
        // a fresh document finds by walking its page tree from the start) rendered at the view's scale.
        const double scale = f.View().scaleFactor();
        QElapsedTimer load;
        load.start();
        std::unique_ptr<Poppler::Document> fresh = Poppler::Document::load(BenchPdfPath());
        loads.push_back(load.nsecsElapsed() / 1e9);
        QImage image = fresh->page(page - 1)->renderToImage(72 * scale, 72 * scale);
        firstPages.push_back(load.nsecsElapsed() / 1e9);
        benchmark::DoNotOptimize(image.bits());
    }
    ReportStalls(state, gaps, idles);
    ReportAgainstPoppler(state, "lookup", lookups, popplers);
    // The lookup against poppler's load of the book and render of the page, one after the other.
    state.counters["load_median_ms"] = 1000 * Median(loads);
    state.counters["ratio_with_load"] = Median(lookups) / std::max(Median(popplers) + Median(loads), 1e-9);
    // The lookup against poppler's own first page of the book: load, page, render on one fresh document.
    state.counters["poppler_first_page_median_ms"] = 1000 * Median(firstPages);
    state.counters["ratio_to_first_page"] = Median(lookups) / std::max(Median(firstPages), 1e-9);
}
BENCHMARK(BM_FirstLookupInABigBook)->Unit(benchmark::kMillisecond)->UseManualTime()->Iterations(10);

/// Runs the event loop for that long.
void RunFor(int ms) {
    QElapsedTimer clock;
    clock.start();
    RunEventLoopUntil([&] { return clock.elapsed() >= ms; });
}

/// A reader looks a word up, turns the page with Ctrl+Right, and 10 ms (or, arg 300, 300 ms) after the
/// turned page showed looks another word up: from its Return until its page's pixels are ready, against
/// poppler's renderToImage of that page ("ratio"). Arg 1 opens the book just before (the book's pages are
/// then measured beside the view once the first page shows), arg 0 keeps it open. Whatever runs beside
/// the view after a page showed must leave the processor to the render the reader asked for.
void BM_LookupJustAfterATurn(benchmark::State& state) {
    ScannedBookWindow& f = Fixture();
    const bool freshBook = state.range(0) == 1;
    const int afterMs = static_cast<int>(state.range(1));
    std::unique_ptr<Poppler::Document> poppler = Poppler::Document::load(BenchPdfPath());
    std::vector<double> lookups;
    std::vector<double> popplers;
    static int number = 1000;
    int page = 40;
    for (auto _ : state) {
        ++number;
        page = 1 + (page + 613) % (kPages - 2);
        const int target = 1 + (page + 1499) % kPages;
        f.Settle();
        if (freshBook && !f.UseUnopenedBook(BenchPdfPath(), number)) {
            state.SkipWithError("no name for the book");
            break;
        }
        f.window->SearchTF->setText(ScannedBookWindow::Headword(page));
        QTest::keyClick(f.window->SearchTF, Qt::Key_Return);
        RunEventLoopUntil([&] { return f.Shown(page); });
        if (!freshBook) {
            RunEventLoopUntil([&] { return AllSettled(f, page); });
        }
        QTest::keyClick(f.window->SearchTF, Qt::Key_Right, Qt::ControlModifier);
        RunEventLoopUntil([&] { return f.Shown(page + 1); });
        RunFor(afterMs);
        f.window->SearchTF->setText(ScannedBookWindow::Headword(target));
        QElapsedTimer timer;
        timer.start();
        QTest::keyClick(f.window->SearchTF, Qt::Key_Return);
        RunEventLoopUntil([&] { return f.Shown(target); });
        const double shown = timer.nsecsElapsed() / 1e9;
        state.SetIterationTime(shown);
        lookups.push_back(shown);
        RunEventLoopUntil([&] { return AllSettled(f, target); });
        popplers.push_back(f.PopplerRenderSeconds(*poppler, target - 1));
    }
    ReportAgainstPoppler(state, "lookup", lookups, popplers);
}
BENCHMARK(BM_LookupJustAfterATurn)
    ->Args({1, 10})
    ->Args({1, 300})
    ->Args({0, 10})
    ->Args({0, 300})
    ->Unit(benchmark::kMillisecond)
    ->UseManualTime()
    ->Iterations(9);

/// Ten Ctrl+Right turns, the given number of milliseconds apart, from a page at rest.
void BM_BurstOfTurns(benchmark::State& state) {
    ScannedBookWindow& f = Fixture();
    const int spacing = static_cast<int>(state.range(0));
    constexpr int kTurns = 10;
    std::vector<double> gaps;
    std::vector<double> idles;
    std::vector<double> started;
    std::vector<double> lastShown;
    int start = 100;
    for (auto _ : state) {
        start += 150;
        f.window->SearchTF->setText(ScannedBookWindow::Headword(start));
        QTest::keyClick(f.window->SearchTF, Qt::Key_Return);
        RunEventLoopUntil([&] { return AllSettled(f, start); });
        const int target = start + kTurns;
        const int before = f.View().renderer().rendersStarted();
        idles.push_back(IdleLongestGapMs());
        int turns = 0;
        QElapsedTimer sinceLast;
        double shown = 0;
        QTimer turner;
        turner.setTimerType(Qt::PreciseTimer);
        QObject::connect(&turner, &QTimer::timeout, [&] {
            QTest::keyClick(f.window->SearchTF, Qt::Key_Right, Qt::ControlModifier);
            sinceLast.start();
            if (++turns == kTurns) {
                turner.stop();
            }
        });
        gaps.push_back(LongestGapDuring([&] { turner.start(spacing); },
                                        [&] {
                                            if (turns == kTurns && shown == 0 && f.Shown(target)) {
                                                shown = sinceLast.nsecsElapsed() / 1e6;
                                            }
                                            return turns == kTurns && AllSettled(f, target);
                                        }));
        state.SetIterationTime(gaps.back() / 1e3);
        started.push_back(f.View().renderer().rendersStarted() - before);
        lastShown.push_back(shown);
    }
    ReportStalls(state, gaps, idles);
    state.counters["renders_started_median"] = Median(started);
    state.counters["last_page_after_last_turn_median_ms"] = Median(lastShown);
}
BENCHMARK(BM_BurstOfTurns)->Arg(30)->Arg(80)->Unit(benchmark::kMillisecond)->UseManualTime()->Iterations(10);

}  // namespace

int main(int argc, char** argv) {
    return RunScannedBookBenchmarks(argc, argv, BenchPdfPath(), kPages, kDistinctScans, true);
}
