// ExprTk peer: its expressions, symbol table and timing loops, the only source that includes it.
#include "exprtk_peer.h"

#include <vector>

#if defined(TARVENIX_BENCH_EXPRTK)
// The benchmark calculates numbers only: the parts of ExprTk for texts, files and vectors are
// left out, which shortens its compile and changes nothing of its numeric evaluation.
#define exprtk_disable_string_capabilities
#define exprtk_disable_rtl_io
#define exprtk_disable_rtl_io_file
#define exprtk_disable_rtl_vecops
#include <exprtk.hpp>
#endif

namespace bench {

#if defined(TARVENIX_BENCH_EXPRTK)

// Compiles texts with ExprTk and evaluates them behind three classes that share no state. An
// ExprTk symbol table refers to the caller's doubles, so the variables live beside it in the
// heap-held State, and writing them there is enough for the next value() to read them without a
// new parse. A table is registered with an expression before the parse, which resolves the names
// through it. Without TARVENIX_BENCH_EXPRTK the second half gives the same members as stubs that
// report failure, so callers build either way.
struct ExprtkFormula::State {
    double x = 0.0;
    double y = 0.0;
    exprtk::symbol_table<double> symbols;
    exprtk::expression<double> expression;
    bool ok = false;
};

bool exprtkBuilt() {
    return true;
}

// The parser is local and gone after this: the compiled expression holds what value() needs.
ExprtkFormula::ExprtkFormula(const char* text) : state_(std::make_unique<State>()) {
    State& s = *state_;
    s.symbols.add_variable("x", s.x);
    s.symbols.add_variable("y", s.y);
    s.symbols.add_constants();
    s.expression.register_symbol_table(s.symbols);
    exprtk::parser<double> parser;
    s.ok = parser.compile(text, s.expression);
}

bool ExprtkFormula::ok() const {
    return state_->ok;
}

double ExprtkFormula::value(double x, double y) {
    state_->x = x;
    state_->y = y;
    return state_->expression.value();
}

void ExprtkFormula::time(benchmark::State& state, const double* x, const double* y,
                         std::size_t mask) {
    State& s = *state_;
    std::size_t i = 0;
    for (auto _ : state) {
        // The mask has to be a power of two less one, and both arrays need mask + 1 values: with
        // mask 3, i runs on while the index goes 0, 1, 2, 3, 0.
        std::size_t at = i++ & mask;
        s.x = x[at];
        s.y = y[at];
        double result = s.expression.value();
        benchmark::DoNotOptimize(result);
    }
}

// The loop of ExprTk's own benchmark: the variables themselves are the loop counters.
double ExprtkFormula::sweep(double low, double high, double delta) {
    State& s = *state_;
    double total = 0.0;
    // From 0 to 1 with delta 0.5 this evaluates 9 points. Delta must be above zero for the loops
    // to end, and its rounding adds up, which can decide whether high itself is reached.
    for (s.x = low; s.x <= high; s.x += delta) {
        for (s.y = low; s.y <= high; s.y += delta) total += s.expression.value();
    }
    return total;
}

// One x and y serve the whole vector; they keep these values, as only the expressions differ in
// memory.
struct ExprtkMany::State {
    double x = 1.25;
    double y = 2.25;
    exprtk::symbol_table<double> symbols;
    std::vector<exprtk::expression<double>> expressions;
    bool ok = true;
};

ExprtkMany::ExprtkMany(const char* text, int count) : state_(std::make_unique<State>()) {
    State& s = *state_;
    s.symbols.add_variable("x", s.x);
    s.symbols.add_variable("y", s.y);
    s.symbols.add_constants();
    s.expressions.resize(static_cast<std::size_t>(count));
    exprtk::parser<double> parser;
    double total = 0.0;
    for (exprtk::expression<double>& expression : s.expressions) {
        expression.register_symbol_table(s.symbols);
        // Once a compile fails, ok stays false and && skips the compiles after it.
        s.ok = s.ok && parser.compile(text, expression);
        total += expression.value();
    }
    benchmark::DoNotOptimize(total);
}

bool ExprtkMany::ok() const {
    return state_->ok;
}

// The first used expressions are taken since the last clear(); used never passes the batch size.
struct ExprtkFirstResults::State {
    double value[3] = {};
    exprtk::symbol_table<double> symbols;
    exprtk::parser<double> parser;
    std::vector<exprtk::expression<double>> expressions;
    std::size_t used = 0;
};

ExprtkFirstResults::ExprtkFirstResults(std::size_t batch) : state_(std::make_unique<State>()) {
    State& s = *state_;
    s.symbols.add_variable("x", s.value[0]);
    s.symbols.add_variable("y", s.value[1]);
    s.symbols.add_variable("z", s.value[2]);
    s.symbols.add_constants();
    s.expressions.resize(batch);
}

bool ExprtkFirstResults::first(const char* text, const double* xyz, double& result) {
    State& s = *state_;
    if (s.used >= s.expressions.size()) return false;
    // The place is taken before the compile, so a text that fails holds it until clear(). On
    // failure result stays untouched, which lets a caller preset it to NAN.
    exprtk::expression<double>& expression = s.expressions[s.used++];
    expression.register_symbol_table(s.symbols);
    if (!s.parser.compile(text, expression)) return false;
    s.value[0] = xyz[0];
    s.value[1] = xyz[1];
    s.value[2] = xyz[2];
    result = expression.value();
    return true;
}

void ExprtkFirstResults::clear() {
    State& s = *state_;
    // Assigning an empty expression drops the compiled one while the vector keeps its size, so the
    // batch can be filled again.
    for (std::size_t k = 0; k < s.used; ++k) s.expressions[k] = exprtk::expression<double>();
    s.used = 0;
}

#else

// The stubs leave state_ null, yet State still needs a definition for the destructors at the end.
struct ExprtkFirstResults::State {};
ExprtkFirstResults::ExprtkFirstResults(std::size_t) {}
bool ExprtkFirstResults::first(const char*, const double*, double&) {
    return false;
}
void ExprtkFirstResults::clear() {}

struct ExprtkFormula::State {};
struct ExprtkMany::State {};

bool exprtkBuilt() {
    return false;
}
ExprtkFormula::ExprtkFormula(const char*) {}
bool ExprtkFormula::ok() const {
    return false;
}
double ExprtkFormula::value(double, double) {
    return 0.0;
}
void ExprtkFormula::time(benchmark::State& state, const double*, const double*, std::size_t) {
    state.SkipWithError("built without ExprTk");
}
double ExprtkFormula::sweep(double, double, double) {
    return 0.0;
}
ExprtkMany::ExprtkMany(const char*, int) {}
bool ExprtkMany::ok() const {
    return false;
}

#endif

// Defaulted here and not in the header, since unique_ptr can delete State only where it is a
// complete type.
ExprtkFormula::~ExprtkFormula() = default;
ExprtkMany::~ExprtkMany() = default;
ExprtkFirstResults::~ExprtkFirstResults() = default;

}  // namespace bench
