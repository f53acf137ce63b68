// Harness benchmarks: the ten harness formulas point by point, in bulk, and a fresh engine's start.
#pragma once

#include <string>
#include <vector>

namespace bench {

// Checks every engine against native code and the FC_ road on the points of the cycle, notes
// which peers are bit-identical to it, and registers the benchmarks of the engines that agree;
// answers the number of engine-formula pairs that did not.
int registerHarnessBenchmarks();

// The harness labels in table order.
std::vector<std::string> harnessLabels();

}  // namespace bench
