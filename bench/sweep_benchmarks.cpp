// Sweep benchmarks: ExprTk's own benchmark expressions swept as its benchmark sweeps them, by the
// bound road, ExprTk and native code; each sweep is one iteration, summed as ExprTk's loop sums.
#include "sweep_benchmarks.h"

#include <benchmark/benchmark.h>

#include <cmath>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "exprtk_peer.h"
#include "formula_benchmarks.h"
#include "summary.h"
#include "sweep.h"
#include "tarvenix_engine.h"

namespace bench {

namespace {

// Each BoundSweep has an engine to itself, so one slot number serves all expressions without
// clashes.
constexpr int32_t kSweepSlot = 0;
// The grid of the start-up check: the same bounds in steps that hit neither 0 nor the sweep's
// own points, about 900 points.
constexpr double kCheckDelta = 6.7;

struct Sweep {
    const char* label;
    const char* tarvenix;
    const char* exprtk;
    double (*native)(double, double);
};

// The lambda captures nothing, which lets it convert to the plain function pointer in Sweep. The
// expression is compiled under C++ rules, hence 2.0 / 3 in e08, where 2 / 3 would be integer
// division and give 0.
#define TARVENIX_BENCH_SWEEP_ENTRY(label, tarvenix, exprtk, expression) \
    Sweep{label, tarvenix, exprtk, [](double x, double y) -> double { return (expression); }},

// Built once and never changed, so a pointer to an entry stays valid until the registered
// benchmarks run.
const std::vector<Sweep>& sweeps() {
    static const std::vector<Sweep> table{TARVENIX_BENCH_SWEEP(TARVENIX_BENCH_SWEEP_ENTRY)};
    return table;
}

// An engine of its own with the expression compiled and its variables bound to x and y.
struct BoundSweep {
    TVX_Engine* e = TVX_NewEngine();
    double x = 0.0;
    double y = 0.0;
    bool ok = false;
    explicit BoundSweep(const char* text) {
        ok = TVX_Compile(e, kSweepSlot, text) == TVX_OK;
        int32_t vx = TVX_GetVarID(e, kSweepSlot, "x");
        int32_t vy = TVX_GetVarID(e, kSweepSlot, "y");
        // A negative id means there is no variable to bind, as when the text did not compile;
        // callers look at ok before they calculate.
        if (vx >= 0) TVX_BindNumber(e, kSweepSlot, vx, &x);
        if (vy >= 0) TVX_BindNumber(e, kSweepSlot, vy, &y);
    }
    ~BoundSweep() { TVX_FreeEngine(e); }
    // The engine holds the addresses of x and y in this object, so a copy would keep reading the
    // original's values and free the same engine twice.
    BoundSweep(const BoundSweep&) = delete;
    BoundSweep& operator=(const BoundSweep&) = delete;
    double value() {
        double result = 0.0;
        TVX_CalcNumber(e, kSweepSlot, &result);
        return result;
    }
    double sweep(double low, double high, double delta) {
        double total = 0.0;
        // The members are the loop counters, so each step is seen by the next calculation through
        // the binding, with no setter call. Both are left past high afterwards.
        for (x = low; x <= high; x += delta) {
            for (y = low; y <= high; y += delta) total += value();
        }
        return total;
    }
};

double nativeSweep(double (*f)(double, double), double low, double high, double delta) {
    double total = 0.0;
    for (double x = low; x <= high; x += delta) {
        for (double y = low; y <= high; y += delta) total += f(x, y);
    }
    return total;
}

uint64_t bitsOf(double x) {
    uint64_t bits;
    std::memcpy(&bits, &x, sizeof bits);
    return bits;
}

// NaN agrees only with NaN. Otherwise the tolerance is absolute up to magnitude 1 and relative
// above it: 1e-12 for an expected 0.5, 2e-9 for an expected 2000.
bool agrees(double value, double expected) {
    if (std::isnan(expected)) return std::isnan(value);
    return std::fabs(value - expected) <= 1e-12 * std::max(1.0, std::fabs(expected));
}

// Every point of the coarse grid through calculate, against native (agreement) and the bound
// road's values (bit identity, noted under "sweep-<label>").
template <typename Calculate>
bool check(const Sweep& sweep, const char* engine, std::vector<double>& bound,
           Calculate calculate) {
    // An empty vector marks the first road checked, whose values are recorded; later calls compare
    // with them by index. The bound road must therefore come first, and both loops must keep their
    // order.
    bool record = bound.empty();
    bool identical = true;
    std::size_t i = 0;
    for (double x = kSweepLow; x <= kSweepHigh; x += kCheckDelta) {
        for (double y = kSweepLow; y <= kSweepHigh; y += kCheckDelta, ++i) {
            double value = calculate(x, y);
            double expected = sweep.native(x, y);
            if (!agrees(value, expected)) {
                std::fprintf(stderr,
                             "MISMATCH %s on sweep %s at x=%.17g y=%.17g: %.17g, native %.17g\n",
                             engine, sweep.label, x, y, value, expected);
                return false;
            }
            if (record) {
                // Stricter than agrees(): a last-digit difference, or 0.0 against -0.0, clears the
                // flag but does not fail the check.
                bound.push_back(value);
            } else if (bitsOf(value) != bitsOf(bound[i])) {
                identical = false;
            }
        }
    }
    if (!record) noteBitIdentity(std::string("sweep-") + sweep.label, engine, identical);
    return true;
}

void sweepBound(benchmark::State& state, const Sweep* sweep) {
    // Compiling and binding happen before the state loop, so they stay out of the measured time.
    BoundSweep engine(sweep->tarvenix);
    for (auto _ : state) benchmark::DoNotOptimize(engine.sweep(kSweepLow, kSweepHigh, kSweepDelta));
}

void sweepExprtk(benchmark::State& state, const Sweep* sweep) {
    ExprtkFormula formula(sweep->exprtk);
    for (auto _ : state)
        benchmark::DoNotOptimize(formula.sweep(kSweepLow, kSweepHigh, kSweepDelta));
}

void sweepNative(benchmark::State& state, const Sweep* sweep) {
    for (auto _ : state) {
        benchmark::DoNotOptimize(nativeSweep(sweep->native, kSweepLow, kSweepHigh, kSweepDelta));
    }
}

// The benchmark keeps the address of sweep until it runs, so the argument must be an entry of the
// static table, not a copy. One iteration is fixed because a single sweep is already hundreds of
// millions of calculations.
void add(const char* engine, const Sweep& sweep, void (*run)(benchmark::State&, const Sweep*)) {
    benchmark::RegisterBenchmark((std::string("sweep/") + sweep.label + "/" + engine).c_str(), run,
                                 &sweep)
        ->Iterations(1)
        ->Unit(benchmark::kMillisecond);
}

}  // namespace

// Counts with the sweep's own additions instead of dividing the range, so rounding falls the same
// way: 18,019 * 18,019 = 324,684,361.
double sweepPoints() {
    double values = 0;
    for (double x = kSweepLow; x <= kSweepHigh; x += kSweepDelta) ++values;
    return values * values;
}

int registerSweepBenchmarks() {
    int failures = 0;
    for (const Sweep& sweep : sweeps()) {
        std::vector<double> bound;
        BoundSweep engine(sweep.tarvenix);
        // A failure here skips the whole expression, native and ExprTk included, because bound
        // would hold no full set of values to compare with. It counts once.
        if (!engine.ok || !check(sweep, "bound", bound, [&](double x, double y) {
                engine.x = x;
                engine.y = y;
                return engine.value();
            })) {
            ++failures;
            continue;
        }
        add("bound", sweep, sweepBound);
        add("native", sweep, sweepNative);
        // A build without ExprTk is not a failure; the bound and native sweeps stay registered.
        if (!exprtkBuilt()) continue;
        ExprtkFormula formula(sweep.exprtk);
        if (formula.ok() && check(sweep, "exprtk", bound,
                                  [&](double x, double y) { return formula.value(x, y); })) {
            add("exprtk", sweep, sweepExprtk);
        } else {
            ++failures;
        }
    }
    return failures;
}

std::vector<std::string> sweepLabels() {
    return labelsOf(sweeps());
}

}  // namespace bench
