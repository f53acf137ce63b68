// Text functions: len, pos, left, right, mid.
#pragma once

#include "builtins/builtin.h"

namespace tarvenix {

void builtinLen(CodeWord* v);  // len
void builtinPos(CodeWord* v);  // pos
void builtinLeft(CodeWord* v);  // left
void builtinRight(CodeWord* v);  // right
void builtinMid(CodeWord* v);  // mid

}  // namespace tarvenix
