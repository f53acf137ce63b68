// Platform layer: C-locale number and time formatting, the decimal real reader, local time.
#include "values/platform.h"

#include <locale.h>

#include <clocale>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#if !defined(_WIN32)
#include <mutex>
#endif

namespace tarvenix {

namespace {

#if defined(_WIN32)
_locale_t cLocale() {
    static _locale_t locale = _create_locale(LC_ALL, "C");
    return locale;
}
#else
locale_t cLocale() {
    static locale_t locale = newlocale(LC_ALL_MASK, "C", locale_t(0));
    return locale;
}

// The C library's time zone is process-wide state that tzset replaces, and that mktime, localtime_r
// and the zone name of strftime read. The C library locks it inside each call, where a thread
// checker cannot see the lock; engines on different threads take this one around every call
// that touches the zone, so that the order is plain to see and does not rest on that promise.
std::mutex& zoneMutex() {
    static std::mutex mutex;
    return mutex;
}

// Switches this thread to the C locale for the lifetime of the scope.
class CLocaleScope {
public:
    CLocaleScope() : previous_(uselocale(cLocale())) {}
    ~CLocaleScope() { uselocale(previous_); }
    CLocaleScope(const CLocaleScope&) = delete;
    CLocaleScope& operator=(const CLocaleScope&) = delete;

private:
    locale_t previous_;
};
#endif

#if defined(_WIN32)
// The English text of a name conversion given alone ("%a", "%A", "%b", "%B", "%p"), or null.
const char* englishName(const char* format, const std::tm& m) {
    static const char* const days[] = {"Sunday", "Monday", "Tuesday", "Wednesday", "Thursday",
                                       "Friday", "Saturday"};
    static const char* const shortDays[] = {"Sun", "Mon", "Tue", "Wed", "Thu", "Fri", "Sat"};
    static const char* const months[] = {"January", "February", "March", "April", "May", "June",
                                         "July", "August", "September", "October", "November",
                                         "December"};
    static const char* const shortMonths[] = {"Jan", "Feb", "Mar", "Apr", "May", "Jun",
                                              "Jul", "Aug", "Sep", "Oct", "Nov", "Dec"};
    if (format[0] != '%' || format[1] == '\0' || format[2] != '\0') return nullptr;
    bool day = m.tm_wday >= 0 && m.tm_wday < 7;
    bool month = m.tm_mon >= 0 && m.tm_mon < 12;
    switch (format[1]) {
        case 'a': return day ? shortDays[m.tm_wday] : nullptr;
        case 'A': return day ? days[m.tm_wday] : nullptr;
        case 'b': return month ? shortMonths[m.tm_mon] : nullptr;
        case 'B': return month ? months[m.tm_mon] : nullptr;
        case 'p': return m.tm_hour < 12 ? "AM" : "PM";
        default: return nullptr;
    }
}
#endif

}  // namespace

int formatInCLocale(char* buffer, std::size_t size, const char* format, va_list arguments) {
#if defined(_WIN32)
    return _vsnprintf_l(buffer, size, format, cLocale(), arguments);
#else
    CLocaleScope scope;
    return std::vsnprintf(buffer, size, format, arguments);
#endif
}

int formatNumber(char* buffer, std::size_t size, const char* format, ...) {
    va_list arguments;
    va_start(arguments, format);
    int written = formatInCLocale(buffer, size, format, arguments);
    va_end(arguments);
    return written;
}

double readRealInCLocale(const char* text) {
#if defined(_WIN32)
    return _strtod_l(text, nullptr, cLocale());
#else
    return strtod_l(text, nullptr, cLocale());
#endif
}

std::size_t formatTimeInCLocale(char* buffer, std::size_t size, const char* format,
                                const std::tm& moment) {
#if defined(_WIN32)
    // The Windows C runtime has no strftime with a locale argument: the names come from our own
    // English tables, and the numeric conversions do not depend on the locale.
    const char* name = englishName(format, moment);
    if (name == nullptr) return std::strftime(buffer, size, format, &moment);
    std::size_t length = std::strlen(name);
    if (length >= size) return 0;
    std::memcpy(buffer, name, length + 1);
    return length;
#else
    std::lock_guard<std::mutex> zone(zoneMutex());
    return strftime_l(buffer, size, format, &moment, cLocale());
#endif
}

bool toLocalTime(int32_t seconds, std::tm& moment) {
    if (seconds < 0) return false;
    std::time_t t = seconds;
#if defined(_WIN32)
    return localtime_s(&moment, &t) == 0;
#else
    // localtime_r need not look at TZ again while mktime does; both directions must use the
    // same zone.
    std::lock_guard<std::mutex> zone(zoneMutex());
    tzset();
    return localtime_r(&t, &moment) != nullptr;
#endif
}

int32_t fromLocalTime(std::tm& moment) {
#if defined(_WIN32)
    std::time_t t = std::mktime(&moment);
#else
    std::time_t t;
    {
        std::lock_guard<std::mutex> zone(zoneMutex());
        t = std::mktime(&moment);
    }
#endif
    if (t < 0 || t > INT32_MAX) return -1;
    return static_cast<int32_t>(t);
}

int64_t currentSeconds() { return static_cast<int64_t>(std::time(nullptr)); }

}  // namespace tarvenix
