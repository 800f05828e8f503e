// The page a reader asks for beside the pages read ahead and left behind, in the main window on a 300-page
// book of 300-dpi grey scans shown in the PDF view, timed until the page is painted:
// - BM_LookupsTypedAfterATurn: 20 lookups in a row, each typed 10 ms after a Ctrl+Right (the turn starts a
//   page ahead, which the lookup leaves behind while poppler draws its scan). Each lookup is timed from its
//   Return until its page is painted, against poppler's own render of that page on this thread right after,
//   once the view's renders asked for are done: the same machine load for both. The ratios' worst, 90th
//   percentile and median: the tail is what a reader feels, and the median hides it. Also the most jobs
//   alive beside the window when a lookup is typed (the pages left behind that have not ended) and the
//   most memory the process held, and the time of the first lookup of the run, in the book just opened.
// - BM_FirstLookupInTheBookOpened: a lookup in the book not opened yet, until its page is painted, against
//   poppler's own first page of the book (load, page, render on a fresh document), right after.
// The process is pinned to one CPU (FOLIVANT_BENCH_CPU, default the CPU it starts on). Run it beside
// `stress -c 2` pinned to the same CPU, and as an ordinary user (who may lower a thread's priority but never
// raise it again), as well as on a quiet CPU.
//
// The PDF is written once to $FOLIVANT_TURN_LOOKUP_BENCH_PDF (default: folivant-turn-lookup-bench-300p.pdf in
// the system's temporary folder) and used again by later runs.
#include "EventLoopStall.h"
#include "ScannedBook.h"
#include "ScannedBookWindow.h"
#include "Spread.h"
#include "display/MyPDFView.h"
#include "mainwindow/MainWindow.h"
#include "platform/BackgroundJob.h"

#include <benchmark/benchmark.h>
#include <poppler-qt6.h>

#include <QElapsedTimer>
#include <QEvent>
#include <QTest>
#include <algorithm>
#include <cmath>
#include <functional>
#include <vector>

namespace {

constexpr int kPages = 300;
constexpr int kDistinctScans = 25;
constexpr int kAfterTurnMs = 10;

QString BenchPdfPath() {
    return scanned_book::PdfPath("FOLIVANT_TURN_LOOKUP_BENCH_PDF", "folivant-turn-lookup-bench-300p.pdf");
}

ScannedBookWindow& Fixture() {
    static ScannedBookWindow* fixture = new ScannedBookWindow(BenchPdfPath(), kPages);
    return *fixture;
}

/// Sees the view's page painted: a paint of the viewport while `shown` answers true.
class PaintWatch : public QObject {
  public:
    PaintWatch(QWidget* viewport, std::function<bool()> shown) : viewport_(viewport), shown_(std::move(shown)) {
        viewport_->installEventFilter(this);
    }
    ~PaintWatch() override { viewport_->removeEventFilter(this); }
    /// Handles events until the page is painted (the paint itself done): true, or false after a minute.
    bool WaitUntilPainted() {
        painted_ = false;
        return RunEventLoopUntil([this] { return painted_; });
    }

  protected:
    bool eventFilter(QObject* watched, QEvent* event) override {
        if (watched == viewport_ && event->type() == QEvent::Paint && shown_()) {
            painted_ = true;  // the paint runs right after, before the event loop looks again
        }
        return false;
    }

  private:
    QWidget* viewport_;
    std::function<bool()> shown_;
    bool painted_ = false;
};

void ReportTail(benchmark::State& state, const std::vector<double>& times, const std::vector<double>& ratios) {
    state.counters["ratio_worst"] = Percentile(ratios, 1.0);
    state.counters["ratio_p90"] = Percentile(ratios, 0.9);
    state.counters["ratio_median"] = Percentile(ratios, 0.5);
    state.counters["worst_ms"] = 1000 * Percentile(times, 1.0);
    state.counters["p90_ms"] = 1000 * Percentile(times, 0.9);
    state.counters["median_ms"] = 1000 * Percentile(times, 0.5);
}

/// How long a lookup took.
struct Lookup {
    double painted = 60;  ///< from the Return until its page was painted, seconds
    double arrived = 60;  ///< until its page's pixels were ready for painting
};

/// A headword typed and Return, until its page is painted. The highest resident memory seen meanwhile goes
/// to peakMB.
Lookup LookUpUntilPainted(ScannedBookWindow& f, int page, double& peakMB) {
    PaintWatch watch(f.View().viewport(), [&f, page] { return f.Shown(page); });
    f.window->SearchTF->setText(ScannedBookWindow::Headword(page));
    QElapsedTimer timer;
    timer.start();
    QTest::keyClick(f.window->SearchTF, Qt::Key_Return);
    Lookup lookup;
    RunEventLoopUntil([&] {
        peakMB = std::max(peakMB, ResidentMB());
        return f.Shown(page);
    });
    lookup.arrived = timer.nsecsElapsed() / 1e9;
    if (watch.WaitUntilPainted()) {
        lookup.painted = timer.nsecsElapsed() / 1e9;
    }
    return lookup;
}

/// The counters of the time between a page's pixels being ready and the page painted.
void ReportArrivalToPaint(benchmark::State& state, const std::vector<double>& gaps) {
    state.counters["arrival_to_paint_worst_ms"] = 1000 * Percentile(gaps, 1.0);
    state.counters["arrival_to_paint_median_ms"] = 1000 * Percentile(gaps, 0.5);
}

void BM_LookupsTypedAfterATurn(benchmark::State& state) {
    ScannedBookWindow& f = Fixture();
    std::unique_ptr<Poppler::Document> poppler = Poppler::Document::load(BenchPdfPath());
    double peakMB = ResidentMB();
    int page = 7;
    // The first lookup of the program's run, in the book the window has just opened.
    state.counters["jobs_alive_at_first_lookup"] = platform::JobsRunning();
    state.counters["first_lookup_ms"] = 1000 * LookUpUntilPainted(f, page, peakMB).painted;
    std::vector<double> times;
    std::vector<double> gaps;
    std::vector<double> ratios;
    int mostJobs = 0;
    for (auto _ : state) {
        // Far from the page before and from its neighbours: never a page rendered ahead.
        page = 1 + (page + 113) % (kPages - 1);
        f.Settle();
        QTest::keyClick(f.window->SearchTF, Qt::Key_Right, Qt::ControlModifier);
        QElapsedTimer sinceTurn;
        sinceTurn.start();
        RunEventLoopUntil([&] { return sinceTurn.elapsed() >= kAfterTurnMs; });
        mostJobs = std::max(mostJobs, platform::JobsRunning());
        const Lookup lookup = LookUpUntilPainted(f, page, peakMB);
        state.SetIterationTime(lookup.painted);
        times.push_back(lookup.painted);
        gaps.push_back(lookup.painted - lookup.arrived);
        ratios.push_back(lookup.painted / std::max(f.PopplerRenderSeconds(*poppler, page - 1), 1e-9));
    }
    ReportTail(state, times, ratios);
    ReportArrivalToPaint(state, gaps);
    state.counters["jobs_alive_at_lookup_max"] = mostJobs;
    state.counters["resident_max_mb"] = peakMB;
}
BENCHMARK(BM_LookupsTypedAfterATurn)->Unit(benchmark::kMillisecond)->UseManualTime()->Iterations(20);

void BM_FirstLookupInTheBookOpened(benchmark::State& state) {
    ScannedBookWindow& f = Fixture();
    std::vector<double> times;
    std::vector<double> gaps;
    std::vector<double> ratios;
    double peakMB = 0;
    int number = 0;
    for (auto _ : state) {
        ++number;
        const int page = 1 + (number * 97) % kPages;
        f.Settle();
        if (!f.UseUnopenedBook(BenchPdfPath(), number)) {
            state.SkipWithError("no name for the book");
            break;
        }
        const Lookup lookup = LookUpUntilPainted(f, page, peakMB);
        state.SetIterationTime(lookup.painted);
        times.push_back(lookup.painted);
        gaps.push_back(lookup.painted - lookup.arrived);
        // What any reader of a book not open yet does first, once the view has settled: poppler's own load
        // of it, then the page rendered at the view's scale.
        f.Settle();
        const double scale = f.View().scaleFactor();
        QElapsedTimer first;
        first.start();
        std::unique_ptr<Poppler::Document> fresh = Poppler::Document::load(BenchPdfPath());
        QImage image = fresh->page(page - 1)->renderToImage(72 * scale, 72 * scale);
        ratios.push_back(lookup.painted / std::max(first.nsecsElapsed() / 1e9, 1e-9));
        benchmark::DoNotOptimize(image.bits());
    }
    ReportTail(state, times, ratios);
    ReportArrivalToPaint(state, gaps);
}
BENCHMARK(BM_FirstLookupInTheBookOpened)->Unit(benchmark::kMillisecond)->UseManualTime()->Iterations(12);

}  // namespace

int main(int argc, char** argv) {
    return RunScannedBookBenchmarks(argc, argv, BenchPdfPath(), kPages, kDistinctScans, true);
}
