// Time text: strftime's conversions in the C locale, made without the C runtime.
#pragma once

#include <cstddef>
#include <cstdint>
#include <ctime>

namespace tarvenix {

// The text of the one conversion "%" letter, for the letters of "aAbBcdHIjmMpSUwWxXyYz" with the
// English names and the layouts of the C locale ("%c" is "Fri Jul 29 15:51:51 2005", "%x"
// "07/29/05", "%X" "15:51:51"), "%z" from the zone's offset east of UTC in seconds. Like
// strftime, 0 when the text and its terminating zero do not fit, and also for any other letter.
std::size_t formatTimeConversion(char* buffer, std::size_t size, char letter, const std::tm& moment,
                                 int32_t offsetSeconds);

// The broken-down time read as UTC: seconds since 1970, for any year of a 32-bit tm.
int64_t secondsAsUtc(const std::tm& moment);

}  // namespace tarvenix
