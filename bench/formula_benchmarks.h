// Formula benchmarks: calculation and compilation of the formula table by every engine.
#pragma once

#include <string>
#include <vector>

namespace bench {

// Checks every engine against native code on every input of the table and registers the
// benchmarks of the engines that agree; answers the number of engine-formula pairs that did not.
int registerFormulaBenchmarks();

// The formula labels in table order.
std::vector<std::string> formulaLabels();

// The labels of a table of formulas, in its order.
template <typename Table>
std::vector<std::string> labelsOf(const Table& table) {
    std::vector<std::string> labels;
    for (const auto& formula : table) labels.emplace_back(formula.label);
    return labels;
}

}  // namespace bench
