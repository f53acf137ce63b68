// Step kinds: how the plan builder settles the kind of a step from its operands and the steps
// around it, each rule over the steps alone.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>

#include "builtins/numeric.h"
#include "execution/plan_step.h"

namespace tarvenix {

// The kind of one comparison by the sign of its code, with its truths in holds.
StepKind comparisonOf(int32_t sign, bool (&holds)[4]);
// A division by a constant divisor that is a power of two with a normal reciprocal becomes
// Scale, a product by that reciprocal; any other is left as it is.
void scaleByReciprocal(PlanStep& step, PlanOperand& divisor);
// Pairs each sine with the cosine of the same operand among the next steps, or the reverse,
// where one call of sincos gives what the two give.
void pairSinesAndCosines(PlanStep* steps, int32_t count, RealFunction sine, RealFunction cosine);
// Whether pairSinesAndCosines may pair them on this system: one call of sincos gives, to the
// bit, what sin and cos give where the C library is GNU's, which computes sin and cos of an
// argument in sincos by the same code, branch for branch, as sin and cos compute each;
// elsewhere the plan keeps the two calls.
constexpr bool pairsSinesAndCosines() {
#if defined(__GLIBC__)
    return true;
#else
    return false;
#endif
}

namespace stepkinds {

// The tables of the rules below, derived from the rows of the kinds.
// The kinds that take an operand from where the steps hand on the result of the step
// before, rather than from that step: by kind, the kind to become when the first operand is
// that result, the second (which a two-operand kind prefers) or the third, from the rows of
// the table whose last is OnA, OnB or OnC. End stands for none.
struct LastResultKinds {
    StepKind kind, onA, onB, onC;
};
constexpr std::array<LastResultKinds, kStepKindCount> lastResultKindsByKind() {
    std::array<LastResultKinds, kStepKindCount> byKind{};
    for (std::size_t k = 0; k < kStepKindCount; ++k) {
        byKind[k] = {static_cast<StepKind>(k), StepKind::End, StepKind::End, StepKind::End};
    }
    for (std::size_t k = 0; k < kStepKindCount; ++k) {
        const StepRow& row = kStepRows[k];
        LastResultKinds& line = byKind[static_cast<std::size_t>(row.base)];
        const StepKind kind = static_cast<StepKind>(k);
        if (row.last == LastValue::OnA) line.onA = kind;
        if (row.last == LastValue::OnB) line.onB = kind;
        if (row.last == LastValue::OnC) line.onC = kind;
    }
    return byKind;
}

// By kind, twoOperandForm of it.
constexpr std::array<StepKind, kStepKindCount> twoOperandFormsByKind() {
    std::array<StepKind, kStepKindCount> forms{};
    for (std::size_t k = 0; k < kStepKindCount; ++k) forms[k] = static_cast<StepKind>(k);
    for (std::size_t k = 0; k < kStepKindCount; ++k) {
        const StepRow& row = kStepRows[k];
        const auto base = static_cast<std::size_t>(row.base);
        if (base != k && row.reads == StepReads::AB && row.last == LastValue::No) {
            forms[base] = static_cast<StepKind>(k);
        }
    }
    return forms;
}

}  // namespace stepkinds

// Add3 by its signs: as v * 1 is v and x + v * -1 is x - v to the bit, the signs that are
// plain add and subtract without the factors.
inline StepKind additionOfThree(const PlanOperand* o) {
    if (o[0].sign != 0 || o[1].sign != 0) return StepKind::Add3;
    return o[2].sign == 0 ? StepKind::Sum3 : StepKind::SumMinus;
}

// The kind of two operands a fold of two operands becomes where it is a plain one (Log, And,
// Or, Max, Min: the rows whose base it is); the kind itself for any other.
inline StepKind twoOperandForm(StepKind kind) {
    static constexpr std::array<StepKind, kStepKindCount> forms =
        stepkinds::twoOperandFormsByKind();
    return forms[static_cast<std::size_t>(kind)];
}

// The kind a step becomes where one of its own operands is the value of last, the step before.
inline void onLastResult(PlanStep& step, const PlanOperand* own, const PlanStep& last) {
    static constexpr std::array<stepkinds::LastResultKinds, kStepKindCount> byKind =
        stepkinds::lastResultKindsByKind();
    const stepkinds::LastResultKinds& line = byKind[static_cast<std::size_t>(step.kind)];
    const double* value = &last.value;
    if (step.count == 2 && line.onB != StepKind::End && own[1].value == value) {
        step.kind = line.onB;
    } else if (step.count <= 2 && line.onA != StepKind::End && own[0].value == value) {
        step.kind = line.onA;
    } else if (step.count == 3 && line.onC != StepKind::End && own[2].value == value) {
        step.kind = line.onC;
    }
}

}  // namespace tarvenix
