// ExprTk peer: its formulas compiled over the variables x and y, kept out of every other source
// of the benchmark, since its one header takes most of a minute to compile.
#pragma once

#include <benchmark/benchmark.h>

#include <cstddef>
#include <memory>

namespace bench {

// Whether the benchmark was built with ExprTk (found in the folder of TARVENIX_EXPRTK_DIR).
bool exprtkBuilt();

// One ExprTk expression over x and y, with pi and its other constants.
class ExprtkFormula {
  public:
    // Compiles text; ok() tells whether it compiled.
    explicit ExprtkFormula(const char* text);
    ~ExprtkFormula();
    ExprtkFormula(const ExprtkFormula&) = delete;
    ExprtkFormula& operator=(const ExprtkFormula&) = delete;

    bool ok() const;
    double value(double x, double y);

    // Point by point through points x[i], y[i] (i cycling with mask), as the other engines are
    // timed: the variables are written, then the expression is evaluated.
    void time(benchmark::State& state, const double* x, const double* y, std::size_t mask);
    // The sum over a sweep of x and y, each from low to high in steps of delta.
    double sweep(double low, double high, double delta);

  private:
    struct State;
    std::unique_ptr<State> state_;
};

// Many ExprTk expressions of one text held at once over one symbol table of x and y, as a host
// that keeps many formulas holds them: for what each costs in memory.
class ExprtkMany {
  public:
    // Compiles count expressions of text with one parser, which goes before this returns, and
    // evaluates each once; ok() tells whether every one compiled.
    ExprtkMany(const char* text, int count);
    ~ExprtkMany();
    ExprtkMany(const ExprtkMany&) = delete;
    ExprtkMany& operator=(const ExprtkMany&) = delete;

    bool ok() const;

  private:
    struct State;
    std::unique_ptr<State> state_;
};

// ExprTk as a host keeps it to make new formulas: one parser and one symbol table of x, y and z
// with its constants, and a batch of expressions, each compiled from a new text and evaluated
// once, then all dropped together (outside the timing).
class ExprtkFirstResults {
  public:
    explicit ExprtkFirstResults(std::size_t batch);
    ~ExprtkFirstResults();
    ExprtkFirstResults(const ExprtkFirstResults&) = delete;
    ExprtkFirstResults& operator=(const ExprtkFirstResults&) = delete;

    // Compiles text into the next expression of the batch, sets the variables and evaluates it
    // once; false when it does not compile or the batch is full.
    bool first(const char* text, const double* xyz, double& result);
    // Drops every expression of the batch.
    void clear();

  private:
    struct State;
    std::unique_ptr<State> state_;
};

}  // namespace bench
