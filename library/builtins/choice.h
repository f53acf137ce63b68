// Choices: if, switch and the step count.
#pragma once

#include "builtins/builtin.h"

namespace tarvenix {

void builtinIf(CodeWord* v);  // if
void builtinSwitch(CodeWord* v);  // switch
void builtinSteps(CodeWord* v);  // steps

}  // namespace tarvenix
