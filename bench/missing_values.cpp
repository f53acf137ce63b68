// Missing-value benchmarks: harness formulas where every other point gives a NaN (a NaN input, or
// a root of a negative number), on the FC_ road, bound and in bulk on one thread and on eight,
// beside the same formula over ordinary numbers, which the summary divides them by.
#include "missing_values.h"

#include <benchmark/benchmark.h>

#include <cmath>
#include <limits>
#include <string>
#include <vector>

#include "harness.h"
#include "tarvenix.h"
#include "tarvenix_engine.h"

namespace bench {

namespace {

constexpr int32_t kSlot = 201;
constexpr std::size_t kCycleMask = 1023;  // the calculations point by point cycle through 1024
constexpr int32_t kThreads = 8;

// A formula of x, the column of x for ordinary numbers and the one where every other point
// gives a NaN.
struct MissingCase {
    const char* label;
    const char* formula;
    std::vector<double> numbers;
    std::vector<double> nans;
};

// 2*x+1 over the harness's x, and the same with every other x a NaN; sqrt(x-1) over x from 1.5
// to 2.5, and over the harness's x from 0.5 to 1.5, where the roots of about half are NaN.
const std::vector<MissingCase>& cases() {
    static const std::vector<MissingCase> table = [] {
        const std::vector<double>& x = harnessPoints().x;
        std::vector<double> halfNaN = x;
        for (std::size_t i = 0; i < halfNaN.size(); i += 2) {
            halfNaN[i] = std::numeric_limits<double>::quiet_NaN();
        }
        std::vector<double> shifted = x;
        for (double& v : shifted) v += 1.0;
        return std::vector<MissingCase>{{"affine", "2*x+1", x, halfNaN},
                                        {"root", "sqrt(x-1)", shifted, x}};
    }();
    return table;
}

void calcFc(benchmark::State& state, const MissingCase* c, bool nans) {
    FC_Start();
    FC_Compile(kSlot, c->formula);
    int32_t x = FC_GetVarID(kSlot, "x");
    const std::vector<double>& column = nans ? c->nans : c->numbers;
    std::size_t i = 0;
    for (auto _ : state) {
        FC_SetVarNumber(kSlot, x, column[i++ & kCycleMask]);
        double result;
        FC_CalcNumber(kSlot, &result);
        benchmark::DoNotOptimize(result);
    }
    FC_Finish();
}

void calcBound(benchmark::State& state, const MissingCase* c, bool nans) {
    TVX_Engine* e = TVX_NewEngine();
    TVX_Compile(e, kSlot, c->formula);
    double x = 0.0;
    TVX_BindNumber(e, kSlot, TVX_GetVarID(e, kSlot, "x"), &x);
    const std::vector<double>& column = nans ? c->nans : c->numbers;
    std::size_t i = 0;
    for (auto _ : state) {
        x = column[i++ & kCycleMask];
        double result;
        TVX_CalcNumber(e, kSlot, &result);
        benchmark::DoNotOptimize(result);
    }
    TVX_FreeEngine(e);
}

void bulk(benchmark::State& state, const MissingCase* c, bool nans, int32_t threads) {
    TVX_Engine* e = TVX_NewEngine();
    TVX_Compile(e, kSlot, c->formula);
    std::vector<const double*> columns(static_cast<std::size_t>(TVX_GetTableSize(e, kSlot)));
    columns[static_cast<std::size_t>(TVX_GetVarID(e, kSlot, "x"))] =
        (nans ? c->nans : c->numbers).data();
    std::vector<double> out(kBulkPoints);
    for (auto _ : state) {
        TVX_CalcBulkThreads(e, kSlot, static_cast<int32_t>(kBulkPoints), columns.data(), out.data(),
                            threads);
        benchmark::DoNotOptimize(out.data());
    }
    TVX_FreeEngine(e);
}

}  // namespace

void registerMissingValueBenchmarks() {
    for (const MissingCase& c : cases()) {
        for (bool nans : {false, true}) {
            const std::string values = nans ? "-nan" : "-number";
            const std::string prefix = std::string("missing/") + c.label + "/";
            benchmark::RegisterBenchmark((prefix + "fc" + values).c_str(), calcFc, &c, nans);
            benchmark::RegisterBenchmark((prefix + "bound" + values).c_str(), calcBound, &c, nans);
            benchmark::RegisterBenchmark((prefix + "bulk" + values).c_str(), bulk, &c, nans, 1)
                ->Unit(benchmark::kMillisecond);
            benchmark::RegisterBenchmark((prefix + "bulk-8" + values).c_str(), bulk, &c, nans,
                                         kThreads)
                ->Unit(benchmark::kMillisecond)
                ->UseRealTime();
        }
    }
}

std::vector<std::string> missingValueLabels() {
    std::vector<std::string> labels;
    for (const MissingCase& c : cases()) labels.push_back(c.label);
    return labels;
}

}  // namespace bench
