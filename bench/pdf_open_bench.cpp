// Opening a 3,000-page book of scanned 300-dpi pages not opened before and rendering one page of it at the
// scale of a main window's view, the first thing a lookup in a book not yet open does: through the program's
// own reading of the file (LoadPdf, whose poppler document reads the file through the program) against poppler
// opening the path itself. The two alternate, at pages all over the book, so that both meet the same page cache
// and the same load of the machine. Each reports the median, the 90th percentile and the worst, and so does the
// difference of each pair (the program's minus poppler's), on the clock and on the processor (the thread's own
// time, which other programs on the machine lengthen less). The book is the one page_stall_bench uses
// ($FOLIVANT_STALL_BENCH_PDF, default folivant-stall-bench-3000p-300dpi.pdf in the system's temporary folder),
// written once.
#include "OffscreenBenchmarks.h"
#include "ScannedBook.h"
#include "Spread.h"
#include "platform/pdf/PdfLibrary.h"

#include <poppler-qt6.h>

#include <benchmark/benchmark.h>

#include <QDir>
#include <QElapsedTimer>
#include <QImage>
#include <ctime>
#include <memory>
#include <vector>

namespace {

constexpr int kPages = 3000;
constexpr int kDistinctScans = 25;
constexpr double kViewDpi = 108;  // an A4 page fitted to a view 1,270 pixels high

QString BookPath() {
    const QString path = qEnvironmentVariable("FOLIVANT_STALL_BENCH_PDF");
    return path.isEmpty() ? QDir::temp().filePath(QStringLiteral("folivant-stall-bench-3000p-300dpi.pdf")) : path;
}

/// The milliseconds this thread has spent on the processor.
double ThreadCpuMs() {
    timespec now{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &now);
    return 1000.0 * static_cast<double>(now.tv_sec) + static_cast<double>(now.tv_nsec) / 1e6;
}

/// The milliseconds, on the clock and on the processor, to load the book and render the page of that index.
struct Timed {
    double ms = -1;
    double cpuMs = -1;
};

template <typename Load>
Timed OpenAndRender(const Load& load, int index) {
    QElapsedTimer timer;
    timer.start();
    const double cpu = ThreadCpuMs();
    const auto document = load();
    if (!document) {
        return {};
    }
    std::unique_ptr<Poppler::Page> page = document->page(index);
    const QImage image = page ? page->renderToImage(kViewDpi, kViewDpi) : QImage();
    benchmark::DoNotOptimize(image.constBits());
    return {timer.nsecsElapsed() / 1e6, ThreadCpuMs() - cpu};
}

void BM_OpenAndRenderAPage(benchmark::State& state) {
    if (!scanned_book::EnsurePdf(BookPath(), kPages, kDistinctScans)) {
        state.SkipWithError("the book could not be written");
        return;
    }
    platform::KeepPdfLibraryLoaded();
    std::vector<double> programMs, popplerMs, differenceMs, programCpuMs, popplerCpuMs, differenceCpuMs;
    int index = 0;
    for (auto _ : state) {
        index = (index + 997) % kPages;
        Timed program;
        Timed poppler;
        // Which goes first changes at every pair.
        for (int turn = 0; turn < 2; ++turn) {
            if ((turn + programMs.size()) % 2 == 0) {
                program = OpenAndRender([] { return platform::LoadPdf(BookPath()); }, index);
            } else {
                poppler = OpenAndRender([] { return Poppler::Document::load(BookPath()); }, index);
            }
        }
        if (program.ms < 0 || poppler.ms < 0) {
            state.SkipWithError("the book could not be read");
            return;
        }
        programMs.push_back(program.ms);
        popplerMs.push_back(poppler.ms);
        differenceMs.push_back(program.ms - poppler.ms);
        programCpuMs.push_back(program.cpuMs);
        popplerCpuMs.push_back(poppler.cpuMs);
        differenceCpuMs.push_back(program.cpuMs - poppler.cpuMs);
        state.SetIterationTime(program.ms / 1000);
    }
    ReportSpread(state, "program_ms", programMs);
    ReportSpread(state, "poppler_ms", popplerMs);
    ReportSpread(state, "difference_ms", differenceMs);
    ReportSpread(state, "program_cpu_ms", programCpuMs);
    ReportSpread(state, "poppler_cpu_ms", popplerCpuMs);
    ReportSpread(state, "difference_cpu_ms", differenceCpuMs);
}
BENCHMARK(BM_OpenAndRenderAPage)->Unit(benchmark::kMillisecond)->UseManualTime()->Iterations(60);

}  // namespace

int main(int argc, char** argv) {
    return RunOffscreenBenchmarks(argc, argv);
}
