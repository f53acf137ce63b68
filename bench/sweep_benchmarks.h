// Sweep benchmarks: ExprTk's own expressions over its sweep of 324.7 million points.
#pragma once

#include <string>
#include <vector>

namespace bench {

// Checks the bound road and ExprTk against native code on a coarse grid of the sweep, notes
// which are bit-identical to the bound road, and registers the sweeps of those that agree;
// answers the number of engine-expression pairs that did not.
int registerSweepBenchmarks();

// The sweep labels in table order.
std::vector<std::string> sweepLabels();

// The points of one sweep.
double sweepPoints();

}  // namespace bench
