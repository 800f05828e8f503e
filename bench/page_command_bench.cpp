// The page command in the main window: Ctrl+Right in the search field (the "Next page" shortcut, through
// the menu bar to the window's page command) until the pixels of the new page are ready for painting, on a
// dictionary of one PDF of 1,000 scanned 300-dpi pages. Cold turns are set against poppler's own
// renderToImage of the same page at the same size, timed on this thread right after ("ratio" is the median
// turn over poppler's median); turns to a page rendered ahead are timed alone; the resident memory is read
// over a thousand turns. The process is pinned to one CPU (FOLIVANT_BENCH_CPU), as the other page benchmarks.
//
// The PDF is written once to $FOLIVANT_PAGE_COMMAND_BENCH_PDF (default:
// folivant-page-command-bench-1000p-300dpi.pdf in the system's temporary folder) and used again later.
#include "ScannedBook.h"
#include "ScannedBookWindow.h"
#include "display/MyPDFView.h"
#include "mainwindow/MainWindow.h"

#include <benchmark/benchmark.h>
#include <poppler-qt6.h>

#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QTest>
#include <algorithm>
#include <vector>

namespace {

constexpr int kPages = 1000;
constexpr int kDistinctScans = 25;

QString BenchPdfPath() {
    const QString path = qEnvironmentVariable("FOLIVANT_PAGE_COMMAND_BENCH_PDF");
    return path.isEmpty() ? QDir::temp().filePath(QStringLiteral("folivant-page-command-bench-1000p-300dpi.pdf"))
                          : path;
}

ScannedBookWindow& Fixture() {
    static ScannedBookWindow* fixture = new ScannedBookWindow(BenchPdfPath(), kPages);
    return *fixture;
}

/// Looks a page up (so the dictionary and the view stand on it) and waits until everything settles.
void StandOn(ScannedBookWindow& f, int page) {
    f.window->SearchTF->setText(ScannedBookWindow::Headword(page));
    QTest::keyClick(f.window->SearchTF, Qt::Key_Return);
    f.WaitUntilShown(page);
    f.Settle();
}

/// Ctrl+Right, until the next page's pixels are ready; seconds.
double CtrlRight(ScannedBookWindow& f) {
    const int next = f.CurrentIndex() + 2;
    QElapsedTimer timer;
    timer.start();
    QTest::keyClick(f.window->SearchTF, Qt::Key_Right, Qt::ControlModifier);
    f.WaitUntilShown(next);
    return timer.nsecsElapsed() / 1e9;
}

/// A turn to a page nobody rendered: the cache is emptied after the page before has settled.
void BM_CtrlRightCold(benchmark::State& state) {
    ScannedBookWindow& f = Fixture();
    std::unique_ptr<Poppler::Document> poppler = Poppler::Document::load(BenchPdfPath());
    std::vector<double> turns;
    std::vector<double> popplers;
    int page = 100;
    for (auto _ : state) {
        page += 13;
        StandOn(f, page);
        f.View().renderer().cache().Clear();
        const double turn = CtrlRight(f);
        state.SetIterationTime(turn);
        turns.push_back(turn);
        popplers.push_back(f.PopplerRenderSeconds(*poppler, page));
    }
    ReportAgainstPoppler(state, "turn", turns, popplers);
}
BENCHMARK(BM_CtrlRightCold)->Unit(benchmark::kMillisecond)->UseManualTime()->Iterations(30);

/// Reading page by page: the next page was rendered ahead while the reader read this one.
void BM_CtrlRightAhead(benchmark::State& state) {
    ScannedBookWindow& f = Fixture();
    StandOn(f, 600);
    std::vector<double> turns;
    for (auto _ : state) {
        f.Settle();
        const double turn = CtrlRight(f);
        state.SetIterationTime(turn);
        turns.push_back(turn);
    }
    state.counters["turn_median_ms"] = 1000 * Median(turns);
}
BENCHMARK(BM_CtrlRightAhead)->Unit(benchmark::kMicrosecond)->UseManualTime()->Iterations(200);

/// The whole book by Ctrl+Right, each turn the moment the page before is ready: the resident memory
/// after 100, 500 and 1,000 turns (the last wraps to the start), and the median turn.
void BM_ThousandCtrlRightTurns(benchmark::State& state) {
    ScannedBookWindow& f = Fixture();
    std::vector<double> turns;
    for (auto _ : state) {
        StandOn(f, 1);
        for (int turn = 1; turn < kPages; ++turn) {
            turns.push_back(CtrlRight(f));
            if (turn == 100 || turn == 500) {
                state.counters[turn == 100 ? "rss_MB_at_100" : "rss_MB_at_500"] = ResidentMB();
            }
        }
        StandOn(f, 1);
        state.counters["rss_MB_at_1000"] = ResidentMB();
    }
    state.counters["turn_median_ms"] = 1000 * Median(turns);
}
BENCHMARK(BM_ThousandCtrlRightTurns)->Unit(benchmark::kSecond)->UseRealTime()->Iterations(1);

}  // namespace

int main(int argc, char** argv) {
    return RunScannedBookBenchmarks(argc, argv, BenchPdfPath(), kPages, kDistinctScans, true);
}
