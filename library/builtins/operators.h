// Operators: the built-ins of the ten operator groups.
#pragma once

#include <cstdint>

#include "builtins/builtin.h"

namespace tarvenix {

void opComma(CodeWord* v, CallContext& context);   // *Comma
void opAssign(CodeWord* v, CallContext& context);  // *Assign
void opOr(CodeWord* v, CallContext& context);      // *Or
void opAnd(CodeWord* v, CallContext& context);     // *And
void opNot(CodeWord* v, CallContext& context);     // *Not
void opComp(CodeWord* v, CallContext& context);    // *Comp
void opCon(CodeWord* v, CallContext& context);     // *Con
void opAdd(CodeWord* v, CallContext& context);     // *Add
void opMult(CodeWord* v, CallContext& context);    // *Mult
void opPow(CodeWord* v, CallContext& context);     // *Pow

// Whether the comparison sign of that token index holds for a compare() result, as in *Comp.
bool comparisonHolds(int32_t sign, int comparison);

}  // namespace tarvenix
