// Bulk plan: the steps of a numeric plan laid out over blocks of points, each step run over a
// whole block before the next, with vector instructions where they give the same bits.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

#include "execution/numeric_plan.h"

namespace tarvenix {

// The instruction sets a block can run with. Portable is the baseline of the build (SSE2 on
// x86-64); the wider ones (AVX2 with fused multiply-add, AVX-512F) are chosen at run time where
// the processor has them, and only for x86-64 builds that can align their stack for them.
enum class BulkIsa : uint8_t { Portable, Avx2, Avx512 };

// The widest set this processor and build can run.
BulkIsa bestBulkIsa();
// Whether the processor and build can run isa.
bool bulkIsaAvailable(BulkIsa isa);
// The set that bulk calculations run with: bestBulkIsa(), unless useBulkIsa chose another.
BulkIsa bulkIsaInUse();
// For the tests, which run the whole bulk road with each set and compare it with the ordinary
// road: every engine's bulk calculations from now on run with isa, where bulkIsaAvailable(isa)
// (else nothing changes). useBulkIsa(bestBulkIsa()) is the default again.
void useBulkIsa(BulkIsa isa);

// What one thread needs for a run: the rows of the steps, of the constants and of the inputs
// without a column, each of the points of a block, and the mark of each point the plan declines.
// Kept by its owner from run to run, so that it grows only when a plan needs more than it had.
struct BulkScratch {
    int32_t block = 0;  // the points of a block of this run: the length of each row
    std::vector<double> rows;
    std::vector<const double*> table;
    std::vector<unsigned char> declined;
    // The calling thread's copy of the columns and of the inputs that have none.
    std::vector<const double*> columns;
    std::vector<double> values;
};

// Each step over blocks computes per point exactly what the step of the numeric plan computes, in
// the same order with the same functions: +, -, *, /, square root, comparisons, abs, max, min
// and choices in vector registers, whose IEEE result is the same per lane; every other function
// from the C library point by point. A point that the plan declines (an if without a default
// that found no true condition), or whose result is a NaN the numeric plan does not vouch for,
// comes out as NumericPlan::kNoNumber, which the caller takes to the ordinary road; a NaN result
// the plan vouches for is the result.
class BulkPlan {
  public:
    // Points are calculated kBlock at a time: the rows of a formula stay in the core's
    // second-level cache (kScratchBytes, its size on common cores), and a step's dispatch is
    // shared by the block. A run of fewer points has blocks of as many as it has, so that the
    // rows are no longer than its points need; a formula of so many steps that its rows of
    // kBlock points would pass kScratchBytes has blocks of fewer points, as many as fit, down to
    // kMinBlock (the lanes of the widest vector), so that a thread's rows of a long formula take
    // 72 bytes a step (a fraction of what the step takes in the slot), not 2 KiB.
    static constexpr int32_t kBlock = 256;
    static constexpr int32_t kMinBlock = 8;
    static constexpr std::size_t kScratchBytes = std::size_t{1} << 20;
    // A formula of so few steps that its rows of more than kBlock points fit in kNearBytes (the
    // first-level data cache of common cores) has blocks of as many whole kBlock as fit, up to
    // kLongBlock: its rows stay as near, and the dispatch of its steps, a tenth of the time of
    // one step over the columns at kBlock points, is shared by four times as many.
    static constexpr int32_t kLongBlock = 1024;
    static constexpr std::size_t kNearBytes = std::size_t{32} << 10;
    // A formula of one step (x+1, 2*x+1) reads no row of a step: its step reads the columns in
    // place, most constants from a register and writes the results in place. Its blocks take as
    // many whole kBlock as its rows fit in kOneStepBytes (in the second-level cache), up to
    // kOneStepBlock, where the dispatch of the step and the end of its loop, a twentieth of the
    // time of x+1 at kLongBlock points, are shared by four times as many.
    static constexpr int32_t kOneStepBlock = 4096;
    static constexpr std::size_t kOneStepBytes = std::size_t{128} << 10;
    // The points of a block of a run of n points.
    int32_t blockFor(int64_t n) const;

    explicit BulkPlan(const NumericPlan& plan);

    // The inputs by variable record.
    int32_t inputCount() const { return inputCount_; }

    // Calculates points first to first + n - 1 into out[first...]. columns[k], unless null, holds
    // the values of input k by point; a null column reads value[k] at every point. Returns the
    // number of points that hold kNoNumber, for the ordinary road. The plan is only read: threads
    // may run it at once, each with a scratch of its own.
    int32_t run(const double* const* columns, const double* value, int64_t first, int64_t n,
                double* out, BulkScratch& scratch, BulkIsa isa) const;
    // run in two parts, for a thread that takes several ranges of points in one call: prepare
    // sizes the scratch for this plan and a call of points in all, and fills the rows of the
    // constants and of the inputs without a column (it may throw, having filled nothing that
    // runPrepared would read), after which runPrepared takes any number of ranges of that call
    // and allocates nothing.
    void prepare(BulkScratch& scratch, const double* const* columns, const double* value,
                 int64_t points) const;
    int32_t runPrepared(const double* const* columns, int64_t first, int64_t n, double* out,
                        BulkScratch& scratch, BulkIsa isa) const;

    // The operand of a step: a row, and for the folds its sign and factor as in the plan.
    struct Operand {
        int32_t row;
        int32_t sign;
        double factor;
    };
    using Kind = StepKind;
    struct Op {
        Kind kind;
        bool hasDefault = false;
        bool holds[4] = {};
        int32_t row = 0;  // where its value goes
        int32_t a = 0, b = 0, c = 0;
        int32_t first = 0, count = 0;  // in operands_
        double (*function)(double) = nullptr;
        int32_t partner = 0;  // SinCos and CosSin: the row of the other value
        // Which of a, b and c are rows of constants (bits 1, 2 and 4), and their values: a
        // kind that reads a constant takes it from a register, not from its row.
        uint8_t constant = 0;
        double ka = 0.0, kb = 0.0, kc = 0.0;
    };

  private:
    int32_t rowOf(const NumericPlan& plan, const double* value);
    void foldConstantProducts();

    int32_t inputCount_ = 0;
    int32_t rowCount_ = 0;  // inputs, then steps, then constants
    int32_t resultRow_ = 0;
    bool nanResults_ = false;  // the plan's: its NaN results are the pseudocode's
    std::vector<Op> ops_;
    std::vector<Operand> operands_;
    std::vector<double> constants_;       // the value of each constant row, in order
    std::vector<int32_t> constantRowOf_;  // by register number, or -1
};

}  // namespace tarvenix
