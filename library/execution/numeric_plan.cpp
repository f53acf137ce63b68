// Numeric plan: the calls of a purely numeric slot as steps over plain reals, which give a number
// result without the registers whenever every input variable holds a number: the plan's build,
// bindings and setting, and the step runner with the meaning of each kind of step.
#include "execution/numeric_plan.h"

#include <algorithm>
#include <array>
#include <atomic>
#include <bit>
#include <cmath>
#include <cstdint>
#include <memory>
#include <new>
#if defined(__SSE2__) || defined(_M_X64)
#include <emmintrin.h>
#endif

#include "builtins/choice.h"
#include "builtins/numeric.h"
#include "builtins/operators.h"
#include "execution/bulk_plan.h"
#include "execution/compiled_expression.h"
#include "execution/executable_memory.h"
#include "values/out_of_line.h"
#include "values/runtime_math.h"

namespace tarvenix {

namespace {

// std::sqrt, which is the correctly rounded root, without the call that sets errno for a
// negative argument: so the steps that call nothing stay a leaf function.
inline double squareRoot(double x) {
#if defined(__SSE2__) || defined(_M_X64)
    return _mm_cvtsd_f64(_mm_sqrt_sd(_mm_setzero_pd(), _mm_set_sd(x)));
#else
    return std::sqrt(x);
#endif
}

// The sine and cosine of x, which sinOf and cosOf call. Out of line, so that the places it
// writes are its own and the steps keep their value in hand.
struct SineAndCosine {
    double sine = 0.0;
    double cosine = 0.0;
};
TARVENIX_OUT_OF_LINE SineAndCosine sineAndCosine(double x) {
    SineAndCosine both;
    runtimeSinCos(x, both.sine, both.cosine);
    return both;
}

// 1 or 0 by a truth, converted rather than chosen, and so without a branch.
double truthValue(bool truth) {
    return static_cast<double>(static_cast<int>(truth));
}

// yes where the condition holds, else no, chosen by masks of their bits: a condition that
// follows the data costs no wrongly guessed branch.
double chooseWithoutBranch(bool condition, double yes, double no) {
    uint64_t mask = -static_cast<uint64_t>(condition);
    uint64_t bits = (std::bit_cast<uint64_t>(yes) & mask) | (std::bit_cast<uint64_t>(no) & ~mask);
    return std::bit_cast<double>(bits);
}

// The folds over all operands of a step, each the loop of its built-in.

// opAdd from 0, x - v taken as x + -v, which it is to the bit.
template <typename Step>
double foldAdd(const Step& step) {
    double x = 0.0;
    for (int32_t i = 0; i < step.count; ++i) {
        x = x + *step.operands[i].value * step.operands[i].factor;
    }
    return x;
}

template <typename Step>
double addThree(const Step& step) {
    const auto* o = step.operands;
    return ((0.0 + *step.a * o[0].factor) + *step.b * o[1].factor) + *step.c * o[2].factor;
}

// opMult: the first operand, then multiplied (in the built-in's order) or divided by each.
template <typename Step>
double foldMult(const Step& step) {
    double x = *step.a;
    for (int32_t i = 1; i < step.count; ++i) {
        double y = *step.operands[i].value;
        x = step.operands[i].sign != 0 ? x / y : y * x;
    }
    return x;
}

template <typename Step>
double multiplyThree(const Step& step, double c) {
    const auto* o = step.operands;
    double x = o[1].sign != 0 ? *step.a / *step.b : *step.b * *step.a;
    return o[2].sign != 0 ? x / c : c * x;
}

// opAnd (decisive false) and opOr (decisive true): the decisive truth settles the fold.
template <typename Step>
double foldTruth(const Step& step, bool decisive) {
    bool state = !decisive;
    for (int32_t i = 0; i < step.count; ++i) {
        if (truthOf(*step.operands[i].value) == decisive) state = decisive;
    }
    return state ? 1.0 : 0.0;
}

// builtinIf: the operand of the value after the first condition that holds, else of the
// default; null for none.
template <typename Step>
const auto* chosenOperand(const Step& step) {
    const auto* o = step.operands;
    int32_t i = 0;
    while (i + 1 < step.count && !truthOf(*o[i].value)) i += 2;
    if (i + 1 < step.count) return &o[i + 1];
    return step.hasDefault ? &o[step.count - 1] : nullptr;
}

// The value of chosenOperand, or null.
template <typename Step>
const double* choice(const Step& step) {
    const auto* chosen = chosenOperand(step);
    return chosen != nullptr ? chosen->value : nullptr;
}

template <typename Step>
double foldMax(const Step& step) {
    double x = *step.a;
    for (int32_t i = 1; i < step.count; ++i) {
        double candidate = *step.operands[i].value;
        if (candidate > x) x = candidate;
    }
    return x;
}

// builtinMin takes a NaN on either side.
template <typename Step>
double foldMin(const Step& step) {
    double x = *step.a;
    for (int32_t i = 1; i < step.count; ++i) {
        double candidate = *step.operands[i].value;
        x = minOfTwo(x, candidate);
    }
    return x;
}

// The setting of setCalculationsBeforeMachineCode.
std::atomic<int32_t> calculationsBeforeMachine{kExecutableMemory ? 1000 : 0};

}  // namespace

NumericPlan::NumericPlan() : PlanEntry(&reloadAndRun, -1) {}
NumericPlan::~NumericPlan() = default;

const BulkPlan* NumericPlan::bulkPlan() const {
    if (bulk_ == nullptr && built_) {
        // The bulk plan reads the steps with every input read at its copy.
        auto pointAll = [this](bool atPlaces) {
            for (uint32_t var = 0; var < variableCount_; ++var) {
                const double* place = reads_->places[var];
                if (place != nullptr) pointReads(var, atPlaces ? place : nullptr);
            }
        };
        if (boundCount_ > 0) pointAll(false);
        try {
            bulk_ = std::make_unique<BulkPlan>(*this);
        } catch (...) {
            bulk_.reset();
        }
        if (boundCount_ > 0) pointAll(true);
    }
    return bulk_.get();
}

// Out of the way of the steps: only the first calculation after a change of an input other than
// by a number setter comes here.
TARVENIX_OUT_OF_LINE int32_t NumericPlan::reloadAndRun(const PlanEntry& entry, double* output) {
    const NumericPlan& plan = static_cast<const NumericPlan&>(entry);
    for (uint32_t k = 0; k < plan.variableCount_; ++k) {
        const Input& input = plan.inputs_[k];
        if (input.reg->type() == Real) {
            input.value = input.reg->real();
        } else if (input.reg->type() == Integer) {
            input.value = input.reg->integer();
        } else {
            return declined(plan, output);
        }
    }
    plan.runner_ = plan.stepRunner_;
    plan.settableCount_ = plan.boundCount_ > 0 ? 0 : plan.variableCount_;
    return plan.stepRunner_(plan, output);
}

// The reads are gathered by variable in two passes over the steps and operands: one counts
// each variable's, the next puts each in its place.
void NumericPlan::prepareBindings() {
    if (readsFound_) return;
    if (reads_ == nullptr) reads_ = std::make_unique<InputReads>();
    InputReads& reads = *reads_;
    reads.fields.clear();
    reads.of.assign(variableCount_ + 1, 0);
    reads.places.assign(variableCount_, nullptr);
    auto walk = [this](auto&& note) {
        auto at = [this, &note](const double*& field) {
            std::uintptr_t where = reinterpret_cast<std::uintptr_t>(field);
            std::uintptr_t first = reinterpret_cast<std::uintptr_t>(inputs_);
            std::uintptr_t end = reinterpret_cast<std::uintptr_t>(inputs_ + variableCount_);
            if (field == nullptr || where < first || where >= end) return;
            uint32_t var = static_cast<uint32_t>((where - first) / sizeof(Input));
            if (field == &inputs_[var].value) note(field, var);
        };
        for (int32_t j = 0; j < stepCount_; ++j) {
            at(steps_[j].a);
            at(steps_[j].b);
            at(steps_[j].c);
            if (endsSteps(steps_[j].kind)) break;
        }
        for (int32_t k = 0; k < operandCount_; ++k) at(operands_[k].value);
    };
    walk([&reads](const double*&, uint32_t var) { ++reads.of[var + 1]; });
    for (uint32_t var = 0; var < variableCount_; ++var) reads.of[var + 1] += reads.of[var];
    reads.fields.resize(reads.of[variableCount_]);
    std::vector<uint32_t> next(reads.of.begin(), reads.of.end() - 1);
    walk([&reads, &next](const double*& field, uint32_t var) {
        reads.fields[next[var]++] = &field;
    });
    readsFound_ = true;
}

void NumericPlan::pointReads(uint32_t var, const double* where) const {
    const double* read = where != nullptr ? where : &inputs_[var].value;
    const InputReads& reads = *reads_;
    for (uint32_t k = reads.of[var]; k < reads.of[var + 1]; ++k) *reads.fields[k] = read;
}

void NumericPlan::bind(uint32_t var, const double* where, uint32_t boundCount) {
    reads_->places[var] = where;
    pointReads(var, where);
    boundCount_ = boundCount;
    inputsChanged();
}

// The address as a number, so that places in different parts of the plan's block compare.
bool NumericPlan::mayBeNaN(const double* value) const {
    auto address = [](const void* p) { return reinterpret_cast<std::uintptr_t>(p); };
    std::uintptr_t at = address(value);
    if (at >= address(inputs_) && at < address(inputs_ + variableCount_)) return true;
    if (at >= address(steps_) && at < address(steps_ + stepCount_)) {
        const Step& step = steps_[(at - address(steps_)) / sizeof(Step)];
        return stepRow(step.kind).nan != StepNaN::Never;
    }
    return !std::isfinite(*value);  // a constant
}

// The kinds whose row says Never or Passes (they copy, decide, call a function with its
// arguments in their places, or subtract or divide one operand by another) need no look; every
// other kind adds or multiplies its operands (the fused ones a, b and c too), where two of them
// that may be NaN, but the same place read twice, could meet.
bool NumericPlan::nanResultsExact() const {
    for (int32_t j = 0; j < stepCount_; ++j) {
        const Step& step = steps_[j];
        if (stepRow(step.kind).nan != StepNaN::Meets) continue;
        const double* seen = nullptr;  // the one place read so far that may be NaN
        auto meets = [&](const double* value) {
            if (value == nullptr || value == seen || !mayBeNaN(value)) return false;
            if (seen != nullptr) return true;
            seen = value;
            return false;
        };
        if (meets(step.a) || meets(step.b) || meets(step.c)) return false;
        for (int32_t k = 0; k < step.count; ++k) {
            if (meets(step.operands[k].value)) return false;
        }
    }
    return true;
}

// Out of line, so that every runner reaches it by a jump.
TARVENIX_OUT_OF_LINE int32_t NumericPlan::declined(const PlanEntry& entry, double* output) {
    const NumericPlan& plan = static_cast<const NumericPlan&>(entry);
    if (output == &probeResult || plan.otherwise_ == nullptr) return 1;
    return plan.otherwise_(plan.owner_, plan.id_, output);
}

namespace {

using Step = PlanStep;
using Operand = PlanOperand;
using Kind = StepKind;

#if defined(__GNUC__)
#define TARVENIX_STEP_INLINE inline __attribute__((always_inline))
#else
#define TARVENIX_STEP_INLINE inline
#endif

// The two-operand arithmetic of the kinds that take the last step's value as a or b too.
template <Kind K>
TARVENIX_STEP_INLINE double arithmetic(double a, double b) {
    if constexpr (K == Kind::AddPP) {
        return (0.0 + a) + b;
    } else if constexpr (K == Kind::AddPM) {
        return (0.0 + a) - b;
    } else if constexpr (K == Kind::Plus) {
        return plusOf(a, b);
    } else if constexpr (K == Kind::Minus) {
        return a - b;
    } else if constexpr (K == Kind::Multiply) {
        return b * a;
    } else {
        static_assert(K == Kind::Divide, "an arithmetic kind");
        return a / b;
    }
}

// The chains of comparisons, which call the sign's rule.
TARVENIX_OUT_OF_LINE double compareChain(const Step& step) {
    const Operand* o = step.operands;
    if (step.kind == Kind::CompBinary) {
        return step.holds[compareNumbers(*step.a, *step.b) + 1] ? 1.0 : 0.0;
    }
    bool holds = true;
    for (int32_t i = 1; holds && i < step.count; ++i) {
        holds = comparisonHolds(o[i].sign, compareNumbers(*o[i - 1].value, *o[i].value));
    }
    return holds ? 1.0 : 0.0;
}

// The meaning of each kind that the next step follows (StepFlow::Next): its value, given the
// last step's value x, computed exactly as its built-in computes it, in the same order with
// the same functions. The step runner, the plan of one step and the machine code's calls read
// it; a kind of the table without its meaning here is a use of the deleted template.
template <Kind K>
double stepValue(const Step& step, double x, const NumericPlan& plan) = delete;

#define TARVENIX_MEANING(kind)                                                           \
    template <>                                                                          \
    TARVENIX_STEP_INLINE double stepValue<Kind::kind>([[maybe_unused]] const Step& step, \
                                                      [[maybe_unused]] double x,         \
                                                      [[maybe_unused]] const NumericPlan& plan)

// clang-format off
TARVENIX_MEANING(Add) { return foldAdd(step); }
TARVENIX_MEANING(Add1) { return 0.0 + *step.a; }
TARVENIX_MEANING(Negate) { return 0.0 - *step.a; }
TARVENIX_MEANING(NegateA) { return 0.0 - x; }
TARVENIX_MEANING(AddPP) { return arithmetic<Kind::AddPP>(*step.a, *step.b); }
TARVENIX_MEANING(AddPM) { return arithmetic<Kind::AddPM>(*step.a, *step.b); }
TARVENIX_MEANING(AddMP) { return (0.0 - *step.a) + *step.b; }
TARVENIX_MEANING(AddMM) { return (0.0 - *step.a) - *step.b; }
TARVENIX_MEANING(Add3) { return addThree(step); }
TARVENIX_MEANING(Sum3) { return ((0.0 + *step.a) + *step.b) + *step.c; }
TARVENIX_MEANING(SumMinus) { return ((0.0 + *step.a) + *step.b) - *step.c; }
TARVENIX_MEANING(Plus) { return arithmetic<Kind::Plus>(*step.a, *step.b); }
TARVENIX_MEANING(Minus) { return arithmetic<Kind::Minus>(*step.a, *step.b); }
TARVENIX_MEANING(Mult) { return foldMult(step); }
TARVENIX_MEANING(Multiply) { return arithmetic<Kind::Multiply>(*step.a, *step.b); }
TARVENIX_MEANING(Divide) { return arithmetic<Kind::Divide>(*step.a, *step.b); }
TARVENIX_MEANING(AddPPA) { return arithmetic<Kind::AddPP>(x, *step.b); }
TARVENIX_MEANING(AddPMA) { return arithmetic<Kind::AddPM>(x, *step.b); }
TARVENIX_MEANING(PlusA) { return arithmetic<Kind::Plus>(x, *step.b); }
TARVENIX_MEANING(MinusA) { return arithmetic<Kind::Minus>(x, *step.b); }
TARVENIX_MEANING(MultiplyA) { return arithmetic<Kind::Multiply>(x, *step.b); }
TARVENIX_MEANING(DivideA) { return arithmetic<Kind::Divide>(x, *step.b); }
TARVENIX_MEANING(AddPPB) { return arithmetic<Kind::AddPP>(*step.a, x); }
TARVENIX_MEANING(AddPMB) { return arithmetic<Kind::AddPM>(*step.a, x); }
TARVENIX_MEANING(PlusB) { return arithmetic<Kind::Plus>(*step.a, x); }
TARVENIX_MEANING(MinusB) { return arithmetic<Kind::Minus>(*step.a, x); }
TARVENIX_MEANING(MultiplyB) { return arithmetic<Kind::Multiply>(*step.a, x); }
TARVENIX_MEANING(DivideB) { return arithmetic<Kind::Divide>(*step.a, x); }
TARVENIX_MEANING(Scale) { return *step.a * step.operands[1].factor; }
TARVENIX_MEANING(ScaleA) { return x * step.operands[1].factor; }
TARVENIX_MEANING(Mult3) { return multiplyThree(step, *step.c); }
TARVENIX_MEANING(Square) { return *step.a * *step.a; }
TARVENIX_MEANING(Sum3C) { return ((0.0 + *step.a) + *step.b) + x; }
TARVENIX_MEANING(SumMinusC) { return ((0.0 + *step.a) + *step.b) - x; }
TARVENIX_MEANING(Mult3C) { return multiplyThree(step, x); }
TARVENIX_MEANING(Pow) {
    return step.function != nullptr ? step.function(*step.a) : runtimePow(*step.a, *step.b);
}
TARVENIX_MEANING(Mod) { return std::fmod(*step.a, *step.b); }
TARVENIX_MEANING(Log) { return runtimeLog(*step.a); }
TARVENIX_MEANING(LogBase) { return runtimeLogBase(*step.a, *step.b); }
TARVENIX_MEANING(Function) { return step.function(*step.a); }
TARVENIX_MEANING(Sqrt) { return squareRoot(*step.a); }
TARVENIX_MEANING(Abs) { return std::fabs(*step.a); }
TARVENIX_MEANING(FunctionA) { return step.function(x); }
TARVENIX_MEANING(SqrtA) { return squareRoot(x); }
TARVENIX_MEANING(AbsA) { return std::fabs(x); }
TARVENIX_MEANING(SinCos) {
    SineAndCosine both = sineAndCosine(*step.a);
    step.partner->value = both.cosine;
    return both.sine;
}
TARVENIX_MEANING(CosSin) {
    SineAndCosine both = sineAndCosine(*step.a);
    step.partner->value = both.sine;
    return both.cosine;
}
TARVENIX_MEANING(Held) { return step.value; }
TARVENIX_MEANING(Comp) { return compareChain(step); }
TARVENIX_MEANING(CompBinary) { return compareChain(step); }
TARVENIX_MEANING(Less) { return *step.a < *step.b ? 1.0 : 0.0; }
TARVENIX_MEANING(LessEqual) { return *step.a <= *step.b ? 1.0 : 0.0; }
TARVENIX_MEANING(Greater) { return *step.a > *step.b ? 1.0 : 0.0; }
TARVENIX_MEANING(GreaterEqual) { return *step.a >= *step.b ? 1.0 : 0.0; }
TARVENIX_MEANING(Equal) { return *step.a == *step.b ? 1.0 : 0.0; }
TARVENIX_MEANING(NotEqual) { return *step.a != *step.b ? 1.0 : 0.0; }
TARVENIX_MEANING(Not) { return truthValue(!truthOf(*step.a)); }
TARVENIX_MEANING(And) { return foldTruth(step, false); }
TARVENIX_MEANING(Or) { return foldTruth(step, true); }
TARVENIX_MEANING(And2) { return truthValue(truthOf(*step.a) & truthOf(*step.b)); }
TARVENIX_MEANING(Or2) { return truthValue(truthOf(*step.a) | truthOf(*step.b)); }
TARVENIX_MEANING(And2B) { return truthValue(truthOf(*step.a) & truthOf(x)); }
TARVENIX_MEANING(Or2B) { return truthValue(truthOf(*step.a) | truthOf(x)); }
TARVENIX_MEANING(IfElse) { return chooseWithoutBranch(truthOf(*step.a), *step.b, *step.c); }
TARVENIX_MEANING(IfElseC) { return chooseWithoutBranch(truthOf(*step.a), *step.b, x); }
TARVENIX_MEANING(Max) { return foldMax(step); }
TARVENIX_MEANING(Min) { return foldMin(step); }
TARVENIX_MEANING(Max2) { return *step.b > *step.a ? *step.b : *step.a; }
TARVENIX_MEANING(Min2) { return minOfTwo(*step.a, *step.b); }
TARVENIX_MEANING(MultiplyAdd) { return multiplyAddOf(*step.a, *step.b, *step.c); }
TARVENIX_MEANING(Hypot) { return squareRoot(*step.a * *step.a + *step.b * *step.b); }
TARVENIX_MEANING(Hypot3) {
    double a = *step.a, b = *step.b, c = *step.c;
    return squareRoot((a * a + b * b) + c * c);
}
TARVENIX_MEANING(Copy) { return *step.a; }
TARVENIX_MEANING(IfElseFlagged) {
    bool holds = truthOf(*step.a);
    step.target->assign(plan.registers()[step.operands[holds ? 1 : 2].number]);
    return chooseWithoutBranch(holds, *step.b, *step.c);
}
TARVENIX_MEANING(CopyFlagged) {
    step.target->assign(plan.registers()[step.operands[0].number]);
    return *step.a;
}
// clang-format on
#undef TARVENIX_MEANING

// The meaning of each kind that may decline (StepFlow::MayStop): the operand it chooses, null
// where it declines.
template <Kind K>
const Operand* stepChoice(const Step& step, const NumericPlan& plan) = delete;

template <>
TARVENIX_STEP_INLINE const Operand* stepChoice<Kind::If>(const Step& step, const NumericPlan&) {
    return chosenOperand(step);
}

template <>
TARVENIX_STEP_INLINE const Operand* stepChoice<Kind::IfFlagged>(const Step& step,
                                                                const NumericPlan& plan) {
    const Operand* chosen = chosenOperand(step);
    if (chosen != nullptr) step.target->assign(plan.registers()[chosen->number]);
    return chosen;
}

// The value of a kind in a runner without calls (CallsOut false), which has no step of a kind
// that calls.
template <Kind K, bool CallsOut>
TARVENIX_STEP_INLINE double runnerValue(const Step& step, double x, const NumericPlan& plan) {
    if constexpr (CallsOut || !callsOut(K)) {
        return stepValue<K>(step, x, plan);
    } else {
        return 0.0;
    }
}

// The choice of a kind that may decline, in the same runners.
template <Kind K, bool CallsOut>
TARVENIX_STEP_INLINE const Operand* runnerChoice(const Step& step, const NumericPlan& plan) {
    if constexpr (CallsOut || !callsOut(K)) {
        return stepChoice<K>(step, plan);
    } else {
        return nullptr;
    }
}

// What the machine code calls for a kind it does not write out: the meaning of the kind,
// kNoNumber for an if that declines, which ends the machine code.
template <Kind K>
double stepByCall(const Step* step, double x, const NumericPlan* plan) noexcept {
    if constexpr (mayDecline(K)) {
        const Operand* chosen = stepChoice<K>(*step, *plan);
        return chosen != nullptr ? *chosen->value : NumericPlan::kNoNumber;
    } else {
        return stepValue<K>(*step, x, *plan);
    }
}

// stepByCall of each kind that the machine code calls, by kind.
constexpr StepCall kStepCalls[] = {
#define TARVENIX_STEP_CALL_Inline(name) nullptr,
#define TARVENIX_STEP_CALL_End(name) nullptr,
#define TARVENIX_STEP_CALL_Call(name) &stepByCall<Kind::name>,
#define TARVENIX_STEP_CALL_InlineOrCall(name) &stepByCall<Kind::name>,
#define TARVENIX_STEP_CALL(name, reads, calls, flow, machine, ...) \
    TARVENIX_STEP_CALL_##machine(name)
    TARVENIX_STEP_KINDS(TARVENIX_STEP_CALL)
#undef TARVENIX_STEP_CALL
#undef TARVENIX_STEP_CALL_Inline
#undef TARVENIX_STEP_CALL_End
#undef TARVENIX_STEP_CALL_Call
#undef TARVENIX_STEP_CALL_InlineOrCall
};

}  // namespace

StepCall stepCallOf(StepKind kind) {
    return kStepCalls[static_cast<std::size_t>(kind)];
}

template <NumericPlan::Kind K, bool NaNResults>
TARVENIX_OUT_OF_LINE int32_t NumericPlan::runOne(const PlanEntry& entry, double* output) {
    const NumericPlan& plan = static_cast<const NumericPlan&>(entry);
    // Nothing reads the value of the one step after it: the result goes straight out.
    return deliverResult(NaNResults, stepValue<K>(*plan.steps_, 0.0, plan), output, plan);
}

template int32_t NumericPlan::runOne<Kind::Plus, true>(const PlanEntry&, double*);
template int32_t NumericPlan::runOne<Kind::MultiplyAdd, true>(const PlanEntry&, double*);

NumericPlan::Runner NumericPlan::singleRunner(Kind kind, bool nanResults) {
    return nanResults ? singleRunnerOf<true>(kind) : singleRunnerOf<false>(kind);
}

template <bool NaNResults>
NumericPlan::Runner NumericPlan::singleRunnerOf(Kind kind) {
    static constexpr Runner kRunners[] = {
#define TARVENIX_SINGLE_Many(name) nullptr,
#define TARVENIX_SINGLE_One(name) &runOne<Kind::name, NaNResults>,
#define TARVENIX_SINGLE(name, reads, calls, flow, machine, bulk, base, last, alone, ...) \
    TARVENIX_SINGLE_##alone(name)
        TARVENIX_STEP_KINDS(TARVENIX_SINGLE)
#undef TARVENIX_SINGLE
#undef TARVENIX_SINGLE_Many
#undef TARVENIX_SINGLE_One
    };
    return kRunners[static_cast<std::size_t>(kind)];
}

NumericPlan::Runner NumericPlan::stepsRunner(bool callsOut) {
    return callsOut ? &runSteps<true> : &runSteps<false>;
}

NumericPlan::Runner NumericPlan::countingRunner(bool callsOut) {
    return callsOut ? &countSteps<true> : &countSteps<false>;
}

// Apart from the steps, so that their runner holds nothing across a call where its plan has no
// step that calls.
template <bool CallsOut>
int32_t NumericPlan::countSteps(const PlanEntry& entry, double* output) {
    const NumericPlan& plan = static_cast<const NumericPlan&>(entry);
    if (--plan.untilTranslated_ == 0) [[unlikely]] {
        return plan.translateAndRun(output);
    }
    return runSteps<CallsOut>(plan, output);
}

TARVENIX_OUT_OF_LINE int32_t NumericPlan::translateAndRun(double* output) const {
    if (!translate()) {
        if (runner_ == stepRunner_) runner_ = stepsRunner_;
        stepRunner_ = stepsRunner_;
    }
    return stepRunner_(*this, output);
}

// Each kind's code is one case, from PLAN_CASE to PLAN_NEXT: with GCC and Clang every step
// jumps straight to the code of the next (labels as values, their extension); elsewhere one
// switch in a loop dispatches.
#if defined(__GNUC__)
#define TARVENIX_PLAN_THREADED 1
#define PLAN_CASE(kind) kind##Step:
// The dispatch is kept to the jump alone, each kind loading its own operands, so that the
// compiler can give the kinds jumps of their own rather than merge them into one.
#define PLAN_DISPATCH() goto * step->code
#define PLAN_NEXT()  \
    step->value = x; \
    ++step;          \
    PLAN_DISPATCH()
#else
#define TARVENIX_PLAN_THREADED 0
#define PLAN_CASE(kind) case Kind::kind:
#define PLAN_NEXT() break
#endif

// The case of each kind by its flow: its value, then the next step; its choice, or the end of
// the calculation where it declines (the plain empty value). The kinds that stop are written in
// runSteps itself.
#define TARVENIX_PLAN_RUN_Next(kind)                           \
    PLAN_CASE(kind) {                                          \
        x = runnerValue<Kind::kind, CallsOut>(*step, x, plan); \
        PLAN_NEXT();                                           \
    }
#define TARVENIX_PLAN_RUN_MayStop(kind)                                          \
    PLAN_CASE(kind) {                                                            \
        const Operand* chosen = runnerChoice<Kind::kind, CallsOut>(*step, plan); \
        if (chosen == nullptr) {                                                 \
            return declined(plan, output);                                       \
        }                                                                        \
        x = *chosen->value;                                                      \
        PLAN_NEXT();                                                             \
    }
#define TARVENIX_PLAN_RUN_Stop(kind)
#define TARVENIX_PLAN_RUN(name, reads, calls, flow, ...) TARVENIX_PLAN_RUN_##flow(name)

// With labels as values, the commonest pairs of steps of leaf arithmetic run as one case, the
// second after the first without a jump between them: products and sums of products, a sum of
// three after what it adds, a comparison or a difference before the choice that reads it, max
// beside min, a root before the division by it. Each pair is the two cases one after the other,
// in the same order, so that it gives what they give.
// clang-format off
#define TARVENIX_PLAN_PAIRS(X)                                                        \
    X(Multiply, Multiply) X(Multiply, Scale) X(Scale, SumMinusC) X(Plus, Minus)       \
    X(MultiplyAdd, Mult3C) X(Less, Multiply) X(AddPM, IfElseC) X(AddPM, AbsA)           \
    X(Max2, Min2) X(Min2, SumMinusC) X(Mult3, NegateA) X(SqrtA, DivideB)
// clang-format on
#define TARVENIX_PLAN_PAIR(first, second)                          \
    first##second##Pair : {                                        \
        x = runnerValue<Kind::first, CallsOut>(step[0], x, plan);  \
        step[0].value = x;                                         \
        x = runnerValue<Kind::second, CallsOut>(step[1], x, plan); \
        step[1].value = x;                                         \
        step += 2;                                                 \
        PLAN_DISPATCH();                                           \
    }
#define TARVENIX_PLAN_PAIR_LABEL(first, second) &&first##second##Pair,
#define TARVENIX_PLAN_PAIR_KINDS(first, second) {Kind::first, Kind::second},

#if TARVENIX_PLAN_THREADED
namespace {

constexpr Kind kPairs[][2] = {TARVENIX_PLAN_PAIRS(TARVENIX_PLAN_PAIR_KINDS)};

// The pair of the table that a step and the one after it make, or -1.
int pairAt(const Step* s) {
    for (std::size_t p = 0; p < std::size(kPairs); ++p) {
        if (kPairs[p][0] == s[0].kind && kPairs[p][1] == s[1].kind) return static_cast<int>(p);
    }
    return -1;
}

}  // namespace
#endif

#if TARVENIX_PLAN_THREADED
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wpedantic"
#endif

// The folds over many operands are loops; without CallsOut only the kinds that call nothing are
// there. Which NaN an operation on two NaNs gives depends on how the compiler ordered its
// operands, which may differ between a built-in and its step; a NaN never turns into a number
// but by a rule that ignores its bits (a comparison, a truth, sign, a zero power). So every
// result but a NaN is the pseudocode's to the bit, and a NaN is too where nanResults_ says so;
// deliver leaves any other to the pseudocode.
template <bool CallsOut>
TARVENIX_OUT_OF_LINE int32_t NumericPlan::runSteps(const PlanEntry& entry, double* output) {
    const NumericPlan& plan = static_cast<const NumericPlan&>(entry);
    const Step* step = plan.steps_;
    double x = 0.0;
#if TARVENIX_PLAN_THREADED
#define TARVENIX_PLAN_LABEL(kind, ...) &&kind##Step,
    static void* const kLabels[] = {TARVENIX_STEP_KINDS(TARVENIX_PLAN_LABEL)};
#undef TARVENIX_PLAN_LABEL
    static void* const kPairLabels[] = {TARVENIX_PLAN_PAIRS(TARVENIX_PLAN_PAIR_LABEL)};
    if (step->code == nullptr) {
        // Every step's own case, and the first of a pair that case of the pair, which goes on
        // after the second.
        for (Step* s = plan.steps_;; ++s) {
            s->code = kLabels[static_cast<int>(s->kind)];
            if (endsSteps(s->kind)) break;
            const int pair = pairAt(s);
            if (pair < 0) continue;
            s->code = kPairLabels[pair];
            ++s;
            s->code = kLabels[static_cast<int>(s->kind)];
        }
    }
    PLAN_DISPATCH();
    TARVENIX_PLAN_PAIRS(TARVENIX_PLAN_PAIR)
#else
    for (;; ++step) {
        switch (step->kind) {
#endif
    TARVENIX_STEP_KINDS(TARVENIX_PLAN_RUN)
    PLAN_CASE(End) return deliver(plan, *step->a, output);
    PLAN_CASE(EndOnLast) return deliver(plan, x, output);
#if !TARVENIX_PLAN_THREADED
}
step->value = x;
}
#endif
}

#if TARVENIX_PLAN_THREADED
#pragma GCC diagnostic pop
#endif
#undef PLAN_CASE
#undef PLAN_DISPATCH
#undef PLAN_NEXT
#undef TARVENIX_PLAN_RUN
#undef TARVENIX_PLAN_RUN_Next
#undef TARVENIX_PLAN_RUN_MayStop
#undef TARVENIX_PLAN_RUN_Stop
#undef TARVENIX_PLAN_PAIRS
#undef TARVENIX_PLAN_PAIR
#undef TARVENIX_PLAN_PAIR_LABEL
#undef TARVENIX_PLAN_PAIR_KINDS

int32_t NumericPlan::calculationsBeforeMachineCode() {
    return calculationsBeforeMachine.load(std::memory_order_relaxed);
}

void NumericPlan::setCalculationsBeforeMachineCode(int32_t count) {
    calculationsBeforeMachine.store(kExecutableMemory ? std::max(count, 0) : 0,
                                    std::memory_order_relaxed);
}

}  // namespace tarvenix
