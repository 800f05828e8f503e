// Rebuilding a group's dictionary list from its preference file, for files of 1, 2 and 4 MB that repeat their
// lines (the same dictionary named again and again, names of dictionaries that are gone, another letter
// case). The time per MB stays the same from one size to the next: it grows with the file, not with its lines
// times anything. The group is the scanned-book benchmarks' one ("Scans", one dictionary "Book"), on a small
// book of its own.
//
// The PDF is written once to $FOLIVANT_GROUP_BENCH_PDF (default: folivant-group-bench-4p.pdf in the system's
// temporary folder) and used again by later runs.
#include "ScannedBookWindow.h"
#include "appservices/ThisAppModule.h"
#include "mainwindow/MainWindow.h"

#include <benchmark/benchmark.h>

#include <QDir>
#include <QElapsedTimer>
#include <QFile>

namespace {

constexpr int kPages = 4;

QString BenchPdfPath() {
    const QString path = qEnvironmentVariable("FOLIVANT_GROUP_BENCH_PDF");
    return path.isEmpty() ? QDir::temp().filePath(QStringLiteral("folivant-group-bench-4p.pdf")) : path;
}

ScannedBookWindow& Fixture() {
    static ScannedBookWindow* fixture = new ScannedBookWindow(BenchPdfPath(), kPages);
    return *fixture;
}

void BM_GroupFileOfRepeatedLines(benchmark::State& state) {
    ScannedBookWindow& f = Fixture();
    const qint64 size = state.range(0) << 20;
    QByteArray bytes = "Book\t1\t0\n";
    const QByteArray repeated = "Book\t1\t1\nGone\t0\t0\nbook\t0\t0\nAlso gone\t1\t1\n";
    while (bytes.size() + repeated.size() <= size) {
        bytes += repeated;
    }
    const FolderItem group = ThisAppModule::DicGroupeFolder.Child(QStringLiteral("Scans"));
    const QString prefPath = ThisAppModule::MyDicGroupPrefFolder.ExactChild(QStringLiteral("Scans.text")).NativePath();
    double totalMs = 0;
    for (auto _ : state) {
        state.PauseTiming();
        QFile file(prefPath);
        if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate) || file.write(bytes) != bytes.size()) {
            state.SkipWithError("the preference file cannot be written");
            break;
        }
        file.close();
        state.ResumeTiming();
        QElapsedTimer timer;
        timer.start();
        f.window->MakeDicPU(group);
        totalMs += timer.nsecsElapsed() / 1e6;
    }
    if (f.window->DicPU->ListCount() != 1) {
        state.SkipWithError("the group does not list its one dictionary once");
    }
    state.counters["ms_per_MB"] = totalMs / (static_cast<double>(state.iterations()) * state.range(0));
}
BENCHMARK(BM_GroupFileOfRepeatedLines)->Arg(1)->Arg(2)->Arg(4)->Unit(benchmark::kMillisecond)->Iterations(5);

}  // namespace

int main(int argc, char** argv) {
    return RunScannedBookBenchmarks(argc, argv, BenchPdfPath(), kPages, 0, false);
}
