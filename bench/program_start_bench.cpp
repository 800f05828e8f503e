// What starting an outside program costs the window thread, and what a running one costs the program's own
// memory. Measured: the time from making a ProgramRun of /bin/true to its constructor's return (the thread
// is held while the child is made and until it has executed its program), with the program small and with
// 1 GiB of its own memory in use, allocated and touched; the same when the keeper of the outside programs
// has gone just before, so that the start also starts a new keeper (at 10 MiB and at 1 GiB: its cost must
// not grow with the program); and the time to rewrite that 1 GiB while an outside program runs, against the
// same with none running. The keeper is started late, by the first start, as in a test program.
#include "OneCpu.h"
#include "platform/Shell.h"
#include "support/ProcessTable.h"

#include <benchmark/benchmark.h>

#include <sys/wait.h>
#include <QCoreApplication>
#include <QElapsedTimer>
#include <algorithm>
#include <cstring>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

namespace {

constexpr std::size_t kMiB = 1 << 20;

/// Memory of the program's own, every page written, as a program that holds big pictures has.
class Ballast {
  public:
    explicit Ballast(std::size_t mebibytes) : size_(mebibytes * kMiB), bytes_(new char[size_]) { Rewrite(1); }
    void Rewrite(char value) {
        std::memset(bytes_.get(), value, size_);
        benchmark::DoNotOptimize(bytes_.get());
    }

  private:
    std::size_t size_;
    std::unique_ptr<char[]> bytes_;
};

double ResidentMiB() {
    std::ifstream status("/proc/self/status");
    for (std::string line; std::getline(status, line);) {
        if (line.rfind("VmRSS:", 0) == 0) {
            return std::stod(line.substr(6)) / 1024.0;
        }
    }
    return -1;
}

/// The value below which that share of the values lie (0.5: the median; 1: the worst).
double Percentile(std::vector<double> values, double share) {
    std::sort(values.begin(), values.end());
    return values.empty() ? 0 : values[std::min(values.size() - 1, static_cast<std::size_t>(share * values.size()))];
}

void CountTimes(benchmark::State& state, const std::vector<double>& ms) {
    state.counters["median_ms"] = Percentile(ms, 0.5);
    state.counters["p90_ms"] = Percentile(ms, 0.9);
    state.counters["worst_ms"] = Percentile(ms, 1);
    state.counters["resident_MiB"] = ResidentMiB();
}

/// Turns the event loop until the run's `done` has come.
void WaitForDone(const bool& done) {
    while (!done) {
        QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
    }
}

/// Runs /bin/true to its end; how long its start held this thread, in milliseconds.
double StartTrue() {
    bool done = false;
    QElapsedTimer timer;
    timer.start();
    platform::ProgramRun run(QStringLiteral("/bin/true"), {}, [&done](const platform::ShellResult&) { done = true; });
    const double ms = timer.nsecsElapsed() / 1e6;
    WaitForDone(done);
    return ms;
}

void BM_StartTrue(benchmark::State& state) {
    Ballast ballast(static_cast<std::size_t>(state.range(0)));
    std::vector<double> startMs;
    for (auto _ : state) {
        startMs.push_back(StartTrue());
        state.SetIterationTime(startMs.back() / 1e3);
    }
    CountTimes(state, startMs);
}
BENCHMARK(BM_StartTrue)
    ->ArgName("ballast_MiB")
    ->Arg(0)
    ->Arg(1024)
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond)
    ->Iterations(200);

/// Kills the keeper, if one runs, and waits until it has ended (it is not collected: that is the program's to
/// do), so that the next start starts a new one.
bool EndKeeper() {
    const pid_t keeper = testing_support::LiveKeeperOf(getpid());
    if (keeper <= 0) {
        return true;
    }
    if (::kill(keeper, SIGKILL) != 0) {
        return false;
    }
    siginfo_t ended{};
    return ::waitid(P_PID, static_cast<id_t>(keeper), &ended, WEXITED | WNOWAIT) == 0;
}

void BM_StartTrueWithANewKeeper(benchmark::State& state) {
    Ballast ballast(static_cast<std::size_t>(state.range(0)));
    std::vector<double> startMs;
    for (auto _ : state) {
        StartTrue();  // there is a keeper to end
        if (!EndKeeper()) {
            state.SkipWithError("the keeper could not be ended");
            return;
        }
        startMs.push_back(StartTrue());
        state.SetIterationTime(startMs.back() / 1e3);
    }
    CountTimes(state, startMs);
}
BENCHMARK(BM_StartTrueWithANewKeeper)
    ->ArgName("ballast_MiB")
    ->Arg(10)
    ->Arg(1024)
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond)
    ->Iterations(100);

/// Rewriting the program's memory while an outside program runs: its pages must stay the program's own, also
/// when the keeper was started with that memory in use.
void BM_RewriteOneGiB(benchmark::State& state) {
    Ballast ballast(1024);
    const bool toolRunning = state.range(0) != 0;
    bool done = false;
    std::unique_ptr<platform::ProgramRun> tool;
    if (toolRunning) {
        // Its start also starts a new keeper, with the 1 GiB in use.
        if (!EndKeeper()) {
            state.SkipWithError("the keeper could not be ended");
            return;
        }
        tool = std::make_unique<platform::ProgramRun>(QStringLiteral("sleep"), QStringList{QStringLiteral("300")},
                                                      [&done](const platform::ShellResult&) { done = true; });
    }
    std::vector<double> rewriteMs;
    char value = 2;
    for (auto _ : state) {
        QElapsedTimer timer;
        timer.start();
        ballast.Rewrite(value++);
        const double ms = timer.nsecsElapsed() / 1e6;
        state.SetIterationTime(ms / 1e3);
        rewriteMs.push_back(ms);
    }
    CountTimes(state, rewriteMs);
    if (done) {
        state.SkipWithError("the outside program ended before the measurement did");
    }
}
BENCHMARK(BM_RewriteOneGiB)
    ->ArgName("tool_running")
    ->Arg(0)
    ->Arg(1)
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond)
    ->Iterations(10);

}  // namespace

int main(int argc, char** argv) {
    QCoreApplication application(argc, argv);
    PinToOneCpu();
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
