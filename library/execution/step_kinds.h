// Step kinds: how the plan builder settles the kind of a step from its operands and the steps
// around it, each rule over the steps alone.
#pragma once

#include <cstdint>

#include "builtins/numeric.h"
#include "execution/plan_step.h"

namespace tarvenix {

// Add3 by its signs: Sum3 or SumMinus where they are plain add and subtract.
StepKind additionOfThree(const PlanOperand* o);
// The kind of one comparison by the sign of its code, with its truths in holds.
StepKind comparisonOf(int32_t sign, bool (&holds)[4]);
// A division by a constant divisor that is a power of two with a normal reciprocal becomes
// Scale, a product by that reciprocal; any other is left as it is.
void scaleByReciprocal(PlanStep& step, PlanOperand& divisor);
// The kind of two operands a fold of two operands becomes where it is a plain one (Log, And,
// Or, Max, Min: the rows whose base it is); the kind itself for any other.
StepKind twoOperandForm(StepKind kind);
// The kind a step becomes where one of its own operands is the value of last, the step before.
void onLastResult(PlanStep& step, const PlanOperand* own, const PlanStep& last);
// Pairs each sine with the cosine of the same operand among the next steps, or the reverse,
// where one call of sincos gives what the two give.
void pairSinesAndCosines(PlanStep* steps, int32_t count, RealFunction sine, RealFunction cosine);
// Whether pairSinesAndCosines may pair them on this system.
bool pairsSinesAndCosines();

}  // namespace tarvenix
