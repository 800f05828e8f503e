// The main road in the main window: a headword typed into the search field and Return, until the pixels of
// its page are ready for painting in the PDF view, on a dictionary of one PDF of 300-dpi scanned pages.
// Each iteration also times poppler's own renderToImage of the same page at the same size on this thread,
// right after, so that both figures meet the same machine load; "ratio" is the lookup's median over
// poppler's. The whole process is pinned to one CPU (FOLIVANT_BENCH_CPU, default the CPU it starts on), so
// the view's render thread and this thread run on the same core.
//
// The PDF is written once to $FOLIVANT_LOOKUP_BENCH_PDF (default: folivant-lookup-bench-60p-300dpi.pdf in
// the system's temporary folder) and used again by later runs.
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

constexpr int kPages = 60;

QString BenchPdfPath() {
    const QString path = qEnvironmentVariable("FOLIVANT_LOOKUP_BENCH_PDF");
    return path.isEmpty() ? QDir::temp().filePath(QStringLiteral("folivant-lookup-bench-60p-300dpi.pdf")) : path;
}

ScannedBookWindow& Fixture() {
    static ScannedBookWindow* fixture = new ScannedBookWindow(BenchPdfPath(), kPages);
    return *fixture;
}

/// Headword + Return to a page nobody rendered yet, until its pixels are ready.
void BM_TypedWordToPagePixels(benchmark::State& state) {
    ScannedBookWindow& f = Fixture();
    std::unique_ptr<Poppler::Document> poppler = Poppler::Document::load(BenchPdfPath());
    std::vector<double> lookupTimes;
    std::vector<double> popplerTimes;
    int page = 1;
    for (auto _ : state) {
        page = (page + 17) % kPages + 1;  // far from the page before, so never one rendered ahead
        f.Settle();
        f.View().renderer().cache().Clear();
        f.window->SearchTF->setText(ScannedBookWindow::Headword(page));

        QElapsedTimer timer;
        timer.start();
        QTest::keyClick(f.window->SearchTF, Qt::Key_Return);
        f.WaitUntilShown(page);
        const double lookup = timer.nsecsElapsed() / 1e9;
        state.SetIterationTime(lookup);
        lookupTimes.push_back(lookup);
        popplerTimes.push_back(f.PopplerRenderSeconds(*poppler, page - 1));
    }
    ReportAgainstPoppler(state, "lookup", lookupTimes, popplerTimes);
}
BENCHMARK(BM_TypedWordToPagePixels)->Unit(benchmark::kMillisecond)->UseManualTime()->Iterations(60);

/// The lookup alone, without the page's pixels: search key, dictionary search and handing the page to the
/// view (the render then goes on in the view's thread).
void BM_TypedWordToPageAsked(benchmark::State& state) {
    ScannedBookWindow& f = Fixture();
    int page = 1;
    for (auto _ : state) {
        state.PauseTiming();
        page = (page + 17) % kPages + 1;
        f.Settle();
        f.window->SearchTF->setText(ScannedBookWindow::Headword(page));
        state.ResumeTiming();
        QTest::keyClick(f.window->SearchTF, Qt::Key_Return);
    }
}
BENCHMARK(BM_TypedWordToPageAsked)->Unit(benchmark::kMicrosecond)->Iterations(60);

}  // namespace

int main(int argc, char** argv) {
    return RunScannedBookBenchmarks(argc, argv, BenchPdfPath(), kPages, 0, true);
}
