// The picture canvas of the main window on a book of scanned pages (a generated PDF of 300 grey 200-dpi
// pages, 30 different scans, each page with its own number), shown 900 x 1270 as a main window shows it:
// what a page turn costs the window thread, and how long the page takes to come.
//
// Stall: a 1 ms timer beats on the window thread (EventLoopStall), and the longest gap between two beats is
// the longest time the event loop did not run. Each iteration first measures that gap while the window is idle (the
// baseline of this machine at this moment), then while the turn is asked for, loads and is painted;
// "stall_ms" is the second less the first. The whole process is pinned to one CPU (FOLIVANT_BENCH_CPU,
// default the CPU it starts on), pdftocairo with it, so the converter and the window share one core.
//
// Yardsticks, timed on this thread right after each cold turn, for the same page: `pdftoppm -r 150` (the
// poppler tools' own rasteriser at the canvas's resolution), and what a turn used to run on the window
// thread until the page was on screen (pdftocairo waited for, the picture read, then scaled to the canvas
// at its first paint).
//
// The PDF is written once to $FOLIVANT_CANVAS_BENCH_PDF (default: folivant-canvas-bench-300p-200dpi.pdf in
// the system's temporary folder) and used again by later runs.
//
// The zip cases turn the pages of a zip archive of scanned pages (30 pages, each a 300-dpi grey PNG of
// 2480 x 3508 pixels with the grain of a scanner, a few MB, deflated in the archive) in a canvas of
// 900 x 1270 fitted to the page height. Their yardstick is what a turn used to run on the window thread
// before the picture was handed to a worker: the extraction folder emptied, the entry extracted, the
// picture's header read. The archive is written once to $FOLIVANT_CANVAS_BENCH_ZIP (default:
// folivant-canvas-bench-30p-300dpi-png.zip in the system's temporary folder). The archive-dictionary case
// turns the pages of a dictionary whose page entries name the pages of that archive.
#include "EventLoopStall.h"
#include "ScannedBook.h"
#include "ScannedBookWindow.h"
#include "dictionary/DicItem.h"
#include "display/NewSmartCanvas.h"
#include "mainwindow/MainWindow.h"
#include "platform/Shell.h"
#include "platform/ZipArchive.h"
#include "support/DisplayWaits.h"
#include "support/RunProgram.h"
#include "support/SampleDictionaries.h"

#include <benchmark/benchmark.h>

#include <QBuffer>
#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFileInfo>
#include <QImage>
#include <QImageReader>
#include <QRandomGenerator>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <algorithm>
#include <memory>
#include <vector>

namespace {

constexpr int kPages = 300;
constexpr int kDistinctScans = 30;
constexpr int kScanDpi = 200;
constexpr int kBurstTurns = 10;
constexpr int kBurstGapMs = 30;
// What the window goes on doing after a page arrives (its paint) is part of the turn.
constexpr int kAfterArrivalMs = 40;

QString BenchPdfPath() {
    const QString path = qEnvironmentVariable("FOLIVANT_CANVAS_BENCH_PDF");
    return path.isEmpty() ? QDir::temp().filePath(QStringLiteral("folivant-canvas-bench-300p-200dpi.pdf")) : path;
}

ScannedBookWindow& Fixture() {
    static ScannedBookWindow* fixture = new ScannedBookWindow(BenchPdfPath(), kPages, QStringLiteral("Book.scans.pdf"));
    return *fixture;
}

NewSmartCanvas& Canvas(ScannedBookWindow& f) {
    return *f.window->Viewer_Canvas;
}

/// Runs the event loop for that long.
void RunFor(int ms) {
    QElapsedTimer clock;
    clock.start();
    RunEventLoopUntil([&] { return clock.elapsed() >= ms; });
}

bool Shows(NewSmartCanvas& canvas, int page) {
    return !canvas.IsLoading() && canvas.PageNum == page && !canvas.SC_Pict.isNull();
}

/// Runs the event loop until the canvas shows the page; seconds since `clock` started.
double UntilShown(NewSmartCanvas& canvas, int page, const QElapsedTimer& clock) {
    while (!Shows(canvas, page)) {
        QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
    }
    return clock.nsecsElapsed() / 1e9;
}

/// Looks a page up and lets everything settle (the page after it rendered ahead).
void StandOn(ScannedBookWindow& f, int page) {
    f.window->SearchTF->setText(ScannedBookWindow::Headword(page));
    QTest::keyClick(f.window->SearchTF, Qt::Key_Return);
    QElapsedTimer clock;
    clock.start();
    UntilShown(Canvas(f), page, clock);
    testing_support::WaitUntilLoaded(Canvas(f));
    RunFor(kAfterArrivalMs);
}

void Turn(ScannedBookWindow& f, Qt::Key key) {
    QTest::keyClick(f.window->SearchTF, key, Qt::ControlModifier);
}

struct TurnMeasure {
    double seconds = 0;    ///< from the key to the page on screen
    double stallMs = 0;    ///< the longest gap of the window thread less the idle one
    double ownCpuMs = 0;   ///< the most processor time the window thread itself spent between two beats
    double callCpuMs = 0;  ///< the window thread's processor time inside the key press (the menu action)
};

/// A turn by Ctrl+Left or Ctrl+Right to the page. With idleMs above 0, its stall against an idle stretch
/// that long; the beat wakes the window thread every millisecond, which slows the converter beside it a
/// little, so times set against the yardsticks are taken without it.
TurnMeasure MeasureTurn(ScannedBookWindow& f, Qt::Key key, int page, int idleMs) {
    const double idle = idleMs > 0 ? IdleLongestGapMs(idleMs) : 0;
    EventLoopStall beat;
    if (idleMs > 0) {
        beat.Start();
    }
    QElapsedTimer clock;
    clock.start();
    const double cpu = ThreadCpuMs();
    Turn(f, key);
    TurnMeasure measure;
    measure.callCpuMs = ThreadCpuMs() - cpu;
    measure.seconds = UntilShown(Canvas(f), page, clock);
    RunFor(kAfterArrivalMs);
    if (idleMs > 0) {
        measure.stallMs = beat.Stop() - idle;
        measure.ownCpuMs = beat.LongestOwnWorkMs();
    }
    return measure;
}

double Max(const std::vector<double>& values) {
    return values.empty() ? 0.0 : *std::max_element(values.begin(), values.end());
}

void ReportStalls(benchmark::State& state, const std::vector<double>& stalls) {
    state.counters["stall_median_ms"] = Median(stalls);
    state.counters["stall_max_ms"] = Max(stalls);
}

/// The window thread's own processor time: the most it spent between two beats, and inside the key press.
struct OwnCpu {
    void Add(const TurnMeasure& turn) {
        between.push_back(turn.ownCpuMs);
        call.push_back(turn.callCpuMs);
    }
    void Report(benchmark::State& state) const {
        state.counters["own_cpu_median_ms"] = Median(between);
        state.counters["own_cpu_max_ms"] = Max(between);
        state.counters["call_cpu_max_ms"] = Max(call);
    }
    std::vector<double> between;
    std::vector<double> call;
};

/// Seconds of one outside program run, waited for.
double TimeProgram(const QString& program, const QStringList& arguments) {
    QElapsedTimer clock;
    clock.start();
    const platform::ShellResult result = testing_support::RunProgram(program, arguments);
    const double seconds = clock.nsecsElapsed() / 1e9;
    if (result.exitCode != 0) {
        qWarning("%s failed: %s", qPrintable(program), qPrintable(result.output));
    }
    return seconds;
}

/// `pdftoppm -r 150` of the page into a picture file; seconds.
double PdftoppmSeconds(const QTemporaryDir& out, int page) {
    const QString number = QString::number(page);
    return TimeProgram(
        platform::FindProgram(QStringLiteral("pdftoppm")),
        {QStringLiteral("-r"), QStringLiteral("150"), QStringLiteral("-f"), number, QStringLiteral("-l"), number,
         QStringLiteral("-singlefile"), BenchPdfPath(), out.filePath(QStringLiteral("yardstick"))});
}

/// What a turn used to do on the window thread: pdftocairo as the canvas runs it, waited for, the picture
/// read, and scaled to the canvas's height at the first paint; seconds.
double WaitedTurnSeconds(NewSmartCanvas& canvas, const QTemporaryDir& out, int page) {
    const QString number = QString::number(page);
    const QString prefix = out.filePath(QStringLiteral("waited"));
    QElapsedTimer clock;
    clock.start();
    testing_support::RunProgram(
        canvas.PdfImagesDir,
        {QStringLiteral("-tiff"), QStringLiteral("-tiffcompression"), QStringLiteral("none"), QStringLiteral("-f"),
         number, QStringLiteral("-l"), number, QStringLiteral("-singlefile"), BenchPdfPath(), prefix});
    const QImage picture(prefix + QStringLiteral(".tif"));
    const QImage scaled = picture.scaledToHeight(canvas.height(), Qt::SmoothTransformation);
    const double seconds = clock.nsecsElapsed() / 1e9;
    benchmark::DoNotOptimize(scaled.bits());
    return seconds;
}

/// Reading on: Ctrl+Right to the page rendered ahead while the reader read the page before.
void BM_CanvasTurnToPageAhead(benchmark::State& state) {
    ScannedBookWindow& f = Fixture();
    StandOn(f, 40);
    std::vector<double> turns;
    std::vector<double> stalls;
    OwnCpu cpu;
    for (auto _ : state) {
        testing_support::WaitUntilLoaded(Canvas(f));
        const TurnMeasure turn = MeasureTurn(f, Qt::Key_Right, Canvas(f).PageNum + 1, 100);
        state.SetIterationTime(turn.seconds);
        turns.push_back(turn.seconds);
        stalls.push_back(turn.stallMs);
        cpu.Add(turn);
    }
    state.counters["turn_median_ms"] = 1000 * Median(turns);
    ReportStalls(state, stalls);
    cpu.Report(state);
}
BENCHMARK(BM_CanvasTurnToPageAhead)->Unit(benchmark::kMillisecond)->UseManualTime()->Iterations(20);

/// Looks a page up, then Ctrl+Left to the page before it, which nobody rendered.
TurnMeasure ColdTurn(ScannedBookWindow& f, int page, int idleMs) {
    StandOn(f, page);
    return MeasureTurn(f, Qt::Key_Left, page - 1, idleMs);
}

int NextColdPage(int page) {
    return (page + 37) % (kPages - 2) + 2;
}

/// A cold turn, until the page is on screen, against the yardsticks.
void BM_CanvasTurnCold(benchmark::State& state) {
    ScannedBookWindow& f = Fixture();
    QTemporaryDir out;
    std::vector<double> turns;
    std::vector<double> pdftoppm;
    std::vector<double> waited;
    int page = 60;
    for (auto _ : state) {
        page = NextColdPage(page);
        const TurnMeasure turn = ColdTurn(f, page, 0);
        state.SetIterationTime(turn.seconds);
        turns.push_back(turn.seconds);
        testing_support::WaitUntilLoaded(Canvas(f));
        pdftoppm.push_back(PdftoppmSeconds(out, page - 1));
        waited.push_back(WaitedTurnSeconds(Canvas(f), out, page - 1));
    }
    state.counters["turn_median_ms"] = 1000 * Median(turns);
    state.counters["pdftoppm_median_ms"] = 1000 * Median(pdftoppm);
    state.counters["ratio_pdftoppm"] = Median(turns) / std::max(Median(pdftoppm), 1e-9);
    state.counters["waited_median_ms"] = 1000 * Median(waited);
    state.counters["ratio_waited"] = Median(turns) / std::max(Median(waited), 1e-9);
}
BENCHMARK(BM_CanvasTurnCold)->Unit(benchmark::kMillisecond)->UseManualTime()->Iterations(15);

/// What a cold turn costs the window thread.
void BM_CanvasTurnColdStall(benchmark::State& state) {
    ScannedBookWindow& f = Fixture();
    std::vector<double> stalls;
    OwnCpu cpu;
    int page = 70;
    for (auto _ : state) {
        page = NextColdPage(page);
        const TurnMeasure turn = ColdTurn(f, page, 400);
        state.SetIterationTime(turn.seconds);
        stalls.push_back(turn.stallMs);
        cpu.Add(turn);
    }
    ReportStalls(state, stalls);
    cpu.Report(state);
}
BENCHMARK(BM_CanvasTurnColdStall)->Unit(benchmark::kMillisecond)->UseManualTime()->Iterations(15);

/// A burst: ten Ctrl+Right 30 ms apart, faster than pages load, until the last page asked is on screen.
/// "latency" runs from the last key to that page on screen.
void BM_CanvasTurnBurst(benchmark::State& state) {
    ScannedBookWindow& f = Fixture();
    std::vector<double> latencies;
    std::vector<double> stalls;
    int page = 20;
    for (auto _ : state) {
        page = (page + 53) % (kPages - 2 * kBurstTurns) + 1;
        StandOn(f, page);
        const double idle = IdleLongestGapMs(kBurstTurns * kBurstGapMs + 400);
        EventLoopStall beat;
        beat.Start();
        QElapsedTimer clock;
        for (int turn = 0; turn < kBurstTurns; ++turn) {
            if (turn > 0) {
                RunFor(kBurstGapMs);
            }
            clock.start();
            Turn(f, Qt::Key_Right);
        }
        const double latency = UntilShown(Canvas(f), page + kBurstTurns, clock);
        RunFor(kAfterArrivalMs);
        const double stall = beat.Stop() - idle;
        state.SetIterationTime(latency);
        latencies.push_back(latency);
        stalls.push_back(stall);
    }
    state.counters["latency_median_ms"] = 1000 * Median(latencies);
    ReportStalls(state, stalls);
}
BENCHMARK(BM_CanvasTurnBurst)->Unit(benchmark::kMillisecond)->UseManualTime()->Iterations(10);

constexpr int kZipPages = 30;

QString BenchZipPath() {
    const QString path = qEnvironmentVariable("FOLIVANT_CANVAS_BENCH_ZIP");
    return path.isEmpty() ? QDir::temp().filePath(QStringLiteral("folivant-canvas-bench-30p-300dpi-png.zip")) : path;
}

QString ZipEntryName(int page) {
    return QStringLiteral("scans/page-%1.png").arg(page, 3, 10, QLatin1Char('0'));
}

/// Page n as a scanner gives it: the book's page with a grain of a few grey levels on every pixel, as PNG.
QByteArray ScannedPng(int page) {
    QImage picture = scanned_book::PagePicture(page);
    QRandomGenerator random(static_cast<quint32>(page));
    for (int y = 0; y < picture.height(); ++y) {
        uchar* line = picture.scanLine(y);
        for (int x = 0; x < picture.width(); ++x) {
            line[x] = static_cast<uchar>(std::clamp(line[x] + random.bounded(-6, 7), 0, 255));
        }
    }
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    picture.save(&buffer, "PNG");
    return bytes;
}

/// A canvas as a main window shows it, on the archive (written when missing).
struct ZipCanvasFixture {
    ZipCanvasFixture() {
        if (QFileInfo(archive.NativePath()).size() <= 0) {
            std::vector<sample_data::ZipItem> items;
            for (int page = 1; page <= kZipPages; ++page) {
                items.push_back({ZipEntryName(page), ScannedPng(page)});
            }
            if (!sample_data::WriteZip(archive.NativePath(), items)) {
                qFatal("cannot write %s", qPrintable(archive.NativePath()));
            }
        }
        canvas.resize(900, 1270);
        canvas.show();
        canvas.SetDisplayMode(0, 1.0);
    }
    FolderItem archive{BenchZipPath()};
    NewSmartCanvas canvas;
};

ZipCanvasFixture& ZipFixture() {
    static ZipCanvasFixture* fixture = new ZipCanvasFixture;
    return *fixture;
}

/// Shows the page of the archive and lets everything settle (the page after it read ahead).
void StandOnZipPage(ZipCanvasFixture& f, int page) {
    f.canvas.GetPageFromFi(f.archive, page);
    testing_support::WaitUntilLoaded(f.canvas);
    RunFor(kAfterArrivalMs);
}

/// A turn of the canvas by PageManipulation (1 next, -1 previous) to the page: its stall against an idle
/// stretch of idleMs, its time until the page is on screen, and the time the call itself took.
TurnMeasure MeasureZipTurn(NewSmartCanvas& canvas, int code, int page, int idleMs, double* callMs) {
    const double idle = IdleLongestGapMs(idleMs);
    EventLoopStall beat;
    beat.Start();
    RunFor(5);
    QElapsedTimer clock;
    clock.start();
    const double cpu = ThreadCpuMs();
    canvas.PageManipulation(code);
    *callMs = clock.nsecsElapsed() / 1e6;
    TurnMeasure measure;
    measure.callCpuMs = ThreadCpuMs() - cpu;
    measure.seconds = UntilShown(canvas, page, clock);
    RunFor(kAfterArrivalMs);
    measure.stallMs = beat.Stop() - idle;
    measure.ownCpuMs = beat.LongestOwnWorkMs();
    return measure;
}

/// What a zip turn used to run on the window thread before the picture went to a worker; milliseconds.
double OldWindowThreadZipWorkMs(const FolderItem& archive, int page) {
    QElapsedTimer clock;
    clock.start();
    const platform::ZipArchive zip(archive);
    const FolderItem folder = platform::PrepareZipExtractionFolder();
    const FolderItem extracted = zip.Extract(zip.FindEntry(ZipEntryName(page)), folder);
    const bool readable = QImageReader(extracted.NativePath()).canRead();
    const double ms = clock.nsecsElapsed() / 1e6;
    if (!readable) {
        qWarning("the page %d was not extracted", page);
    }
    return ms;
}

/// The turns of a zip benchmark: each one's time until shown, its stall and the time of the call itself.
struct ZipTurns {
    void Add(benchmark::State& state, const TurnMeasure& turn, double callMs) {
        state.SetIterationTime(turn.seconds);
        turns.push_back(turn.seconds);
        stalls.push_back(turn.stallMs);
        calls.push_back(callMs);
        cpu.Add(turn);
    }
    void Report(benchmark::State& state) const {
        state.counters["turn_median_ms"] = 1000 * Median(turns);
        state.counters["call_median_ms"] = Median(calls);
        state.counters["call_max_ms"] = Max(calls);
        ReportStalls(state, stalls);
        cpu.Report(state);
    }
    std::vector<double> turns;
    std::vector<double> stalls;
    std::vector<double> calls;
    OwnCpu cpu;
};

/// Looks a page of the archive up, then turns back to the page before it, which nobody read ahead.
void BM_CanvasZipTurnColdStall(benchmark::State& state) {
    ZipCanvasFixture& f = ZipFixture();
    ZipTurns turns;
    std::vector<double> old;
    int page = 5;
    for (auto _ : state) {
        page = (page + 7) % (kZipPages - 2) + 2;
        StandOnZipPage(f, page);
        double callMs = 0;
        const TurnMeasure turn = MeasureZipTurn(f.canvas, -1, page - 1, 400, &callMs);
        turns.Add(state, turn, callMs);
        testing_support::WaitUntilLoaded(f.canvas);
        old.push_back(OldWindowThreadZipWorkMs(f.archive, page - 1));
    }
    turns.Report(state);
    state.counters["old_window_work_median_ms"] = Median(old);
}
BENCHMARK(BM_CanvasZipTurnColdStall)->Unit(benchmark::kMillisecond)->UseManualTime()->Iterations(15);

/// Reading on through the archive: each turn to the page read ahead while the reader read the one before.
void BM_CanvasZipTurnToPageAhead(benchmark::State& state) {
    ZipCanvasFixture& f = ZipFixture();
    StandOnZipPage(f, 1);
    ZipTurns turns;
    for (auto _ : state) {
        testing_support::WaitUntilLoaded(f.canvas);
        if (f.canvas.PageNum >= kZipPages) {
            StandOnZipPage(f, 1);
        }
        double callMs = 0;
        const TurnMeasure turn = MeasureZipTurn(f.canvas, 1, f.canvas.PageNum + 1, 100, &callMs);
        turns.Add(state, turn, callMs);
    }
    turns.Report(state);
}
BENCHMARK(BM_CanvasZipTurnToPageAhead)->Unit(benchmark::kMillisecond)->UseManualTime()->Iterations(20);

/// An archive dictionary on the same archive: its page entries name the scans ("scans.png#page-007"), and a
/// canvas shows its pages as the main window does, the dictionary naming the entry and the canvas extracting
/// it. Its yardstick is what a turn used to run on the window thread: the entry extracted by the dictionary,
/// then the picture's header read by the canvas.
struct ArchiveDictionaryFixture {
    ArchiveDictionaryFixture() {
        ZipFixture();  // the archive, written when missing
        const QString mImg = folder.filePath(QStringLiteral("Bench/mImg"));
        QDir().mkpath(mImg);
        if (!QFile::copy(BenchZipPath(), mImg + QStringLiteral("/scans.zip"))) {
            qFatal("cannot copy the archive into %s", qPrintable(mImg));
        }
        QStringList headwords;
        QStringList entries;
        for (int page = 1; page <= kZipPages; ++page) {
            headwords << QStringLiteral("W%1").arg(page, 3, 10, QLatin1Char('0'));
            entries << QStringLiteral("scans.png#page-%1").arg(page, 3, 10, QLatin1Char('0'));
        }
        sample_data::WriteLines(folder.filePath(QStringLiteral("Bench/VelDicHeadWord")), headwords);
        sample_data::WriteLines(folder.filePath(QStringLiteral("Bench/VelDicImage")), entries);
        dictionary = std::make_unique<DicItem>(FolderItem(folder.filePath(QStringLiteral("Bench"))), true, 0);
        canvas.resize(900, 1270);
        canvas.show();
        canvas.SetDisplayMode(0, 1.0);
    }
    /// What the main window does to show the dictionary's current page in the canvas.
    void Show() {
        const ArchivePicture& page = dictionary->PictureInArchive;
        canvas.GetPageFromArchiveEntry(page.archive, page.entry, dictionary->PictureFi);
    }
    bool Shown() const {
        return !canvas.IsLoading() && canvas.PictureFi.NativePath() == dictionary->PictureFi.NativePath();
    }
    void StandOn(int page) {
        dictionary->CurrentNum = page - 1;
        dictionary->GetPictureFi(dictionary->DicImage[page - 1]);
        Show();
        testing_support::WaitUntilLoaded(canvas);
        RunFor(kAfterArrivalMs);
    }
    QTemporaryDir folder;
    std::unique_ptr<DicItem> dictionary;
    NewSmartCanvas canvas;
};

/// Looks a page of the archive dictionary up, then turns back to the page before it.
void BM_CanvasArchiveDictionaryTurnStall(benchmark::State& state) {
    static ArchiveDictionaryFixture* fixture = new ArchiveDictionaryFixture;
    ArchiveDictionaryFixture& f = *fixture;
    ZipTurns turns;
    std::vector<double> old;
    int page = 5;
    for (auto _ : state) {
        page = (page + 7) % (kZipPages - 2) + 2;
        f.StandOn(page);
        const double idle = IdleLongestGapMs(400);
        EventLoopStall beat;
        beat.Start();
        RunFor(5);
        QElapsedTimer clock;
        clock.start();
        const double cpu = ThreadCpuMs();
        f.dictionary->PrevAndNextPage(0);
        f.Show();
        const double callMs = clock.nsecsElapsed() / 1e6;
        TurnMeasure turn;
        turn.callCpuMs = ThreadCpuMs() - cpu;
        RunEventLoopUntil([&] { return f.Shown(); });
        turn.seconds = clock.nsecsElapsed() / 1e9;
        RunFor(kAfterArrivalMs);
        turn.stallMs = beat.Stop() - idle;
        turn.ownCpuMs = beat.LongestOwnWorkMs();
        turns.Add(state, turn, callMs);
        testing_support::WaitUntilLoaded(f.canvas);

        QElapsedTimer oldClock;
        oldClock.start();
        f.dictionary->GetPictureFi(f.dictionary->DicImage[page - 2]);
        f.dictionary->ExtractPictureNow();
        const bool readable = QImageReader(f.dictionary->PictureFi.NativePath()).canRead();
        old.push_back(oldClock.nsecsElapsed() / 1e6);
        if (!readable) {
            qWarning("the page %d was not extracted", page - 1);
        }
    }
    turns.Report(state);
    state.counters["old_window_work_median_ms"] = Median(old);
}
BENCHMARK(BM_CanvasArchiveDictionaryTurnStall)->Unit(benchmark::kMillisecond)->UseManualTime()->Iterations(15);

}  // namespace

int main(int argc, char** argv) {
    return RunScannedBookBenchmarks(argc, argv, BenchPdfPath(), kPages, kDistinctScans, true, kScanDpi);
}
