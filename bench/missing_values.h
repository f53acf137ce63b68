// Missing-value benchmarks: formulas whose results are NaN on every other point, beside the same
// formulas over ordinary numbers.
#pragma once

#include <string>
#include <vector>

namespace bench {

// Registers "missing/<label>/<road>-number" and "missing/<label>/<road>-nan" for the roads fc,
// bound, bulk and bulk-8.
void registerMissingValueBenchmarks();

// The labels in table order.
std::vector<std::string> missingValueLabels();

}  // namespace bench
