// Logical exclusive or and the bit operations on 32-bit integers.
#pragma once

#include "builtins/builtin.h"

namespace tarvenix {

void builtinXor(CodeWord* v, CallContext& context);     // xor
void builtinBit(CodeWord* v, CallContext& context);     // Bit
void builtinSetBit(CodeWord* v, CallContext& context);  // SetBit
void builtinOrBit(CodeWord* v, CallContext& context);   // OrBit
void builtinAndBit(CodeWord* v, CallContext& context);  // AndBit
void builtinXorBit(CodeWord* v, CallContext& context);  // XorBit
void builtinNotBit(CodeWord* v, CallContext& context);  // NotBit

}  // namespace tarvenix
