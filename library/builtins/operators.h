// Operators: the built-ins of the ten operator groups.
#pragma once

#include <cstdint>

#include "builtins/builtin.h"

namespace tarvenix {

void opComma(CodeWord* v);  // *Comma
void opAssign(CodeWord* v);  // *Assign
void opOr(CodeWord* v);  // *Or
void opAnd(CodeWord* v);  // *And
void opNot(CodeWord* v);  // *Not
void opComp(CodeWord* v);  // *Comp
void opCon(CodeWord* v);  // *Con
void opAdd(CodeWord* v);  // *Add
void opMult(CodeWord* v);  // *Mult
void opPow(CodeWord* v);  // *Pow

// Whether the comparison sign of that token index holds for a compare() result, as in *Comp.
bool comparisonHolds(int32_t sign, int comparison);

}  // namespace tarvenix
