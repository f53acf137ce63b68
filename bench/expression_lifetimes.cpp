// Expression lifetimes through the C++ layer: the time per expression of temporaries made one
// after the other, and of many held at once, stays flat from 1,000 expressions upward.
#include <benchmark/benchmark.h>

#include <cstddef>
#include <vector>

#include "tarvenix.hpp"

namespace {

void perExpression(benchmark::State& state) {
    state.counters["per_expression"] =
        benchmark::Counter(static_cast<double>(state.iterations() * state.range(0)),
                           benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
    state.SetComplexityN(state.range(0));
}

// N temporaries in a loop, each compiled, set and calculated: each gives its slot back, so the
// next one finds it at once and the slot table stays as it is.
void BM_ExpressionTemporaries(benchmark::State& state) {
    tarvenix::EngineGuard engine;
    for (auto _ : state) {
        for (int64_t i = 0; i < state.range(0); ++i) {
            tarvenix::Expression e("x + 1");
            e.set(0, i % 1000);
            benchmark::DoNotOptimize(e.integer());
        }
    }
    perExpression(state);
}

// N expressions held at once, then all given back: each new one takes the lowest free slot, so
// the time per expression stays flat only while finding that slot does not grow with the slots
// in use.
void BM_ExpressionsHeld(benchmark::State& state) {
    tarvenix::EngineGuard engine;
    std::vector<tarvenix::Expression> held;
    held.reserve(static_cast<std::size_t>(state.range(0)));
    for (auto _ : state) {
        for (int64_t i = 0; i < state.range(0); ++i) held.emplace_back("x + 1");
        held.clear();
    }
    perExpression(state);
}

BENCHMARK(BM_ExpressionTemporaries)
    ->RangeMultiplier(10)
    ->Range(1000, 1000000)
    ->Unit(benchmark::kMillisecond)
    ->Complexity(benchmark::oN);
BENCHMARK(BM_ExpressionsHeld)
    ->RangeMultiplier(10)
    ->Range(1000, 100000)
    ->Unit(benchmark::kMillisecond)
    ->Complexity(benchmark::oN);

}  // namespace
