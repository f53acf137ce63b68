// Engines of their own: the numeric road of the engine interface, and the cost of a temporary
// formula (free id, compile, release) beside N formulas that stay compiled.
#include <benchmark/benchmark.h>

#include <cstdint>

#include "formulas.h"
#include "tarvenix_engine.h"

namespace {

// TVX_SetVarNumber for both variables, then TVX_CalcNumber, as calc/linear does on the FC_ road.
void BM_OwnEngineCalc(benchmark::State& state) {
    TVX_Engine* e = TVX_NewEngine();
    TVX_Compile(e, 0, "x*y+3*x-y/2");
    const bench::Input* in = bench::inputs().data();
    std::size_t i = 0;
    for (auto _ : state) {
        const bench::Input& next = in[i++ & (bench::kInputCount - 1)];
        TVX_SetVarNumber(e, 0, 0, next.value[0]);
        TVX_SetVarNumber(e, 0, 1, next.value[1]);
        double result;
        TVX_CalcNumber(e, 0, &result);
        benchmark::DoNotOptimize(result);
    }
    TVX_FreeEngine(e);
}
BENCHMARK(BM_OwnEngineCalc);

// One temporary formula while the N lowest ids stay compiled: the free id is found without a
// scan, so the time does not grow with N.
void BM_TemporaryBesideCompiled(benchmark::State& state) {
    TVX_Engine* e = TVX_NewEngine();
    int32_t kept = static_cast<int32_t>(state.range(0));
    for (int32_t id = 0; id < kept; ++id) TVX_Compile(e, id, "1");
    for (auto _ : state) {
        int32_t id = TVX_GetFreeExprID(e);
        TVX_Compile(e, id, "x + 1");
        TVX_FreeExpr(e, id);
    }
    TVX_FreeEngine(e);
}
BENCHMARK(BM_TemporaryBesideCompiled)->RangeMultiplier(100)->Range(1, 1000000);

}  // namespace
