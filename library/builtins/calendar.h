// Clock and calendar fields.
#pragma once

#include "builtins/builtin.h"

namespace tarvenix {

void builtinNow(CodeWord* v);  // now
void builtinYear(CodeWord* v);  // year
void builtinMonth(CodeWord* v);  // month
void builtinDay(CodeWord* v);  // day
void builtinHours(CodeWord* v);  // hours
void builtinMinutes(CodeWord* v);  // minutes
void builtinSeconds(CodeWord* v);  // seconds
void builtinWeekDay(CodeWord* v);  // WeekDay
void builtinYearDay(CodeWord* v);  // YearDay

}  // namespace tarvenix
