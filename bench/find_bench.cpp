// Find in the PDF in a 3,000-page book of scanned 300-dpi pages that carries a text layer, as a scanned
// dictionary read by OCR does (two columns of about 1,200 words a page). Return in the find field with a
// word that is on no page reads every page's text until the find ends: the first find reads the pages from
// the file, the ones after it find their text read already. Return with the mark of page 2,990, from the
// first page, until that page is shown with its hit. Each find measures the longest time the window's event
// loop stood still from the key press on, and the longest gap of the same thread doing nothing just before
// ("caused" is the first minus the second), and how long after the key press the find field first showed
// how far the find had come. The characters the book keeps for the finds to come are counted once the
// first find has read every page. The process is pinned to one CPU (FOLIVANT_BENCH_CPU), as the
// other page benchmarks.
//
// The PDF is written once to $FOLIVANT_FIND_BENCH_PDF (default: folivant-find-bench-3000p-ocr.pdf in the
// system's temporary folder) and used again by later runs.
//
// Then a 6,000-page book whose text layer is dense (two columns of 100 lines of made-up words, about 12,000
// characters a page, 72 million in all, 144 MB at two bytes a character; no scan under it): the first find
// of a word on no page from page 1 reads every page from the file (T1), finds of other words on no page from
// page 1 after it read the text kept (T2). The resident memory is taken before and after, with the bytes of
// the characters the book keeps. Its PDF is written once to $FOLIVANT_FIND_BENCH_DENSE_PDF (default:
// folivant-find-bench-6000p-dense.pdf in the system's temporary folder; writing it takes a few minutes).
#include "EventLoopStall.h"
#include "ScannedBook.h"
#include "ScannedBookWindow.h"
#include "display/MyPDFView.h"
#include "mainwindow/MainWindow.h"
#include "platform/pdf/PdfDocument.h"

#include <benchmark/benchmark.h>

#include <QElapsedTimer>
#include <QPainter>
#include <QTest>
#include <algorithm>
#include <functional>
#include <vector>

namespace {

constexpr int kPages = 3000;
constexpr int kDistinctScans = 25;

QString BenchPdfPath() {
    return scanned_book::PdfPath("FOLIVANT_FIND_BENCH_PDF", "folivant-find-bench-3000p-ocr.pdf");
}

/// A window on the book, its first page looked up and shown.
ScannedBookWindow* OpenOnFirstPage(const QString& pdfPath, int pages) {
    auto* made = new ScannedBookWindow(pdfPath, pages);
    made->window->SearchTF->setText(ScannedBookWindow::Headword(1));
    QTest::keyClick(made->window->SearchTF, Qt::Key_Return);
    made->WaitUntilShown(1);
    made->Settle();
    return made;
}

ScannedBookWindow& Fixture() {
    static ScannedBookWindow* fixture = OpenOnFirstPage(BenchPdfPath(), kPages);
    return *fixture;
}

struct TimedFind {
    double seconds = 0;
    double causedMs = 0;
    /// From the key press until the field showed the find's progress; -1 when it never did.
    double progressShownMs = -1;
};

/// Return in the find field with that text, until the find has ended and done() answers true.
TimedFind Find(ScannedBookWindow& f, const QString& text, const std::function<bool()>& done) {
    f.window->SearchPDF->setFocus();
    f.window->SearchPDF->setText(text);
    const double idle = IdleLongestGapMs();
    QElapsedTimer timer;
    TimedFind find;
    const double gap = LongestGapDuring(
        [&] {
            timer.start();
            QTest::keyClick(f.window->SearchPDF, Qt::Key_Return);
        },
        [&] {
            if (find.progressShownMs < 0 && f.window->IsFinding() && !f.window->SearchPDF->Notice().isEmpty()) {
                find.progressShownMs = timer.nsecsElapsed() / 1e6;
            }
            if (f.window->IsFinding() || !done()) {
                return false;
            }
            find.seconds = timer.nsecsElapsed() / 1e9;
            return true;
        },
        600000);
    find.causedMs = gap - idle;
    return find;
}

/// The first iteration is the book's first find: run this benchmark alone, or first, in its process.
void BM_FindAWordOnNoPage(benchmark::State& state) {
    ScannedBookWindow& f = Fixture();
    std::vector<TimedFind> finds;
    for (auto _ : state) {
        finds.push_back(Find(f, QStringLiteral("xylograph"), [] { return true; }));
        state.SetIterationTime(finds.back().seconds);
    }
    if (finds.size() < 2) {
        state.SkipWithError("at least two iterations: the first find and the ones after it");
        return;
    }
    std::vector<double> later;
    double laterCaused = 0;
    for (size_t i = 1; i < finds.size(); ++i) {
        later.push_back(finds[i].seconds);
        laterCaused = std::max(laterCaused, finds[i].causedMs);
    }
    state.counters["first_find_ms"] = 1000 * finds.front().seconds;
    state.counters["first_caused_ms"] = finds.front().causedMs;
    state.counters["first_progress_shown_ms"] = finds.front().progressShownMs;
    state.counters["not_found_shown"] = f.window->SearchPDF->Notice() == QStringLiteral("Not found") ? 1 : 0;
    state.counters["kept_text_mb"] = f.window->PDFdoc->keptTextBytes() / 1e6;
    state.counters["kept_layouts"] = f.window->PDFdoc->keptLayouts();
    state.counters["later_find_median_ms"] = 1000 * Median(later);
    state.counters["later_caused_max_ms"] = laterCaused;
    state.counters["resident_mb"] = ResidentMB();
}
BENCHMARK(BM_FindAWordOnNoPage)->Unit(benchmark::kMillisecond)->UseManualTime()->Iterations(4);

constexpr int kDensePages = 6000;
QString DensePdfPath() {
    return scanned_book::PdfPath("FOLIVANT_FIND_BENCH_DENSE_PDF", "folivant-find-bench-6000p-dense.pdf");
}

/// In a 6,000-page book of dense text: the first find of a word on no page from page 1, then finds of other
/// words on no page from page 1. Run it alone in its process (--benchmark_filter=Dense), so the resident memory
/// it reports is the dense book's.
void BM_FindInADenseBook(benchmark::State& state) {
    if (!scanned_book::EnsureDensePdf(DensePdfPath(), kDensePages)) {
        state.SkipWithError("the dense book could not be written");
        return;
    }
    static ScannedBookWindow* book = OpenOnFirstPage(DensePdfPath(), kDensePages);
    const QStringList words = {QStringLiteral("xylograph"), QStringLiteral("zymurgy"),  QStringLiteral("quixotic"),
                               QStringLiteral("fjord"),     QStringLiteral("jacquard"), QStringLiteral("vexillum")};
    const double residentBefore = ResidentMB();
    double residentAfterFirst = 0;
    std::vector<double> seconds;
    int notFound = 0;
    for (auto _ : state) {
        book->window->PDFPage(6);
        book->window->PDFView->clearSelection();
        book->Settle();
        const QString word = words[static_cast<qsizetype>(seconds.size() % words.size())];
        seconds.push_back(Find(*book, word, [] { return true; }).seconds);
        state.SetIterationTime(seconds.back());
        notFound += book->window->SearchPDF->Notice() == QStringLiteral("Not found") ? 1 : 0;
        if (seconds.size() == 1) {
            residentAfterFirst = ResidentMB();
        }
    }
    if (seconds.size() < 2) {
        state.SkipWithError("at least two iterations: the first find and the ones after it");
        return;
    }
    const std::vector<double> later(seconds.begin() + 1, seconds.end());
    const double t1 = seconds.front();
    const double t2 = *std::max_element(later.begin(), later.end());
    state.counters["pages"] = book->window->PDFdoc->pageCount();
    state.counters["T1_first_find_ms"] = 1000 * t1;
    state.counters["T2_later_find_max_ms"] = 1000 * t2;
    state.counters["T2_later_find_median_ms"] = 1000 * Median(later);
    state.counters["T2_over_T1"] = t2 / t1;
    state.counters["within_bar"] = t2 < std::max(1.0, 0.3 * t1) ? 1 : 0;
    state.counters["not_found_shown"] = notFound;
    state.counters["kept_text_mb"] = book->window->PDFdoc->keptTextBytes() / 1e6;
    state.counters["resident_before_mb"] = residentBefore;
    state.counters["resident_after_first_mb"] = residentAfterFirst;
    state.counters["resident_after_mb"] = ResidentMB();
}
BENCHMARK(BM_FindInADenseBook)->Unit(benchmark::kMillisecond)->UseManualTime()->Iterations(6);

/// From the first page with nothing selected, the mark of page 2,990 until that page is shown.
void BM_FindAWordOnALatePage(benchmark::State& state) {
    ScannedBookWindow& f = Fixture();
    constexpr int kPage = 2990;
    std::vector<double> seconds;
    double caused = 0;
    for (auto _ : state) {
        f.window->PDFPage(6);
        f.window->PDFView->clearSelection();
        f.Settle();
        const TimedFind find = Find(f, ScannedBookWindow::Headword(kPage), [&] { return f.Shown(kPage); });
        state.SetIterationTime(find.seconds);
        seconds.push_back(find.seconds);
        caused = std::max(caused, find.causedMs);
    }
    state.counters["find_median_ms"] = 1000 * Median(seconds);
    state.counters["caused_max_ms"] = caused;
}
BENCHMARK(BM_FindAWordOnALatePage)->Unit(benchmark::kMillisecond)->UseManualTime()->Iterations(3);

}  // namespace

int main(int argc, char** argv) {
    return RunScannedBookBenchmarks(argc, argv, BenchPdfPath(), kPages, kDistinctScans, true, scanned_book::kDpi, true);
}
