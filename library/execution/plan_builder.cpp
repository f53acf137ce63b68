// Plan builder: the roads by which the calls of a compiled slot become the steps of its numeric
// plan, each call in one go where its shape is a common one and by the general road otherwise.
#include "execution/plan_builder.h"

#include <algorithm>
#include <cmath>
#include <memory>
#include <new>
#include <span>
#include <type_traits>

#include "execution/bulk_plan.h"
#include "execution/executable_memory.h"
#include "execution/step_kinds.h"
#include "values/runtime_math.h"

namespace tarvenix {

namespace {

using Id = BuiltinId;
using Kind = StepKind;

}  // namespace

// Turns the slot's calls into steps in the scratch room, then has keep copy them into the plan's
// own block. False at any point means the slot does not qualify. The order counts: the input
// registers are marked before any call is walked, so that a call writing one is refused, and the
// end is appended before finish, which counts it among the steps.
inline bool NumericPlan::Builder::build() {
    if (!slot_.compiled()) return false;
    allocate();
    bool textInput = false;
    int32_t count = slot_.registerCount;
    for (int32_t k = 0; k < slot_.variables.count(); ++k) {
        int32_t r = slot_.variables.at(k).value.asInteger();
        // Each record has a register of its own, which the plan reads in the record's input.
        if (r < 2 || r >= count || slot_.registers[r].constant()) return false;
        // Two records over one register would each have a copy of their own, and current_ can
        // point at one of them only, so a number set through the other record would not reach the
        // steps.
        if (known_[r] == Known::Input) return false;
        known_[r] = Known::Input;
        // The 0.0 is no value to calculate with: the runner set before the build is reloadAndRun,
        // so the first calculation fills the copies from the registers.
        new (&plan_.inputs_[k]) Input{&slot_.registers[r], 0.0};
        new (&current_[r]) const double*(&plan_.inputs_[k].value);
        // A text in an input register keeps the setters closed after the build, since a setter
        // replaces the register's content as a number without freeing anything.
        if (slot_.registers[r].type() == Text) textInput = true;
    }
    // A call is laid out as its callback, the link to the next call, the target and then the
    // arguments up to a null. A null callback ends the chain, and its node holds the register of
    // the result where a call has its target.
    const CodeWord* node = slot_.pseudocode;
    for (; node[0].callback != nullptr; node = node[1].next) {
        if (!addStep(node[0].callback->id, node + 2)) return false;
    }
    if (node[2].reg == nullptr || knownAt(numberOf(node[2].reg)) == Known::Unusable) return false;
    if (!appendEnd()) return false;
    // Set before finish, which compares it with the first step's value to tell whether a plan of
    // one step gives the result itself. It may also point at an input or a constant, when the
    // formula calculates nothing.
    final_ = current_[numberOf(node[2].reg)];
    finish();
    plan_.settableCount_ = textInput ? 0 : plan_.variableCount_;
    // The end holds the result as its a, so that no step needs the plan itself.
    Step& end = plan_.steps_[plan_.stepCount_ - 1];
    end.operands = plan_.operands_;  // none, at the first place, as for any step without
    end.a = final_;
    // The count includes the end, so the last calculating step is at stepCount_ - 2: with two
    // steps and the end it is 3, and the step looked at is steps_[1].
    if (plan_.stepCount_ >= 2 && final_ == &plan_.steps_[plan_.stepCount_ - 2].value) {
        end.kind = Kind::EndOnLast;
    }
    // Comes last because it moves every pointer, end.a among them; one set after it from current_
    // or final_ would still point into the scratch, which the next build overwrites.
    keep();
    return true;
}

// The parts in the block: the constants, the steps, the operands and the inputs, as many as were
// made; every pointer into a part of the scratch moves with it.
inline void NumericPlan::Builder::keep() {
    static_assert(std::is_trivially_copyable_v<Step> && std::is_trivially_copyable_v<Operand> &&
                  std::is_trivially_copyable_v<Input>);
    const std::size_t constants = static_cast<std::size_t>(constantCount_);
    const std::size_t steps = static_cast<std::size_t>(plan_.stepCount_);
    const std::size_t inputs = plan_.variableCount_;
    // Counted anew rather than taken from operandCount_: most of the room's operands may belong to
    // steps that read their values through a, b and c alone, or to steps dropped by a fusion.
    std::size_t operands = 0;
    for (const Step& step : std::span(plan_.steps_, steps)) {
        if (keepsOperands(step.kind)) operands += static_cast<std::size_t>(step.count);
    }
    std::size_t bytes = constants * sizeof(double) + steps * sizeof(Step) +
                        operands * sizeof(Operand) + inputs * sizeof(Input);
    // The block is kept while the plan fills at least half of it: one of 1000 bytes serves a plan
    // of 500 to 1000 bytes, while 499 or 1001 bytes get a block of their own.
    if (bytes > plan_.storageBytes_ || bytes < plan_.storageBytes_ / 2) {
        plan_.storage_.reset(new std::byte[bytes]);
        plan_.storageBytes_ = bytes;
    }
    // The old places are noted before the plan's pointers change; the steps and operands copied
    // below still point into them until move translates each pointer.
    const Parts from{plan_.values_, plan_.steps_, plan_.operands_, plan_.inputs_};
    std::byte* at = plan_.storage_.get();
    const Parts to{carve<double>(at, constants), carve<Step>(at, steps),
                   carve<Operand>(at, operands), carve<Input>(at, inputs)};
    std::copy_n(from.values, constants, to.values);
    std::copy_n(from.steps, steps, to.steps);
    std::copy_n(from.inputs, inputs, to.inputs);
    const Move move(from, to, inputs);
    Operand* next = to.operands;
    for (Step& step : std::span(to.steps, steps)) {
        step.a = move(step.a);
        step.b = move(step.b);
        step.c = move(step.c);
        // A partner is another step, so it keeps its index: a partner at steps[4] of the scratch
        // becomes steps[4] of the block.
        if (step.partner != nullptr) step.partner = to.steps + (step.partner - from.steps);
        // Still the operands in the scratch, as the step was copied byte for byte; it has to be
        // read before the next line points the step at its new place.
        const Operand* own = step.operands;
        step.operands = next;  // none, at the next place, for a step that keeps none
        if (!keepsOperands(step.kind)) {
            step.count = 0;
            continue;
        }
        for (const Operand& o : std::span(own, static_cast<std::size_t>(step.count))) {
            *next = o;
            next->value = move(o.value);
            ++next;
        }
    }
    plan_.values_ = to.values;
    plan_.steps_ = to.steps;
    plan_.operands_ = to.operands;
    plan_.inputs_ = to.inputs;
    plan_.operandCount_ = static_cast<int32_t>(operands);
}

// Takes one room for all the parts at their upper bounds, so that nothing grows while the calls
// are walked. The parts are carved without padding, which is why those of the strictest alignment
// come first and the marks, counted as one byte each, come last; a new part has to keep that order
// and be added to the sum of bytes.
inline void NumericPlan::Builder::allocate() {
    std::size_t count = static_cast<std::size_t>(slot_.registerCount);
    std::size_t words = static_cast<std::size_t>(slot_.pseudocodeLength);
    // A call takes at least three words (callback, link and target), and the 1 leaves room for the
    // end: 30 words give room for 11 steps. An operand takes a word of its own, so the count of
    // words bounds the operands.
    stepCapacity_ = words / 3 + 1;
    operandCapacity_ = words;
    std::size_t inputs = static_cast<std::size_t>(slot_.variables.count());
    std::size_t bytes = count * sizeof(double) + stepCapacity_ * sizeof(Step) +
                        operandCapacity_ * sizeof(Operand) + inputs * sizeof(Input) +
                        count * sizeof(const double*) + count;
    std::byte* at = scratch_.room(bytes);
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

// Hands out the next n elements and moves at past them. It neither aligns nor constructs, so the
// caller answers for the order of the parts and writes an element before reading it.
template <typename T>
T* NumericPlan::Builder::carve(std::byte*& at, std::size_t n) {
    T* part = reinterpret_cast<T*>(at);
    at += n * sizeof(T);
    return part;
}

inline bool NumericPlan::Builder::appendEnd() {
    if (static_cast<std::size_t>(plan_.stepCount_) >= stepCapacity_) return false;
    new (&plan_.steps_[plan_.stepCount_++]) Step{.kind = Kind::End};
    return true;
}

// Settles how the finished steps will run. The order matters: the single runner depends on
// nanResults_, and the step runner on the count that a plan of one step sets back to 0.
inline void NumericPlan::Builder::finish() {
    // Of the kinds that call a function only Function turns into others, which call too.
    if (pairsSinesAndCosines() && sine_ != nullptr && cosine_ != nullptr) {
        pairSinesAndCosines(plan_.steps_, plan_.stepCount_, sine_, cosine_);
    }
    plan_.nanResults_ = plan_.nanResultsExact();
    plan_.stepsRunner_ = stepsRunner(callsOut_);
    // The plan's own count holds only when it is not negative and the platform has executable
    // memory; otherwise the process-wide setting decides.
    plan_.untilTranslated_ = plan_.calculationsBefore_ < 0 || !kExecutableMemory
                                 ? calculationsBeforeMachineCode()
                                 : plan_.calculationsBefore_;
    const Runner single = singleRunner(plan_.steps_[0].kind, plan_.nanResults_);
    // Two steps are one calculating step and the end. The result must also be that step's value,
    // since a formula may calculate something and yet give an input or a constant.
    if (plan_.stepCount_ == 2 && final_ == &plan_.steps_[0].value && single != nullptr) {
        plan_.stepsRunner_ = single;
        plan_.untilTranslated_ = 0;  // one step: nothing to gain
    }
    plan_.stepRunner_ = plan_.untilTranslated_ > 0 ? countingRunner(callsOut_) : plan_.stepsRunner_;
}

// Whether the operand is a constant known to differ from value, the sign of zero included: 0.0 ==
// -0.0 holds, so the sign bits are compared too. A NaN constant differs from everything. Inputs
// and results of steps give false, as their values change between calculations.
inline bool NumericPlan::Builder::constantOtherThan(const Operand& o, double value) const {
    if (known_[o.number] != Known::Number) return false;
    double x = *o.value;
    return x != value || std::signbit(x) != std::signbit(value);
}

// A sum is -0.0 only when both operands are, and a - b only when a is -0.0 and b is 0.0. Where a
// constant rules that case out, the plain Plus or Minus serves; otherwise the kind that keeps the
// signs in view is taken. So x + 2 becomes Plus and x + y AddPP, while x - 0.0 stays AddPM, its
// constant being the very one that does not rule the case out.
inline Kind NumericPlan::Builder::additionOf(const Operand& a, const Operand& b) const {
    if (a.sign != 0) return b.sign != 0 ? Kind::AddMM : Kind::AddMP;
    bool exactA = constantOtherThan(a, -0.0);
    if (b.sign == 0) return exactA || constantOtherThan(b, -0.0) ? Kind::Plus : Kind::AddPP;
    return exactA || constantOtherThan(b, 0.0) ? Kind::Minus : Kind::AddPM;
}

// Gives a step of two operands from the general road the kind that its signs call for. For a
// comparison b.sign is the operator's code rather than 0 or 1, and comparisonOf also fills
// step.holds.
inline void NumericPlan::Builder::specialise(Step& step, const Operand& a, const Operand& b) {
    if (step.kind == Kind::Add) {
        step.kind = additionOf(a, b);
    } else if (step.kind == Kind::Mult) {
        step.kind = b.sign != 0 ? Kind::Divide : Kind::Multiply;
    } else if (step.kind == Kind::Comp) {
        step.kind = comparisonOf(b.sign, step.holds);
    } else {
        step.kind = twoOperandForm(step.kind);
    }
}

// Only a constant divisor has a value that can be judged while building; an input or the result of
// a step may be another number at each calculation.
inline void NumericPlan::Builder::scaleByConstant(Step& step, Operand& divisor) const {
    if (known_[divisor.number] == Known::Number) scaleByReciprocal(step, divisor);
}

// Makes register r readable as the value of step. Steps made earlier keep the pointer they took,
// so a temporary may be written again without disturbing them. The target has to be set by then,
// as it tells a flagged write; a register once written flagged takes no unflagged write, and the
// build fails. The newest register stands last in recent_, for fused.
inline bool NumericPlan::Builder::written(int32_t r, const Step& step) {
    bool flagged = step.target != nullptr;
    if (known_[r] == Known::WrittenFlagged && !flagged) return false;
    known_[r] = flagged ? Known::WrittenFlagged : Known::Written;
    new (&current_[r]) const double*(&step.value);
    for (int k = 0; k + 1 < kRecent; ++k) recent_[k] = recent_[k + 1];
    recent_[kRecent - 1] = r;
    return true;
}

// Turns the root of a sum of two or three squares into one step, called while the root is made but
// not yet counted. For sqrt(x*x + y*y) the counted steps are x*x, y*y and their sum; the first
// becomes Hypot with a = x and b = y, and the count falls from 3 to 1. The sum has to read the
// squares in their order, directly before it.
inline bool NumericPlan::Builder::fuseRoot(int32_t r) {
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

// Folds a sum into the product right before it, so that x*y + 2 becomes one MultiplyAdd with c =
// 2. c is the operand of the sum that is not the product: b when the sum read the last result as
// its a, else a. A Square serves too, as its a and b are the same place.
inline bool NumericPlan::Builder::fuseProductSum(const Step& sum, int32_t r) {
    const int32_t n = plan_.stepCount_;
    if (n < 1) return false;
    Step& product = plan_.steps_[n - 1];
    if (product.kind != Kind::Multiply && product.kind != Kind::Square) return false;
    product.c = sum.kind == Kind::PlusA ? sum.b : sum.a;
    product.kind = Kind::MultiplyAdd;
    return fused(r, product, 1);
}

// Replaces the last count steps by root, which already stands in the place of the first of them.
// The values between no longer exist, so their registers become unusable and a later call that
// reads one fails the build. Marking them comes before written, because r may be one of those
// registers and must end up readable.
inline bool NumericPlan::Builder::fused(int32_t r, Step& root, int32_t count) {
    for (int k = kRecent - count; k < kRecent; ++k) {
        if (recent_[k] >= 0) known_[recent_[k]] = Known::Unusable;
        recent_[k] = -1;
    }
    plan_.stepCount_ -= count - 1;
    return written(r, root);
}

// Picks the road for one call by its shape, the common ones first. Once a shape matches, its road
// decides: a false from it fails the whole build rather than passing the call on to addGeneral.
inline bool NumericPlan::Builder::addStep(BuiltinId id, const CodeWord* v) {
    const Datum* target = v[0].reg;
    if (target == nullptr) return false;
    int32_t r = numberOf(target);
    if (r < 2 || known_[r] == Known::Number || known_[r] == Known::Input) return false;
    // A constant that no step has read yet is still unseen, so it has to be recognised here to
    // refuse a call that writes to it.
    if (known_[r] == Known::Unseen && numericConstant(r)) return false;
    // Checked once for all the roads, which make their step at steps_[stepCount_] without looking
    // again.
    if (static_cast<std::size_t>(plan_.stepCount_) >= stepCapacity_) return false;
    switch (binaryWalk(id, v)) {
        case Walk::Add:
            return addBinary<Walk::Add>(v, r);
        case Walk::Mult:
            return addBinary<Walk::Mult>(v, r);
        case Walk::Comp:
            return addBinary<Walk::Comp>(v, r);
        case Walk::None:
            break;
    }
    if (v[1].reg != nullptr && v[2].reg == nullptr) {
        if (RealFunction function = realFunctionOf(id)) {
            return addFunction(id, function, v[1].reg, r);
        }
    }
    switch (ternaryWalk(id, v)) {
        case Walk::Add:
            return addTernary<Walk::Add>(v, r);
        case Walk::Mult:
            return addTernary<Walk::Mult>(v, r);
        case Walk::Comp:  // no three-operand road
        case Walk::None:
            break;
    }
    int32_t n = 0;
    if (Kind plain = plainKindOf(id, v, n); plain != Kind::End) {
        return addPlain(plain, v, n, r);
    }
    return addGeneral(id, v, r);
}

// Takes a call of any length or layout. The kind is narrowed in stages, each relying on the one
// before: the signs turn Mult into Divide before a constant divisor is looked for, and flag comes
// after onLastResult, since it goes by the base of the final kind, but before written, which reads
// the target it sets.
TARVENIX_OUT_OF_LINE bool NumericPlan::Builder::addGeneral(BuiltinId id, const CodeWord* v,
                                                           int32_t r) {
    // Made in its place in the block; it counts once it is complete.
    Step& step = *new (&plan_.steps_[plan_.stepCount_]) Step{};
    step.first = plan_.operandCount_;
    if (!operands(id, v, step)) return false;
    // Asked before written marks r, as r may also be one of the registers the call copies from.
    bool flagged = !copiesUnflagged(step, v);
    step.count = plan_.operandCount_ - step.first;
    const Operand* own = plan_.operands_ + step.first;
    // The fields the calculation reads: the operands stay where they are once taken.
    step.operands = own;
    if (step.count >= 1) step.a = own[0].value;
    if (step.count >= 2) step.b = own[1].value;
    if (step.count >= 3) step.c = own[2].value;
    if (step.count == 2) specialise(step, own[0], own[1]);
    if (step.kind == Kind::Divide) scaleByConstant(step, plan_.operands_[step.first + 1]);
    if (step.count == 1 && step.kind == Kind::Add) {
        step.kind = own[0].sign != 0 ? Kind::Negate : Kind::Add1;
    }
    if (step.count == 3 && step.kind == Kind::Add) {
        step.kind = additionOfThree(own);
    }
    if (step.count == 3 && step.kind == Kind::Mult) step.kind = Kind::Mult3;
    if (step.count == 3 && step.kind == Kind::If && step.hasDefault) step.kind = Kind::IfElse;
    if (plan_.stepCount_ > 0) onLastResult(step, own, plan_.steps_[plan_.stepCount_ - 1]);
    // Compares the places, not the numbers: x*x is a square, while x*y stays a product even when
    // both hold 3 at the moment.
    if (step.kind == Kind::Multiply && own[0].value == own[1].value) step.kind = Kind::Square;
    if (flagged) flag(step, r);
    callsOut_ = callsOut_ || callsOut(step.kind);
    ++plan_.stepCount_;
    return written(r, step);
}

// The functions of a sine and a cosine are remembered because finish pairs them only once both
// have been met.
void NumericPlan::Builder::setFunction(Step& step, BuiltinId id, RealFunction function) {
    step.kind = id == Id::Sqrt ? Kind::Sqrt : id == Id::Abs ? Kind::Abs : Kind::Function;
    step.function = function;
    if (id == Id::Sin) sine_ = function;
    if (id == Id::Cos) cosine_ = function;
}

inline bool NumericPlan::Builder::addFunction(BuiltinId id, RealFunction function, const Datum* reg,
                                              int32_t r) {
    int32_t a = numberOf(reg);
    // knownAt has to come before current_[a] is read, as the first look at a register is what
    // gives it a place to read.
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
    // onLastResult gives SqrtA to a root of the step just before, the one case where a sum of
    // squares can stand there. After a fusion this step is simply not counted, and the next call
    // writes over it.
    if (step.kind == Kind::SqrtA && fuseRoot(r)) return true;
    callsOut_ = callsOut_ || callsOut(step.kind);
    ++plan_.stepCount_;
    return written(r, step);
}

// Handles an operand, an operator and an operand, at v[1] to v[3]. The kind is settled in the
// order that the fusions need: first by the signs, then by whether an operand is the last result,
// and only then as a square or as a sum that joins the product before it.
template <Walk W>
inline bool NumericPlan::Builder::addBinary(const CodeWord* v, int32_t r) {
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
    // A comparison keeps its operator's code as the sign; a sum or product keeps 1 for minus or
    // divide and 0 otherwise.
    int32_t signB = W == Walk::Comp ? sign : (sign == kMinusSign ? 1 : 0);
    new (&own[0]) Operand{current_[a], 0, a, 1.0};
    new (&own[1]) Operand{current_[b], signB, b, signB == 1 ? -1.0 : 1.0};
    Step& step = *new (&plan_.steps_[plan_.stepCount_]) Step{};
    step.first = first;
    step.count = 2;
    step.operands = own;
    step.a = own[0].value;
    step.b = own[1].value;
    if constexpr (W == Walk::Add) {
        step.kind = additionOf(own[0], own[1]);
    } else if constexpr (W == Walk::Mult) {
        step.kind = signB != 0 ? Kind::Divide : Kind::Multiply;
        if (step.kind == Kind::Divide) scaleByConstant(step, own[1]);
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

// Handles three operands with two operators: operand i is at v[2i + 1] and its operator at v[2i],
// the first having none. For a - b + c the signs are 0, 1 and 0. The operands are counted only
// once all three are readable.
template <Walk W>
inline bool NumericPlan::Builder::addTernary(const CodeWord* v, int32_t r) {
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
    step.kind = W == Walk::Add ? additionOfThree(own) : Kind::Mult3;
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

// Handles a call whose arguments are n plain values, one to three, without operators. The IfElse
// that arrives here has exactly a condition, a value and a default, hence hasDefault.
inline bool NumericPlan::Builder::addPlain(Kind kind, const CodeWord* v, int32_t n, int32_t r) {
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
    // With a constant exponent the power function can be chosen now, by its value; an exponent
    // that varies leaves the step without one.
    if (kind == Kind::Pow && known_[own[1].number] == Known::Number) {
        step.function = runtimePowerOf(*step.b);
    }
    if (plan_.stepCount_ > 0) onLastResult(step, own, plan_.steps_[plan_.stepCount_ - 1]);
    if (!copiesUnflagged(step, v)) flag(step, r);
    callsOut_ = callsOut_ || callsOut(step.kind);
    ++plan_.stepCount_;
    return written(r, step);
}

// Makes the step one that also copies from the slot's registers. Of the three kinds none says that
// an operand is the last result, so a kind that onLastResult set is given up here.
inline void NumericPlan::Builder::flag(Step& step, int32_t r) {
    step.target = &slot_.registers[r];
    // By the base, as the if of two values may read the last value.
    const Kind base = stepRow(step.kind).base;
    step.kind = base == Kind::IfElse ? Kind::IfElseFlagged
                : base == Kind::If   ? Kind::IfFlagged
                                     : Kind::CopyFlagged;
}

// Whether none of the values that the call may hand on carries a flag. A copy hands on its last
// argument; an if hands on the values at 2, 4 and so on, and the default at the end. For if(c1, x,
// c2, y, z) n is 5 and the registers looked at are 2, 4 and 5; conditions are not copied.
inline bool NumericPlan::Builder::copiesUnflagged(const Step& step, const CodeWord* v) const {
    const Kind base = stepRow(step.kind).base;  // the if of two values may read the last value
    bool choosing = base == Kind::If || base == Kind::IfElse;
    if (base != Kind::Copy && !choosing) return true;
    int n = argumentCount(v);
    for (int i = base == Kind::Copy ? n : 2; i <= n; i += 2) {
        if (carriesFlag(v[i].reg)) return false;
    }
    if (choosing && step.hasDefault && carriesFlag(v[n].reg)) return false;
    return true;
}

inline bool NumericPlan::Builder::carriesFlag(const Datum* reg) const {
    return reg->constant() || known_[numberOf(reg)] == Known::WrittenFlagged;
}

inline Walk NumericPlan::Builder::walkOf(BuiltinId id, bool comparisons) {
    switch (id) {
        case Id::Add:
            return Walk::Add;
        case Id::Mult:
            return Walk::Mult;
        case Id::Comp:
            return comparisons ? Walk::Comp : Walk::None;
        default:
            return Walk::None;
    }
}

// The registers are tested from left to right, so that the null ending the arguments stops the
// test before anything behind it is read. A sum that begins with an operator is left to the other
// roads.
inline Walk NumericPlan::Builder::binaryWalk(BuiltinId id, const CodeWord* v) {
    Walk walk = walkOf(id, true);
    if (walk == Walk::None) return walk;
    if (v[1].reg == nullptr || v[2].reg == nullptr || v[3].reg == nullptr) return Walk::None;
    if (v[4].reg != nullptr || v[2].reg->type() != OperatorCode) return Walk::None;
    if (walk == Walk::Add && v[1].reg->type() == OperatorCode) return Walk::None;
    return walk;
}

inline Walk NumericPlan::Builder::ternaryWalk(BuiltinId id, const CodeWord* v) {
    Walk walk = walkOf(id, false);
    if (walk == Walk::None) return walk;
    // In order, for the same reason as in binaryWalk: a shorter call stops at its closing null.
    for (int i = 1; i <= 5; ++i) {
        if (v[i].reg == nullptr) return Walk::None;
    }
    if (v[6].reg != nullptr) return Walk::None;
    if (v[2].reg->type() != OperatorCode || v[4].reg->type() != OperatorCode) return Walk::None;
    if (walk == Walk::Add && v[1].reg->type() == OperatorCode) return Walk::None;
    return walk;
}

// The kind for a call of one to three plain arguments, with their number in n; Kind::End stands
// for no such kind, and n then means nothing. The number decides as well as the function: a log of
// one argument is Log, of two LogBase. An if of two arguments, having no default, goes to the
// general road.
inline Kind NumericPlan::Builder::plainKindOf(BuiltinId id, const CodeWord* v, int32_t& n) {
    if (v[1].reg == nullptr) return Kind::End;
    n = 1;
    if (v[2].reg == nullptr) {
        switch (id) {
            case Id::Log:
                return Kind::Log;
            case Id::Not:
                return Kind::Not;
            default:
                return Kind::End;
        }
    }
    n = 2;
    if (v[3].reg == nullptr) {
        switch (id) {
            case Id::And:
                return Kind::And2;
            case Id::Or:
                return Kind::Or2;
            case Id::Max:
                return Kind::Max2;
            case Id::Min:
                return Kind::Min2;
            case Id::Pow:
                return Kind::Pow;
            case Id::Mod:
                return Kind::Mod;
            case Id::Log:
                return Kind::LogBase;
            default:
                return Kind::End;
        }
    }
    n = 3;
    if (id != Id::If || v[4].reg != nullptr) return Kind::End;
    return Kind::IfElse;
}

// A build starts from an empty plan: nothing of the last build is kept but its block.
bool NumericPlan::build(ExprSlot& slot, PlanScratch& scratch) {
    bulk_.reset();
    built_ = false;
    if (reads_ != nullptr) {
        // The fields point into steps of the last build, whose block this build may overwrite or
        // release. Clearing keeps the vectors' room for a later prepareBindings.
        reads_->fields.clear();
        reads_->of.clear();
        reads_->places.clear();
    }
    readsFound_ = false;
    boundCount_ = 0;
    dropMachineCode();
    // Stays the runner after a build that succeeds, so that the first calculation reads every
    // input from its register.
    runner_ = &reloadAndRun;
    stepRunner_ = nullptr;
    stepsRunner_ = nullptr;
    // Closed before the builder starts, so that after a build that fails the setters refuse every
    // index.
    settableCount_ = 0;
    variableCount_ = 0;
    stepCount_ = 0;
    operandCount_ = 0;
    Builder builder(slot, *this, scratch);
    built_ = builder.build();
    return built_;
}

}  // namespace tarvenix
