// Logical exclusive or and the bit operations on 32-bit integers.
#pragma once

#include "builtins/builtin.h"

namespace tarvenix {

void builtinXor(CodeWord* v);  // xor
void builtinBit(CodeWord* v);  // Bit
void builtinSetBit(CodeWord* v);  // SetBit
void builtinOrBit(CodeWord* v);  // OrBit
void builtinAndBit(CodeWord* v);  // AndBit
void builtinXorBit(CodeWord* v);  // XorBit
void builtinNotBit(CodeWord* v);  // NotBit

}  // namespace tarvenix
