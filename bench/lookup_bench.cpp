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
#include "app/ThisAppModule.h"
#include "dictionary/DicItem.h"
#include "display/MyPDFView.h"
#include "mainwindow/MainWindow.h"
#include "platform/PopplerPageCount.h"
#include "text/StringModule.h"

#include <benchmark/benchmark.h>
#include <poppler-qt6.h>
#include <sched.h>

#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QTemporaryDir>
#include <QTest>
#include <QThread>
#include <algorithm>
#include <vector>

namespace {

constexpr int kPages = 60;

QString BenchPdfPath() {
    const QString path = qEnvironmentVariable("FOLIVANT_LOOKUP_BENCH_PDF");
    return path.isEmpty() ? QDir::temp().filePath(QStringLiteral("folivant-lookup-bench-60p-300dpi.pdf")) : path;
}

/// The headword printed first on page n: "W001" ... in ascending byte order.
QString Headword(int page) {
    return QStringLiteral("W%1").arg(page, 3, 10, QLatin1Char('0'));
}

bool WriteLines(const QString& path, const QStringList& lines) {
    QFile file(path);
    return file.open(QIODevice::WriteOnly) && file.write((lines.join('\n') + '\n').toUtf8()) > 0;
}

/// A program folder with one group holding one dictionary of the scanned book, and a main window on it.
struct WindowFixture {
    QTemporaryDir root;
    MainWindow* window = nullptr;

    WindowFixture() {
        const QDir dir(root.path());
        dir.mkpath(QStringLiteral("groups/Scans/Book/mImg"));
        dir.mkpath(QStringLiteral("prefs/DictionaryGroup"));
        const QString book = dir.filePath(QStringLiteral("groups/Scans/Book"));
        QFile::link(BenchPdfPath(), book + QStringLiteral("/mImg/Book.pdf"));
        QStringList entries;
        QStringList numbers;
        QStringList headwords;
        for (int page = 1; page <= kPages; ++page) {
            entries << QStringLiteral("Book.pdf#%1").arg(page);
            numbers << QString::number(page);
            headwords << Headword(page);
        }
        WriteLines(book + QStringLiteral("/VelDicImage"), entries + entries);
        WriteLines(book + QStringLiteral("/VelDicHeadWord"), numbers + headwords);
        WriteLines(dir.filePath(QStringLiteral("prefs/DictionaryGroup/Scans.text")), {"Book\t1\t0"});

        StringModule::mStrMod_OpenThisModule();
        ThisAppModule::OpenThisAppModule();
        platform::InstallPopplerPageCounter();
        ThisAppModule::DicGroupeFolder = FolderItem(dir.filePath(QStringLiteral("groups")));
        ThisAppModule::MyPreferencesFolder = FolderItem(dir.filePath(QStringLiteral("prefs")));
        ThisAppModule::MyDicGroupPrefFolder = FolderItem(dir.filePath(QStringLiteral("prefs/DictionaryGroup")));

        ThisAppModule::MakeMainWindow();
        window = ThisAppModule::MainWindows[1];
        // A view of 900 x 1270, as the other display benchmarks use.
        window->SetWidth(900);
        window->SetHeight(1330);
        window->DicGrPU_MouseDown(0, 0);
        window->DicGrPU->SetListIndex(0);
        window->SearchTF->setFocus();
        Settle();
    }

    MyPDFView& View() const { return *window->PDFView; }

    bool Shown(int page) const {
        return window->PDFdoc && window->PDFdoc->indexForPage(View().currentPage()) == page - 1 &&
               View().isCurrentPageRendered();
    }

    /// Lets every render asked for finish and arrive. Sleeps between looks: renders ahead run at idle
    /// priority on the one CPU, so a busy wait here would starve them.
    void Settle() {
        QCoreApplication::processEvents();
        while (View().renderer().busy()) {
            QThread::msleep(2);
            QCoreApplication::processEvents();
        }
    }
};

WindowFixture& Fixture() {
    static WindowFixture* fixture = new WindowFixture();
    return *fixture;
}

double Median(std::vector<double> times) {
    std::sort(times.begin(), times.end());
    return times.empty() ? 0.0 : times[times.size() / 2];
}

/// Headword + Return to a page nobody rendered yet, until its pixels are ready.
void BM_TypedWordToPagePixels(benchmark::State& state) {
    WindowFixture& f = Fixture();
    std::unique_ptr<Poppler::Document> poppler = Poppler::Document::load(BenchPdfPath());
    std::vector<double> lookupTimes;
    std::vector<double> popplerTimes;
    int page = 1;
    for (auto _ : state) {
        page = (page + 17) % kPages + 1;  // far from the page before, so never one rendered ahead
        f.Settle();
        f.View().renderer().cache().Clear();
        f.window->SearchTF->setText(Headword(page));

        QElapsedTimer timer;
        timer.start();
        QTest::keyClick(f.window->SearchTF, Qt::Key_Return);
        while (!f.Shown(page)) {
            QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
        }
        const double lookup = timer.nsecsElapsed() / 1e9;
        state.SetIterationTime(lookup);
        lookupTimes.push_back(lookup);

        // The view goes on rendering the pages around it; poppler alone is timed once they are done.
        f.Settle();
        const double scale = f.View().scaleFactor();
        std::unique_ptr<Poppler::Page> popplerPage = poppler->page(page - 1);
        timer.restart();
        QImage image = popplerPage->renderToImage(72 * scale, 72 * scale);
        popplerTimes.push_back(timer.nsecsElapsed() / 1e9);
        benchmark::DoNotOptimize(image.bits());
    }
    state.counters["lookup_median_ms"] = 1000 * Median(lookupTimes);
    state.counters["poppler_median_ms"] = 1000 * Median(popplerTimes);
    state.counters["ratio"] = Median(lookupTimes) / std::max(Median(popplerTimes), 1e-9);
}
BENCHMARK(BM_TypedWordToPagePixels)->Unit(benchmark::kMillisecond)->UseManualTime()->Iterations(60);

/// The lookup alone, without the page's pixels: search key, dictionary search and handing the page to the
/// view (the render then goes on in the view's thread).
void BM_TypedWordToPageAsked(benchmark::State& state) {
    WindowFixture& f = Fixture();
    int page = 1;
    for (auto _ : state) {
        state.PauseTiming();
        page = (page + 17) % kPages + 1;
        f.Settle();
        f.window->SearchTF->setText(Headword(page));
        state.ResumeTiming();
        QTest::keyClick(f.window->SearchTF, Qt::Key_Return);
    }
}
BENCHMARK(BM_TypedWordToPageAsked)->Unit(benchmark::kMicrosecond)->Iterations(60);

void PinToOneCpu() {
    const QByteArray chosen = qgetenv("FOLIVANT_BENCH_CPU");
    const int cpu = chosen.isEmpty() ? sched_getcpu() : chosen.toInt();
    cpu_set_t set;
    CPU_ZERO(&set);
    CPU_SET(cpu, &set);
    sched_setaffinity(0, sizeof(set), &set);
}

}  // namespace

int main(int argc, char** argv) {
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) {
        qputenv("QT_QPA_PLATFORM", "offscreen");
    }
    PinToOneCpu();
    QApplication app(argc, argv);
    if (!scanned_book::EnsurePdf(BenchPdfPath(), kPages)) {
        return 1;
    }
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
