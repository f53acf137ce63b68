// Clock and calendar fields: the current moment, and the local broken-down fields of a moment.
#include "builtins/calendar.h"

#include <cstdint>
#include <ctime>

#include "values/platform.h"

namespace tarvenix {

namespace {

// A calendar field is one member of the local broken-down time, shifted to the count the
// language shows (years from 0, months from 1).
struct CalendarField {
    int std::tm::*member;
    int offset;
};

enum FieldName { kYear, kMonth, kDay, kHours, kMinutes, kSeconds, kWeekDay, kYearDay };

constexpr CalendarField kFields[] = {
    {&std::tm::tm_year, 1900},  // kYear: years since 1900
    {&std::tm::tm_mon, 1},      // kMonth: months from 0
    {&std::tm::tm_mday, 0},     // kDay
    {&std::tm::tm_hour, 0},     // kHours
    {&std::tm::tm_min, 0},      // kMinutes
    {&std::tm::tm_sec, 0},      // kSeconds
    {&std::tm::tm_wday, 0},     // kWeekDay: days since Sunday
    {&std::tm::tm_yday, 0},     // kYearDay: days since 1 January
};

void calendarField(CodeWord* v, FieldName name) {
    if (!requireValue(v, 1)) return;
    int32_t seconds = argument(v, 1)->asTime();
    std::tm moment{};
    if (seconds == -1 || !toLocalTime(seconds, moment)) {
        result(v).setError(kInvalidDateOrTime);
        return;
    }
    const CalendarField& field = kFields[name];
    result(v).setInteger(moment.*field.member + field.offset);
}

}  // namespace

// Past what 32-bit seconds can hold the clock reads as no moment, which prints as an error
// instead of wrapping round to 1901.
void builtinNow(CodeWord* v, CallContext&) {
    int64_t seconds = currentSeconds();
    bool held = seconds >= 0 && seconds <= INT32_MAX;
    result(v).setDateTime(held ? static_cast<int32_t>(seconds) : -1);
}

void builtinYear(CodeWord* v, CallContext&) {
    calendarField(v, kYear);
}
void builtinMonth(CodeWord* v, CallContext&) {
    calendarField(v, kMonth);
}
void builtinDay(CodeWord* v, CallContext&) {
    calendarField(v, kDay);
}
void builtinHours(CodeWord* v, CallContext&) {
    calendarField(v, kHours);
}
void builtinMinutes(CodeWord* v, CallContext&) {
    calendarField(v, kMinutes);
}
void builtinSeconds(CodeWord* v, CallContext&) {
    calendarField(v, kSeconds);
}
void builtinWeekDay(CodeWord* v, CallContext&) {
    calendarField(v, kWeekDay);
}
void builtinYearDay(CodeWord* v, CallContext&) {
    calendarField(v, kYearDay);
}

}  // namespace tarvenix
