// Numeric functions: arithmetic, rounding, trigonometry, logarithms, random numbers, divisors, max
// and min.
#pragma once

#include "builtins/builtin.h"

namespace tarvenix {

void builtinMod(CodeWord* v, CallContext& context);       // mod
void builtinAbs(CodeWord* v, CallContext& context);       // abs
void builtinSign(CodeWord* v, CallContext& context);      // sign
void builtinSqrt(CodeWord* v, CallContext& context);      // sqrt
void builtinSin(CodeWord* v, CallContext& context);       // sin
void builtinCos(CodeWord* v, CallContext& context);       // cos
void builtinTg(CodeWord* v, CallContext& context);        // tg
void builtinArcsin(CodeWord* v, CallContext& context);    // arcsin
void builtinArccos(CodeWord* v, CallContext& context);    // arccos
void builtinArctg(CodeWord* v, CallContext& context);     // arctg
void builtinSh(CodeWord* v, CallContext& context);        // sh
void builtinCh(CodeWord* v, CallContext& context);        // ch
void builtinTh(CodeWord* v, CallContext& context);        // th
void builtinExp(CodeWord* v, CallContext& context);       // exp
void builtinLog(CodeWord* v, CallContext& context);       // log
void builtinRand(CodeWord* v, CallContext& context);      // rand
void builtinRound(CodeWord* v, CallContext& context);     // round
void builtinUpround(CodeWord* v, CallContext& context);   // upround
void builtinDnround(CodeWord* v, CallContext& context);   // dnround
void builtinMinDiv(CodeWord* v, CallContext& context);    // MinDiv
void builtinDnSimple(CodeWord* v, CallContext& context);  // dnSimple
void builtinMax(CodeWord* v, CallContext& context);       // max
void builtinMin(CodeWord* v, CallContext& context);       // min

// The math function behind a real function of one argument (abs, sign, sqrt, the trigonometric
// and hyperbolic functions, exp and the roundings), or null for any other built-in.
using RealFunction = double (*)(double);
RealFunction realFunctionOf(BuiltinId id);

}  // namespace tarvenix
