#pragma once

#include <benchmark/benchmark.h>

#include <string>
#include <vector>

/// The value below which that share of the values lie, by nearest rank (0.5: the median; 1: the worst).
double Percentile(std::vector<double> values, double share);

/// Reports the median, the 90th percentile and the worst of the values as counters named after prefix.
void ReportSpread(benchmark::State& state, const std::string& prefix, const std::vector<double>& values);
