// The lookup window while the word-definition service is slow: a DICT server that trickles its answer (a line
// every 20 ms for two seconds) and one that goes silent; and while a long answer is shown: one line of
// 300,000 characters, and 20,000 definitions. Each iteration types a word and Return into the lookup window
// and measures the window thread's longest stall (EventLoopStall) until the answer is shown whole, or, for
// the silent server, for one second and then the close of the window that abandons the lookup.
// "longest_stall_ms" is the worst over the iterations, "idle_ms" the same measure of an idle thread in the
// same run; "longest_own_work_ms" is the most processor time the window thread itself spent between two
// turns of its event loop, which leaves out the time other programs of a busy machine had the processor.
// With the Latin tool installed, the same for a lookup of whitakers-words. The process is pinned to one CPU
// (FOLIVANT_BENCH_CPU, default the CPU it starts on), the fake server's thread included.
#include "EventLoopStall.h"
#include "ScannedBookWindow.h"
#include "appservices/ThisAppModule.h"
#include "platform/DictClient.h"
#include "platform/FakeDictServer.h"
#include "reference/DictionaryAppWindow.h"
#include "reference/LatinTool.h"
#include "text/StringModule.h"

#include <benchmark/benchmark.h>

#include <QApplication>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <algorithm>

namespace {

/// A private preference folder, so the lookup window keeps its geometry away from the user's.
void OpenApplicationState(const QTemporaryDir& root) {
    StringModule::mStrMod_OpenThisModule();
    ThisAppModule::OpenThisAppModule();
    ThisAppModule::MyPreferencesFolder = FolderItem(root.path());
}

/// The window thread's longest stall (wall clock) and its longest own work between two turns of its event
/// loop (processor time), in milliseconds.
struct Stall {
    double wallMs = 0;
    double ownWorkMs = 0;
};

/// One lookup of the word in a fresh lookup window against the service installed: from Return until the
/// answer is shown, or, with abandonAfterMs, until the window is closed that long after Return.
Stall StallOfOneLookup(const QString& word, bool latin, int abandonAfterMs) {
    DictionaryAppWindow* lookup = DictionaryAppWindow::Instance();
    lookup->LatinWordCB->setChecked(latin);
    QTest::qWait(20);
    lookup->TF->setText(word);
    EventLoopStall stall;
    QElapsedTimer clock;
    bool asked = false;
    stall.Start();
    QTimer::singleShot(0, [&] {
        clock.start();
        QTest::keyClick(lookup->TF, Qt::Key_Return);
        asked = true;
    });
    RunEventLoopUntil([&] {
        if (!asked) {
            return false;
        }
        if (abandonAfterMs > 0 && clock.elapsed() >= abandonAfterMs && lookup->LookupUnderWay()) {
            lookup->close();
            return true;
        }
        return !lookup->LookupUnderWay();
    });
    const Stall result{stall.Stop(), stall.LongestOwnWorkMs()};
    if (DictionaryAppWindow::Existing()) {
        lookup->close();
    }
    QTest::qWait(10);
    return result;
}

void Report(benchmark::State& state, const std::vector<Stall>& stalls) {
    std::vector<double> wall;
    std::vector<double> own;
    for (const Stall& s : stalls) {
        wall.push_back(s.wallMs);
        own.push_back(s.ownWorkMs);
    }
    state.counters["longest_stall_ms"] = *std::max_element(wall.begin(), wall.end());
    state.counters["median_stall_ms"] = Median(wall);
    state.counters["longest_own_work_ms"] = *std::max_element(own.begin(), own.end());
    state.counters["idle_ms"] = IdleLongestGapMs();
}

/// Lookups of the word in the lookup window against a fake DICT server playing the script.
void LookupsAgainst(benchmark::State& state, testing_support::FakeDictServer::Script script, const QString& word,
                    int abandonAfterMs) {
    testing_support::FakeDictServer server(std::move(script));
    platform::DictClient client(QStringLiteral("127.0.0.1"), server.Port());
    platform::InstallDefinitions(&client);
    std::vector<Stall> stalls;
    for (auto _ : state) {
        stalls.push_back(StallOfOneLookup(word, false, abandonAfterMs));
    }
    platform::InstallDefinitions(nullptr);
    Report(state, stalls);
}

void BM_LookupWhileTheServerTrickles(benchmark::State& state) {
    std::atomic<bool> clientGone{false};
    LookupsAgainst(state, testing_support::TricklingAnswer(100, clientGone), QStringLiteral("slow"), 0);
}

void BM_LookupWhileTheServerIsSilent(benchmark::State& state) {
    const auto silent = [](testing_support::FakeConnection& c) {
        c.Send("220 fake\r\n");
        c.HoldUntilClosed();
    };
    LookupsAgainst(state, silent, QStringLiteral("silence"), 1000);
}

/// A server that answers the first DEFINE at once with the definitions given, and holds the connection.
testing_support::FakeDictServer::Script Answering(const QList<QByteArray>& definitions) {
    QByteArray answer = "150 " + QByteArray::number(definitions.size()) + " definitions retrieved\r\n";
    for (const QByteArray& text : definitions) {
        answer += "151 \"long\" db \"Db\"\r\n" + text + "\r\n.\r\n";
    }
    answer += "250 ok\r\n";
    return [answer](testing_support::FakeConnection& c) {
        c.Send("220 fake\r\n");
        c.ReadLine();
        c.Send(answer);
        c.HoldUntilClosed();
    };
}

/// An answer of one line of 300,000 characters: words and blanks, as a DICT server may send a dictionary's
/// whole article on one line.
void BM_LookupOfOneLongLine(benchmark::State& state) {
    QByteArray line;
    while (line.size() < 300000) {
        line += "amo amas amat amamus amatis amant ";
    }
    line.truncate(300000);
    LookupsAgainst(state, Answering({line}), QStringLiteral("long"), 0);
}

/// An answer of 20,000 short definitions (the client's limit of 1 MB for one answer holds them).
void BM_LookupOf20000Definitions(benchmark::State& state) {
    QList<QByteArray> definitions;
    for (int i = 0; i < 20000; ++i) {
        definitions << "long" + QByteArray::number(i) + " n. a meaning";
    }
    LookupsAgainst(state, Answering(definitions), QStringLiteral("long"), 0);
}

void BM_LatinToolLookup(benchmark::State& state) {
    if (QStandardPaths::findExecutable(LatinTool::kProgramName).isEmpty()) {
        state.SkipWithError("whitakers-words is not installed");
        return;
    }
    std::vector<Stall> stalls;
    for (auto _ : state) {
        stalls.push_back(StallOfOneLookup(QStringLiteral("amicitiam"), true, 0));
    }
    Report(state, stalls);
}

BENCHMARK(BM_LookupWhileTheServerTrickles)->Unit(benchmark::kMillisecond)->Iterations(5);
BENCHMARK(BM_LookupWhileTheServerIsSilent)->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(BM_LookupOfOneLongLine)->Unit(benchmark::kMillisecond)->Iterations(5);
BENCHMARK(BM_LookupOf20000Definitions)->Unit(benchmark::kMillisecond)->Iterations(5);
BENCHMARK(BM_LatinToolLookup)->Unit(benchmark::kMillisecond)->Iterations(10);

}  // namespace

int main(int argc, char** argv) {
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) {
        qputenv("QT_QPA_PLATFORM", "offscreen");
    }
    PinToOneCpu();
    QApplication app(argc, argv);
    QTemporaryDir root;
    OpenApplicationState(root);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
