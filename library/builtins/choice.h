// Choices: if, switch and the step count.
#pragma once

#include "builtins/builtin.h"

namespace tarvenix {

void builtinIf(CodeWord* v, CallContext& context);      // if
void builtinSwitch(CodeWord* v, CallContext& context);  // switch
void builtinSteps(CodeWord* v, CallContext& context);   // steps

}  // namespace tarvenix
