// The export dialog while it copies a dictionary that holds one big scanned book: a group with one dictionary
// whose mImg holds a 300 MB file of random bytes (a scanned PDF as far as a copy can tell) beside its index
// files. Each iteration ticks the dictionary, presses "Export" into an empty folder and measures the window
// thread's longest stall (EventLoopStall) until the dialog has closed. "longest_stall_ms" is the worst over the
// iterations, "idle_ms" the same measure of an idle thread in the same run, "longest_own_work_ms" the most
// processor time the window thread itself spent between two turns of its event loop. The process is pinned to
// one CPU (FOLIVANT_BENCH_CPU, default the CPU it starts on). FOLIVANT_EXPORT_MB sets the book's size.
#include "EventLoopStall.h"
#include "OneCpu.h"
#include "appservices/ThisAppModule.h"
#include "support/RecordingDesktop.h"
#include "support/ScriptedDialogs.h"
#include "tools/ExpDicDlg.h"

#include <benchmark/benchmark.h>

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QPointer>
#include <QRandomGenerator>
#include <QTemporaryDir>
#include <QTimer>
#include <algorithm>

namespace {

void WriteFile(const QString& path, const QByteArray& bytes) {
    QDir().mkpath(QFileInfo(path).path());
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly) || file.write(bytes) != bytes.size()) {
        qFatal("cannot write %s", qPrintable(path));
    }
}

/// A file of that many MB of random bytes, written a MB at a time.
void WriteRandomFile(const QString& path, int megabytes) {
    QDir().mkpath(QFileInfo(path).path());
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly)) {
        qFatal("cannot write %s", qPrintable(path));
    }
    QByteArray chunk(1 << 20, Qt::Uninitialized);
    for (int i = 0; i < megabytes; ++i) {
        QRandomGenerator::global()->fillRange(reinterpret_cast<quint32*>(chunk.data()), chunk.size() / 4);
        file.write(chunk);
    }
}

void BM_ExportOfADictionaryWithOneBigBook(benchmark::State& state) {
    const int megabytes = qEnvironmentVariableIntValue("FOLIVANT_EXPORT_MB") > 0
                              ? qEnvironmentVariableIntValue("FOLIVANT_EXPORT_MB")
                              : 300;
    QTemporaryDir root;
    const QString dictionary = root.filePath(QStringLiteral("groups/Scans/Book"));
    WriteFile(dictionary + QStringLiteral("/VelDicHeadWord"), "01\nabacus\n");
    WriteFile(dictionary + QStringLiteral("/VelDicImage"), "01.pdf#1\n01.pdf#1\n");
    WriteRandomFile(dictionary + QStringLiteral("/mImg/01.pdf"), megabytes);
    ThisAppModule::DicGroupeFolder = FolderItem(root.filePath(QStringLiteral("groups")));
    testing_support::ScriptedDialogs dialogs;
    testing_support::RecordingDesktop desktop;

    std::vector<double> stalls;
    double ownWork = 0;
    int iteration = 0;
    for (auto _ : state) {
        const QString out = root.filePath(QStringLiteral("out%1").arg(++iteration));
        QDir().mkpath(out);
        QPointer<ExpDicDlg> dialog = ExpDicDlg::Instance();
        dialog->CheckBV_Action(0);
        dialogs.chosen.push_back(FolderItem(out));
        EventLoopStall stall;
        stall.Start();
        QTimer::singleShot(0, dialog, [dialog] { dialog->OKBT_Action(); });
        RunEventLoopUntil([&] { return dialog.isNull(); }, 600000);
        stalls.push_back(stall.Stop());
        ownWork = std::max(ownWork, stall.LongestOwnWorkMs());
        state.PauseTiming();
        if (QFileInfo(out + QStringLiteral("/Book/mImg/01.pdf")).size() != qint64{megabytes} << 20) {
            state.SkipWithError("the book was not exported whole");
        }
        QDir(out).removeRecursively();
        state.ResumeTiming();
    }
    state.counters["longest_stall_ms"] = *std::max_element(stalls.begin(), stalls.end());
    state.counters["longest_own_work_ms"] = ownWork;
    state.counters["idle_ms"] = IdleLongestGapMs();
    ThisAppModule::DicGroupeFolder = FolderItem();
}

BENCHMARK(BM_ExportOfADictionaryWithOneBigBook)->Unit(benchmark::kMillisecond)->Iterations(3);

}  // namespace

int main(int argc, char** argv) {
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) {
        qputenv("QT_QPA_PLATFORM", "offscreen");
    }
    PinToOneCpu();
    QApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
