// Conversions and type tests.
#include "builtins/conversion.h"

namespace tarvenix {

// Placeholder until the family lands.
static void notYetAvailable(CodeWord* v, const char* message) { result(v).setError(message); }

void builtinBool(CodeWord* v) { notYetAvailable(v, "Function 'bool' is not yet available"); }
void builtinInt(CodeWord* v) { notYetAvailable(v, "Function 'int' is not yet available"); }
void builtinReal(CodeWord* v) { notYetAvailable(v, "Function 'real' is not yet available"); }
void builtinString(CodeWord* v) { notYetAvailable(v, "Function 'string' is not yet available"); }
void builtinTime(CodeWord* v) { notYetAvailable(v, "Function 'time' is not yet available"); }
void builtinDate(CodeWord* v) { notYetAvailable(v, "Function 'date' is not yet available"); }
void builtinDateTime(CodeWord* v) { notYetAvailable(v, "Function 'DateTime' is not yet available"); }
void builtinIsEmpty(CodeWord* v) { notYetAvailable(v, "Function 'IsEmpty' is not yet available"); }
void builtinIsNumber(CodeWord* v) { notYetAvailable(v, "Function 'IsNumber' is not yet available"); }
void builtinIsTime(CodeWord* v) { notYetAvailable(v, "Function 'IsTime' is not yet available"); }

}  // namespace tarvenix
