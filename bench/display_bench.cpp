// Page turning in the PDF view on a book of scanned pages: a generated 200-page PDF, one 300-dpi page
// picture per page (A4, 2480 x 3508 pixels). Compares the time from goToNextPage to the page's pixels
// being ready for painting with poppler's own renderToImage of that page at the same size, and measures
// pages that were rendered already (the page just left, a neighbour rendered ahead).
//
// The PDF is written once to $FOLIVANT_BENCH_PDF (default: folivant-bench-200p-300dpi.pdf in the system's
// temporary folder) and used again by later runs.
#include "display/MyPDFView.h"
#include "platform/pdf/PdfDocument.h"

#include <benchmark/benchmark.h>
#include <poppler-qt6.h>

#include <sys/resource.h>
#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFileInfo>
#include <QPageSize>
#include <QPainter>
#include <QPdfWriter>
#include <QRandomGenerator>
#include <algorithm>
#include <vector>

namespace {

constexpr int kPages = 200;
const QSize kViewSize(900, 1270);

QString BenchPdfPath() {
    QString path = qEnvironmentVariable("FOLIVANT_BENCH_PDF");
    return path.isEmpty() ? QDir::temp().filePath("folivant-bench-200p-300dpi.pdf") : path;
}

/// A scanned dictionary page: two columns of dark "words" on slightly uneven paper, at 300 dpi.
QImage ScannedPage(int number) {
    QImage page(2480, 3508, QImage::Format_Grayscale8);
    page.fill(QColor(236, 236, 230));
    QRandomGenerator random(static_cast<quint32>(number));
    QPainter painter(&page);
    painter.setPen(Qt::NoPen);
    for (int i = 0; i < 4000; ++i) {  // paper grain
        int shade = 215 + random.bounded(30);
        painter.fillRect(random.bounded(2480), random.bounded(3508), 6, 6, QColor(shade, shade, shade));
    }
    for (int column = 0; column < 2; ++column) {
        for (int line = 0; line < 90; ++line) {
            int x = 200 + column * 1100;
            int y = 260 + line * 35;
            while (x < 200 + column * 1100 + 980) {
                int word = 40 + random.bounded(160);
                int shade = 20 + random.bounded(40);
                painter.fillRect(x, y, std::min(word, 200 + column * 1100 + 980 - x), 22, QColor(shade, shade, shade));
                x += word + 18;
            }
        }
    }
    painter.setPen(Qt::black);
    painter.setFont(QFont("DejaVu Serif", 60));
    painter.drawText(QRect(0, 3300, 2480, 150), Qt::AlignCenter, QString::number(number));
    return page;
}

void EnsureBenchPdf(const QString& path) {
    if (QFileInfo(path).size() > 0) {
        return;
    }
    QPdfWriter writer(path + ".part");
    writer.setPageSize(QPageSize(QPageSize::A4));
    writer.setPageMargins(QMarginsF(0, 0, 0, 0));
    writer.setResolution(300);
    QPainter painter(&writer);
    for (int i = 1; i <= kPages; ++i) {
        if (i > 1) {
            writer.newPage();
        }
        painter.drawImage(QRect(0, 0, 2480, 3508), ScannedPage(i));
    }
    painter.end();
    QFile::remove(path);
    QFile::rename(path + ".part", path);
}

struct ViewFixture {
    QWidget host;
    MyPDFView* view = nullptr;
    std::shared_ptr<platform::PdfDocument> document;

    ViewFixture() {
        host.resize(kViewSize);
        view = new MyPDFView(0, 0, kViewSize.width(), kViewSize.height(), &host);
        host.show();
        QCoreApplication::processEvents();
        document = platform::PdfDocument::Open(FolderItem(BenchPdfPath()));
        view->setDocument(document);
        // As the main window shows a whole page.
        view->setShouldAntiAlias(false);
        view->setDisplayMode(0);
        view->setAutoScales(true);
        Settle();
    }
    void WaitUntilShown() {
        while (!view->isCurrentPageRendered()) {
            QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
        }
    }
    /// Lets every render asked for (the page shown and those ahead) finish and arrive.
    void Settle() {
        WaitUntilShown();
        view->renderer().waitUntilIdle();
        QCoreApplication::processEvents();
    }
    /// Moves on to the next page, back to the start at the end of the book.
    void Next() {
        if (!view->canGoToNextPage()) {
            view->goToFirstPage();
            Settle();
        }
        view->goToNextPage();
    }
};

/// Minor page faults of the whole process so far (memory the system had to hand out afresh).
long MinorFaults() {
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    return usage.ru_minflt;
}

ViewFixture& Fixture() {
    static ViewFixture* fixture = new ViewFixture();
    return *fixture;
}

/// poppler alone: renderToImage of each page at the size the view shows it, with the view's render hints.
void BM_PopplerRenderToImage(benchmark::State& state) {
    std::unique_ptr<Poppler::Document> document = Poppler::Document::load(BenchPdfPath());
    const double scale = Fixture().view->scaleFactor();
    int index = 1;
    for (auto _ : state) {
        std::unique_ptr<Poppler::Page> page = document->page(index);
        QImage image = page->renderToImage(72 * scale, 72 * scale);
        benchmark::DoNotOptimize(image.bits());
        index = index % (kPages - 1) + 1;
    }
}
BENCHMARK(BM_PopplerRenderToImage)->Unit(benchmark::kMillisecond)->UseRealTime()->MinTime(3);

/// The document's own render (poppler behind the document's mutex, with the cancel check), on this thread.
void BM_DocumentRenderPage(benchmark::State& state) {
    std::shared_ptr<platform::PdfDocument> document = platform::PdfDocument::Open(FolderItem(BenchPdfPath()));
    const double scale = Fixture().view->scaleFactor();
    std::atomic<bool> cancel{false};
    int index = 1;
    for (auto _ : state) {
        QImage image = document->renderPage(index, 72 * scale, 72 * scale, false, &cancel);
        benchmark::DoNotOptimize(image.bits());
        index = index % (kPages - 1) + 1;
    }
}
BENCHMARK(BM_DocumentRenderPage)->Unit(benchmark::kMillisecond)->UseRealTime()->MinTime(3);

/// goToNextPage to a page nobody rendered yet: the time until its pixels are ready for painting. Each
/// iteration also times poppler's renderToImage of the same page at the same size on this thread, right
/// after, so that the two figures meet the same machine load; "ratio" is view time over poppler time.
void BM_ViewNextPageCold(benchmark::State& state) {
    ViewFixture& f = Fixture();
    std::unique_ptr<Poppler::Document> poppler = Poppler::Document::load(BenchPdfPath());
    std::vector<double> viewTimes;
    std::vector<double> popplerTimes;
    long viewFaults = 0;
    long popplerFaults = 0;
    for (auto _ : state) {
        f.Settle();
        f.view->renderer().cache().Clear();
        const long faultsBefore = MinorFaults();
        QElapsedTimer timer;
        timer.start();
        f.Next();
        f.WaitUntilShown();
        const double view = timer.nsecsElapsed() / 1e9;
        state.SetIterationTime(view);
        viewTimes.push_back(view);
        viewFaults += MinorFaults() - faultsBefore;

        const double scale = f.view->scaleFactor();
        std::unique_ptr<Poppler::Page> page = poppler->page(f.view->currentPage().index());
        const long popplerFaultsBefore = MinorFaults();
        timer.restart();
        QImage image = page->renderToImage(72 * scale, 72 * scale);
        popplerTimes.push_back(timer.nsecsElapsed() / 1e9);
        popplerFaults += MinorFaults() - popplerFaultsBefore;
        benchmark::DoNotOptimize(image.bits());
    }
    // Medians: other work on the machine shows up as a few slow iterations on either side.
    auto median = [](std::vector<double> times) {
        std::sort(times.begin(), times.end());
        return times.empty() ? 0.0 : times[times.size() / 2];
    };
    state.counters["view_median_ms"] = 1000 * median(viewTimes);
    state.counters["poppler_median_ms"] = 1000 * median(popplerTimes);
    state.counters["view_faults"] = static_cast<double>(viewFaults) / state.iterations();
    state.counters["poppler_faults"] = static_cast<double>(popplerFaults) / state.iterations();
    state.counters["ratio"] = median(viewTimes) / std::max(median(popplerTimes), 1e-9);
}
BENCHMARK(BM_ViewNextPageCold)->Unit(benchmark::kMillisecond)->UseManualTime()->Iterations(100);

/// goToNextPage while reading page by page: the next page was rendered ahead.
void BM_ViewNextPageAhead(benchmark::State& state) {
    ViewFixture& f = Fixture();
    for (auto _ : state) {
        state.PauseTiming();
        f.Settle();
        state.ResumeTiming();
        f.Next();
        f.WaitUntilShown();
    }
    state.counters["cache_MB"] = f.view->renderer().cache().Bytes() / 1e6;
}
BENCHMARK(BM_ViewNextPageAhead)->Unit(benchmark::kMicrosecond)->UseRealTime()->MinTime(2);

/// Back to the page just left.
void BM_ViewBackToPageJustLeft(benchmark::State& state) {
    ViewFixture& f = Fixture();
    for (auto _ : state) {
        state.PauseTiming();
        f.Next();
        f.Settle();
        state.ResumeTiming();
        f.view->goToPreviousPage();
        f.WaitUntilShown();
    }
}
BENCHMARK(BM_ViewBackToPageJustLeft)->Unit(benchmark::kMicrosecond)->UseRealTime()->MinTime(2);

/// Responsiveness: the window thread asks the document for a page's text while a page renders in the
/// worker; the render gives way at once instead of making the window wait for it.
void BM_WindowThreadDuringRender(benchmark::State& state) {
    ViewFixture& f = Fixture();
    int index = 0;
    for (auto _ : state) {
        state.PauseTiming();
        f.Settle();
        f.view->renderer().cache().Clear();
        f.Next();  // a cold render starts in the worker
        QElapsedTimer started;
        started.start();
        while (started.elapsed() < 10) {
        }
        index = (index + 7) % kPages;
        state.ResumeTiming();
        benchmark::DoNotOptimize(f.document->findStringFromSelection("zz", {}, platform::kPdfFindLiteral));
        benchmark::DoNotOptimize(f.document->textLayout(index));
    }
}
BENCHMARK(BM_WindowThreadDuringRender)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(20);

}  // namespace

int main(int argc, char** argv) {
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) {
        qputenv("QT_QPA_PLATFORM", "offscreen");
    }
    QApplication app(argc, argv);
    EnsureBenchPdf(BenchPdfPath());
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
