// Calculation scaling: the time per calculation across 1 to 1,000,000 compiled slots, and the text
// path of a template with a format.
#include <benchmark/benchmark.h>

#include <cstdint>

#include "formulas.h"
#include "tarvenix.h"

namespace {

// The slots of this file start above those of the formula benchmarks, so neither overwrites the
// other; 1,000,000 of them still end below the largest expression id.
constexpr int32_t kFarmBase = 1000;
constexpr int32_t kLargestFarm = 1000000;
static_assert(kFarmBase + kLargestFarm - 1 <= FC_MAX_EXPR_ID, "the farm must fit the slot table");

// Compiled slots kept for the whole run: compiling a million of them takes seconds, and each
// benchmark size is run several times.
class SlotFarm {
public:
    SlotFarm() { FC_Start(); }
    ~SlotFarm() { FC_Finish(); }
    SlotFarm(const SlotFarm&) = delete;
    SlotFarm& operator=(const SlotFarm&) = delete;

    // Compiles slots up to count; false when one fails.
    bool ensure(int32_t count) {
        for (; compiled_ < count; ++compiled_) {
            if (FC_Compile(kFarmBase + compiled_, "x*2+1") != FC_OK) return false;
        }
        return true;
    }

private:
    int32_t compiled_ = 0;
};

SlotFarm& farm() {
    static SlotFarm kept;
    return kept;
}

// Every slot in turn, each with a new input first, as a host with many formulas calculates them.
void BM_CalcAcrossSlots(benchmark::State& state) {
    int32_t count = static_cast<int32_t>(state.range(0));
    if (!farm().ensure(count)) state.SkipWithError("a slot does not compile");
    const bench::Input* in = bench::inputs().data();
    std::size_t i = 0;
    int32_t slot = 0;
    for (auto _ : state) {
        FC_SetVarNumber(kFarmBase + slot, 0, in[i++ & (bench::kInputCount - 1)].value[0]);
        double result;
        FC_CalcNumber(kFarmBase + slot, &result);
        benchmark::DoNotOptimize(result);
        if (++slot == count) slot = 0;
    }
}
BENCHMARK(BM_CalcAcrossSlots)->RangeMultiplier(10)->Range(1, kLargestFarm);

// The text path: a template whose bracketed part has a format, handed out by FC_CalcString.
void BM_CalcStringTemplate(benchmark::State& state) {
    FC_Start();
    const int32_t id = 0;
    if (FC_Compile(id, "\"Total: [net * (1 + rate) %.2f] EUR\"") != FC_OK) {
        state.SkipWithError("the template does not compile");
    }
    int32_t net = FC_GetVarID(id, "net");
    int32_t rate = FC_GetVarID(id, "rate");
    FC_SetVarNumber(id, rate, 0.25);
    const bench::Input* in = bench::inputs().data();
    std::size_t i = 0;
    for (auto _ : state) {
        FC_SetVarNumber(id, net, 100.0 * in[i++ & (bench::kInputCount - 1)].value[0]);
        const char* text;
        FC_CalcString(id, &text);
        benchmark::DoNotOptimize(text);
    }
    FC_Finish();
}
BENCHMARK(BM_CalcStringTemplate);

// A concatenation of a text and a real, handed out by FC_CalcString.
void BM_CalcStringConcatenation(benchmark::State& state) {
    FC_Start();
    const int32_t id = 0;
    if (FC_Compile(id, "\"x=\" & x") != FC_OK) state.SkipWithError("the formula does not compile");
    const bench::Input* in = bench::inputs().data();
    std::size_t i = 0;
    for (auto _ : state) {
        FC_SetVarNumber(id, 0, in[i++ & (bench::kInputCount - 1)].value[0]);
        const char* text;
        FC_CalcString(id, &text);
        benchmark::DoNotOptimize(text);
    }
    FC_Finish();
}
BENCHMARK(BM_CalcStringConcatenation);

}  // namespace
