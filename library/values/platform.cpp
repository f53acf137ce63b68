// Platform layer: C-locale number and time formatting, the decimal real reader, local time.
#include "values/platform.h"

#include <clocale>
#include <cstdio>
#include <cstdlib>

#if defined(_WIN32)
#include <locale.h>
#else
#include <locale.h>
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
    return _strftime_l(buffer, size, format, &moment, cLocale());
#else
    return strftime_l(buffer, size, format, &moment, cLocale());
#endif
}

bool toLocalTime(int32_t seconds, std::tm& moment) {
    if (seconds < 0) return false;
    std::time_t t = seconds;
#if defined(_WIN32)
    return localtime_s(&moment, &t) == 0;
#else
    return localtime_r(&t, &moment) != nullptr;
#endif
}

int32_t fromLocalTime(std::tm& moment) {
    std::time_t t = std::mktime(&moment);
    if (t < 0 || t > INT32_MAX) return -1;
    return static_cast<int32_t>(t);
}

int64_t currentSeconds() { return static_cast<int64_t>(std::time(nullptr)); }

}  // namespace tarvenix
