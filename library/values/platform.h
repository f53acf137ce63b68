// Platform layer: C-locale number and time formatting, the decimal real reader, local time.
#pragma once

#include <cstdarg>
#include <cstddef>
#include <cstdint>
#include <ctime>

namespace tarvenix {

// vsnprintf with the C locale's decimal point, whatever locale the host process has set. For
// integers and texts; reals go through formatRealInCLocale.
int formatInCLocale(char* buffer, std::size_t size, const char* format, va_list arguments);
int formatNumber(char* buffer, std::size_t size, const char* format, ...)
    __attribute__((format(printf, 3, 4)));
// snprintf of one real under a format of at most one real directive (e, E, f, g, G), literal
// text and "%%" pairs, in the C locale: the same characters on every platform.
int formatRealInCLocale(char* buffer, std::size_t size, const char* format, double value);
// strtod in the C locale.
double readRealInCLocale(const char* text);
// strftime in the C locale (English names); 0 when the result does not fit.
std::size_t formatTimeInCLocale(char* buffer, std::size_t size, const char* format,
                                const std::tm& moment);

// Seconds since 1970 to local broken-down time; false for moments before 1970.
bool toLocalTime(int32_t seconds, std::tm& moment);
// Local broken-down time back to seconds, normalising fields out of range; -1 for moments that
// 32-bit seconds since 1970 cannot hold.
int32_t fromLocalTime(std::tm& moment);
// The clock in whole seconds since 1970.
int64_t currentSeconds();

}  // namespace tarvenix
