// Numeric plan: the calls of a purely numeric slot as steps over plain reals, which give a number
// result without the registers whenever every input variable holds a number.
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
#include "execution/bulk_plan.h"
#include "builtins/numeric.h"
#include "builtins/operators.h"
#include "execution/compiled_expression.h"
#include "execution/executable_memory.h"
#include "values/out_of_line.h"
#include "values/runtime_math.h"

namespace tarvenix {

namespace {

using Id = BuiltinId;

constexpr int32_t kMinusSign = 1;   // token index of "-" in the Add group
constexpr int32_t kDivideSign = 1;  // token index of "/" in the Mult group

// What the plan knows of a register before a step reads it.
enum class Known : uint8_t {
    Unseen,    // not looked at yet: a constant or not, as the register says
    Unusable,  // anything that is no number for sure: register 0, texts, codes, unwritten temporaries
    Number,    // a numeric constant: its value is fixed
    Input,     // an input variable: a number whenever the plan runs
    Written,   // the result of an earlier step
    WrittenFlagged,  // the result of an earlier step that copies a constant with its flag
};

// std::sqrt, which is the correctly rounded root, without the call that sets errno for a
// negative argument: so the steps that call nothing stay a leaf function.
inline double squareRoot(double x) {
#if defined(__SSE2__) || defined(_M_X64)
    return _mm_cvtsd_f64(_mm_sqrt_sd(_mm_setzero_pd(), _mm_set_sd(x)));
#else
    return std::sqrt(x);
#endif
}

// Whether one call of sincos gives, to the bit, what sin and cos give. The C library of GNU
// computes sin and cos of an argument in sincos by the same code, branch for branch, as sin and
// cos compute each; elsewhere the plan keeps the two calls.
#if defined(__GLIBC__)
constexpr bool kSinCosIsSinAndCos = true;
#else
constexpr bool kSinCosIsSinAndCos = false;
#endif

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

// How many steps after a sine or cosine the plan looks for the other of the same operand: the
// two of a formula stand close together, and the look stays linear in the steps.
constexpr int32_t kPartnerReach = 32;

// 1 or 0 by a truth, converted rather than chosen, and so without a branch.
double truthValue(bool truth) { return static_cast<double>(static_cast<int>(truth)); }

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
double multiplyThree(const Step& step) {
    const auto* o = step.operands;
    double x = o[1].sign != 0 ? *step.a / *step.b : *step.b * *step.a;
    return o[2].sign != 0 ? x / *step.c : *step.c * x;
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
std::atomic<int32_t> calculationsBeforeMachineCode{kExecutableMemory ? 1000 : 0};

}  // namespace

class NumericPlan::Builder {
public:
    Builder(ExprSlot& slot, NumericPlan& plan) : slot_(slot), plan_(plan) {}

    bool build() {
        if (!slot_.compiled()) return false;
        allocate();
        bool textInput = false;
        int32_t count = slot_.registerCount;
        for (int32_t k = 0; k < slot_.variables.count(); ++k) {
            int32_t r = slot_.variables.at(k).value.asInteger();
            // Each record has a register of its own, which the plan reads in the record's input.
            if (r < 2 || r >= count || slot_.registers[r].constant()) return false;
            if (known_[r] == Known::Input) return false;
            known_[r] = Known::Input;
            new (&plan_.inputs_[k]) Input{&slot_.registers[r], 0.0};
            new (&current_[r]) const double*(&plan_.inputs_[k].value);
            if (slot_.registers[r].type() == Text) textInput = true;
        }
        const CodeWord* node = slot_.pseudocode;
        for (; node[0].callback != nullptr; node = node[1].next) {
            if (!addStep(node[0].callback->id, node + 2)) return false;
        }
        if (node[2].reg == nullptr || knownAt(numberOf(node[2].reg)) == Known::Unusable) return false;
        if (!appendEnd()) return false;
        final_ = current_[numberOf(node[2].reg)];
        finish();
        plan_.settableCount_ = textInput ? 0 : plan_.variableCount_;
        // The end holds the result as its a, so that no step needs the plan itself.
        Step& end = plan_.steps_[plan_.stepCount_ - 1];
        end.operands = plan_.operands_;  // none, at the first place, as for any step without
        end.a = final_;
        if (plan_.stepCount_ >= 2 && final_ == &plan_.steps_[plan_.stepCount_ - 2].value) {
            end.kind = Kind::EndOnLast;
        }
        plan_.nanResults_ = plan_.nanResultsExact();
        return true;
    }

private:
    // The plan's block and the marks of the registers. Every call takes at least four words of
    // the pseudocode and every operand one, which bounds the steps and operands; the steps check
    // the bounds all the same.
    void allocate() {
        std::size_t count = static_cast<std::size_t>(slot_.registerCount);
        std::size_t words = static_cast<std::size_t>(slot_.pseudocodeLength);
        stepCapacity_ = words / 3 + 1;
        operandCapacity_ = words;
        std::size_t inputs = static_cast<std::size_t>(slot_.variables.count());
        std::size_t bytes = count * sizeof(double) + stepCapacity_ * sizeof(Step) +
                            operandCapacity_ * sizeof(Operand) + inputs * sizeof(Input) +
                            count * sizeof(const double*) + count;
        if (bytes > plan_.storageBytes_ || bytes < plan_.storageBytes_ / 2) {
            plan_.storage_.reset(new std::byte[bytes]);
            plan_.storageBytes_ = bytes;
        }
        std::byte* at = plan_.storage_.get();
        plan_.values_ = carve<double>(at, count);
        plan_.steps_ = carve<Step>(at, stepCapacity_);
        plan_.operands_ = carve<Operand>(at, operandCapacity_);
        plan_.inputs_ = carve<Input>(at, inputs);
        plan_.registers_ = slot_.registers;
        plan_.variableCount_ = static_cast<uint32_t>(inputs);
        current_ = carve<const double*>(at, count);
        known_ = carve<Known>(at, count);
        // Only the marks start filled, each register looked at when a step first reads it: a
        // value and a place to read are written with the mark that makes a register readable,
        // and nothing reads them of another.
        std::uninitialized_fill_n(known_, count, Known::Unseen);
    }
    // Registers 0 and 1 and every register but a numeric constant hold no number for sure
    // until the variables and the steps mark theirs.
    bool numericConstant(int32_t r) const {
        const Datum& d = slot_.registers[r];
        return r >= 2 && d.constant() && (d.type() == Real || d.type() == Integer);
    }
    // The mark of register r, found from the register itself the first time it is asked for.
    Known knownAt(int32_t r) {
        if (known_[r] != Known::Unseen) return known_[r];
        if (!numericConstant(r)) return known_[r] = Known::Unusable;
        new (&plan_.values_[r]) double(slot_.registers[r].asReal());
        new (&current_[r]) const double*(&plan_.values_[r]);
        return known_[r] = Known::Number;
    }
    // The next n elements of the block; the parts are laid out largest alignment first.
    template <typename T>
    static T* carve(std::byte*& at, std::size_t n) {
        T* part = reinterpret_cast<T*>(at);
        at += n * sizeof(T);
        return part;
    }
    bool appendEnd() {
        if (static_cast<std::size_t>(plan_.stepCount_) >= stepCapacity_) return false;
        new (&plan_.steps_[plan_.stepCount_++]) Step{.kind = Kind::End};
        return true;
    }

    int32_t numberOf(const Datum* reg) const { return static_cast<int32_t>(reg - slot_.registers); }
    // A sign argument: a constant operator code, whose token index signIndex would read.
    bool code(const Datum* reg, int32_t& sign) const {
        if (reg == nullptr || !reg->constant() || reg->type() != OperatorCode) return false;
        sign = reg->integer() % 100;  // signIndex of an operator code
        return true;
    }
    // The next operand, read where the steps find its register; false for a register that is
    // absent or holds no number for sure, and when the operands would pass the block's bound.
    bool take(const Datum* reg, int32_t sign) {
        if (reg == nullptr) return false;
        int32_t r = numberOf(reg);
        if (knownAt(r) == Known::Unusable) return false;
        if (static_cast<std::size_t>(plan_.operandCount_) >= operandCapacity_) return false;
        new (&plan_.operands_[plan_.operandCount_++])
            Operand{current_[r], sign, r, sign == 1 ? -1.0 : 1.0};
        return true;
    }

    // The runner, once no more steps are added.
    void finish() {
        // Of the kinds that call a function only Function turns into others, which call too.
        if (kSinCosIsSinAndCos && sine_ != nullptr && cosine_ != nullptr) pairSinesAndCosines();
        plan_.stepRunner_ = stepsRunner(callsOut_);
        plan_.untilTranslated_ = calculationsBeforeMachineCode.load(std::memory_order_relaxed);
        if (plan_.stepCount_ == 2 && final_ == &plan_.steps_[0].value &&
            singleRunner(plan_.steps_[0].kind) != nullptr) {
            plan_.stepRunner_ = singleRunner(plan_.steps_[0].kind);
            plan_.untilTranslated_ = 0;  // one step: nothing to gain
        }
    }

    // A sine and a cosine of the same operand (an input, a constant or the value of one step,
    // which a calculation writes once) are computed together by the first of the two.
    void pairSinesAndCosines() {
        const RealFunction sine = sine_;
        const RealFunction cosine = cosine_;
        for (int32_t i = 0; i < plan_.stepCount_; ++i) {
            Step& first = plan_.steps_[i];
            if (!isFunction(first) || (first.function != sine && first.function != cosine)) {
                continue;
            }
            RealFunction wanted = first.function == sine ? cosine : sine;
            int32_t last = std::min(plan_.stepCount_, i + 1 + kPartnerReach);
            for (int32_t j = i + 1; j < last; ++j) {
                Step& second = plan_.steps_[j];
                if (!isFunction(second) || second.function != wanted || second.a != first.a) {
                    continue;
                }
                first.kind = first.function == sine ? Kind::SinCos : Kind::CosSin;
                first.partner = &second;
                second.kind = Kind::Held;
                break;
            }
        }
    }
    static bool isFunction(const Step& step) {
        return step.kind == Kind::Function || step.kind == Kind::FunctionA;
    }

    // Add3 by its signs: as v * 1 is v and x + v * -1 is x - v to the bit, the signs that are
    // plain add and subtract without the factors.
    static Kind additionOfThree(const Operand* o) {
        if (o[0].sign != 0 || o[1].sign != 0) return Kind::Add3;
        return o[2].sign == 0 ? Kind::Sum3 : Kind::SumMinus;
    }

    // A constant whose bits differ from those of value.
    bool constantOtherThan(const Operand& o, double value) const {
        if (known_[o.number] != Known::Number) return false;
        double x = plan_.values_[o.number];
        return x != value || std::signbit(x) != std::signbit(value);
    }

    // (0+a)+b is a+b unless a and b are both -0, and (0+a)-b is a-b unless a is -0 and b +0.
    Kind additionOf(const Operand& a, const Operand& b) const {
        if (a.sign != 0) return b.sign != 0 ? Kind::AddMM : Kind::AddMP;
        bool exactA = constantOtherThan(a, -0.0);
        if (b.sign == 0) return exactA || constantOtherThan(b, -0.0) ? Kind::Plus : Kind::AddPP;
        return exactA || constantOtherThan(b, 0.0) ? Kind::Minus : Kind::AddPM;
    }

    // The plain comparison whose truth for less, equal, greater and not comparable is holds.
    static Kind comparisonOf(const bool (&holds)[4]) {
        struct Pattern {
            bool holds[4];
            Kind kind;
        };
        static const Pattern patterns[] = {
            {{true, false, false, false}, Kind::Less},
            {{true, true, false, false}, Kind::LessEqual},
            {{false, false, true, false}, Kind::Greater},
            {{false, true, true, false}, Kind::GreaterEqual},
            {{false, true, false, false}, Kind::Equal},
            {{true, false, true, true}, Kind::NotEqual},
        };
        for (const Pattern& p : patterns) {
            if (std::equal(p.holds, p.holds + 4, holds)) return p.kind;
        }
        return Kind::CompBinary;
    }
    // The kind of one comparison by the sign of its code, with its truths in holds. Out of line,
    // off the road of the arithmetic steps; the signs of the codes are worked out once.
    TARVENIX_OUT_OF_LINE static Kind comparisonOf(int32_t sign, bool (&holds)[4]) {
        if (sign >= 0 && sign < kSettledSigns) {
            static const std::array<Comparison, kSettledSigns> settled = settleComparisons();
            const Comparison& known = settled[static_cast<std::size_t>(sign)];
            std::copy(known.holds, known.holds + 4, holds);
            return known.kind;
        }
        return workOutComparison(sign, holds);
    }
    // Signs 0 to kSettledSigns - 1 cover every sign of a comparison code and a few more.
    static constexpr int32_t kSettledSigns = 8;
    struct Comparison {
        bool holds[4];
        Kind kind;
    };
    static Kind workOutComparison(int32_t sign, bool (&holds)[4]) {
        for (int c = -1; c <= 2; ++c) holds[c + 1] = comparisonHolds(sign, c);
        return comparisonOf(holds);
    }
    static std::array<Comparison, kSettledSigns> settleComparisons() {
        std::array<Comparison, kSettledSigns> settled{};
        for (int32_t sign = 0; sign < kSettledSigns; ++sign) {
            Comparison& c = settled[static_cast<std::size_t>(sign)];
            c.kind = workOutComparison(sign, c.holds);
        }
        return settled;
    }

    // a / v for a constant v, a power of two whose reciprocal is normal: a times 1 / v, which is
    // exact, so that the product is the same real as the quotient, rounded the same way (also
    // to a subnormal, a zero or an infinity); a product in place of a division.
    void scaleByReciprocal(Step& step, Operand& divisor) const {
        if (known_[divisor.number] != Known::Number) return;
        double v = std::fabs(*divisor.value);
        int exponent = 0;
        if (!(v >= 0x1p-1021 && v <= 0x1p+1021) || std::frexp(v, &exponent) != 0.5) return;
        divisor.factor = 1.0 / *divisor.value;
        step.kind = Kind::Scale;
    }

    // The kind of a two-operand step with its signs settled.
    void specialise(Step& step, const Operand& a, const Operand& b) {
        switch (step.kind) {
            case Kind::Add: step.kind = additionOf(a, b); break;
            case Kind::Mult: step.kind = b.sign != 0 ? Kind::Divide : Kind::Multiply; break;
            case Kind::Comp: step.kind = comparisonOf(b.sign, step.holds); break;
            case Kind::Log: step.kind = Kind::LogBase; break;
            case Kind::And: step.kind = Kind::And2; break;
            case Kind::Or: step.kind = Kind::Or2; break;
            case Kind::Max: step.kind = Kind::Max2; break;
            case Kind::Min: step.kind = Kind::Min2; break;
            default: break;
        }
    }

    // The kinds that take an operand from where the steps hand on the result of the step
    // before, rather than from that step: by kind, the kind to become when the first operand is
    // that result, the second (which a two-operand kind prefers) or the third, from the rows of
    // the table whose last is OnA, OnB or OnC. End stands for none.
    struct LastResultKinds {
        Kind kind, onA, onB, onC;
    };
    static constexpr std::array<LastResultKinds, kStepKindCount> lastResultKindsByKind() {
        std::array<LastResultKinds, kStepKindCount> byKind{};
        for (std::size_t k = 0; k < kStepKindCount; ++k) {
            byKind[k] = {static_cast<Kind>(k), Kind::End, Kind::End, Kind::End};
        }
        for (std::size_t k = 0; k < kStepKindCount; ++k) {
            const StepRow& row = kStepRows[k];
            LastResultKinds& line = byKind[static_cast<std::size_t>(row.base)];
            const Kind kind = static_cast<Kind>(k);
            if (row.last == LastValue::OnA) line.onA = kind;
            if (row.last == LastValue::OnB) line.onB = kind;
            if (row.last == LastValue::OnC) line.onC = kind;
        }
        return byKind;
    }

    static void onLastResult(Step& step, const Operand* own, const Step& last) {
        static constexpr std::array<LastResultKinds, kStepKindCount> byKind =
            lastResultKindsByKind();
        const LastResultKinds& line = byKind[static_cast<std::size_t>(step.kind)];
        const double* value = &last.value;
        if (step.count == 2 && line.onB != Kind::End && own[1].value == value) {
            step.kind = line.onB;
        } else if (step.count <= 2 && line.onA != Kind::End && own[0].value == value) {
            step.kind = line.onA;
        } else if (step.count == 3 && line.onC != Kind::End && own[2].value == value) {
            step.kind = line.onC;
        }
    }

    // Register r now holds the value of step, the last step counted; false where the pseudocode
    // would clear a constant flag that a flagged step copied into r before, which the plan does
    // not write.
    bool written(int32_t r, const Step& step) {
        bool flagged = step.target != nullptr;
        if (known_[r] == Known::WrittenFlagged && !flagged) return false;
        known_[r] = flagged ? Known::WrittenFlagged : Known::Written;
        new (&current_[r]) const double*(&step.value);
        for (int k = 0; k + 1 < kRecent; ++k) recent_[k] = recent_[k + 1];
        recent_[kRecent - 1] = r;
        return true;
    }

    // sqrt(a*a+b*b) and sqrt(a*a+b*b+c*c), with the root's step about to be counted: the
    // squares, their sum and the root become one step of the first square's place, writing
    // register r. No other call reads the squares or the sum, as each call's result goes to the
    // one call that takes it; their registers are marked unusable all the same, so that a plan
    // would decline a call that read one. A square is never -0, so 0+a*a is a*a to the bit.
    bool fuseRoot(int32_t r) {
        const int32_t n = plan_.stepCount_;
        Step* steps = plan_.steps_;
        auto square = [](const Step& s) { return s.kind == Kind::Square; };
        if (n >= 3 && square(steps[n - 3]) && square(steps[n - 2])) {
            const Step& sum = steps[n - 1];
            bool plain = sum.kind == Kind::AddPP || sum.kind == Kind::AddPPB ||
                         sum.kind == Kind::Plus || sum.kind == Kind::PlusB;
            if (plain && sum.a == &steps[n - 3].value && sum.b == &steps[n - 2].value) {
                Step& root = steps[n - 3];
                root.kind = Kind::Hypot;
                root.b = steps[n - 2].a;
                return fused(r, root, 3);
            }
        }
        if (n >= 4 && square(steps[n - 4]) && square(steps[n - 3]) && square(steps[n - 2])) {
            const Step& sum = steps[n - 1];
            bool plain = sum.kind == Kind::Sum3 || sum.kind == Kind::Sum3C;
            if (plain && sum.a == &steps[n - 4].value && sum.b == &steps[n - 3].value &&
                sum.c == &steps[n - 2].value) {
                Step& root = steps[n - 4];
                root.kind = Kind::Hypot3;
                root.b = steps[n - 3].a;
                root.c = steps[n - 2].a;
                return fused(r, root, 4);
            }
        }
        return false;
    }
    // A sum of a product, the step just before, and another operand (the addend), with the sum
    // about to be counted: the product's step becomes (b*a)+addend, writing register r. As with
    // the roots, no other call reads the product. a+b is b+a to the bit but for a NaN's bits.
    bool fuseProductSum(const Step& sum, int32_t r) {
        const int32_t n = plan_.stepCount_;
        if (n < 1) return false;
        Step& product = plan_.steps_[n - 1];
        if (product.kind != Kind::Multiply && product.kind != Kind::Square) return false;
        product.c = sum.kind == Kind::PlusA ? sum.b : sum.a;
        product.kind = Kind::MultiplyAdd;
        return fused(r, product, 1);
    }

    // The last count steps, the first of them now root, as one step writing register r.
    bool fused(int32_t r, Step& root, int32_t count) {
        for (int k = kRecent - count; k < kRecent; ++k) {
            if (recent_[k] >= 0) known_[recent_[k]] = Known::Unusable;
            recent_[k] = -1;
        }
        plan_.stepCount_ -= count - 1;
        return written(r, root);
    }

    bool addStep(BuiltinId id, const CodeWord* v) {
        const Datum* target = v[0].reg;
        if (target == nullptr) return false;
        int32_t r = numberOf(target);
        if (r < 2 || known_[r] == Known::Number || known_[r] == Known::Input) return false;
        if (known_[r] == Known::Unseen && numericConstant(r)) return false;
        if (static_cast<std::size_t>(plan_.stepCount_) >= stepCapacity_) return false;
        switch (binaryWalk(id, v)) {
            case Kind::Add: return addBinary<Kind::Add>(v, r);
            case Kind::Mult: return addBinary<Kind::Mult>(v, r);
            case Kind::Comp: return addBinary<Kind::Comp>(v, r);
            default: break;
        }
        if (v[1].reg != nullptr && v[2].reg == nullptr) {
            if (RealFunction function = realFunctionOf(id)) {
                return addFunction(id, function, v[1].reg, r);
            }
        }
        switch (ternaryWalk(id, v)) {
            case Kind::Add: return addTernary<Kind::Add>(v, r);
            case Kind::Mult: return addTernary<Kind::Mult>(v, r);
            default: break;
        }
        int32_t n = 0;
        if (Kind plain = plainKindOf(id, v, n); plain != Kind::End) {
            return addPlain(plain, v, n, r);
        }
        return addGeneral(id, v, r);
    }

    // Any other call, as its built-in reads it, writing result register r. Out of line, so that
    // the calls of the roads above keep addStep small.
    TARVENIX_OUT_OF_LINE bool addGeneral(BuiltinId id, const CodeWord* v, int32_t r) {
        // Made in its place in the block; it counts once it is complete.
        Step& step = *new (&plan_.steps_[plan_.stepCount_]) Step{};
        step.first = plan_.operandCount_;
        if (!operands(id, v, step)) return false;
        bool flagged = !copiesUnflagged(step, v);
        step.count = plan_.operandCount_ - step.first;
        const Operand* own = plan_.operands_ + step.first;
        // The fields the calculation reads: the operands stay where they are once taken.
        step.operands = own;
        if (step.count >= 1) step.a = own[0].value;
        if (step.count >= 2) step.b = own[1].value;
        if (step.count >= 3) step.c = own[2].value;
        if (step.count == 2) specialise(step, own[0], own[1]);
        if (step.kind == Kind::Divide) scaleByReciprocal(step, plan_.operands_[step.first + 1]);
        if (step.count == 1 && step.kind == Kind::Add) {
            step.kind = own[0].sign != 0 ? Kind::Negate : Kind::Add1;
        }
        if (step.count == 3 && step.kind == Kind::Add) {
            step.kind = additionOfThree(own);
        }
        if (step.count == 3 && step.kind == Kind::Mult) step.kind = Kind::Mult3;
        if (step.count == 3 && step.kind == Kind::If && step.hasDefault) step.kind = Kind::IfElse;
        if (plan_.stepCount_ > 0) onLastResult(step, own, plan_.steps_[plan_.stepCount_ - 1]);
        if (step.kind == Kind::Multiply && own[0].value == own[1].value) step.kind = Kind::Square;
        if (flagged) flag(step, r);
        callsOut_ = callsOut_ || callsOut(step.kind);
        ++plan_.stepCount_;
        return written(r, step);
    }

    // A step of a real function of one argument; sines and cosines are noted for pairing.
    void setFunction(Step& step, BuiltinId id, RealFunction function) {
        step.kind = id == Id::Sqrt ? Kind::Sqrt : id == Id::Abs ? Kind::Abs : Kind::Function;
        step.function = function;
        if (id == Id::Sin) sine_ = function;
        if (id == Id::Cos) cosine_ = function;
    }

    // A real function of one argument, reg, as the step the general road would make of it,
    // writing result register r.
    bool addFunction(BuiltinId id, RealFunction function, const Datum* reg, int32_t r) {
        int32_t a = numberOf(reg);
        if (knownAt(a) == Known::Unusable) return false;
        int32_t first = plan_.operandCount_;
        if (static_cast<std::size_t>(first) >= operandCapacity_) return false;
        plan_.operandCount_ = first + 1;
        Operand* own = plan_.operands_ + first;
        new (own) Operand{current_[a], 0, a, 1.0};
        Step& step = *new (&plan_.steps_[plan_.stepCount_]) Step{};
        step.first = first;
        step.count = 1;
        step.operands = own;
        step.a = own[0].value;
        setFunction(step, id, function);
        if (plan_.stepCount_ > 0) onLastResult(step, own, plan_.steps_[plan_.stepCount_ - 1]);
        if (step.kind == Kind::SqrtA && fuseRoot(r)) return true;
        callsOut_ = callsOut_ || callsOut(step.kind);
        ++plan_.stepCount_;
        return written(r, step);
    }

    // The walk (Add, Mult or Comp) of a call of opAdd, opMult or opComp with two operands around
    // a code, the shape of nearly every arithmetic call and comparison, which addBinary takes in
    // one go; End for any other call. A first argument of opAdd that is a code would be a unary
    // sign, which the walk of the general road reads.
    // The walk of the operators whose calls take a code between operands: sums, products and,
    // with comparisons, the comparison chains; End for any other built-in.
    static Kind walkOf(BuiltinId id, bool comparisons) {
        switch (id) {
            case Id::Add: return Kind::Add;
            case Id::Mult: return Kind::Mult;
            case Id::Comp: return comparisons ? Kind::Comp : Kind::End;
            default: return Kind::End;
        }
    }
    static Kind binaryWalk(BuiltinId id, const CodeWord* v) {
        Kind walk = walkOf(id, true);
        if (walk == Kind::End) return walk;
        if (v[1].reg == nullptr || v[2].reg == nullptr || v[3].reg == nullptr) return Kind::End;
        if (v[4].reg != nullptr || v[2].reg->type() != OperatorCode) return Kind::End;
        if (walk == Kind::Add && v[1].reg->type() == OperatorCode) return Kind::End;
        return walk;
    }
    // A call of binaryWalk as the step the general road would make of it, writing result register r:
    // the operands the walks take, the first without a sign and the second with the minus or
    // division of the code between them or, for opComp, that code, and the kinds of two operands.
    template <Kind Walk>
    bool addBinary(const CodeWord* v, int32_t r) {
        static_assert(kMinusSign == kDivideSign, "one sign test serves both walks");
        int32_t a = numberOf(v[1].reg);
        int32_t b = numberOf(v[3].reg);
        int32_t sign = 0;
        if (knownAt(a) == Known::Unusable || !code(v[2].reg, sign)) return false;
        if (knownAt(b) == Known::Unusable) return false;
        int32_t first = plan_.operandCount_;
        if (static_cast<std::size_t>(first) + 2 > operandCapacity_) return false;
        plan_.operandCount_ = first + 2;
        Operand* own = plan_.operands_ + first;
        int32_t signB = Walk == Kind::Comp ? sign : (sign == kMinusSign ? 1 : 0);
        new (&own[0]) Operand{current_[a], 0, a, 1.0};
        new (&own[1]) Operand{current_[b], signB, b, signB == 1 ? -1.0 : 1.0};
        Step& step = *new (&plan_.steps_[plan_.stepCount_]) Step{};
        step.first = first;
        step.count = 2;
        step.operands = own;
        step.a = own[0].value;
        step.b = own[1].value;
        if constexpr (Walk == Kind::Add) {
            step.kind = additionOf(own[0], own[1]);
        } else if constexpr (Walk == Kind::Mult) {
            step.kind = signB != 0 ? Kind::Divide : Kind::Multiply;
            if (step.kind == Kind::Divide) scaleByReciprocal(step, own[1]);
        } else {
            step.kind = comparisonOf(signB, step.holds);
            callsOut_ = callsOut_ || step.kind == Kind::CompBinary;
        }
        if (plan_.stepCount_ > 0) onLastResult(step, own, plan_.steps_[plan_.stepCount_ - 1]);
        if (step.kind == Kind::Multiply && step.a == step.b) step.kind = Kind::Square;
        if ((step.kind == Kind::PlusA || step.kind == Kind::PlusB) && fuseProductSum(step, r)) {
            return true;
        }
        ++plan_.stepCount_;
        return written(r, step);
    }

    // The walk (Add or Mult) of a call of opAdd or opMult with three operands, a code between
    // each two, such as a+b-c and a*b/c; End for any other call.
    static Kind ternaryWalk(BuiltinId id, const CodeWord* v) {
        Kind walk = walkOf(id, false);
        if (walk == Kind::End) return walk;
        for (int i = 1; i <= 5; ++i) {
            if (v[i].reg == nullptr) return Kind::End;
        }
        if (v[6].reg != nullptr) return Kind::End;
        if (v[2].reg->type() != OperatorCode || v[4].reg->type() != OperatorCode) return Kind::End;
        if (walk == Kind::Add && v[1].reg->type() == OperatorCode) return Kind::End;
        return walk;
    }
    // A call of ternaryWalk as the step the general road would make of it, writing result
    // register r: the second and third operands signed by the minus or division of the code on
    // their left.
    template <Kind Walk>
    bool addTernary(const CodeWord* v, int32_t r) {
        int32_t first = plan_.operandCount_;
        if (static_cast<std::size_t>(first) + 3 > operandCapacity_) return false;
        Operand* own = plan_.operands_ + first;
        for (int32_t i = 0; i < 3; ++i) {
            int32_t sign = 0;
            if (i > 0) {
                if (!code(v[2 * i].reg, sign)) return false;
                sign = sign == kMinusSign ? 1 : 0;
            }
            int32_t a = numberOf(v[2 * i + 1].reg);
            if (knownAt(a) == Known::Unusable) return false;
            new (&own[i]) Operand{current_[a], sign, a, sign == 1 ? -1.0 : 1.0};
        }
        plan_.operandCount_ = first + 3;
        Step& step = *new (&plan_.steps_[plan_.stepCount_]) Step{};
        step.kind = Walk == Kind::Add ? additionOfThree(own) : Kind::Mult3;
        step.first = first;
        step.count = 3;
        step.operands = own;
        step.a = own[0].value;
        step.b = own[1].value;
        step.c = own[2].value;
        if (plan_.stepCount_ > 0) onLastResult(step, own, plan_.steps_[plan_.stepCount_ - 1]);
        ++plan_.stepCount_;
        return written(r, step);
    }

    // The kind the general road gives a call of log or opNot with one argument, of opAnd, opOr,
    // max, min, opPow, mod or log with two, or of if with a condition, a value and a default,
    // with n its operands, none signed; End for any other call. An if whose value or default is
    // a constant is left to the general road, which declines it.
    static Kind plainKindOf(BuiltinId id, const CodeWord* v, int32_t& n) {
        if (v[1].reg == nullptr) return Kind::End;
        n = 1;
        if (v[2].reg == nullptr) {
            switch (id) {
                case Id::Log: return Kind::Log;
                case Id::Not: return Kind::Not;
                default: return Kind::End;
            }
        }
        n = 2;
        if (v[3].reg == nullptr) {
            switch (id) {
                case Id::And: return Kind::And2;
                case Id::Or: return Kind::Or2;
                case Id::Max: return Kind::Max2;
                case Id::Min: return Kind::Min2;
                case Id::Pow: return Kind::Pow;
                case Id::Mod: return Kind::Mod;
                case Id::Log: return Kind::LogBase;
                default: return Kind::End;
            }
        }
        n = 3;
        if (id != Id::If || v[4].reg != nullptr) return Kind::End;
        return Kind::IfElse;
    }
    // A call of plainKindOf as the step the general road would make of it, writing result
    // register r: its n arguments as operands without a sign, and the kinds that take the last
    // step's value.
    bool addPlain(Kind kind, const CodeWord* v, int32_t n, int32_t r) {
        int32_t first = plan_.operandCount_;
        if (static_cast<std::size_t>(first + n) > operandCapacity_) return false;
        Operand* own = plan_.operands_ + first;
        for (int32_t i = 0; i < n; ++i) {
            int32_t a = numberOf(v[i + 1].reg);
            if (knownAt(a) == Known::Unusable) return false;
            new (&own[i]) Operand{current_[a], 0, a, 1.0};
        }
        plan_.operandCount_ = first + n;
        Step& step = *new (&plan_.steps_[plan_.stepCount_]) Step{};
        step.kind = kind;
        step.hasDefault = kind == Kind::IfElse;
        step.first = first;
        step.count = n;
        step.operands = own;
        step.a = own[0].value;
        if (n >= 2) step.b = own[1].value;
        if (n == 3) step.c = own[2].value;
        if (plan_.stepCount_ > 0) onLastResult(step, own, plan_.steps_[plan_.stepCount_ - 1]);
        if (!copiesUnflagged(step, v)) flag(step, r);
        callsOut_ = callsOut_ || callsOut(step.kind);
        ++plan_.stepCount_;
        return written(r, step);
    }

    // A choosing step that may copy a constant: it copies the chosen register into result
    // register r as well.
    void flag(Step& step, int32_t r) {
        step.target = &slot_.registers[r];
        step.kind = step.kind == Kind::IfElse ? Kind::IfElseFlagged
                    : step.kind == Kind::If   ? Kind::IfFlagged
                                              : Kind::CopyFlagged;
    }

    // The operands of one call, read the way its built-in reads them; false for any call whose
    // built-in could give something other than a number here.
    bool operands(BuiltinId id, const CodeWord* v, Step& step) {
        switch (id) {
            case Id::Add: return addOperands(v, step);
            case Id::Mult: return multOperands(v, step);
            case Id::Comp: return compOperands(v, step);
            case Id::If: return ifOperands(v, step);
            case Id::Pow: return fixedKind(Kind::Pow, v, 2, step);
            case Id::Mod: return fixedKind(Kind::Mod, v, 2, step);
            case Id::Log:
                return fixedKind(Kind::Log, v, v[1].reg != nullptr && v[2].reg != nullptr ? 2 : 1,
                                 step);
            case Id::Not: return fixedKind(Kind::Not, v, 1, step);
            case Id::And: return allKind(Kind::And, v, false, step);
            case Id::Or: return allKind(Kind::Or, v, false, step);
            case Id::Max: return allKind(Kind::Max, v, true, step);
            case Id::Min: return allKind(Kind::Min, v, true, step);
            case Id::Comma: {
                step.kind = Kind::Copy;
                int n = argumentCount(v);
                return n != 0 && take(v[n].reg, 0);
            }
            default: break;
        }
        RealFunction function = realFunctionOf(id);
        if (function == nullptr) return false;
        setFunction(step, id, function);
        return fixed(v, 1);
    }
    bool fixedKind(Kind kind, const CodeWord* v, int n, Step& step) {
        step.kind = kind;
        return fixed(v, n);
    }
    bool allKind(Kind kind, const CodeWord* v, bool needsOne, Step& step) {
        step.kind = kind;
        return all(v, needsOne);
    }

    // Comma and if copy the chosen value with its constant flag, which the listing shows on the
    // result register afterwards: where a value they may choose is a constant, their steps copy
    // the chosen register as well.
    bool copiesUnflagged(const Step& step, const CodeWord* v) const {
        bool choosing = step.kind == Kind::If || step.kind == Kind::IfElse;
        if (step.kind != Kind::Copy && !choosing) return true;
        int n = argumentCount(v);
        for (int i = step.kind == Kind::Copy ? n : 2; i <= n; i += 2) {
            if (carriesFlag(v[i].reg)) return false;
        }
        if (choosing && step.hasDefault && carriesFlag(v[n].reg)) return false;
        return true;
    }
    // A constant, or the result of a step that may have copied one with its flag.
    bool carriesFlag(const Datum* reg) const {
        return reg->constant() || known_[numberOf(reg)] == Known::WrittenFlagged;
    }

    // The first n arguments, each present and a number; further ones are ignored.
    bool fixed(const CodeWord* v, int n) {
        for (int i = 1; i <= n; ++i) {
            if (!take(v[i].reg, 0)) return false;
        }
        return true;
    }

    // Every argument; max and min need at least one, else they give the plain empty value.
    bool all(const CodeWord* v, bool needsOne) {
        int i = 1;
        for (; v[i].reg != nullptr; ++i) {
            if (!take(v[i].reg, 0)) return false;
        }
        return !needsOne || i > 1;
    }

    // opAdd's walk: a leading code is a unary sign, and a code after an operand signs the next.
    bool addOperands(const CodeWord* v, Step& step) {
        step.kind = Kind::Add;
        const CodeWord* p = v + 1;
        int32_t sign = 0;
        if (code(p->reg, sign)) ++p;
        for (; p->reg != nullptr; ++p) {
            if (!take(p->reg, sign == kMinusSign ? 1 : 0)) return false;
            if (p[1].reg != nullptr && p[1].reg->type() == OperatorCode) {
                ++p;
                if (!code(p->reg, sign)) return false;
            }
        }
        return true;
    }

    // opMult's walk: the first operand, then pairs of a code and an operand while both are there.
    bool multOperands(const CodeWord* v, Step& step) {
        step.kind = Kind::Mult;
        if (!take(v[1].reg, 0)) return false;
        for (const CodeWord* p = v + 2; p[0].reg != nullptr && p[1].reg != nullptr; p += 2) {
            int32_t sign = 0;
            if (!code(p[0].reg, sign)) return false;
            if (!take(p[1].reg, sign == kDivideSign ? 1 : 0)) return false;
        }
        return true;
    }

    // opComp's walk: operand, code, operand, code, ...; each operand but the first carries the
    // sign of the code on its left.
    bool compOperands(const CodeWord* v, Step& step) {
        step.kind = Kind::Comp;
        if (v[1].reg == nullptr || v[2].reg == nullptr || v[3].reg == nullptr) {
            return true;  // no relation at all: the chain holds
        }
        if (!take(v[1].reg, 0)) return false;
        for (const CodeWord* p = v + 1; p[0].reg && p[1].reg && p[2].reg; p += 2) {
            int32_t sign = 0;
            if (!code(p[1].reg, sign)) return false;
            if (!take(p[2].reg, sign)) return false;
        }
        return true;
    }

    // builtinIf's walk: pairs of a condition and a value, then an unpaired default if there is one.
    bool ifOperands(const CodeWord* v, Step& step) {
        step.kind = Kind::If;
        int n = argumentCount(v);
        for (int i = 1; i <= n; ++i) {
            if (!take(v[i].reg, 0)) return false;
        }
        step.hasDefault = n >= 1 && (n - 1) % 2 == 0;
        return true;
    }

    ExprSlot& slot_;
    NumericPlan& plan_;
    Known* known_ = nullptr;  // by register number, in the plan's block
    // By register number, in the block, for a readable register: where the steps read it, the
    // value of the step that wrote it last, an input's value or a constant's place in the values.
    const double** current_ = nullptr;
    std::size_t stepCapacity_ = 0;
    std::size_t operandCapacity_ = 0;
    const double* final_ = nullptr;  // where the result is read once every step has run
    // The functions of sin and cos, once a step calls them.
    RealFunction sine_ = nullptr;
    RealFunction cosine_ = nullptr;
    bool callsOut_ = false;  // whether a step calls a function
    // The registers of the last steps counted, the latest last; -1 where none.
    static constexpr int kRecent = 4;
    int32_t recent_[kRecent] = {-1, -1, -1, -1};
};

NumericPlan::NumericPlan() = default;
NumericPlan::~NumericPlan() = default;

const BulkPlan* NumericPlan::bulkPlan() const {
    if (bulk_ == nullptr && built_) {
        // The bulk plan reads the steps with every input read at its copy.
        if (boundCount_ > 0) pointInputReads(nullptr, 0);
        try {
            bulk_ = std::make_unique<BulkPlan>(*this);
        } catch (...) {
            bulk_.reset();
        }
        if (boundCount_ > 0) pointInputReads(bindings_, boundCount_);
    }
    return bulk_.get();
}

bool NumericPlan::build(ExprSlot& slot) {
    bulk_.reset();
    built_ = false;
    inputReads_.clear();
    readsFound_ = false;
    bindings_ = nullptr;
    boundCount_ = 0;
    dropMachineCode();
    runner_ = &reloadAndRun;
    stepRunner_ = nullptr;
    settableCount_ = 0;
    variableCount_ = 0;
    stepCount_ = 0;
    operandCount_ = 0;
    Builder builder(slot, *this);
    built_ = builder.build();
    return built_;
}


// Out of the way of the steps: only the first calculation after a change of an input other than
// by a number setter comes here.
TARVENIX_OUT_OF_LINE int32_t NumericPlan::reloadAndRun(const NumericPlan& plan,
                                                           double* output, int32_t id,
                                                           Otherwise otherwise) {
    for (uint32_t k = 0; k < plan.variableCount_; ++k) {
        const Input& input = plan.inputs_[k];
        if (input.reg->type() == Real) {
            input.value = input.reg->real();
        } else if (input.reg->type() == Integer) {
            input.value = input.reg->integer();
        } else {
            return otherwise(id, output);
        }
    }
    plan.runner_ = plan.stepRunner_;
    plan.settableCount_ = plan.boundCount_ > 0 ? 0 : plan.variableCount_;
    return plan.stepRunner_(plan, output, id, otherwise);
}

void NumericPlan::prepareBindings() {
    if (readsFound_) return;
    auto note = [this](const double*& field) {
        std::uintptr_t at = reinterpret_cast<std::uintptr_t>(field);
        std::uintptr_t first = reinterpret_cast<std::uintptr_t>(inputs_);
        std::uintptr_t end = reinterpret_cast<std::uintptr_t>(inputs_ + variableCount_);
        if (field == nullptr || at < first || at >= end) return;
        uint32_t var = static_cast<uint32_t>((at - first) / sizeof(Input));
        if (field == &inputs_[var].value) inputReads_.push_back({&field, var});
    };
    for (int32_t j = 0; j < stepCount_; ++j) {
        note(steps_[j].a);
        note(steps_[j].b);
        note(steps_[j].c);
        if (endsSteps(steps_[j].kind)) break;
    }
    for (int32_t k = 0; k < operandCount_; ++k) note(operands_[k].value);
    readsFound_ = true;
}

void NumericPlan::pointInputReads(const Binding* bindings, uint32_t count) const {
    for (const InputRead& read : inputReads_) *read.field = &inputs_[read.var].value;
    for (uint32_t k = 0; k < count; ++k) {
        uint32_t var = static_cast<uint32_t>(bindings[k].var);
        for (const InputRead& read : inputReads_) {
            if (read.var == var) *read.field = bindings[k].where;
        }
    }
}

void NumericPlan::bind(const Binding* bindings, uint32_t count) {
    pointInputReads(bindings, count);
    bindings_ = bindings;
    boundCount_ = count;
    inputsChanged();
}

// The address as a number, so that places in different parts of the plan's block compare.
bool NumericPlan::mayBeNaN(const double* value) const {
    auto address = [](const void* p) { return reinterpret_cast<std::uintptr_t>(p); };
    std::uintptr_t at = address(value);
    if (at >= address(inputs_) && at < address(inputs_ + variableCount_)) return true;
    if (at >= address(steps_) && at < address(steps_ + stepCount_)) {
        switch (stepRow(steps_[(at - address(steps_)) / sizeof(Step)].kind).base) {
            case Kind::Comp: case Kind::CompBinary: case Kind::Less: case Kind::LessEqual:
            case Kind::Greater: case Kind::GreaterEqual: case Kind::Equal: case Kind::NotEqual:
            case Kind::Not: case Kind::And: case Kind::Or: case Kind::And2: case Kind::Or2:
                return false;
            default: return true;
        }
    }
    return !std::isfinite(*value);  // a constant
}

// The kinds that only copy, decide, call a function with its arguments in their places, or
// subtract or divide one operand by another (0+a and 0-a reading one operand) need no look;
// every other kind adds or multiplies its operands (the fused ones a, b and c too), where two of
// them that may be NaN, but the same place read twice, could meet.
bool NumericPlan::nanResultsExact() const {
    for (int32_t j = 0; j < stepCount_; ++j) {
        const Step& step = steps_[j];
        switch (stepRow(step.kind).base) {
            case Kind::Comp: case Kind::CompBinary: case Kind::Less: case Kind::LessEqual:
            case Kind::Greater: case Kind::GreaterEqual: case Kind::Equal: case Kind::NotEqual:
            case Kind::Not: case Kind::And: case Kind::Or: case Kind::And2: case Kind::Or2:
            case Kind::If: case Kind::IfElse: case Kind::Copy: case Kind::Max: case Kind::Min:
            case Kind::Max2: case Kind::Min2: case Kind::Pow: case Kind::Mod: case Kind::Log:
            case Kind::LogBase: case Kind::Function: case Kind::Sqrt: case Kind::Abs:
            case Kind::SinCos: case Kind::CosSin: case Kind::Held: case Kind::End:
            case Kind::EndOnLast: case Kind::AddPM: case Kind::AddMM: case Kind::Minus:
            case Kind::Divide:
                continue;
            default: break;
        }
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

// What calculate has its runner do without a number: nothing, leaving its kNoNumber.
int32_t NumericPlan::declined(int32_t, double*) { return 1; }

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
        return a + b;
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

#define TARVENIX_MEANING(kind)                                                     \
    template <>                                                                    \
    TARVENIX_STEP_INLINE double stepValue<Kind::kind>(                             \
        [[maybe_unused]] const Step& step, [[maybe_unused]] double x,              \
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
TARVENIX_MEANING(Mult3) { return multiplyThree(step); }
TARVENIX_MEANING(Square) { return *step.a * *step.a; }
TARVENIX_MEANING(Sum3C) { return ((0.0 + *step.a) + *step.b) + x; }
TARVENIX_MEANING(SumMinusC) { return ((0.0 + *step.a) + *step.b) - x; }
TARVENIX_MEANING(Pow) { return runtimePow(*step.a, *step.b); }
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
TARVENIX_MEANING(Max) { return foldMax(step); }
TARVENIX_MEANING(Min) { return foldMin(step); }
TARVENIX_MEANING(Max2) { return *step.b > *step.a ? *step.b : *step.a; }
TARVENIX_MEANING(Min2) { return minOfTwo(*step.a, *step.b); }
TARVENIX_MEANING(MultiplyAdd) { return (*step.b * *step.a) + *step.c; }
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

StepCall stepCallOf(StepKind kind) { return kStepCalls[static_cast<std::size_t>(kind)]; }

template <NumericPlan::Kind K>
TARVENIX_OUT_OF_LINE int32_t NumericPlan::runOne(const NumericPlan& plan, double* output,
                                                 int32_t id, Otherwise otherwise) {
    const Step& step = *plan.steps_;
    step.value = stepValue<K>(step, 0.0, plan);
    return deliver(plan, step.value, output, id, otherwise);
}

NumericPlan::Runner NumericPlan::singleRunner(Kind kind) {
    static constexpr Runner kRunners[] = {
#define TARVENIX_SINGLE_Many(name) nullptr,
#define TARVENIX_SINGLE_One(name) &runOne<Kind::name>,
#define TARVENIX_SINGLE(name, reads, calls, flow, machine, bulk, base, last, alone) \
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

// Each kind's code is one case, from PLAN_CASE to PLAN_NEXT: with GCC and Clang every step
// jumps straight to the code of the next (labels as values, their extension); elsewhere one
// switch in a loop dispatches.
#if defined(__GNUC__)
#define TARVENIX_PLAN_THREADED 1
#define PLAN_CASE(kind) kind##Step:
// The dispatch is kept to the jump alone, each kind loading its own operands, so that the
// compiler can give the kinds jumps of their own rather than merge them into one.
#define PLAN_DISPATCH() goto* step->code
#define PLAN_NEXT()        \
    step->value = x;       \
    ++step;                \
    PLAN_DISPATCH()
#else
#define TARVENIX_PLAN_THREADED 0
#define PLAN_CASE(kind) case Kind::kind:
#define PLAN_NEXT() break
#endif

// The case of each kind by its flow: its value, then the next step; its choice, or the end of
// the calculation where it declines (the plain empty value). The kinds that stop are written in
// runSteps itself.
#define TARVENIX_PLAN_RUN_Next(kind)                                  \
    PLAN_CASE(kind) {                                                 \
        x = runnerValue<Kind::kind, CallsOut>(*step, x, plan);        \
        PLAN_NEXT();                                                  \
    }
#define TARVENIX_PLAN_RUN_MayStop(kind)                               \
    PLAN_CASE(kind) {                                                 \
        const Operand* chosen = stepChoice<Kind::kind>(*step, plan);  \
        if (chosen == nullptr) {                                      \
            return otherwise(id, output);                             \
        }                                                             \
        x = *chosen->value;                                           \
        PLAN_NEXT();                                                  \
    }
#define TARVENIX_PLAN_RUN_Stop(kind)
#define TARVENIX_PLAN_RUN(name, reads, calls, flow, ...) TARVENIX_PLAN_RUN_##flow(name)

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
TARVENIX_OUT_OF_LINE int32_t NumericPlan::runSteps(const NumericPlan& plan, double* output,
                                                   int32_t id, Otherwise otherwise) {
    if (plan.countTowardsMachineCode()) [[unlikely]] {
        return plan.stepRunner_(plan, output, id, otherwise);
    }
    const Step* step = plan.steps_;
    double x = 0.0;
#if TARVENIX_PLAN_THREADED
#define TARVENIX_PLAN_LABEL(kind, ...) &&kind##Step,
    static void* const kLabels[] = {TARVENIX_STEP_KINDS(TARVENIX_PLAN_LABEL)};
#undef TARVENIX_PLAN_LABEL
    if (step->code == nullptr) {
        for (Step* s = plan.steps_;; ++s) {
            s->code = kLabels[static_cast<int>(s->kind)];
            if (endsSteps(s->kind)) break;
        }
    }
    PLAN_DISPATCH();
#else
    for (;; ++step) {
        switch (step->kind) {
#endif
            TARVENIX_STEP_KINDS(TARVENIX_PLAN_RUN)
            PLAN_CASE(End) return deliver(plan, *step->a, output, id, otherwise);
            PLAN_CASE(EndOnLast) return deliver(plan, x, output, id, otherwise);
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

void NumericPlan::setCalculationsBeforeMachineCode(int32_t count) {
    calculationsBeforeMachineCode.store(kExecutableMemory ? std::max(count, 0) : 0,
                                        std::memory_order_relaxed);
}

}  // namespace tarvenix
