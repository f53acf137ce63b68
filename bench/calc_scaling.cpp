// Calculation scaling: the time per calculation across 1 to 1,000,000 compiled slots, the text
// path of a template with a format, and bindings of up to 64,000 variables of one formula.
#include <benchmark/benchmark.h>

#include <cstdint>
#include <string>
#include <vector>

#include "formulas.h"
#include "tarvenix.h"
#include "tarvenix_engine.h"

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

// Every variable of v0+v1+...+v<count-1> bound to a place of its own, then every binding ended by
// one bulk call with a column for each: per round, the count of bindings and endings, whose time
// grows as the count when each costs the same however many are bound.
void BM_BindManyVariables(benchmark::State& state) {
    int32_t count = static_cast<int32_t>(state.range(0));
    TVX_Engine* e = TVX_NewEngine();
    std::string formula = "v0";
    for (int32_t k = 1; k < count; ++k) formula += "+v" + std::to_string(k);
    if (TVX_Compile(e, 0, formula.c_str()) != TVX_OK) state.SkipWithError("no compile");
    std::vector<double> places(static_cast<std::size_t>(count), 1.0);
    std::vector<const double*> columns(static_cast<std::size_t>(count));
    for (int32_t k = 0; k < count; ++k)
        columns[static_cast<std::size_t>(k)] = &places[static_cast<std::size_t>(k)];
    double out = 0.0;
    for (auto _ : state) {
        for (int32_t k = 0; k < count; ++k)
            TVX_BindNumber(e, 0, k, &places[static_cast<std::size_t>(k)]);
        TVX_CalcBulk(e, 0, 1, columns.data(), &out);
        benchmark::DoNotOptimize(out);
    }
    state.SetItemsProcessed(state.iterations() * count);
    TVX_FreeEngine(e);
}
BENCHMARK(BM_BindManyVariables)
    ->Arg(1000)
    ->Arg(4000)
    ->Arg(16000)
    ->Arg(64000)
    ->Unit(benchmark::kMillisecond);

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
