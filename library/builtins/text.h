// Text functions: len, pos, left, right, mid.
#pragma once

#include "builtins/builtin.h"

namespace tarvenix {

void builtinLen(CodeWord* v, CallContext& context);    // len
void builtinPos(CodeWord* v, CallContext& context);    // pos
void builtinLeft(CodeWord* v, CallContext& context);   // left
void builtinRight(CodeWord* v, CallContext& context);  // right
void builtinMid(CodeWord* v, CallContext& context);    // mid

}  // namespace tarvenix
