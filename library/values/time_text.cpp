// Time text: strftime's conversions in the C locale, made without the C runtime.
#include "values/time_text.h"

#include <cstdio>
#include <cstring>
#include <string>

namespace tarvenix {

namespace {

// Turns a broken-down time into the text of one conversion letter or, separately, into seconds
// since 1970. For text, formatTimeConversion hands the letter to conversion, which builds the
// whole result as a std::string from the small helpers, and copies it out only when it fits. For
// seconds, secondsAsUtc settles the year and month and lets daysFromCivil count the days. Nothing
// is kept between calls beyond the constant name tables.
const char* const kDays[] = {"Sunday",   "Monday", "Tuesday", "Wednesday",
                             "Thursday", "Friday", "Saturday"};
const char* const kMonths[] = {"January",   "February", "March",    "April",
                               "May",       "June",     "July",     "August",
                               "September", "October",  "November", "December"};

// A field out of its range names nothing, as "?" (the GNU library's spelling).
std::string dayName(const std::tm& m, bool full) {
    if (m.tm_wday < 0 || m.tm_wday > 6) return "?";
    std::string name = kDays[m.tm_wday];
    return full ? name : name.substr(0, 3);
}

std::string monthName(const std::tm& m, bool full) {
    if (m.tm_mon < 0 || m.tm_mon > 11) return "?";
    std::string name = kMonths[m.tm_mon];
    return full ? name : name.substr(0, 3);
}

// A number in at least `digits` places, filled with `fill`.
std::string number(long long value, int digits, char fill = '0') {
    char text[32];
    // The width is a minimum: a longer value is printed whole. Any fill but '0' pads with spaces.
    std::snprintf(text, sizeof text, fill == '0' ? "%0*lld" : "%*lld", digits, value);
    return text;
}

// Weeks of the year that start on the given weekday (0 Sunday, 1 Monday); days before the first
// such day are in week 0.
int weekOfYear(const std::tm& m, int firstDay) {
    // Days since the week began; the added 7 keeps a Sunday from going negative in Monday weeks:
    // (0 - 1 + 7) % 7 is 6. With Sunday weeks and a year that starts on Wednesday, January 1 gives
    // (0 + 7 - 3) / 7 = 0 and January 5 gives (4 + 7 - 0) / 7 = 1.
    int weekday = (m.tm_wday - firstDay + 7) % 7;
    return (m.tm_yday + 7 - weekday) / 7;
}

std::string zoneOffset(int32_t seconds) {
    char sign = seconds < 0 ? '-' : '+';
    // Widened before negating, since the lowest int32_t has no positive counterpart. Leftover
    // seconds are dropped: -12600 is 210 minutes, hence "-0330".
    int64_t minutes = (seconds < 0 ? -int64_t(seconds) : int64_t(seconds)) / 60;
    return sign + number(minutes / 60 % 100, 2) + number(minutes % 60, 2);
}

std::string twelveHour(const std::tm& m) {
    int hour = m.tm_hour % 12;
    return number(hour == 0 ? 12 : hour, 2);
}

std::string timeOfDay(const std::tm& m) {
    return number(m.tm_hour, 2) + ":" + number(m.tm_min, 2) + ":" + number(m.tm_sec, 2);
}

long long fullYear(const std::tm& m) {
    return 1900LL + m.tm_year;
}

std::string conversion(char letter, const std::tm& m, int32_t offsetSeconds) {
    switch (letter) {
        case 'a':
            return dayName(m, false);
        case 'A':
            return dayName(m, true);
        case 'b':
            return monthName(m, false);
        case 'B':
            return monthName(m, true);
        case 'c':
            return dayName(m, false) + " " + monthName(m, false) + " " + number(m.tm_mday, 2, ' ') +
                   " " + timeOfDay(m) + " " + number(fullYear(m), 1);
        case 'd':
            return number(m.tm_mday, 2);
        case 'H':
            return number(m.tm_hour, 2);
        case 'I':
            return twelveHour(m);
        case 'j':
            return number(m.tm_yday + 1, 3);
        case 'm':
            return number(m.tm_mon + 1, 2);
        case 'M':
            return number(m.tm_min, 2);
        case 'p':
            return m.tm_hour < 12 ? "AM" : "PM";
        case 'S':
            return number(m.tm_sec, 2);
        case 'U':
            return number(weekOfYear(m, 0), 2);
        case 'w':
            return number(m.tm_wday, 1);
        case 'W':
            return number(weekOfYear(m, 1), 2);
        case 'x':
            // A remainder takes the sign of the year, so 100 is added to reach 0 to 99: year -1
            // gives 99.
            return number(m.tm_mon + 1, 2) + "/" + number(m.tm_mday, 2) + "/" +
                   number((fullYear(m) % 100 + 100) % 100, 2);
        case 'X':
            return timeOfDay(m);
        case 'y':
            return number((fullYear(m) % 100 + 100) % 100, 2);
        case 'Y':
            return number(fullYear(m), 1);
        case 'z':
            return zoneOffset(offsetSeconds);
        default:
            // The empty text is what formatTimeConversion reports as 0.
            return std::string();
    }
}

// Days from 1970-01-01 to the given day of the proleptic Gregorian calendar; month 1 to 12.
int64_t daysFromCivil(int64_t year, int64_t month, int64_t day) {
    // Years run from March here, so a leap day comes last and shifts no later month. 1970-01-01
    // becomes year 1969, era 4, year of era 369, day of year 306: 584388 + 135080 - 719468 = 0.
    year -= month <= 2 ? 1 : 0;
    // Rounds down for negative years too, keeping yearOfEra within 0 to 399.
    int64_t era = (year >= 0 ? year : year - 399) / 400;
    int64_t yearOfEra = year - era * 400;
    int64_t dayOfYear = (153 * (month + (month > 2 ? -3 : 9)) + 2) / 5 + day - 1;
    int64_t dayOfEra = yearOfEra * 365 + yearOfEra / 4 - yearOfEra / 100 + dayOfYear;
    return era * 146097 + dayOfEra - 719468;
}

}  // namespace

std::size_t formatTimeConversion(char* buffer, std::size_t size, char letter, const std::tm& moment,
                                 int32_t offsetSeconds) {
    std::string text = conversion(letter, moment, offsetSeconds);
    if (text.empty() || text.size() >= size) return 0;
    std::memcpy(buffer, text.c_str(), text.size() + 1);
    return text.size();
}

int64_t secondsAsUtc(const std::tm& moment) {
    // Months out of range carry into the year: tm_year 70 with tm_mon -1 is 839 months, December
    // 1969. Days and times out of range need no such step, as they simply add up below.
    int64_t months = int64_t(moment.tm_year) * 12 + moment.tm_mon;
    int64_t year = 1900 + (months >= 0 ? months / 12 : (months - 11) / 12);
    int64_t month = months - (year - 1900) * 12 + 1;
    int64_t days = daysFromCivil(year, month, 1) + moment.tm_mday - 1;
    return days * 86400 + int64_t(moment.tm_hour) * 3600 + int64_t(moment.tm_min) * 60 +
           moment.tm_sec;
}

}  // namespace tarvenix
