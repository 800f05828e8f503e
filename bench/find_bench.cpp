// Find in the PDF in a 3,000-page book of scanned 300-dpi pages that carries a text layer, as a scanned
// dictionary read by OCR does (two columns of about 1,200 words a page): Return in the find field with a
// word that is on no page, so that every page's text is read, until the find has ended. The first find
// reads the text of the pages from the file; the ones after it find the pages' text read already. Each
// find measures the longest time the window's event loop stood still from the key press to the find's end,
// and the longest gap of the same thread doing nothing just before ("caused" is the first minus the
// second). The process is pinned to one CPU (FOLIVANT_BENCH_CPU), as the other page benchmarks.
//
// The PDF is written once to $FOLIVANT_FIND_BENCH_PDF (default: folivant-find-bench-3000p-ocr.pdf in the
// system's temporary folder) and used again by later runs.
#include "EventLoopStall.h"
#include "ScannedBook.h"
#include "ScannedBookWindow.h"
#include "mainwindow/MainWindow.h"

#include <benchmark/benchmark.h>

#include <QElapsedTimer>
#include <QTest>
#include <algorithm>
#include <vector>

namespace {

constexpr int kPages = 3000;
constexpr int kDistinctScans = 25;

QString BenchPdfPath() {
    return scanned_book::PdfPath("FOLIVANT_FIND_BENCH_PDF", "folivant-find-bench-3000p-ocr.pdf");
}

/// The first iteration is the book's first find: run the benchmark alone, or first, in its process.
void BM_FindAWordOnNoPage(benchmark::State& state) {
    static ScannedBookWindow f(BenchPdfPath(), kPages);
    f.window->SearchTF->setText(ScannedBookWindow::Headword(1));
    QTest::keyClick(f.window->SearchTF, Qt::Key_Return);
    f.WaitUntilShown(1);
    f.Settle();
    f.window->SearchPDF->setFocus();
    f.window->SearchPDF->setText(QStringLiteral("xylograph"));
    std::vector<double> caused;
    std::vector<double> finds;
    for (auto _ : state) {
        const double idle = IdleLongestGapMs();
        QElapsedTimer timer;
        double ended = 0;
        const double gap = LongestGapDuring(
            [&] {
                timer.start();
                QTest::keyClick(f.window->SearchPDF, Qt::Key_Return);
            },
            [&] {
                if (f.window->IsFinding()) {
                    return false;
                }
                ended = timer.nsecsElapsed() / 1e9;
                return true;
            },
            600000);
        state.SetIterationTime(ended);
        caused.push_back(gap - idle);
        finds.push_back(ended);
    }
    if (finds.size() < 2) {
        state.SkipWithError("at least two iterations: the first find and the ones after it");
        return;
    }
    state.counters["first_find_ms"] = 1000 * finds.front();
    state.counters["first_caused_ms"] = caused.front();
    state.counters["later_find_median_ms"] = 1000 * Median({finds.begin() + 1, finds.end()});
    state.counters["later_caused_max_ms"] = *std::max_element(caused.begin() + 1, caused.end());
    state.counters["resident_mb"] = ResidentMB();
}
BENCHMARK(BM_FindAWordOnNoPage)->Unit(benchmark::kMillisecond)->UseManualTime()->Iterations(4);

}  // namespace

int main(int argc, char** argv) {
    return RunScannedBookBenchmarks(argc, argv, BenchPdfPath(), kPages, kDistinctScans, true, scanned_book::kDpi, true);
}
