// Numeric functions: arithmetic, rounding, trigonometry, logarithms, random numbers, divisors, max and min.
#include "builtins/numeric.h"

namespace tarvenix {

// Placeholder until the family lands.
static void notYetAvailable(CodeWord* v, const char* message) { result(v).setError(message); }

void builtinMod(CodeWord* v) { notYetAvailable(v, "Function 'mod' is not yet available"); }
void builtinAbs(CodeWord* v) { notYetAvailable(v, "Function 'abs' is not yet available"); }
void builtinSign(CodeWord* v) { notYetAvailable(v, "Function 'sign' is not yet available"); }
void builtinSqrt(CodeWord* v) { notYetAvailable(v, "Function 'sqrt' is not yet available"); }
void builtinSin(CodeWord* v) { notYetAvailable(v, "Function 'sin' is not yet available"); }
void builtinCos(CodeWord* v) { notYetAvailable(v, "Function 'cos' is not yet available"); }
void builtinTg(CodeWord* v) { notYetAvailable(v, "Function 'tg' is not yet available"); }
void builtinArcsin(CodeWord* v) { notYetAvailable(v, "Function 'arcsin' is not yet available"); }
void builtinArccos(CodeWord* v) { notYetAvailable(v, "Function 'arccos' is not yet available"); }
void builtinArctg(CodeWord* v) { notYetAvailable(v, "Function 'arctg' is not yet available"); }
void builtinSh(CodeWord* v) { notYetAvailable(v, "Function 'sh' is not yet available"); }
void builtinCh(CodeWord* v) { notYetAvailable(v, "Function 'ch' is not yet available"); }
void builtinTh(CodeWord* v) { notYetAvailable(v, "Function 'th' is not yet available"); }
void builtinExp(CodeWord* v) { notYetAvailable(v, "Function 'exp' is not yet available"); }
void builtinLog(CodeWord* v) { notYetAvailable(v, "Function 'log' is not yet available"); }
void builtinRand(CodeWord* v) { notYetAvailable(v, "Function 'rand' is not yet available"); }
void builtinRound(CodeWord* v) { notYetAvailable(v, "Function 'round' is not yet available"); }
void builtinUpround(CodeWord* v) { notYetAvailable(v, "Function 'upround' is not yet available"); }
void builtinDnround(CodeWord* v) { notYetAvailable(v, "Function 'dnround' is not yet available"); }
void builtinMinDiv(CodeWord* v) { notYetAvailable(v, "Function 'MinDiv' is not yet available"); }
void builtinDnSimple(CodeWord* v) { notYetAvailable(v, "Function 'dnSimple' is not yet available"); }
void builtinMax(CodeWord* v) { notYetAvailable(v, "Function 'max' is not yet available"); }
void builtinMin(CodeWord* v) { notYetAvailable(v, "Function 'min' is not yet available"); }

}  // namespace tarvenix
