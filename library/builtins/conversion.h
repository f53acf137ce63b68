// Conversions and type tests.
#pragma once

#include "builtins/builtin.h"

namespace tarvenix {

void builtinBool(CodeWord* v, CallContext& context);      // bool
void builtinInt(CodeWord* v, CallContext& context);       // int
void builtinReal(CodeWord* v, CallContext& context);      // real
void builtinString(CodeWord* v, CallContext& context);    // string
void builtinTime(CodeWord* v, CallContext& context);      // time
void builtinDate(CodeWord* v, CallContext& context);      // date
void builtinDateTime(CodeWord* v, CallContext& context);  // DateTime
void builtinIsEmpty(CodeWord* v, CallContext& context);   // IsEmpty
void builtinIsNumber(CodeWord* v, CallContext& context);  // IsNumber
void builtinIsTime(CodeWord* v, CallContext& context);    // IsTime

}  // namespace tarvenix
