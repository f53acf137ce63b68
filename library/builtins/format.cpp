// format: a number or a moment as text under a printf-style or a date-style format.
#include "builtins/format.h"

namespace tarvenix {

// Placeholder until the family lands.
static void notYetAvailable(CodeWord* v, const char* message) { result(v).setError(message); }

void builtinFormat(CodeWord* v) { notYetAvailable(v, "Function 'format' is not yet available"); }

}  // namespace tarvenix
