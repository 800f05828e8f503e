#pragma once

/// Runs the benchmarks of a program that needs Qt's pictures and fonts but shows no window: the process pinned
/// to one CPU (PinToOneCpu), the offscreen platform unless another is asked for, one QGuiApplication.
int RunOffscreenBenchmarks(int argc, char** argv);
