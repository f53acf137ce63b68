// Operators: the built-ins of the ten operator groups.
#include "builtins/operators.h"

namespace tarvenix {

// Placeholder until the family lands.
static void notYetAvailable(CodeWord* v, const char* message) { result(v).setError(message); }

void opComma(CodeWord* v) { notYetAvailable(v, "Function '*Comma' is not yet available"); }
void opAssign(CodeWord* v) { notYetAvailable(v, "Function '*Assign' is not yet available"); }
void opOr(CodeWord* v) { notYetAvailable(v, "Function '*Or' is not yet available"); }
void opAnd(CodeWord* v) { notYetAvailable(v, "Function '*And' is not yet available"); }
void opNot(CodeWord* v) { notYetAvailable(v, "Function '*Not' is not yet available"); }
void opComp(CodeWord* v) { notYetAvailable(v, "Function '*Comp' is not yet available"); }
void opCon(CodeWord* v) { notYetAvailable(v, "Function '*Con' is not yet available"); }
void opAdd(CodeWord* v) { notYetAvailable(v, "Function '*Add' is not yet available"); }
void opMult(CodeWord* v) { notYetAvailable(v, "Function '*Mult' is not yet available"); }
void opPow(CodeWord* v) { notYetAvailable(v, "Function '*Pow' is not yet available"); }

}  // namespace tarvenix
