/*
 * Nearest-rank percentiles of a sample, reported as median, 90th and worst benchmark counters.
 */
#include "Spread.h"

#include <algorithm>
#include <cmath>

double Percentile(std::vector<double> values, double share) {
    if (values.empty()) {
        return 0;
    }
    std::sort(values.begin(), values.end());
    // Rank is ceil(share·n), clamped to 1..n; e.g. 10 values at 0.9 give rank 9, the ninth
    // smallest, and share 0 gives rank 1.
    const auto rank = static_cast<size_t>(std::ceil(share * static_cast<double>(values.size())));
    return values[std::clamp<size_t>(rank, 1, values.size()) - 1];
}

void ReportSpread(benchmark::State& state, const std::string& prefix, const std::vector<double>& values) {
    state.counters[prefix + "_median"] = Percentile(values, 0.5);
    state.counters[prefix + "_p90"] = Percentile(values, 0.9);
    state.counters[prefix + "_worst"] = Percentile(values, 1.0);
}
