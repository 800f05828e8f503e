// Page display on a book of scanned pages: a generated 1,000-page PDF (or the book $FOLIVANT_BENCH_PDF
// names, whatever its number of pages), one 300-dpi page picture per page
// (the benchmarks' scanned book; 25 different scans, each page with its own number besides), shown
// fitted to a 900 x 1270 view as a main window shows it.
//
// The view renders a page in a thread of its own; poppler's own renderToImage, the yardstick, is timed on
// a fresh thread too, so both run on the same kind of thread. The program pins itself to one processor
// (FOLIVANT_BENCH_CPU), as the other page benchmarks.
//
// Times "until shown" run from the navigation call to the moment the page's pixels are in the view's
// cache, ready for painting. Ratios are medians of the view's times over medians of poppler's for the
// same pages, measured while nothing else renders: right after each turn where the case allows it, so
// that both meet the same load of the machine, else after the whole case.
//
// The PDF is written once to $FOLIVANT_BENCH_PDF (default: folivant-display-bench-1000p.pdf in the
// system's temporary folder) and used again by later runs.
#include "OneCpu.h"
#include "ScannedBook.h"
#include "display/MyPDFView.h"
#include "display/NewSmartCanvas.h"
#include "platform/pdf/PdfDocument.h"
#include "platform/pdf/PdfLibrary.h"
#include "support/DisplayWaits.h"

#include <benchmark/benchmark.h>
#include <poppler-qt6.h>

#include <unistd.h>
#include <QApplication>
#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QPageSize>
#include <QPainter>
#include <QPdfWriter>
#include <algorithm>
#include <thread>
#include <vector>

namespace {

constexpr int kBookPages = 1000;  // the book written when none is there
constexpr int kScans = 25;
const QSize kViewSize(900, 1270);

QString BenchPdfPath() {
    QString path = qEnvironmentVariable("FOLIVANT_BENCH_PDF");
    return path.isEmpty() ? QDir::temp().filePath("folivant-display-bench-1000p.pdf") : path;
}

void EnsureBenchPdf(const QString& path) {
    if (QFileInfo(path).size() > 0) {
        return;
    }
    std::vector<QImage> scans;
    for (int i = 0; i < kScans; ++i) {
        scans.push_back(scanned_book::PagePicture(i + 1));
    }
    QPdfWriter writer(path + ".part");
    writer.setPageSize(QPageSize(QPageSize::A4));
    writer.setPageMargins(QMarginsF(0, 0, 0, 0));
    writer.setResolution(scanned_book::kDpi);
    QPainter painter(&writer);
    painter.setFont(QFont("DejaVu Serif", 14));
    for (int i = 1; i <= kBookPages; ++i) {
        if (i > 1) {
            writer.newPage();
        }
        // The same picture object serves every page that shows that scan; poppler decodes it anew for
        // each render all the same, as it does a page's own scan.
        painter.drawImage(QRect(0, 0, scanned_book::kWidth, scanned_book::kHeight), scans[i % kScans]);
        painter.drawText(QRect(0, 3450, scanned_book::kWidth, 50), Qt::AlignCenter, QString::number(i));
    }
    painter.end();
    QFile::remove(path);
    QFile::rename(path + ".part", path);
}

/// The number of pages of the book measured.
int Pages() {
    static const int pages = [] {
        std::unique_ptr<Poppler::Document> document = Poppler::Document::load(BenchPdfPath());
        return document ? document->numPages() : 0;
    }();
    return pages;
}

/// A page of the book from a number of any size, the book's pages taken round and round; never the last
/// page, so that a page always follows.
int PageAt(int number) {
    return number % std::max(1, Pages() - 1);
}

double Median(std::vector<double> values) {
    std::sort(values.begin(), values.end());
    return values.empty() ? 0.0 : values[values.size() / 2];
}

/// Resident memory of the process, in megabytes.
double ResidentMB() {
    QFile statm("/proc/self/statm");
    if (!statm.open(QIODevice::ReadOnly)) {
        return 0;
    }
    const QList<QByteArray> fields = statm.readAll().split(' ');
    return fields.size() > 1 ? fields[1].toDouble() * sysconf(_SC_PAGESIZE) / 1e6 : 0;
}

/// poppler alone: renderToImage of a page on a fresh thread, as the view renders it; milliseconds.
class Yardstick {
  public:
    Yardstick() : document_(Poppler::Document::load(BenchPdfPath())) {}
    double RenderMs(int index, double scale) {
        double ms = 0;
        std::thread([&] {
            std::unique_ptr<Poppler::Page> page = document_->page(index);
            QElapsedTimer timer;
            timer.start();
            QImage image = page->renderToImage(72 * scale, 72 * scale);
            ms = timer.nsecsElapsed() / 1e6;
            benchmark::DoNotOptimize(image.bits());
        }).join();
        return ms;
    }
    double MedianMs(const std::vector<int>& pages, double scale) {
        std::vector<double> times;
        for (int page : pages) {
            times.push_back(RenderMs(page, scale));
        }
        return Median(times);
    }

  private:
    std::unique_ptr<Poppler::Document> document_;
};

struct ViewFixture {
    QWidget host;
    MyPDFView* view = nullptr;
    std::shared_ptr<platform::PdfDocument> document;
    Yardstick yardstick;
    double openMs = 0;

    ViewFixture() {
        host.resize(kViewSize);
        view = new MyPDFView(0, 0, kViewSize.width(), kViewSize.height(), &host);
        host.show();
        QCoreApplication::processEvents();
        QElapsedTimer timer;
        timer.start();
        document = platform::PdfDocument::Open(FolderItem(BenchPdfPath()));
        openMs = timer.nsecsElapsed() / 1e6;
        // As the main window shows a whole page.
        view->setShouldAntiAlias(false);
        view->setDisplayMode(0);
        view->setAutoScales(true);
        view->setDocument(document);
        Settle();
    }
    double Scale() const { return view->scaleFactor(); }
    int Current() const { return view->currentPage().index(); }
    void WaitUntilShown() {
        while (!view->isCurrentPageRendered()) {
            QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
        }
    }
    /// Lets every render asked for (the page shown and those ahead) finish and arrive.
    void Settle() {
        WaitUntilShown();
        testing_support::WaitUntilIdle(view->renderer());
        QCoreApplication::processEvents();
    }
    void GoTo(int page) {
        view->goToPage(document->pageAtIndex(PageAt(page)));
        Settle();
    }
    /// Goes to a page and empties the cache: the next navigation call goes to a page not rendered yet.
    void ColdStart(int page) {
        GoTo(page);
        view->renderer().cache().Clear();
    }
};

/// Page turns timed: the navigation call's own time, and the time until the page's pixels are ready.
struct Turns {
    std::vector<double> shownMs;
    std::vector<double> callUs;
    std::vector<int> pages;
    std::vector<double> popplerMs;  ///< poppler's render of each page right after its turn, where measured

    template <typename Call>
    void Time(ViewFixture& f, Call call) {
        QElapsedTimer timer;
        timer.start();
        call();
        callUs.push_back(timer.nsecsElapsed() / 1e3);
        f.WaitUntilShown();
        shownMs.push_back(timer.nsecsElapsed() / 1e6);
        pages.push_back(f.Current());
    }
    /// poppler's render of the page just turned to, once nothing renders any more: a figure taken at once
    /// meets the same load of the machine as the turn.
    void TimePoppler(ViewFixture& f) {
        f.Settle();
        popplerMs.push_back(f.yardstick.RenderMs(pages.back(), f.Scale()));
    }
    /// The counters, against poppler's render of the same pages (or of a sample of the book when given).
    void Report(benchmark::State& state, ViewFixture& f, const std::vector<int>& popplerPages = {}) const {
        f.Settle();
        const double poppler = !popplerMs.empty()
                                   ? Median(popplerMs)
                                   : f.yardstick.MedianMs(popplerPages.empty() ? pages : popplerPages, f.Scale());
        state.counters["view_median_ms"] = Median(shownMs);
        state.counters["poppler_median_ms"] = poppler;
        state.counters["ratio"] = Median(shownMs) / poppler;
        state.counters["call_median_us"] = Median(callUs);
        state.counters["call_max_us"] = callUs.empty() ? 0 : *std::max_element(callUs.begin(), callUs.end());
    }
};

ViewFixture& Fixture() {
    static ViewFixture* fixture = new ViewFixture();
    return *fixture;
}

/// Opening the document (every page size is read then).
void BM_OpenDocument(benchmark::State& state) {
    for (auto _ : state) {
        auto document = platform::PdfDocument::Open(FolderItem(BenchPdfPath()));
        benchmark::DoNotOptimize(document->pageSize(Pages() - 1));
    }
}
BENCHMARK(BM_OpenDocument)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(5);

/// poppler alone, on a fresh thread: renderToImage of a page at the size the view shows it.
void BM_PopplerRenderToImage(benchmark::State& state) {
    ViewFixture& f = Fixture();
    int index = 1;
    for (auto _ : state) {
        state.SetIterationTime(f.yardstick.RenderMs(index, f.Scale()) / 1e3);
        index = PageAt(index + 37);
    }
}
BENCHMARK(BM_PopplerRenderToImage)->Unit(benchmark::kMillisecond)->UseManualTime()->Iterations(40);

/// goToNextPage to a page nobody rendered yet, its neighbours not rendered either.
void BM_ViewNextPageCold(benchmark::State& state) {
    ViewFixture& f = Fixture();
    Turns turns;
    int start = 10;
    for (auto _ : state) {
        state.PauseTiming();
        f.ColdStart(start);
        start += 7;
        state.ResumeTiming();
        turns.Time(f, [&f] { f.view->goToNextPage(); });
        state.PauseTiming();
        turns.TimePoppler(f);
        state.ResumeTiming();
    }
    turns.Report(state, f);
}
BENCHMARK(BM_ViewNextPageCold)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(40);

/// The first pass through a book: goToNextPage the moment the page shown arrives (the next page has just
/// begun to render ahead).
void BM_ViewNextPageAtOnce(benchmark::State& state) {
    ViewFixture& f = Fixture();
    Turns turns;
    f.ColdStart(300);
    f.view->goToNextPage();
    f.WaitUntilShown();
    for (auto _ : state) {
        turns.Time(f, [&f] { f.view->goToNextPage(); });
    }
    turns.Report(state, f);
}
BENCHMARK(BM_ViewNextPageAtOnce)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(40);

/// A jump 10 ms into another page's render: from the jump until the page jumped to is shown, against
/// poppler's render of that page alone.
void BM_ViewJumpDuringRender(benchmark::State& state) {
    ViewFixture& f = Fixture();
    Turns turns;
    int start = 20;
    for (auto _ : state) {
        state.PauseTiming();
        f.ColdStart(start);
        f.view->goToNextPage();  // a cold render starts
        QElapsedTimer started;
        started.start();
        while (started.elapsed() < 10) {
            QCoreApplication::processEvents();
        }
        const int target = PageAt(start + 500);
        start += 7;
        state.ResumeTiming();
        turns.Time(f, [&f, target] { f.view->goToPage(f.document->pageAtIndex(target)); });
        state.PauseTiming();
        turns.TimePoppler(f);
        state.ResumeTiming();
    }
    turns.Report(state, f);
}
BENCHMARK(BM_ViewJumpDuringRender)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(30);

/// goToNextPage while reading page by page: the next page was rendered ahead.
void BM_ViewNextPageAhead(benchmark::State& state) {
    ViewFixture& f = Fixture();
    f.GoTo(600);
    for (auto _ : state) {
        state.PauseTiming();
        f.Settle();
        state.ResumeTiming();
        f.view->goToNextPage();
        f.WaitUntilShown();
    }
    state.counters["cache_MB"] = f.view->renderer().cache().Bytes() / 1e6;
}
BENCHMARK(BM_ViewNextPageAhead)->Unit(benchmark::kMicrosecond)->UseRealTime()->Iterations(200);

/// Back to the page just left.
void BM_ViewBackToPageJustLeft(benchmark::State& state) {
    ViewFixture& f = Fixture();
    f.GoTo(700);
    for (auto _ : state) {
        state.PauseTiming();
        f.view->goToNextPage();
        f.Settle();
        state.ResumeTiming();
        f.view->goToPreviousPage();
        f.WaitUntilShown();
    }
}
BENCHMARK(BM_ViewBackToPageJustLeft)->Unit(benchmark::kMicrosecond)->UseRealTime()->Iterations(200);

/// One paint of the view showing a rendered page, without (arg 0) and with (1) anti-aliasing.
void BM_ViewPaint(benchmark::State& state) {
    ViewFixture& f = Fixture();
    f.view->setShouldAntiAlias(state.range(0) == 1);
    f.Settle();
    for (auto _ : state) {
        f.view->viewport()->repaint();
    }
    f.view->setShouldAntiAlias(false);
    f.Settle();
}
BENCHMARK(BM_ViewPaint)->Arg(0)->Arg(1)->Unit(benchmark::kMicrosecond)->UseRealTime()->Iterations(200);

/// The window thread asks the document for a page's text while a page renders.
void BM_WindowThreadDuringRender(benchmark::State& state) {
    ViewFixture& f = Fixture();
    int index = 0;
    for (auto _ : state) {
        state.PauseTiming();
        f.ColdStart(800);
        f.view->goToNextPage();  // a cold render starts
        QElapsedTimer started;
        started.start();
        while (started.elapsed() < 10) {
        }
        index = PageAt(index + 7);
        state.ResumeTiming();
        benchmark::DoNotOptimize(f.document->textLayout(index));
    }
}
BENCHMARK(BM_WindowThreadDuringRender)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(20);

/// The whole book page by page, each page turned the moment the one before arrives: the time of a turn
/// against poppler's, and the resident memory after 100 turns and at the end of the book.
void BM_ViewThousandPageTurns(benchmark::State& state) {
    ViewFixture& f = Fixture();
    Turns turns;
    for (auto _ : state) {
        f.view->goToFirstPage();
        f.Settle();
        for (int turn = 1; turn < Pages(); ++turn) {
            turns.Time(f, [&f] { f.view->goToNextPage(); });
            if (turn == 100) {
                state.counters["rss_MB_at_100"] = ResidentMB();
            }
        }
        state.counters["rss_MB_at_end"] = ResidentMB();
    }
    std::vector<int> sample;
    for (int page = 1; page < Pages(); page += std::max(1, Pages() / 20)) {
        sample.push_back(page);
    }
    turns.Report(state, f, sample);
}
BENCHMARK(BM_ViewThousandPageTurns)->Unit(benchmark::kSecond)->UseRealTime()->Iterations(1);

/// The picture canvas loads a PDF page through pdftocairo: as an uncompressed TIFF (arg 1), or as PNG (0),
/// what it falls back to without Qt's TIFF plugin.
void BM_CanvasPageLoad(benchmark::State& state) {
    NewSmartCanvas canvas;
    canvas.resize(700, 490);
    canvas.RenderFormat = state.range(0) == 1 ? QStringLiteral("tiff") : QStringLiteral("png");
    const FolderItem pdf(BenchPdfPath());
    int page = 5;
    for (auto _ : state) {
        const bool asked = canvas.GetPageFromFi(pdf, page);
        while (canvas.IsLoading()) {  // the page loads beside this thread
            QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
        }
        if (!asked || canvas.SC_Pict.isNull()) {
            state.SkipWithError("the canvas loaded no page");
            break;
        }
        page += 11;
    }
}
BENCHMARK(BM_CanvasPageLoad)->Arg(1)->Arg(0)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(8);

}  // namespace

int main(int argc, char** argv) {
    PinToOneCpu();
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) {
        qputenv("QT_QPA_PLATFORM", "offscreen");
    }
    QApplication app(argc, argv);
    // As the program does before any document loads: poppler's first page is drawn once here, not by a
    // yardstick and a render of the program at the same moment (nor timed in either).
    platform::KeepPdfLibraryLoaded();
    EnsureBenchPdf(BenchPdfPath());
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
