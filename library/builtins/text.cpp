// Text functions: len, pos, left, right, mid.
#include "builtins/text.h"

namespace tarvenix {

// Placeholder until the family lands.
static void notYetAvailable(CodeWord* v, const char* message) { result(v).setError(message); }

void builtinLen(CodeWord* v) { notYetAvailable(v, "Function 'len' is not yet available"); }
void builtinPos(CodeWord* v) { notYetAvailable(v, "Function 'pos' is not yet available"); }
void builtinLeft(CodeWord* v) { notYetAvailable(v, "Function 'left' is not yet available"); }
void builtinRight(CodeWord* v) { notYetAvailable(v, "Function 'right' is not yet available"); }
void builtinMid(CodeWord* v) { notYetAvailable(v, "Function 'mid' is not yet available"); }

}  // namespace tarvenix
