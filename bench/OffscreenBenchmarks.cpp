/*
 * Sets up a windowless Qt program for Google Benchmark: it pins to one CPU, defaults to the
 * offscreen platform, then runs the selected benchmarks.
 */
#include "OffscreenBenchmarks.h"

#include "OneCpu.h"

#include <benchmark/benchmark.h>

#include <QGuiApplication>

int RunOffscreenBenchmarks(int argc, char** argv) {
    PinToOneCpu();
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) {
        qputenv("QT_QPA_PLATFORM", "offscreen");
    }
    QGuiApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
