// Real text: printf's real conversions in the C locale, made from std::to_chars.
#pragma once

#include <cstddef>

namespace tarvenix {

// snprintf of one real under a format of literal text, "%%" pairs and at most one directive
// "%" {flag of "-+ #0"} [width] ["." precision] letter of "eEfgG": the same characters as the C
// library of GNU gives in the C locale, on any platform and under any locale. Returns the
// length of the whole text and writes as much of it as fits, terminated; -1 for any other
// directive, or a width or precision beyond kRealTextFieldLimit.
int formatRealText(char* buffer, std::size_t size, const char* format, double value);

// The largest width or precision formatRealText takes.
constexpr int kRealTextFieldLimit = 4000;

}  // namespace tarvenix
