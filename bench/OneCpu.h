#pragma once

/// Pins the process to one CPU (FOLIVANT_BENCH_CPU, default the CPU it starts on), so that the program's
/// threads share one core: figures taken on processors of different speeds are not compared.
void PinToOneCpu();
