// Formula benchmarks: calculation and compilation of the formula table by Tarvenix, muparser,
// fparser (with and without its optimiser) and native code, each checked against native first.
#include "formula_benchmarks.h"

#include <benchmark/benchmark.h>

#include <cmath>
#include <cstdio>
#include <memory>
#include <string>

#include "formulas.h"
#include "tarvenix.h"

#if defined(TARVENIX_BENCH_MUPARSER)
#include <muParser.h>
#endif
#if defined(TARVENIX_BENCH_FPARSER)
#include <fparser.hh>
#endif

namespace bench {

namespace {

// Checks the engines against native code at start-up and registers calculation and compile timings
// for those that agree. registerFormulaBenchmarks() goes through the formula table engine by
// engine, then makes a second pass for the native functions, whose types exist only in a macro
// expansion. Registered functions run later, so they build their own slot or parser and take over
// nothing from the check. The calculation loops write a new input and evaluate it within the timed
// part, which keeps their times comparable.
constexpr const char* kVariableNames[3] = {"x", "y", "z"};
// Masking replaces a modulo only while kInputCount is a power of two: with 8 inputs the mask would
// be 7, and i = 8 would read input 0 again.
constexpr std::size_t kInputMask = kInputCount - 1;
// The slot that compile benchmarks compile into; calculation benchmarks use the formula's index.
constexpr int32_t kCompileSlot = 99;

// Agreement with native code: the engines may order or fuse operations differently (fparser's
// optimiser does), so a few units in the last places are allowed, nothing more.
bool agrees(double value, double expected) {
    // NaN compares false with everything, so an expected NaN needs a test of its own; an
    // unexpected one fails the comparison below.
    if (std::isnan(expected)) return std::isnan(value);
    // The tolerance is absolute up to 1 and relative above it: an expected 0.001 allows 1e-12, an
    // expected 1000 allows 1e-9.
    return std::fabs(value - expected) <= 1e-12 * std::max(1.0, std::fabs(expected));
}

// --- Tarvenix --------------------------------------------------------------------------------

// A compiled slot with the ids of the input variables it has, and which input feeds each.
struct TarvenixSlot {
    int32_t id = -1;
    int32_t variables = 0;
    // var and component run in parallel and only their first variables entries count. A formula of
    // x and z has variables = 2 and component = {0, 2}, with the slot's ids of x and z in var.
    int32_t var[3] = {};
    int32_t component[3] = {};

    bool compile(int32_t slot, const char* text) {
        id = slot;
        if (FC_Compile(id, text) != FC_OK) return false;
        variables = 0;
        for (int32_t c = 0; c < 3; ++c) {
            int32_t v = FC_GetVarID(id, kVariableNames[c]);
            // A negative id means that the formula does not read this name, which is no error.
            if (v < 0) continue;
            var[variables] = v;
            component[variables] = c;
            ++variables;
        }
        // The names found must make up the whole variable table; a formula with a variable besides
        // x, y and z is refused, since nothing would feed it.
        return variables == FC_GetTableSize(id);
    }
    void set(const Input& in) const {
        for (int32_t k = 0; k < variables; ++k) FC_SetVarNumber(id, var[k], in.value[component[k]]);
    }
    double calculate(const Input& in) const {
        set(in);
        // Starts at 0.0 so that the check compares a defined number even if the calculation writes
        // none.
        double result = 0.0;
        FC_CalcNumber(id, &result);
        return result;
    }
};

// The index picks the formula and is also the slot it is compiled into.
void calcTarvenix(benchmark::State& state, int32_t index) {
    FC_Start();
    TarvenixSlot slot;
    if (!slot.compile(index, formulas()[static_cast<std::size_t>(index)].tarvenix)) {
        // This does not return: the timed loop then runs no iteration, and FC_Finish still pairs
        // with FC_Start.
        state.SkipWithError("the formula does not compile");
    }
    const Input* in = inputs().data();
    std::size_t i = 0;
    for (auto _ : state) {
        const Input& next = in[i++ & kInputMask];
        // The same steps as TarvenixSlot::set, written out in the timed loop.
        for (int32_t k = 0; k < slot.variables; ++k) {
            FC_SetVarNumber(slot.id, slot.var[k], next.value[slot.component[k]]);
        }
        double result;
        FC_CalcNumber(slot.id, &result);
        benchmark::DoNotOptimize(result);
    }
    FC_Finish();
}

void compileTarvenix(benchmark::State& state, const char* text) {
    FC_Start();
    for (auto _ : state) {
        // The same slot is compiled into each time, so no slots pile up however many iterations
        // run.
        if (FC_Compile(kCompileSlot, text) != FC_OK)
            state.SkipWithError("the formula does not compile");
    }
    FC_Finish();
}

// --- muparser --------------------------------------------------------------------------------

#if defined(TARVENIX_BENCH_MUPARSER)
// A kept parser bound to its own three variables; the parse happens at the first Eval.
struct MuEngine {
    mu::Parser parser;
    double value[3] = {};

    explicit MuEngine(const char* text) {
        // DefineVar keeps the address of value[c], not its content. An engine therefore has to
        // stay where it was built: the parser of a copy would still read the first object's array.
        for (int c = 0; c < 3; ++c) parser.DefineVar(kVariableNames[c], &value[c]);
        parser.SetExpr(text);
    }
    double calculate(const Input& in) {
        for (int c = 0; c < 3; ++c) value[c] = in.value[c];
        return parser.Eval();
    }
};

void calcMuparser(benchmark::State& state, const char* text) {
    MuEngine engine(text);
    const Input* in = inputs().data();
    std::size_t i = 0;
    for (auto _ : state) {
        const Input& next = in[i++ & kInputMask];
        // Writing the bound variables is enough; calling SetExpr here would force a new parse.
        engine.value[0] = next.value[0];
        engine.value[1] = next.value[1];
        engine.value[2] = next.value[2];
        double result = engine.parser.Eval();
        benchmark::DoNotOptimize(result);
    }
}

void compileMuparser(benchmark::State& state, const char* text) {
    MuEngine engine(text);
    for (auto _ : state) {
        // Setting the expression, even to the same text, discards the parsed form, so the Eval
        // after it has to parse again. The time reported is thus a parse plus one evaluation, with
        // the variables at 0.
        engine.parser.SetExpr(text);
        double result = engine.parser.Eval();  // muparser parses on the first evaluation
        benchmark::DoNotOptimize(result);
    }
}
#endif

// --- fparser ---------------------------------------------------------------------------------

#if defined(TARVENIX_BENCH_FPARSER)
bool parseFparser(FunctionParser& parser, const char* text, bool optimise) {
    // Parse answers -1 for success and otherwise the position of the error. The order of names in
    // "x,y,z" fixes the order of the values that Eval reads.
    if (parser.Parse(text, "x,y,z") != -1) return false;
    if (optimise) parser.Optimize();
    return true;
}

void calcFparser(benchmark::State& state, const char* text, bool optimise) {
    FunctionParser parser;
    // Parsing and optimising are done before the loop, so only Eval and its inputs are timed.
    if (!parseFparser(parser, text, optimise)) state.SkipWithError("the formula does not parse");
    const Input* in = inputs().data();
    std::size_t i = 0;
    double value[3];
    for (auto _ : state) {
        const Input& next = in[i++ & kInputMask];
        value[0] = next.value[0];
        value[1] = next.value[1];
        value[2] = next.value[2];
        double result = parser.Eval(value);
        benchmark::DoNotOptimize(result);
    }
}

// One parser object is reused, so its construction stays out of the time; with optimise set, the
// optimiser's work is part of it.
void compileFparser(benchmark::State& state, const char* text, bool optimise) {
    FunctionParser parser;
    for (auto _ : state) {
        if (!parseFparser(parser, text, optimise))
            state.SkipWithError("the formula does not parse");
    }
}
#endif

// --- native ----------------------------------------------------------------------------------

template <typename Function>
void calcNative(benchmark::State& state, Function function) {
    const Input* in = inputs().data();
    std::size_t i = 0;
    for (auto _ : state) {
        const Input& next = in[i++ & kInputMask];
        double result = function(next.value[0], next.value[1], next.value[2]);
        // Without this the compiler could drop the whole calculation, as nothing else reads the
        // result.
        benchmark::DoNotOptimize(result);
    }
}

// --- the start-up check ----------------------------------------------------------------------

// Every input of the table through one engine against native; a message for the first miss.
template <typename Calculate>
bool check(const Formula& formula, const char* engine, Calculate calculate) {
    // Stops at the first miss, so an engine prints at most one message per formula here. The 17
    // digits printed identify a double exactly, which lets the input be repeated.
    for (const Input& in : inputs()) {
        double expected = formula.native(in.value[0], in.value[1], in.value[2]);
        double value = calculate(in);
        if (!agrees(value, expected)) {
            std::fprintf(
                stderr, "MISMATCH %s on %s at x=%.17g y=%.17g z=%.17g: %.17g, native %.17g\n",
                engine, formula.label, in.value[0], in.value[1], in.value[2], value, expected);
            return false;
        }
    }
    return true;
}

bool checkTarvenix(int32_t index, const Formula& formula) {
    FC_Start();
    TarvenixSlot slot;
    bool ok = slot.compile(index, formula.tarvenix);
    if (!ok) std::fprintf(stderr, "MISMATCH tarvenix on %s: does not compile\n", formula.label);
    // && skips the inputs when the compile failed, while FC_Finish below is reached on both paths.
    ok = ok && check(formula, "tarvenix", [&](const Input& in) { return slot.calculate(in); });
    FC_Finish();
    return ok;
}

#if defined(TARVENIX_BENCH_MUPARSER)
bool checkMuparser(const Formula& formula) {
    // muparser reports errors by throwing, and a syntax error shows only at the first Eval, inside
    // check(). The try must therefore cover the check as well as the constructor.
    try {
        MuEngine engine(formula.muparser);
        return check(formula, "muparser", [&](const Input& in) { return engine.calculate(in); });
    } catch (const mu::Parser::exception_type& error) {
        std::fprintf(stderr, "MISMATCH muparser on %s: %s\n", formula.label,
                     error.GetMsg().c_str());
        return false;
    }
}
#endif

#if defined(TARVENIX_BENCH_FPARSER)
// The plain and the optimised parser are checked separately, since the optimiser may change
// results.
bool checkFparser(const Formula& formula, bool optimise) {
    const char* engine = optimise ? "fparser-opt" : "fparser";
    FunctionParser parser;
    if (!parseFparser(parser, formula.fparser, optimise)) {
        std::fprintf(stderr, "MISMATCH %s on %s: %s\n", engine, formula.label, parser.ErrorMsg());
        return false;
    }
    return check(formula, engine, [&](const Input& in) { return parser.Eval(in.value); });
}
#endif

// Gives names such as calc/<label>/fparser-opt, so a benchmark filter can select by kind, formula
// or engine. Callers pass c_str() of this temporary, which lives until the registering call ends;
// the library keeps its own copy.
std::string name(const char* kind, const Formula& formula, const char* engine) {
    return std::string(kind) + "/" + formula.label + "/" + engine;
}

template <typename Function>
void registerNative(int& index, Function function, int& failures) {
    // The index moves on before the check, so a formula that fails does not shift the ones after
    // it: the third expansion reads entry 2 whatever became of the first two.
    const Formula& formula = formulas()[static_cast<std::size_t>(index++)];
    // The timed function is the lambda itself, inlined; the check uses the table's pointer to it.
    if (!check(formula, "native",
               [&](const Input& in) { return function(in.value[0], in.value[1], in.value[2]); })) {
        ++failures;
        return;
    }
    // The function is captured by value because the benchmark runs after this call has returned.
    benchmark::RegisterBenchmark(
        name("calc", formula, "native").c_str(),
        [function](benchmark::State& state) { calcNative(state, function); });
}

// Expands to one call per formula and uses only the expression; index and failures must be locals
// where it is expanded.
#define TARVENIX_BENCH_REGISTER_NATIVE(label, tarvenix, muparser, fparser, expression) \
    registerNative(index, TARVENIX_BENCH_NATIVE(expression), failures);

}  // namespace

// Counts one failure per engine and formula that disagrees, though both its calc and its compile
// benchmark are then left out. An engine that was not built in counts as none.
int registerFormulaBenchmarks() {
    int failures = 0;
#if !defined(TARVENIX_BENCH_MUPARSER)
    std::printf("muparser not found at configure time: its columns stay empty\n");
#endif
#if !defined(TARVENIX_BENCH_FPARSER)
    std::printf("fparser not found at configure time: its columns stay empty\n");
#endif
    const std::vector<Formula>& table = formulas();
    for (std::size_t f = 0; f < table.size(); ++f) {
        const Formula& formula = table[f];
        int32_t index = static_cast<int32_t>(f);
        if (checkTarvenix(index, formula)) {
            benchmark::RegisterBenchmark(name("calc", formula, "tarvenix").c_str(), calcTarvenix,
                                         index);
            // The text is passed as a pointer and read when the benchmark runs, so the table's
            // strings must live until then.
            benchmark::RegisterBenchmark(name("compile", formula, "tarvenix").c_str(),
                                         compileTarvenix, formula.tarvenix)
                ->Unit(benchmark::kMicrosecond);
        } else {
            ++failures;
        }
#if defined(TARVENIX_BENCH_MUPARSER)
        if (checkMuparser(formula)) {
            benchmark::RegisterBenchmark(name("calc", formula, "muparser").c_str(), calcMuparser,
                                         formula.muparser);
            benchmark::RegisterBenchmark(name("compile", formula, "muparser").c_str(),
                                         compileMuparser, formula.muparser)
                ->Unit(benchmark::kMicrosecond);
        } else {
            ++failures;
        }
#endif
#if defined(TARVENIX_BENCH_FPARSER)
        for (bool optimise : {false, true}) {
            const char* engine = optimise ? "fparser-opt" : "fparser";
            if (!checkFparser(formula, optimise)) {
                ++failures;
                // Goes on to the other variant, so a miss by one leaves the other registered.
                continue;
            }
            benchmark::RegisterBenchmark(name("calc", formula, engine).c_str(), calcFparser,
                                         formula.fparser, optimise);
            benchmark::RegisterBenchmark(name("compile", formula, engine).c_str(), compileFparser,
                                         formula.fparser, optimise)
                ->Unit(benchmark::kMicrosecond);
        }
#endif
    }
    // A count of its own for the native pass: the macro list has to name the formulas in the order
    // of the table, or functions would be checked against the wrong entries.
    int index = 0;
    TARVENIX_BENCH_FORMULAS(TARVENIX_BENCH_REGISTER_NATIVE)
    return failures;
}

std::vector<std::string> formulaLabels() {
    return labelsOf(formulas());
}

}  // namespace bench
