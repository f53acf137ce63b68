// Bulk plan: the steps of a numeric plan laid out over blocks of points, each step run over a
// whole block before the next, with vector instructions where they give the same bits.
#include "execution/bulk_plan.h"

#include <algorithm>
#include <atomic>
#include <bit>
#include <cmath>
#include <cstdint>
#include <cstring>

#include "builtins/operators.h"
#include "values/exact_power.h"
#include "values/out_of_line.h"
#include "values/runtime_math.h"

namespace tarvenix {

namespace {

// The wider instruction sets need GCC or Clang on x86-64 for their target attributes, and a
// stack aligned for their registers, which the Windows ABI does not promise.
#if (defined(__GNUC__) || defined(__clang__)) && defined(__x86_64__) && !defined(_WIN32)
#define TARVENIX_BULK_WIDE 1
#else
#define TARVENIX_BULK_WIDE 0
#endif

using Op = BulkPlan::Op;
using Operand = BulkPlan::Operand;
using Kind = BulkPlan::Kind;

constexpr double kNoNumber = NumericPlan::kNoNumber;
constexpr uint8_t kConstantA = 1, kConstantB = 2, kConstantC = 4;
// The bytes of the widest vector the blocks run with.
constexpr std::uintptr_t kVectorBytes = 64;

// Everything one block needs: the rows by number, where each step writes, the operands.
struct Block {
    const double* const* table;
    double* rows;
    const Operand* operands;
    unsigned char* declined;
    int32_t n;
    double* target;  // where the last step writes, when it gives the result; else null
    int32_t length;  // of a row

    double* row(int32_t number) const {
        return rows + static_cast<std::ptrdiff_t>(number) * length;
    }
    double* out(const Op& op) const { return row(op.row); }
};

// The folds over all operands of a step, lane by lane, each the loop of its step.
inline double foldAdd(const Block& block, const Op& op, int32_t i) {
    double x = 0.0;
    const Operand* o = block.operands + op.first;
    for (int32_t k = 0; k < op.count; ++k) x = x + block.table[o[k].row][i] * o[k].factor;
    return x;
}

inline double foldMult(const Block& block, const Op& op, int32_t i) {
    const Operand* o = block.operands + op.first;
    double x = block.table[o[0].row][i];
    for (int32_t k = 1; k < op.count; ++k) {
        double y = block.table[o[k].row][i];
        x = o[k].sign != 0 ? x / y : y * x;
    }
    return x;
}

inline double foldTruth(const Block& block, const Op& op, int32_t i, bool decisive) {
    const Operand* o = block.operands + op.first;
    bool state = !decisive;
    for (int32_t k = 0; k < op.count; ++k) {
        if (truthOf(block.table[o[k].row][i]) == decisive) state = decisive;
    }
    return state ? 1.0 : 0.0;
}

inline double foldMax(const Block& block, const Op& op, int32_t i) {
    const Operand* o = block.operands + op.first;
    double x = block.table[o[0].row][i];
    for (int32_t k = 1; k < op.count; ++k) {
        double candidate = block.table[o[k].row][i];
        if (candidate > x) x = candidate;
    }
    return x;
}

inline double foldMin(const Block& block, const Op& op, int32_t i) {
    const Operand* o = block.operands + op.first;
    double x = block.table[o[0].row][i];
    for (int32_t k = 1; k < op.count; ++k) x = minOfTwo(x, block.table[o[k].row][i]);
    return x;
}

inline double compareChain(const Block& block, const Op& op, int32_t i) {
    const Operand* o = block.operands + op.first;
    bool holds = true;
    for (int32_t k = 1; holds && k < op.count; ++k) {
        double left = block.table[o[k - 1].row][i];
        double right = block.table[o[k].row][i];
        holds = comparisonHolds(o[k].sign, compareNumbers(left, right));
    }
    return holds ? 1.0 : 0.0;
}

// The choices and truths of two or three rows take every operand as a value, read at every
// point: a lane that reads a row only where a condition holds becomes a masked load, which GCC
// keeps apart from the blend and, in the AVX-512 blocks, spills to the stack (if(x<0.7, x*2,
// y-x) a third slower there than in the AVX2 blocks), and which SSE2 does not have at all.
inline double chosen(double condition, double then, double otherwise) {
    return truthOf(condition) ? then : otherwise;
}
inline double bothTrue(double a, double b) {
    return truthOf(a) & truthOf(b) ? 1.0 : 0.0;
}
inline double eitherTrue(double a, double b) {
    return truthOf(a) | truthOf(b) ? 1.0 : 0.0;
}

// The value after the first condition that holds, else the default; the point is declined
// where there is neither.
inline double choice(const Block& block, const Op& op, int32_t i) {
    const Operand* o = block.operands + op.first;
    int32_t k = 0;
    while (k + 1 < op.count && !truthOf(block.table[o[k].row][i])) k += 2;
    if (k + 1 < op.count) return block.table[o[k + 1].row][i];
    if (op.hasDefault) return block.table[o[op.count - 1].row][i];
    block.declined[i] = 1;
    return kNoNumber;
}

// The bits of 1.0 for a NaN, else 0: the note of a NaN is an or of these, one vector operation
// a pass, which GCC vectorises for every instruction set (an or of the comparisons' truths it
// keeps scalar for SSE2, and a choice between marks adds a second operation to the loop's chain).
inline uint64_t nanMark(double lane) {
    return std::bit_cast<uint64_t>(lane != lane ? 1.0 : 0.0);
}

// One step over the block. The loops of the kinds that call nothing are vectorised by the
// compiler, to the width of the instruction set of the function they are inlined into. The last
// step (kNote) also notes whether it writes a NaN, while the values are in registers: a pass of
// its own over the results would read them again, a fifth of the time of a formula of one step.
#define TARVENIX_LANES(expression)                          \
    {                                                       \
        uint64_t lanesNaN = 0;                              \
        for (int32_t i = 0; i < n; ++i) {                   \
            const double lane = (expression);               \
            d[i] = lane;                                    \
            if constexpr (kNote) lanesNaN |= nanMark(lane); \
        }                                                   \
        anyNaN |= lanesNaN != 0;                            \
    }                                                       \
    break

// The loop of a kind where the operands that are constants are exactly those of bits: each
// constant from a register (its row holds it at every point, so the values are the same), which
// spares the loop a stream of loads, a sixth of the time of x+1.
#define TARVENIX_CONSTANT_LANES(bits, k, expression) \
    if (op.constant == (bits)) {                     \
        const double k = op.k;                       \
        TARVENIX_LANES(expression);                  \
    }

// A loop whose passes are lanes of one vector, where the build allows the mark.
#if defined(TARVENIX_SIMD_LOOPS)
#define TARVENIX_SIMD _Pragma("omp simd")
#else
#define TARVENIX_SIMD
#endif

// A block of x^N: the powers the products decide in vector lanes, pow for the rest. Fused: the
// function it is inlined into has fused multiply-add (Fused), and that form is in use.
template <int N, bool Fused>
void powerLanes(const double* __restrict a, double* __restrict d, int32_t n, bool fused) {
    if constexpr (Fused) {
        if (fused) {
            TARVENIX_SIMD
            for (int32_t i = 0; i < n; ++i) d[i] = fusedDecidedPower<N>(a[i]);
        }
    }
    if (!Fused || !fused) {
        TARVENIX_SIMD
        for (int32_t i = 0; i < n; ++i) d[i] = decidedPower<N>(a[i]);
    }
    for (int32_t i = 0; i < n; ++i) {
        if (std::isnan(d[i])) d[i] = runtimeLibraryPow(a[i], N);
    }
}

// A block of x^n for a whole n beyond 3, decided by the fused products in vector lanes, pow for
// the rest.
inline void wholePowerLanes(const double* __restrict a, double* __restrict d, int32_t n,
                            int exponent) {
    TARVENIX_SIMD
    for (int32_t i = 0; i < n; ++i) d[i] = fusedDecidedWhole(a[i], exponent);
    for (int32_t i = 0; i < n; ++i) {
        if (std::isnan(d[i])) d[i] = runtimeLibraryPow(a[i], exponent);
    }
}

// A block of powers of one whole exponent that runtimeSmallPower answers, as powerLanes or
// wholePowerLanes make it; false, having done nothing, where the exponents differ, or are
// another, or the form in use decides none of them (the whole beyond 3 without the fused
// products).
template <bool Fused>
inline bool smallPowers(const double* __restrict a, const double* __restrict b,
                        double* __restrict d, int32_t n) {
    const double exponent = n > 0 ? b[0] : 0.0;
    bool same = true;
    for (int32_t i = 0; i < n; ++i) same &= b[i] == exponent;
    if (!same || !decidedWholeExponent(exponent)) return false;
    const bool fused = Fused && powerForm() == PowerForm::Fused;
    if (exponent == 2.0) {
        powerLanes<2, Fused>(a, d, n, fused);
    } else if (exponent == 3.0) {
        powerLanes<3, Fused>(a, d, n, fused);
    } else if (fused) {
        wholePowerLanes(a, d, n, static_cast<int>(exponent));
    } else {
        return false;
    }
    return true;
}

// Returns whether anyNaN tells if d holds a NaN, which only the loops of TARVENIX_LANES note.
template <bool kNote, bool Fused>
TARVENIX_ALWAYS_INLINE bool runOp(const Block& block, const Op& op, double* __restrict d,
                                  bool& anyNaN) {
    const int32_t n = block.n;
    bool noted = kNote;
    const double* __restrict a = block.table[op.a];
    const double* __restrict b = block.table[op.b];
    const double* __restrict c = block.table[op.c];
    const Operand* o = block.operands + op.first;
    switch (op.kind) {
        case Kind::Add:
            TARVENIX_LANES(foldAdd(block, op, i));
        case Kind::Add1:
            TARVENIX_LANES(0.0 + a[i]);
        case Kind::Negate:
            TARVENIX_LANES(0.0 - a[i]);
        case Kind::AddPP:
            TARVENIX_LANES((0.0 + a[i]) + b[i]);
        case Kind::AddPM:
            TARVENIX_LANES((0.0 + a[i]) - b[i]);
        case Kind::AddMP:
            TARVENIX_LANES((0.0 - a[i]) + b[i]);
        case Kind::AddMM:
            TARVENIX_LANES((0.0 - a[i]) - b[i]);
        case Kind::Add3: {
            const double fa = o[0].factor, fb = o[1].factor, fc = o[2].factor;
            TARVENIX_LANES(((0.0 + a[i] * fa) + b[i] * fb) + c[i] * fc);
        }
        case Kind::Sum3:
            TARVENIX_LANES(((0.0 + a[i]) + b[i]) + c[i]);
        case Kind::SumMinus:
            TARVENIX_LANES(((0.0 + a[i]) + b[i]) - c[i]);
        case Kind::Plus:
            TARVENIX_CONSTANT_LANES(kConstantA, ka, ka + b[i]);
            TARVENIX_CONSTANT_LANES(kConstantB, kb, a[i] + kb);
            TARVENIX_LANES(a[i] + b[i]);
        case Kind::Minus:
            TARVENIX_CONSTANT_LANES(kConstantA, ka, ka - b[i]);
            TARVENIX_CONSTANT_LANES(kConstantB, kb, a[i] - kb);
            TARVENIX_LANES(a[i] - b[i]);
        case Kind::Mult:
            TARVENIX_LANES(foldMult(block, op, i));
        case Kind::Multiply:
            TARVENIX_CONSTANT_LANES(kConstantA, ka, b[i] * ka);
            TARVENIX_CONSTANT_LANES(kConstantB, kb, kb * a[i]);
            TARVENIX_LANES(b[i] * a[i]);
        case Kind::Divide:
            TARVENIX_CONSTANT_LANES(kConstantA, ka, ka / b[i]);
            TARVENIX_CONSTANT_LANES(kConstantB, kb, a[i] / kb);
            TARVENIX_LANES(a[i] / b[i]);
        case Kind::Scale: {
            const double factor = o[1].factor;
            TARVENIX_LANES(a[i] * factor);
        }
        case Kind::Mult3: {
            const bool divideB = o[1].sign != 0, divideC = o[2].sign != 0;
            if (!divideB && !divideC) {
                TARVENIX_LANES(c[i] * (b[i] * a[i]));
            } else if (divideB && !divideC) {
                TARVENIX_LANES(c[i] * (a[i] / b[i]));
            } else if (!divideB) {
                TARVENIX_LANES((b[i] * a[i]) / c[i]);
            } else {
                TARVENIX_LANES((a[i] / b[i]) / c[i]);
            }
        }
        case Kind::Square:
            TARVENIX_LANES(a[i] * a[i]);
        case Kind::Pow:
            if (kPowerFromProducts && smallPowers<Fused>(a, b, d, n)) {
                noted = false;
                break;
            }
            TARVENIX_LANES(runtimePow(a[i], b[i]));
        case Kind::Mod:
            TARVENIX_LANES(std::fmod(a[i], b[i]));
        case Kind::Log:
            TARVENIX_LANES(runtimeLog(a[i]));
        case Kind::LogBase:
            TARVENIX_LANES(runtimeLogBase(a[i], b[i]));
        case Kind::Function: {
            double (*f)(double) = op.function;
            TARVENIX_LANES(f(a[i]));
        }
        case Kind::Sqrt:
            TARVENIX_LANES(std::sqrt(a[i]));
        case Kind::Abs:
            TARVENIX_LANES(std::fabs(a[i]));
        case Kind::Comp:
            TARVENIX_LANES(compareChain(block, op, i));
        case Kind::CompBinary:
            TARVENIX_LANES(op.holds[compareNumbers(a[i], b[i]) + 1] ? 1.0 : 0.0);
        case Kind::Less:
            TARVENIX_LANES(a[i] < b[i] ? 1.0 : 0.0);
        case Kind::LessEqual:
            TARVENIX_LANES(a[i] <= b[i] ? 1.0 : 0.0);
        case Kind::Greater:
            TARVENIX_LANES(a[i] > b[i] ? 1.0 : 0.0);
        case Kind::GreaterEqual:
            TARVENIX_LANES(a[i] >= b[i] ? 1.0 : 0.0);
        case Kind::Equal:
            TARVENIX_LANES(a[i] == b[i] ? 1.0 : 0.0);
        case Kind::NotEqual:
            TARVENIX_LANES(a[i] != b[i] ? 1.0 : 0.0);
        case Kind::Not:
            TARVENIX_LANES(truthOf(a[i]) ? 0.0 : 1.0);
        case Kind::And:
            TARVENIX_LANES(foldTruth(block, op, i, false));
        case Kind::Or:
            TARVENIX_LANES(foldTruth(block, op, i, true));
        case Kind::And2:
            TARVENIX_LANES(bothTrue(a[i], b[i]));
        case Kind::Or2:
            TARVENIX_LANES(eitherTrue(a[i], b[i]));
        case Kind::If:
            TARVENIX_LANES(choice(block, op, i));
        case Kind::IfElse:
            TARVENIX_LANES(chosen(a[i], b[i], c[i]));
        case Kind::Max:
            TARVENIX_LANES(foldMax(block, op, i));
        case Kind::Min:
            TARVENIX_LANES(foldMin(block, op, i));
        case Kind::Max2:
            TARVENIX_LANES(b[i] > a[i] ? b[i] : a[i]);
        case Kind::Min2:
            TARVENIX_LANES(minOfTwo(a[i], b[i]));
        case Kind::MultiplyAdd:
            if (op.constant == (kConstantA | kConstantC)) {
                const double ka = op.ka, kc = op.kc;
                TARVENIX_LANES((b[i] * ka) + kc);
            }
            if (op.constant == (kConstantB | kConstantC)) {
                const double kb = op.kb, kc = op.kc;
                TARVENIX_LANES((kb * a[i]) + kc);
            }
            TARVENIX_CONSTANT_LANES(kConstantC, kc, (b[i] * a[i]) + kc);
            TARVENIX_LANES((b[i] * a[i]) + c[i]);
        case Kind::Hypot:
            TARVENIX_LANES(std::sqrt(a[i] * a[i] + b[i] * b[i]));
        case Kind::Hypot3:
            TARVENIX_LANES(std::sqrt((a[i] * a[i] + b[i] * b[i]) + c[i] * c[i]));
        case Kind::SinCos:
        case Kind::CosSin: {
            double* __restrict other = block.row(op.partner);
            const bool sineFirst = op.kind == Kind::SinCos;
            for (int32_t i = 0; i < n; ++i) {
                double sine = 0.0;
                double cosine = 0.0;
                runtimeSinCos(a[i], sine, cosine);
                d[i] = sineFirst ? sine : cosine;
                other[i] = sineFirst ? cosine : sine;
            }
            noted = false;
            break;
        }
        case Kind::Held:
            noted = false;
            break;  // its row is written by its partner
        case Kind::Copy:
            TARVENIX_LANES(a[i]);
            // The kinds the bulk plan runs as their base kind (bulkKindOf), and the end, which it
            // reads as the result row: none reaches a block.
#define TARVENIX_BULK_CASE_Own(name)
#define TARVENIX_BULK_CASE_AsBase(name) case Kind::name:
#define TARVENIX_BULK_CASE_None(name) case Kind::name:
#define TARVENIX_BULK_CASE(name, reads, calls, flow, machine, bulk, ...) \
    TARVENIX_BULK_CASE_##bulk(name)
            TARVENIX_STEP_KINDS(TARVENIX_BULK_CASE)
#undef TARVENIX_BULK_CASE
#undef TARVENIX_BULK_CASE_Own
#undef TARVENIX_BULK_CASE_AsBase
#undef TARVENIX_BULK_CASE_None
            noted = false;
            break;
    }
    return noted;
}

#undef TARVENIX_CONSTANT_LANES
#undef TARVENIX_LANES

// The points of a block the caller takes to the ordinary road, each left holding kNoNumber:
// where the plan vouches for its NaN results (nanResults), those that hold it already (declined,
// or a result of those bits); otherwise every NaN, which becomes kNoNumber.
TARVENIX_ALWAYS_INLINE int32_t markDeclined(double* __restrict values, int32_t n, bool nanResults) {
    int64_t count = 0;
    if (nanResults) {
        for (int32_t i = 0; i < n; ++i) {
            count += std::bit_cast<uint64_t>(values[i]) == NumericPlan::kNoNumberBits ? 1 : 0;
        }
    } else {
        for (int32_t i = 0; i < n; ++i) {
            const bool nan = values[i] != values[i];
            count += nan ? 1 : 0;
            values[i] = nan ? kNoNumber : values[i];
        }
    }
    return static_cast<int32_t>(count);
}

// The last step writes into target when it gives the result, which saves a copy of its row.
// Returns false only where it wrote target and noted that none of its values is a NaN.
// Fused: the function it is inlined into has fused multiply-add instructions.
template <bool Fused>
TARVENIX_ALWAYS_INLINE bool runOps(const Op* ops, std::size_t count, const Block& block) {
    bool anyNaN = false;
    for (std::size_t k = 0; k + 1 < count; ++k) {
        runOp<false, Fused>(block, ops[k], block.out(ops[k]), anyNaN);
    }
    if (count == 0) return true;
    const Op& last = ops[count - 1];
    if (block.target == nullptr) {
        runOp<false, Fused>(block, last, block.out(last), anyNaN);
        return true;
    }
    anyNaN = false;
    return !runOp<true, Fused>(block, last, block.target, anyNaN) || anyNaN;
}

TARVENIX_OUT_OF_LINE bool runOpsPortable(const Op* ops, std::size_t count, const Block& block) {
    return runOps<false>(ops, count, block);
}

TARVENIX_OUT_OF_LINE int32_t markDeclinedPortable(double* values, int32_t n, bool nanResults) {
    return markDeclined(values, n, nanResults);
}

#if TARVENIX_BULK_WIDE
__attribute__((target("avx2,fma"), flatten, noinline)) bool runOpsAvx2(const Op* ops,
                                                                       std::size_t count,
                                                                       const Block& block) {
    return runOps<true>(ops, count, block);
}

__attribute__((target("avx512f,prefer-vector-width=512"), flatten, noinline)) bool runOpsAvx512(
    const Op* ops, std::size_t count, const Block& block) {
    return runOps<true>(ops, count, block);
}

__attribute__((target("avx2"), flatten, noinline)) int32_t markDeclinedAvx2(double* values,
                                                                            int32_t n,
                                                                            bool nanResults) {
    return markDeclined(values, n, nanResults);
}

__attribute__((target("avx512f,prefer-vector-width=512"), flatten, noinline)) int32_t
markDeclinedAvx512(double* values, int32_t n, bool nanResults) {
    return markDeclined(values, n, nanResults);
}
#endif

// The address as a number, so that places in different parts of the plan's block compare.
std::uintptr_t addressOf(const void* p) {
    return reinterpret_cast<std::uintptr_t>(p);
}

}  // namespace

bool bulkIsaAvailable(BulkIsa isa) {
#if TARVENIX_BULK_WIDE
    __builtin_cpu_init();  // the processor's features, also before the constructors have run
#endif
    switch (isa) {
        case BulkIsa::Portable:
            return true;
#if TARVENIX_BULK_WIDE
        case BulkIsa::Avx2:
            return __builtin_cpu_supports("avx2") && __builtin_cpu_supports("fma");
        case BulkIsa::Avx512:
            return __builtin_cpu_supports("avx512f");
#endif
        default:
            return false;
    }
}

BulkIsa bestBulkIsa() {
    static const BulkIsa best = bulkIsaAvailable(BulkIsa::Avx512) ? BulkIsa::Avx512
                                : bulkIsaAvailable(BulkIsa::Avx2) ? BulkIsa::Avx2
                                                                  : BulkIsa::Portable;
    return best;
}

namespace {
std::atomic<BulkIsa>& isaInUse() {
    static std::atomic<BulkIsa> isa{bestBulkIsa()};
    return isa;
}
}  // namespace

BulkIsa bulkIsaInUse() {
    return isaInUse().load(std::memory_order_relaxed);
}

void useBulkIsa(BulkIsa isa) {
    if (bulkIsaAvailable(isa)) isaInUse().store(isa, std::memory_order_relaxed);
}

// Row of a place the plan's steps read: an input, a step's value or a constant.
int32_t BulkPlan::rowOf(const NumericPlan& plan, const double* value) {
    std::uintptr_t at = addressOf(value);
    std::uintptr_t inputs = addressOf(plan.inputs());
    std::uintptr_t inputEnd = addressOf(plan.inputs() + plan.inputCount());
    if (at >= inputs && at < inputEnd) {
        return static_cast<int32_t>((at - inputs) / sizeof(NumericPlan::Input));
    }
    std::uintptr_t steps = addressOf(plan.steps());
    std::uintptr_t stepEnd = addressOf(plan.steps() + plan.stepCount());
    if (at >= steps && at < stepEnd) {
        return inputCount_ + static_cast<int32_t>((at - steps) / sizeof(NumericPlan::Step));
    }
    // A numeric constant, by its register number in the plan's values.
    std::size_t r = static_cast<std::size_t>(value - plan.constants());
    if (r >= constantRowOf_.size()) constantRowOf_.resize(r + 1, -1);
    if (constantRowOf_[r] < 0) {
        constantRowOf_[r] = static_cast<int32_t>(constants_.size());
        constants_.push_back(*value);
    }
    return -1 - constantRowOf_[r];  // numbered once the steps are counted
}

BulkPlan::BulkPlan(const NumericPlan& plan) : nanResults_(plan.nanResults()) {
    inputCount_ = static_cast<int32_t>(plan.inputCount());
    const int32_t steps = plan.stepCount();
    ops_.reserve(static_cast<std::size_t>(steps));
    operands_.reserve(static_cast<std::size_t>(plan.operandCount()));
    const double* result = nullptr;
    for (int32_t j = 0; j < steps; ++j) {
        const NumericPlan::Step& step = plan.steps()[j];
        if (endsSteps(step.kind)) {
            result = step.kind == Kind::End ? step.a : &plan.steps()[j - 1].value;
            break;
        }
        Op op;
        // The kinds that take the last step's value read it where the plain kinds read their
        // operand; a sine and a cosine paired stay paired: the first writes both rows, as the
        // plan's step writes both values. The flagged kinds leave the registers to the road of
        // the last point.
        op.kind = bulkKindOf(step.kind);
        op.hasDefault = step.hasDefault;
        std::copy(step.holds, step.holds + 4, op.holds);
        op.row = inputCount_ + j;
        op.function = step.function;
        if (step.partner != nullptr) {
            op.partner = inputCount_ + static_cast<int32_t>(step.partner - plan.steps());
        }
        op.first = static_cast<int32_t>(operands_.size());
        op.count = step.count;
        for (int32_t k = 0; k < step.count; ++k) {
            const NumericPlan::Operand& o = step.operands[k];
            operands_.push_back({rowOf(plan, o.value), o.sign, o.factor});
        }
        if (step.a != nullptr) op.a = rowOf(plan, step.a);
        if (step.b != nullptr) op.b = rowOf(plan, step.b);
        if (step.c != nullptr) op.c = rowOf(plan, step.c);
        ops_.push_back(op);
    }
    resultRow_ = rowOf(plan, result);
    // The constants come after the steps.
    const int32_t firstConstant = inputCount_ + steps;
    auto place = [firstConstant](int32_t& row) {
        if (row < 0) row = firstConstant - 1 - row;
    };
    for (Op& op : ops_) {
        place(op.a);
        place(op.b);
        place(op.c);
    }
    for (Operand& o : operands_) place(o.row);
    auto constantOf = [&](int32_t row, uint8_t bit, double& value, Op& op) {
        if (row < firstConstant) return;
        op.constant |= bit;
        value = constants_[static_cast<std::size_t>(row - firstConstant)];
    };
    for (Op& op : ops_) {
        constantOf(op.a, kConstantA, op.ka, op);
        constantOf(op.b, kConstantB, op.kb, op);
        constantOf(op.c, kConstantC, op.kc, op);
    }
    place(resultRow_);
    rowCount_ = firstConstant + static_cast<int32_t>(constants_.size());
    foldConstantProducts();
}

namespace {

// The rows a kind reads, each as often as it reads it: the fields of its row in the table, or
// all its operands.
template <typename Visit>
void forEachRowRead(const Op& op, const std::vector<Operand>& operands, Visit visit) {
    switch (stepRow(op.kind).reads) {
        case StepReads::None:
            return;
        case StepReads::A:
            visit(op.a);
            return;
        case StepReads::AB:
            visit(op.a);
            visit(op.b);
            return;
        case StepReads::ABC:
            visit(op.a);
            visit(op.b);
            visit(op.c);
            return;
        case StepReads::All:
            for (int32_t k = 0; k < op.count; ++k) visit(operands[op.first + k].row);
            return;
    }
}

// The row and the factor of a product of a row by a constant that is not a NaN: v * k as
// Scale or Multiply compute it. False for any other step.
bool constantProduct(const Op& op, const std::vector<Operand>& operands, int32_t& row,
                     double& factor) {
    if (op.kind == Kind::Scale) {
        row = op.a;
        factor = operands[op.first + 1].factor;
    } else if (op.kind == Kind::Multiply && op.constant == kConstantA) {
        row = op.b;
        factor = op.ka;
    } else if (op.kind == Kind::Multiply && op.constant == kConstantB) {
        row = op.a;
        factor = op.kb;
    } else {
        return false;
    }
    return !std::isnan(factor);
}

// The factors of the sums of two, each operand added times its factor: (0+a)+b, (0+a)-b,
// (0-a)+b, (0-a)-b, and a+b and a-b, whose constant operand makes them the same to the bit.
bool factorsOfTwo(Kind kind, double& fa, double& fb) {
    fa = kind == Kind::AddMP || kind == Kind::AddMM ? -1.0 : 1.0;
    fb = kind == Kind::AddPM || kind == Kind::AddMM || kind == Kind::Minus ? -1.0 : 1.0;
    return kind == Kind::AddPP || kind == Kind::AddPM || kind == Kind::AddMP ||
           kind == Kind::AddMM || kind == Kind::Plus || kind == Kind::Minus;
}

}  // namespace

// A sum (Add, Add3, Sum3, SumMinus, the sums of two: each operand added times its factor, 1 or
// -1) that takes the product of a row v by a constant k, where no other step reads that product
// and it is not the result, takes v with the factor k * (1 or -1), and the product's step is
// dropped: the sum then adds v * (+-k), which is (v * k) * (+-1) to the bit (a product's rounding
// does not depend on the signs, and a NaN v comes through either with its sign and payload; k is
// not a NaN), and the blocks write one row less a point. A sum of three that takes one becomes
// Add3, a sum of two the fold Add of two operands. x*y+3*x-y/2 writes two rows a point, not four.
void BulkPlan::foldConstantProducts() {
    std::vector<int32_t> reads(static_cast<std::size_t>(rowCount_), 0);
    for (const Op& op : ops_) {
        forEachRowRead(op, operands_, [&](int32_t row) { ++reads[static_cast<std::size_t>(row)]; });
    }
    std::vector<int32_t> opOfRow(static_cast<std::size_t>(rowCount_), -1);
    for (std::size_t j = 0; j < ops_.size(); ++j) {
        opOfRow[static_cast<std::size_t>(ops_[j].row)] = static_cast<int32_t>(j);
    }
    std::vector<bool> dropped(ops_.size(), false);
    // The term o of a sum takes the product it reads, where it may.
    auto fold = [&](Operand& o) {
        const int32_t producer = opOfRow[static_cast<std::size_t>(o.row)];
        int32_t row = 0;
        double factor = 0.0;
        if (producer < 0 || o.row == resultRow_ || reads[static_cast<std::size_t>(o.row)] != 1 ||
            !constantProduct(ops_[static_cast<std::size_t>(producer)], operands_, row, factor)) {
            return false;
        }
        dropped[static_cast<std::size_t>(producer)] = true;
        o.row = row;
        o.factor = o.factor * factor;
        return true;
    };
    for (Op& op : ops_) {
        double fa = 1.0, fb = 1.0;
        if (factorsOfTwo(op.kind, fa, fb)) {
            Operand terms[2] = {{op.a, 0, fa}, {op.b, 0, fb}};
            const bool foldedA = fold(terms[0]);
            if (!fold(terms[1]) && !foldedA) continue;
            op.kind = Kind::Add;
            op.first = static_cast<int32_t>(operands_.size());
            op.count = 2;
            op.constant = 0;
            operands_.insert(operands_.end(), std::begin(terms), std::end(terms));
            continue;
        }
        const bool three =
            op.kind == Kind::Add3 || op.kind == Kind::Sum3 || op.kind == Kind::SumMinus;
        if (!three && op.kind != Kind::Add) continue;
        bool folded = false;
        for (int32_t k = 0; k < op.count; ++k) {
            folded |= fold(operands_[static_cast<std::size_t>(op.first + k)]);
        }
        if (three && folded) {
            const Operand* o = operands_.data() + op.first;
            op.kind = Kind::Add3;
            op.a = o[0].row;
            op.b = o[1].row;
            op.c = o[2].row;
            op.constant = 0;
        }
    }
    std::size_t kept = 0;
    for (std::size_t j = 0; j < ops_.size(); ++j) {
        if (!dropped[j]) ops_[kept++] = ops_[j];
    }
    ops_.resize(kept);
}

int32_t BulkPlan::blockFor(int64_t n) const {
    const std::size_t rowBytes = static_cast<std::size_t>(std::max(rowCount_, 1)) * sizeof(double);
    const bool oneStep = ops_.size() == 1;
    const std::size_t near = (oneStep ? kOneStepBytes : kNearBytes) / rowBytes / kBlock * kBlock;
    const std::size_t fitting = kScratchBytes / rowBytes / kMinBlock * kMinBlock;
    const auto points =
        static_cast<int64_t>(near > static_cast<std::size_t>(kBlock)
                                 ? std::min<std::size_t>(near, oneStep ? kOneStepBlock : kLongBlock)
                                 : std::clamp<std::size_t>(fitting, kMinBlock, kBlock));
    return static_cast<int32_t>(std::clamp<int64_t>(n, 1, points));
}

void BulkPlan::prepare(BulkScratch& scratch, const double* const* columns, const double* value,
                       int64_t points) const {
    const std::size_t rows = static_cast<std::size_t>(rowCount_);
    const int32_t block = blockFor(points);
    const std::size_t length = static_cast<std::size_t>(block);
    scratch.rows.resize(rows * length);
    scratch.table.resize(rows);
    scratch.declined.resize(length);
    scratch.block = block;
    double* base = scratch.rows.data();
    for (std::size_t r = 0; r < rows; ++r) scratch.table[r] = base + r * length;
    const std::size_t firstConstant = rows - constants_.size();
    for (std::size_t k = 0; k < constants_.size(); ++k) {
        std::fill_n(base + (firstConstant + k) * length, length, constants_[k]);
    }
    // The row of an input with a column is never read: the steps read the column in place.
    for (int32_t k = 0; k < inputCount_; ++k) {
        if (columns == nullptr || columns[k] == nullptr) {
            std::fill_n(base + static_cast<std::size_t>(k) * length, length, value[k]);
        }
    }
}

int32_t BulkPlan::run(const double* const* columns, const double* value, int64_t first, int64_t n,
                      double* out, BulkScratch& scratch, BulkIsa isa) const {
    prepare(scratch, columns, value, n);
    return runPrepared(columns, first, n, out, scratch, isa);
}

int32_t BulkPlan::runPrepared(const double* const* columns, int64_t first, int64_t n, double* out,
                              BulkScratch& scratch, BulkIsa isa) const {
    double* base = scratch.rows.data();
    const int32_t length = scratch.block;
    Block block{
        scratch.table.data(), base, operands_.data(), scratch.declined.data(), 0, nullptr, length};
    // A held value is written by its partner, so its row is where the result is.
    const bool lastGivesResult =
        !ops_.empty() && ops_.back().row == resultRow_ && ops_.back().kind != Kind::Held;
    const bool mayDecline = std::any_of(ops_.begin(), ops_.end(),
                                        [](const Op& op) { return tarvenix::mayDecline(op.kind); });
    int32_t declinedCount = 0;
    // The first block ends where the results' place is aligned for the widest vector, so that
    // no store of the blocks after it straddles two lines of the cache, as each would where the
    // place is not (a host's array of doubles is aligned to 16 bytes, not 64).
    int64_t step = length;
    const auto at = addressOf(out + first);
    if (lastGivesResult && at % sizeof(double) == 0 && at % kVectorBytes != 0) {
        step = static_cast<int64_t>((kVectorBytes - at % kVectorBytes) / sizeof(double));
    }
    for (int64_t start = first; start < first + n; start += step, step = length) {
        const int32_t m = static_cast<int32_t>(std::min<int64_t>(step, first + n - start));
        for (int32_t k = 0; k < inputCount_; ++k) {
            if (columns[k] != nullptr)
                scratch.table[static_cast<std::size_t>(k)] = columns[k] + start;
        }
        block.n = m;
        double* target = out + start;
        block.target = lastGivesResult ? target : nullptr;
        if (mayDecline) std::fill_n(block.declined, m, static_cast<unsigned char>(0));
        bool mayHoldNaN = true;  // false where the last step saw no NaN in what it wrote
        switch (isa) {
#if TARVENIX_BULK_WIDE
            case BulkIsa::Avx512:
                mayHoldNaN = runOpsAvx512(ops_.data(), ops_.size(), block);
                break;
            case BulkIsa::Avx2:
                mayHoldNaN = runOpsAvx2(ops_.data(), ops_.size(), block);
                break;
#endif
            default:
                mayHoldNaN = runOpsPortable(ops_.data(), ops_.size(), block);
                break;
        }
        if (!lastGivesResult) {
            const double* result = scratch.table[static_cast<std::size_t>(resultRow_)];
            std::memcpy(target, result, static_cast<std::size_t>(m) * sizeof(double));
        }
        if (mayDecline) {
            for (int32_t i = 0; i < m; ++i) {
                if (block.declined[i] != 0) target[i] = kNoNumber;
            }
        }
        // A block without a NaN has nothing to mark; a declined point's mark comes after the
        // steps, so what the last step saw does not tell of it.
        if (!mayHoldNaN && !mayDecline) continue;
        switch (isa) {
#if TARVENIX_BULK_WIDE
            case BulkIsa::Avx512:
                declinedCount += markDeclinedAvx512(target, m, nanResults_);
                break;
            case BulkIsa::Avx2:
                declinedCount += markDeclinedAvx2(target, m, nanResults_);
                break;
#endif
            default:
                declinedCount += markDeclinedPortable(target, m, nanResults_);
                break;
        }
    }
    return declinedCount;
}

}  // namespace tarvenix
