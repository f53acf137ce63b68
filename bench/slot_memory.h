// Slot memory benchmarks: the bytes a compiled formula holds, heap and machine code, against
// ExprTk's expressions of the same formula.
#pragma once

#include <string>
#include <vector>

namespace bench {

// Registers "memory/<label>/tarvenix" and "memory/<label>/exprtk".
void registerSlotMemoryBenchmarks();

// The labels in table order.
std::vector<std::string> slotMemoryLabels();

// Bytes per compiled formula as the benchmarks measured them: heap, and machine code (0 for
// ExprTk, which writes none); negative where not measured.
struct SlotBytes {
    double heap = -1.0;
    double code = -1.0;
    double total() const { return heap < 0 ? -1.0 : heap + (code > 0 ? code : 0.0); }
};
SlotBytes slotBytes(const std::string& label, const std::string& engine);

}  // namespace bench
