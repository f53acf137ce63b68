// Numeric functions: arithmetic, rounding, trigonometry, logarithms, random numbers, divisors, max and min.
#pragma once

#include "builtins/builtin.h"

namespace tarvenix {

void builtinMod(CodeWord* v);  // mod
void builtinAbs(CodeWord* v);  // abs
void builtinSign(CodeWord* v);  // sign
void builtinSqrt(CodeWord* v);  // sqrt
void builtinSin(CodeWord* v);  // sin
void builtinCos(CodeWord* v);  // cos
void builtinTg(CodeWord* v);  // tg
void builtinArcsin(CodeWord* v);  // arcsin
void builtinArccos(CodeWord* v);  // arccos
void builtinArctg(CodeWord* v);  // arctg
void builtinSh(CodeWord* v);  // sh
void builtinCh(CodeWord* v);  // ch
void builtinTh(CodeWord* v);  // th
void builtinExp(CodeWord* v);  // exp
void builtinLog(CodeWord* v);  // log
void builtinRand(CodeWord* v);  // rand
void builtinRound(CodeWord* v);  // round
void builtinUpround(CodeWord* v);  // upround
void builtinDnround(CodeWord* v);  // dnround
void builtinMinDiv(CodeWord* v);  // MinDiv
void builtinDnSimple(CodeWord* v);  // dnSimple
void builtinMax(CodeWord* v);  // max
void builtinMin(CodeWord* v);  // min

// The math function behind a real function of one argument (abs, sign, sqrt, the trigonometric
// and hyperbolic functions, exp and the roundings), or null for any other built-in.
using RealFunction = double (*)(double);
RealFunction realFunctionOf(BuiltinId id);

}  // namespace tarvenix
