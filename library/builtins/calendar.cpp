// Clock and calendar fields.
#include "builtins/calendar.h"

namespace tarvenix {

// Placeholder until the family lands.
static void notYetAvailable(CodeWord* v, const char* message) { result(v).setError(message); }

void builtinNow(CodeWord* v) { notYetAvailable(v, "Function 'now' is not yet available"); }
void builtinYear(CodeWord* v) { notYetAvailable(v, "Function 'year' is not yet available"); }
void builtinMonth(CodeWord* v) { notYetAvailable(v, "Function 'month' is not yet available"); }
void builtinDay(CodeWord* v) { notYetAvailable(v, "Function 'day' is not yet available"); }
void builtinHours(CodeWord* v) { notYetAvailable(v, "Function 'hours' is not yet available"); }
void builtinMinutes(CodeWord* v) { notYetAvailable(v, "Function 'minutes' is not yet available"); }
void builtinSeconds(CodeWord* v) { notYetAvailable(v, "Function 'seconds' is not yet available"); }
void builtinWeekDay(CodeWord* v) { notYetAvailable(v, "Function 'WeekDay' is not yet available"); }
void builtinYearDay(CodeWord* v) { notYetAvailable(v, "Function 'YearDay' is not yet available"); }

}  // namespace tarvenix
