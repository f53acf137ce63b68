// Harness benchmarks: the ten harness formulas point by point (the FC_ road, bound TVX_ variables,
// muparser, fparser with and without its optimiser, ExprTk, native code), in bulk over 10^6 points
// (TVX_CalcBulk on one thread and on eight, muparser's bulk mode on one thread and on its OpenMP
// threads, a native loop), and the start of a fresh engine.
#include "harness_benchmarks.h"

#include <benchmark/benchmark.h>

#include <cmath>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "exprtk_peer.h"
#include "formula_benchmarks.h"
#include "harness.h"
#include "summary.h"
#include "tarvenix.h"
#include "tarvenix_engine.h"

#if defined(TARVENIX_BENCH_MUPARSER)
#include <muParser.h>
#endif
#if defined(TARVENIX_BENCH_FPARSER)
#include <fparser.hh>
#endif

#if defined(TARVENIX_BENCH_OPENMP)
extern "C" {
// Declared by hand with C linkage, so the signatures must match those of the OpenMP runtime that
// gets linked.
void omp_set_num_threads(int count);
int omp_get_max_threads(void);
}
#endif

namespace bench {

namespace {

// The calculations point by point cycle through the first points of the bulk table.
constexpr std::size_t kCyclePoints = 1024;
// Needs kCyclePoints to be a power of two and no larger than kBulkPoints, as the masked value
// indexes the bulk table directly: counter 1024 gives point 0 again.
constexpr std::size_t kCycleMask = kCyclePoints - 1;
// The slot of the harness formulas in the process-wide engine and in the engines of their own.
constexpr int32_t kHarnessSlot = 200;
// The threads of the threaded bulk benchmark.
constexpr int32_t kBulkThreads = 8;

struct Harness {
    const char* label;
    const char* tarvenix;
    const char* muparser;
    const char* fparser;
    // Called by the check; the timed native code uses a lambda passed by its own type instead,
    // which the compiler can inline.
    double (*native)(double, double);
};

#define TARVENIX_BENCH_HARNESS_ENTRY(label, tarvenix, muparser, fparser, expression) \
    Harness{label, tarvenix, muparser, fparser, [](double x, double y) -> double {   \
                (void)y;                                                             \
                return (expression);                                                 \
            }},

// The table is built once and never changed, so the addresses of its rows stay valid until the
// registered benchmarks run.
const std::vector<Harness>& harness() {
    static const std::vector<Harness> table{TARVENIX_BENCH_HARNESS(TARVENIX_BENCH_HARNESS_ENTRY)};
    return table;
}

// Comparing bits is stricter than ==: 0.0 and -0.0 are equal as numbers but differ here, while two
// NaNs with the same bits count as identical.
uint64_t bitsOf(double x) {
    uint64_t bits;
    std::memcpy(&bits, &x, sizeof bits);
    return bits;
}

bool agrees(double value, double expected) {
    // Within 1e-12 absolutely up to a magnitude of 1, relatively above. There is no case for NaN:
    // on either side it makes the comparison false, which is a miss.
    return std::fabs(value - expected) <= 1e-12 * std::max(1.0, std::fabs(expected));
}

// Builds names such as "harness/plus1/fc" and "bulk/plus1/tarvenix-8": kind, label, engine.
std::string name(const char* kind, const Harness& formula, const char* engine) {
    return std::string(kind) + "/" + formula.label + "/" + engine;
}

// --- Tarvenix --------------------------------------------------------------------------------

// The ids of x and y in a slot, -1 where the formula has none.
struct VariableIds {
    int32_t x = -1;
    int32_t y = -1;
};

void calcFc(benchmark::State& state, const Harness* formula) {
    FC_Start();
    if (FC_Compile(kHarnessSlot, formula->tarvenix) != FC_OK) state.SkipWithError("no compile");
    // The ids exist only once the formula is compiled. Looking them up here keeps the search by
    // name out of the timed loop.
    VariableIds ids{FC_GetVarID(kHarnessSlot, "x"), FC_GetVarID(kHarnessSlot, "y")};
    const HarnessPoints& points = harnessPoints();
    std::size_t i = 0;
    for (auto _ : state) {
        std::size_t at = i++ & kCycleMask;
        // Set without a test because every harness formula uses x; y is missing from some, such as
        // "2*x+1", and needs the test below.
        FC_SetVarNumber(kHarnessSlot, ids.x, points.x[at]);
        if (ids.y >= 0) FC_SetVarNumber(kHarnessSlot, ids.y, points.y[at]);
        double result;
        FC_CalcNumber(kHarnessSlot, &result);
        benchmark::DoNotOptimize(result);
    }
    // Reached after a failed compile too, since the skipped loop simply makes no iteration.
    FC_Finish();
}

// The machine code of an engine: written after the library's own count of calculations, never
// (the steps road), or at the first calculation.
constexpr int32_t kLibraryCount = -1;
constexpr int32_t kNoMachineCode = 0;
constexpr int32_t kMachineCodeAtOnce = 1;

// An engine of its own with the formula compiled, its variables bound to x and y.
struct BoundEngine {
    TVX_Engine* e = TVX_NewEngine();
    double x = 0.0;
    double y = 0.0;
    explicit BoundEngine(const char* text, int32_t machineCodeAfter = kLibraryCount) {
        if (machineCodeAfter != kLibraryCount) TVX_SetMachineCodeAfter(e, machineCodeAfter);
        TVX_Compile(e, kHarnessSlot, text);
        int32_t vx = TVX_GetVarID(e, kHarnessSlot, "x");
        int32_t vy = TVX_GetVarID(e, kHarnessSlot, "y");
        if (vx >= 0) TVX_BindNumber(e, kHarnessSlot, vx, &x);
        if (vy >= 0) TVX_BindNumber(e, kHarnessSlot, vy, &y);
    }
    ~BoundEngine() { TVX_FreeEngine(e); }
    BoundEngine(const BoundEngine&) = delete;
    BoundEngine& operator=(const BoundEngine&) = delete;
    double calculate() {
        double result = 0.0;
        TVX_CalcNumber(e, kHarnessSlot, &result);
        return result;
    }
};

// The bound road; on the steps road the plan's steps run one by one at every calculation, as
// they do on the bound road before its slot's machine code is written.
void calcBound(benchmark::State& state, const Harness* formula, int32_t machineCodeAfter) {
    BoundEngine engine(formula->tarvenix, machineCodeAfter);
    const HarnessPoints& points = harnessPoints();
    std::size_t i = 0;
    for (auto _ : state) {
        std::size_t at = i++ & kCycleMask;
        engine.x = points.x[at];
        engine.y = points.y[at];
        benchmark::DoNotOptimize(engine.calculate());
    }
}

// The columns of x and y by variable id of the engine's slot.
std::vector<const double*> columnsOf(TVX_Engine* e, const HarnessPoints& points) {
    // One entry for each variable id, all null at first; the lines below fill those of x and y.
    // The slot must be compiled before this, or there are no ids to go by.
    std::vector<const double*> columns(static_cast<std::size_t>(TVX_GetTableSize(e, kHarnessSlot)));
    int32_t vx = TVX_GetVarID(e, kHarnessSlot, "x");
    int32_t vy = TVX_GetVarID(e, kHarnessSlot, "y");
    // The entry points into the shared table without copying, so the points must outlive the
    // columns; harnessPoints keeps them for the whole run.
    if (vx >= 0) columns[static_cast<std::size_t>(vx)] = points.x.data();
    if (vy >= 0) columns[static_cast<std::size_t>(vy)] = points.y.data();
    return columns;
}

void bulkTarvenix(benchmark::State& state, const Harness* formula, int32_t threads) {
    TVX_Engine* e = TVX_NewEngine();
    if (TVX_Compile(e, kHarnessSlot, formula->tarvenix) != TVX_OK)
        state.SkipWithError("no compile");
    const HarnessPoints& points = harnessPoints();
    std::vector<const double*> columns = columnsOf(e, points);
    std::vector<double> out(kBulkPoints);
    for (auto _ : state) {
        TVX_CalcBulkThreads(e, kHarnessSlot, static_cast<int32_t>(kBulkPoints), columns.data(),
                            out.data(), threads);
        benchmark::DoNotOptimize(out.data());
    }
    TVX_FreeEngine(e);
}

// The slot beside the harness slot in the engine of the translation benchmark, whose machine
// code stays while the harness slot's comes and goes, as in an engine of several formulas.
constexpr int32_t kNeighbourSlot = kHarnessSlot + 1;

// A build and its first calculation, compiling the slot again each time: with the steps kept
// (steps) and with the machine code written at that calculation (machine), whose difference is
// the time of writing it.
void translate(benchmark::State& state, const Harness* formula, int32_t machineCodeAfter) {
    BoundEngine engine(formula->tarvenix, machineCodeAfter);
    const HarnessPoints& points = harnessPoints();
    TVX_Compile(engine.e, kNeighbourSlot, "x*y+3*x-y/2");
    TVX_SetVarNumber(engine.e, kNeighbourSlot, 0, 1.0);
    TVX_SetVarNumber(engine.e, kNeighbourSlot, 1, 2.0);
    double neighbour = 0.0;
    TVX_CalcNumber(engine.e, kNeighbourSlot, &neighbour);
    for (auto _ : state) {
        TVX_Compile(engine.e, kHarnessSlot, formula->tarvenix);
        // The compile ended the bindings: each variable is set again, as a host sets it.
        TVX_SetVarNumber(engine.e, kHarnessSlot, 0, points.x[0]);
        if (TVX_GetTableSize(engine.e, kHarnessSlot) > 1) {
            TVX_SetVarNumber(engine.e, kHarnessSlot, 1, points.y[0]);
        }
        benchmark::DoNotOptimize(engine.calculate());
    }
}

// Times a start together with its finish. It needs a process without a running engine, and reports
// an error where FC_Start does not succeed.
void startFc(benchmark::State& state) {
    for (auto _ : state) {
        if (FC_Start() != FC_OK) {
            FC_Finish();
            state.SkipWithError("an engine is running already: run start/ on its own");
            // SkipWithError only marks the run as failed; the break is what leaves the loop.
            break;
        }
        FC_Finish();
    }
}

void startEngine(benchmark::State& state) {
    // The time covers creating and freeing together, with nothing compiled in between.
    for (auto _ : state) TVX_FreeEngine(TVX_NewEngine());
}

// --- muparser --------------------------------------------------------------------------------

#if defined(TARVENIX_BENCH_MUPARSER)
void calcMuparser(benchmark::State& state, const Harness* formula) {
    mu::Parser parser;
    double x = 0.0;
    double y = 0.0;
    // The parser keeps these addresses and reads x and y at each Eval, so the loop passes a point
    // by storing into the two locals.
    parser.DefineVar("x", &x);
    parser.DefineVar("y", &y);
    parser.SetExpr(formula->muparser);
    const HarnessPoints& points = harnessPoints();
    std::size_t i = 0;
    for (auto _ : state) {
        std::size_t at = i++ & kCycleMask;
        x = points.x[at];
        y = points.y[at];
        double result = parser.Eval();
        benchmark::DoNotOptimize(result);
    }
}

// Bulk mode: the variables are the arrays themselves; threads 0 leaves OpenMP its own count.
void bulkMuparser(benchmark::State& state, const Harness* formula, int threads) {
#if defined(TARVENIX_BENCH_OPENMP)
    // Read once, before the first change made here: omp_get_max_threads would afterwards answer
    // the changed count. With threads 1 the next line sets 1, with threads 0 it sets this
    // remembered number.
    static const int defaultThreads = omp_get_max_threads();
    omp_set_num_threads(threads > 0 ? threads : defaultThreads);
#else
    (void)threads;
#endif
    const HarnessPoints& points = harnessPoints();
    mu::Parser parser;
    // DefineVar takes a pointer to non-const, but the harness formulas assign to no variable, so
    // the shared points are only read.
    parser.DefineVar("x", const_cast<double*>(points.x.data()));
    parser.DefineVar("y", const_cast<double*>(points.y.data()));
    parser.SetExpr(formula->muparser);
    std::vector<double> out(kBulkPoints);
    for (auto _ : state) {
        // In bulk mode the variable's value for result i is read i places after the bound address,
        // so each array must hold at least as many numbers as are asked for.
        parser.Eval(out.data(), static_cast<int>(kBulkPoints));
        benchmark::DoNotOptimize(out.data());
    }
#if defined(TARVENIX_BENCH_OPENMP)
    // The count is a setting that outlasts this function; putting it back keeps a run on one
    // thread from slowing whatever uses OpenMP next.
    omp_set_num_threads(defaultThreads);
#endif
}
#endif

// --- fparser ---------------------------------------------------------------------------------

#if defined(TARVENIX_BENCH_FPARSER)
void calcFparser(benchmark::State& state, const Harness* formula, bool optimise) {
    FunctionParser parser;
    // The order of the names decides the order of the array for Eval: value[0] is x and value[1]
    // is y.
    parser.Parse(formula->fparser, "x,y");
    if (optimise) parser.Optimize();
    const HarnessPoints& points = harnessPoints();
    std::size_t i = 0;
    double value[2];
    for (auto _ : state) {
        std::size_t at = i++ & kCycleMask;
        value[0] = points.x[at];
        value[1] = points.y[at];
        double result = parser.Eval(value);
        benchmark::DoNotOptimize(result);
    }
}
#endif

// --- ExprTk ----------------------------------------------------------------------------------

// ExprTk reads fparser's spelling of every harness formula (if(c, a, b), tan, log, pi written
// out).
void calcExprtk(benchmark::State& state, const Harness* formula) {
    ExprtkFormula expression(formula->fparser);
    const HarnessPoints& points = harnessPoints();
    expression.time(state, points.x.data(), points.y.data(), kCycleMask);
}

// --- native ----------------------------------------------------------------------------------

template <typename Function>
void calcNative(benchmark::State& state, Function function) {
    const HarnessPoints& points = harnessPoints();
    std::size_t i = 0;
    for (auto _ : state) {
        std::size_t at = i++ & kCycleMask;
        // The function arrives as a lambda of its own type, so its body can be inlined here and no
        // call through a pointer is timed.
        benchmark::DoNotOptimize(function(points.x[at], points.y[at]));
    }
}

template <typename Function>
void bulkNative(benchmark::State& state, Function function) {
    const HarnessPoints& points = harnessPoints();
    std::vector<double> out(kBulkPoints);
    for (auto _ : state) {
        // The whole pass is one iteration, as in the other bulk benchmarks, so their times can be
        // compared directly.
        for (std::size_t i = 0; i < kBulkPoints; ++i) out[i] = function(points.x[i], points.y[i]);
        // Handing out the pointer makes the buffer count as read; without it the compiler could
        // drop the stores of a pass.
        benchmark::DoNotOptimize(out.data());
    }
}

template <typename Function>
void registerNative(const Harness& formula, Function function) {
    benchmark::RegisterBenchmark(name("harness", formula, "native").c_str(),
                                 [function](benchmark::State& s) { calcNative(s, function); });
    benchmark::RegisterBenchmark(name("bulk", formula, "native").c_str(), [function](
                                                                              benchmark::State& s) {
        bulkNative(s, function);
    })->Unit(benchmark::kMillisecond);
}

#define TARVENIX_BENCH_HARNESS_NATIVE(label, tarvenix, muparser, fparser, expression) \
    registerNative(table[index++], [](double x, double y) -> double {                 \
        (void)y;                                                                      \
        return (expression);                                                          \
    });

// --- the start-up check ----------------------------------------------------------------------

// Every point of the cycle through one engine against native (agreement) and against the FC_
// road (bit identity, which the summary's targets ask of the peers they are compared with).
template <typename Calculate>
bool check(const Harness& formula, const char* engine, const std::vector<double>& tarvenix,
           Calculate calculate) {
    const HarnessPoints& points = harnessPoints();
    bool identical = true;
    for (std::size_t i = 0; i < kCyclePoints; ++i) {
        double expected = formula.native(points.x[i], points.y[i]);
        // The callable gets the number of the point, not its coordinates, so it can either
        // calculate on the spot or read from an array filled earlier.
        double value = calculate(i);
        if (!agrees(value, expected)) {
            std::fprintf(stderr, "MISMATCH %s on %s at x=%.17g y=%.17g: %.17g, native %.17g\n",
                         engine, formula.label, points.x[i], points.y[i], value, expected);
            return false;
        }
        // A difference in the bits alone is no failure: the loop goes on and only the flag
        // changes. An empty tarvenix vector means there is nothing to compare with, and the flag
        // stays true.
        if (!tarvenix.empty() && bitsOf(value) != bitsOf(tarvenix[i])) identical = false;
    }
    // Reached only when every point agreed with native, so an engine that misses leaves no note
    // from this call.
    noteBitIdentity(formula.label, engine, identical);
    return true;
}

// The FC_ road's results at the points of the cycle, and the same from a bound engine and a bulk
// call, each to the bit.
bool checkTarvenix(const Harness& formula, std::vector<double>& results) {
    const HarnessPoints& points = harnessPoints();
    FC_Start();
    bool ok = FC_Compile(kHarnessSlot, formula.tarvenix) == FC_OK;
    VariableIds ids{FC_GetVarID(kHarnessSlot, "x"), FC_GetVarID(kHarnessSlot, "y")};
    results.assign(kCyclePoints, 0.0);
    for (std::size_t i = 0; ok && i < kCyclePoints; ++i) {
        FC_SetVarNumber(kHarnessSlot, ids.x, points.x[i]);
        if (ids.y >= 0) FC_SetVarNumber(kHarnessSlot, ids.y, points.y[i]);
        ok = FC_CalcNumber(kHarnessSlot, &results[i]) == FC_OK;
    }
    FC_Finish();
    std::vector<double> none;
    ok = ok && check(formula, "fc", none, [&](std::size_t i) { return results[i]; });
    BoundEngine bound(formula.tarvenix);
    ok = ok && check(formula, "bound", results, [&](std::size_t i) {
             bound.x = points.x[i];
             bound.y = points.y[i];
             return bound.calculate();
         });
    for (int32_t after : {kNoMachineCode, kMachineCodeAtOnce}) {
        BoundEngine road(formula.tarvenix, after);
        ok = ok && check(formula, after == kNoMachineCode ? "steps" : "machine", results,
                         [&](std::size_t i) {
                             road.x = points.x[i];
                             road.y = points.y[i];
                             return road.calculate();
                         });
    }
    std::vector<const double*> columns = columnsOf(bound.e, points);
    std::vector<double> bulk(kCyclePoints);
    TVX_CalcBulk(bound.e, kHarnessSlot, static_cast<int32_t>(kCyclePoints), columns.data(),
                 bulk.data());
    ok = ok && check(formula, "bulk", results, [&](std::size_t i) { return bulk[i]; });
    if (ok && !(bitIdentical(formula.label, "bound") && bitIdentical(formula.label, "steps") &&
                bitIdentical(formula.label, "machine") && bitIdentical(formula.label, "bulk"))) {
        std::fprintf(stderr,
                     "MISMATCH tarvenix on %s: bound, steps, machine code or bulk differs from the "
                     "FC_ road\n",
                     formula.label);
        ok = false;
    }
    return ok;
}

}  // namespace

int registerHarnessBenchmarks() {
    int failures = 0;
    const std::vector<Harness>& table = harness();
    for (const Harness& formula : table) {
        std::vector<double> tarvenix;
        if (!checkTarvenix(formula, tarvenix)) {
            ++failures;
            continue;
        }
        benchmark::RegisterBenchmark(name("harness", formula, "fc").c_str(), calcFc, &formula);
        benchmark::RegisterBenchmark(name("harness", formula, "bound").c_str(), calcBound, &formula,
                                     kLibraryCount);
        benchmark::RegisterBenchmark(name("harness", formula, "steps").c_str(), calcBound, &formula,
                                     kNoMachineCode);
        benchmark::RegisterBenchmark(name("translate", formula, "steps").c_str(), translate,
                                     &formula, kNoMachineCode)
            ->Unit(benchmark::kMicrosecond);
        benchmark::RegisterBenchmark(name("translate", formula, "machine").c_str(), translate,
                                     &formula, kMachineCodeAtOnce)
            ->Unit(benchmark::kMicrosecond);
        benchmark::RegisterBenchmark(name("bulk", formula, "tarvenix").c_str(), bulkTarvenix,
                                     &formula, 1)
            ->Unit(benchmark::kMillisecond);
        benchmark::RegisterBenchmark(name("bulk", formula, "tarvenix-8").c_str(), bulkTarvenix,
                                     &formula, kBulkThreads)
            ->Unit(benchmark::kMillisecond)
            ->UseRealTime();
#if defined(TARVENIX_BENCH_MUPARSER)
        mu::Parser parser;
        double x = 0.0;
        double y = 0.0;
        parser.DefineVar("x", &x);
        parser.DefineVar("y", &y);
        parser.SetExpr(formula.muparser);
        const HarnessPoints& points = harnessPoints();
        if (check(formula, "muparser", tarvenix, [&](std::size_t i) {
                x = points.x[i];
                y = points.y[i];
                return parser.Eval();
            })) {
            benchmark::RegisterBenchmark(name("harness", formula, "muparser").c_str(), calcMuparser,
                                         &formula);
            benchmark::RegisterBenchmark(name("bulk", formula, "muparser-1").c_str(), bulkMuparser,
                                         &formula, 1)
                ->Unit(benchmark::kMillisecond);
            benchmark::RegisterBenchmark(name("bulk", formula, "muparser-omp").c_str(),
                                         bulkMuparser, &formula, 0)
                ->Unit(benchmark::kMillisecond)
                ->UseRealTime();
        } else {
            ++failures;
        }
#endif
#if defined(TARVENIX_BENCH_FPARSER)
        for (bool optimise : {false, true}) {
            const char* engine = optimise ? "fparser-opt" : "fparser";
            FunctionParser parser;
            parser.Parse(formula.fparser, "x,y");
            if (optimise) parser.Optimize();
            const HarnessPoints& points = harnessPoints();
            if (!check(formula, engine, tarvenix, [&](std::size_t i) {
                    double value[2] = {points.x[i], points.y[i]};
                    return parser.Eval(value);
                })) {
                ++failures;
                continue;
            }
            benchmark::RegisterBenchmark(name("harness", formula, engine).c_str(), calcFparser,
                                         &formula, optimise);
        }
#endif
        if (exprtkBuilt()) {
            ExprtkFormula expression(formula.fparser);
            const HarnessPoints& points = harnessPoints();
            if (expression.ok() && check(formula, "exprtk", tarvenix, [&](std::size_t i) {
                    return expression.value(points.x[i], points.y[i]);
                })) {
                benchmark::RegisterBenchmark(name("harness", formula, "exprtk").c_str(), calcExprtk,
                                             &formula);
            } else {
                ++failures;
            }
        }
    }
    int index = 0;
    TARVENIX_BENCH_HARNESS(TARVENIX_BENCH_HARNESS_NATIVE)
    benchmark::RegisterBenchmark("start/fc", startFc);
    benchmark::RegisterBenchmark("start/engine", startEngine);
    return failures;
}

std::vector<std::string> harnessLabels() {
    return labelsOf(harness());
}

}  // namespace bench
