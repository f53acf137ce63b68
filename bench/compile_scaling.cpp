// Compile scaling: the time per term of long flat formulas, and per level of deeply nested ones,
// stays flat from 100 to 100,000 terms or levels; so does the time per byte of the listing of a
// formula of 100 KB to 10 MB.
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

// Compiles the formula over and over, reported as time per unit (a term or a level) under the
// counter's name: a constant column means compile cost linear in the units.
void compileRepeatedly(benchmark::State& state, const std::string& formula, const char* counter) {
    FC_Start();
    for (auto _ : state) {
        if (FC_Compile(0, formula.c_str()) != FC_OK) state.SkipWithError("the formula failed");
    }
    state.counters[counter] =
        benchmark::Counter(static_cast<double>(state.iterations() * state.range(0)),
                           benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
    state.SetComplexityN(state.range(0));
    FC_Finish();
}

void compileChain(benchmark::State& state, const char* sign) {
    compileRepeatedly(state, chain(state.range(0), sign), "per_term");
}

std::string repeat(const std::string& piece, int64_t n) {
    std::string out;
    for (int64_t i = 0; i < n; ++i) out += piece;
    return out;
}

// levels of open ... x ... close.
std::string nested(const std::string& open, int64_t levels, const std::string& close) {
    return repeat(open, levels) + "x" + repeat(close, levels);
}

// A tariff table: if(x>k, k, ...) from the highest step down.
std::string ifChain(int64_t levels) {
    std::string formula;
    for (int64_t k = levels - 1; k >= 0; --k) {
        formula += "if(x>" + std::to_string(k) + "," + std::to_string(k) + ",";
    }
    return formula + "x" + repeat(")", levels);
}

void compileNested(benchmark::State& state, const std::string& formula) {
    compileRepeatedly(state, formula, "per_level");
}

void BM_FlatSum(benchmark::State& state) {
    compileChain(state, "+");
}
void BM_ComparisonChain(benchmark::State& state) {
    compileChain(state, "<");
}

void BM_NestedBrackets(benchmark::State& state) {
    compileNested(state, nested("(", state.range(0), ")"));
}
void BM_NestedCalls(benchmark::State& state) {
    compileNested(state, nested("abs(", state.range(0), ")"));
}
void BM_IfChain(benchmark::State& state) {
    compileNested(state, ifChain(state.range(0)));
}
// Each level passes through every operator group before the next bracket.
void BM_NestedEveryGroup(benchmark::State& state) {
    compileNested(state,
                  nested("1, t := 1 or 1 and not 0 < 1 & 1 + 1 * 1 ^ (", state.range(0), ")"));
}

// 100 to 100,000 terms or levels.
void overLengths(benchmark::internal::Benchmark* b) {
    b->RangeMultiplier(10)->Range(100, 100000)->Unit(benchmark::kMicrosecond);
    b->Complexity(benchmark::oN);
}

BENCHMARK(BM_FlatSum)->Apply(overLengths);
BENCHMARK(BM_ComparisonChain)->Apply(overLengths);
BENCHMARK(BM_NestedBrackets)->Apply(overLengths);
BENCHMARK(BM_NestedCalls)->Apply(overLengths);
BENCHMARK(BM_IfChain)->Apply(overLengths);
BENCHMARK(BM_NestedEveryGroup)->Apply(overLengths);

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
