// Platform layer: C-locale number and time formatting, the decimal real reader, local time.
// On Windows the reals and the dates are made by the library itself, as the runtime gives them
// other texts.
#include "values/platform.h"

#include <locale.h>
#if defined(_WIN32)
#define WIN32_LEAN_AND_MEAN
#include <float.h>
#include <windows.h>
#endif

#include <cfenv>
#include <charconv>
#include <clocale>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#if !defined(_WIN32)
#include <mutex>
#endif

#include "values/real_text.h"
#include "values/time_text.h"

namespace tarvenix {

namespace {

#if defined(_WIN32)
_locale_t cLocale() {
    static _locale_t locale = _create_locale(LC_ALL, "C");
    return locale;
}

// Sets the x87 unit to the 53 bits of a real for the lifetime of the scope. The C++ library's
// from_chars multiplies the digits by a power of ten on the x87 unit on 32-bit Windows; at the
// 64 bits a MinGW host leaves it at, the product is rounded twice and may miss the nearest real.
class RealPrecisionScope {
  public:
#if defined(__i386__)
    RealPrecisionScope() : previous_(_controlfp(0, 0)) {
        _controlfp(_PC_53, _MCW_PC);
    }
    ~RealPrecisionScope() {
        _controlfp(previous_, _MCW_PC);
    }
#else
    RealPrecisionScope() = default;
#endif
    RealPrecisionScope(const RealPrecisionScope&) = delete;
    RealPrecisionScope& operator=(const RealPrecisionScope&) = delete;

  private:
#if defined(__i386__)
    unsigned int previous_;
#endif
};

// The zone's offset east of UTC at the moment the broken-down local time names.
int32_t zoneOffsetOf(const std::tm& moment) {
    std::tm copy = moment;
    std::time_t t = std::mktime(&copy);
    return static_cast<int32_t>(secondsAsUtc(moment) - static_cast<int64_t>(t));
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

}  // namespace

int formatInCLocale(char* buffer, std::size_t size, const char* format, va_list arguments) {
#if defined(_WIN32)
    // MinGW's own stdio: the return value and the conversions of C99, where the runtime's
    // answers -1 for a cut text.
    return __mingw_vsnprintf(buffer, size, format, arguments);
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

int formatRealInCLocale(char* buffer, std::size_t size, const char* format, double value) {
#if defined(_WIN32)
    return formatRealText(buffer, size, format, value);
#else
    return formatNumber(buffer, size, format, value);
#endif
}

double readRealInCLocale(const char* text) {
#if defined(_WIN32)
    // from_chars rounds correctly and knows no locale; it takes no "+" and leaves a value out
    // of range to the caller, which the runtime's strtod gives as infinite or zero.
    const char* start = *text == '+' ? text + 1 : text;
    double value = 0.0;
    [[maybe_unused]] RealPrecisionScope precision;
    auto [end, error] = std::from_chars(start, start + std::strlen(start), value);
    if (error == std::errc::result_out_of_range) return _strtod_l(text, nullptr, cLocale());
    return value;
#else
    // from_chars rounds correctly, as strtod does while the rounding is to nearest, and takes
    // a small part of strtod's time; it takes no "+", and a value out of range or another
    // rounding goes to strtod, which then gives what it always gave.
    const char* start = *text == '+' ? text + 1 : text;
    if (std::fegetround() == FE_TONEAREST) {
        double value = 0.0;
        auto [end, error] = std::from_chars(start, start + std::strlen(start), value);
        if (error == std::errc()) return value;
    }
    return strtod_l(text, nullptr, cLocale());
#endif
}

std::size_t formatTimeInCLocale(char* buffer, std::size_t size, const char* format,
                                const std::tm& moment) {
#if defined(_WIN32)
    // The runtime's strftime follows the host's locale and names the zone for "%z": the
    // conversions are made here, all but the zone's name.
    if (format[0] == '%' && format[1] != '\0' && format[1] != 'Z' && format[2] == '\0') {
        int32_t offset = format[1] == 'z' ? zoneOffsetOf(moment) : 0;
        return formatTimeConversion(buffer, size, format[1], moment, offset);
    }
    return std::strftime(buffer, size, format, &moment);
#else
    std::lock_guard<std::mutex> zone(zoneMutex());
    return strftime_l(buffer, size, format, &moment, cLocale());
#endif
}

bool toLocalTime(int32_t seconds, std::tm& moment) {
    if (seconds < 0) return false;
    std::time_t t = seconds;
#if defined(_WIN32)
    _tzset();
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
    _tzset();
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

#if defined(_WIN32)
// From the system clock, not the runtime's time(): Wine's runtime lets time() settle the zone
// from the system's, after which a zone set in TZ keeps no summer time.
int64_t currentSeconds() {
    constexpr int64_t kTicksPerSecond = 10000000;  // of 100 ns
    constexpr int64_t kTicksFrom1601To1970 = 116444736000000000;
    FILETIME now;
    GetSystemTimeAsFileTime(&now);
    int64_t ticks = (int64_t(now.dwHighDateTime) << 32) | now.dwLowDateTime;
    return (ticks - kTicksFrom1601To1970) / kTicksPerSecond;
}
#else
int64_t currentSeconds() {
    return static_cast<int64_t>(std::time(nullptr));
}
#endif

}  // namespace tarvenix
