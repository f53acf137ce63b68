// Conversions and type tests.
#pragma once

#include "builtins/builtin.h"

namespace tarvenix {

void builtinBool(CodeWord* v);  // bool
void builtinInt(CodeWord* v);  // int
void builtinReal(CodeWord* v);  // real
void builtinString(CodeWord* v);  // string
void builtinTime(CodeWord* v);  // time
void builtinDate(CodeWord* v);  // date
void builtinDateTime(CodeWord* v);  // DateTime
void builtinIsEmpty(CodeWord* v);  // IsEmpty
void builtinIsNumber(CodeWord* v);  // IsNumber
void builtinIsTime(CodeWord* v);  // IsTime

}  // namespace tarvenix
