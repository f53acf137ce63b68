// Compile scaling: the time per term of long flat formulas stays flat from 100 to 100,000 terms,
// and so does the time per byte of the listing of a formula of 100 KB to 10 MB.
#include <benchmark/benchmark.h>

#include <string>

#include "tarvenix.h"

namespace {

// x1 <sign> x2 <sign> ... <sign> xn: one chainable call with n operands.
std::string chain(int64_t terms, const char* sign) {
    std::string formula;
    for (int64_t i = 1; i <= terms; ++i) {
        if (i > 1) formula += sign;
        formula += 'x';
        formula += std::to_string(i);
    }
    return formula;
}

void compileChain(benchmark::State& state, const char* sign) {
    FC_Start();
    const std::string formula = chain(state.range(0), sign);
    for (auto _ : state) {
        if (FC_Compile(0, formula.c_str()) != FC_OK) state.SkipWithError("the formula failed");
    }
    // Reported as time per term: a constant column means compile cost linear in length.
    state.counters["per_term"] =
        benchmark::Counter(static_cast<double>(state.iterations() * state.range(0)),
                           benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
    state.SetComplexityN(state.range(0));
    FC_Finish();
}

void BM_FlatSum(benchmark::State& state) {
    compileChain(state, "+");
}
void BM_ComparisonChain(benchmark::State& state) {
    compileChain(state, "<");
}

BENCHMARK(BM_FlatSum)
    ->RangeMultiplier(10)
    ->Range(100, 100000)
    ->Unit(benchmark::kMicrosecond)
    ->Complexity(benchmark::oN);
BENCHMARK(BM_ComparisonChain)
    ->RangeMultiplier(10)
    ->Range(100, 100000)
    ->Unit(benchmark::kMicrosecond)
    ->Complexity(benchmark::oN);

// 1+1+...+1 of about bytes characters, listed: one call with half as many operands.
void BM_ListingFlatSum(benchmark::State& state) {
    FC_Start();
    std::string formula;
    formula.reserve(static_cast<std::size_t>(state.range(0)) + 1);
    while (static_cast<int64_t>(formula.size()) < state.range(0)) formula += "1+";
    formula += '1';
    if (FC_Compile(0, formula.c_str()) != FC_OK) state.SkipWithError("the formula failed");
    const char* text = nullptr;
    for (auto _ : state) {
        FC_GetPseudocodeListing(0, &text);
        benchmark::DoNotOptimize(text);
    }
    state.counters["per_formula_byte"] =
        benchmark::Counter(static_cast<double>(state.iterations() * state.range(0)),
                           benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
    state.SetComplexityN(state.range(0));
    FC_Finish();
}

BENCHMARK(BM_ListingFlatSum)
    ->RangeMultiplier(10)
    ->Range(100000, 10000000)
    ->Unit(benchmark::kMillisecond)
    ->Complexity(benchmark::oN);

}  // namespace
