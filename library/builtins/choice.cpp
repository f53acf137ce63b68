// Choices: if, switch and the step count.
#include "builtins/choice.h"

namespace tarvenix {

// Placeholder until the family lands.
static void notYetAvailable(CodeWord* v, const char* message) { result(v).setError(message); }

void builtinIf(CodeWord* v) { notYetAvailable(v, "Function 'if' is not yet available"); }
void builtinSwitch(CodeWord* v) { notYetAvailable(v, "Function 'switch' is not yet available"); }
void builtinSteps(CodeWord* v) { notYetAvailable(v, "Function 'steps' is not yet available"); }

}  // namespace tarvenix
