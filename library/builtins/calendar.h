// Clock and calendar fields.
#pragma once

#include "builtins/builtin.h"

namespace tarvenix {

void builtinNow(CodeWord* v, CallContext& context);      // now
void builtinYear(CodeWord* v, CallContext& context);     // year
void builtinMonth(CodeWord* v, CallContext& context);    // month
void builtinDay(CodeWord* v, CallContext& context);      // day
void builtinHours(CodeWord* v, CallContext& context);    // hours
void builtinMinutes(CodeWord* v, CallContext& context);  // minutes
void builtinSeconds(CodeWord* v, CallContext& context);  // seconds
void builtinWeekDay(CodeWord* v, CallContext& context);  // WeekDay
void builtinYearDay(CodeWord* v, CallContext& context);  // YearDay

}  // namespace tarvenix
