// format: a number or a moment as text under a printf-style or a date-style format.
#pragma once

#include "builtins/builtin.h"

namespace tarvenix {

void builtinFormat(CodeWord* v, CallContext& context);  // format

}  // namespace tarvenix
