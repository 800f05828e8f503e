// The edition mode on a large dictionary: entering the mode (the three lists filled from index files of
// 5000 pages, the first rows chosen and the first page shown), and one save of the headwords and page
// numbers (both files replaced together with their backups).
//
// Only the first page is ever shown, so the PDF has one page; the index files name 5000.
#include "ScannedBook.h"
#include "ScannedBookWindow.h"
#include "mainwindow/MainWindow.h"

#include <benchmark/benchmark.h>

#include <QApplication>
#include <QDir>
#include <QElapsedTimer>

namespace {

constexpr int kPages = 5000;

QString BenchPdfPath() {
    return QDir::temp().filePath(QStringLiteral("folivant-edition-bench-1p.pdf"));
}

ScannedBookWindow& Fixture() {
    static ScannedBookWindow* fixture = new ScannedBookWindow(BenchPdfPath(), kPages);
    return *fixture;
}

void BM_EnterEditionMode(benchmark::State& state) {
    ScannedBookWindow& f = Fixture();
    for (auto _ : state) {
        QElapsedTimer timer;
        timer.start();
        f.window->ModeConfiguration(1);
        state.SetIterationTime(timer.nsecsElapsed() / 1e9);
        if (f.window->LB(0)->ListCount() != kPages) {
            state.SkipWithError("the Word list is not filled");
            break;
        }
        f.window->ModeConfiguration(0);
        f.window->DicPU->SetListIndex(0);
    }
}
BENCHMARK(BM_EnterEditionMode)->Unit(benchmark::kMillisecond)->UseManualTime()->Iterations(10);

void BM_SaveHeadwordsAndPageNumbers(benchmark::State& state) {
    ScannedBookWindow& f = Fixture();
    f.window->ModeConfiguration(1);
    for (auto _ : state) {
        if (!f.window->Edit_SaveWords()) {
            state.SkipWithError("the save failed");
            break;
        }
    }
    f.window->ModeConfiguration(0);
}
BENCHMARK(BM_SaveHeadwordsAndPageNumbers)->Unit(benchmark::kMillisecond)->Iterations(20);

}  // namespace

int main(int argc, char** argv) {
    return RunScannedBookBenchmarks(argc, argv, BenchPdfPath(), 1, 0, true);
}
