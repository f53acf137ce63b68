// Number readers: the leading decimal integer and the leading decimal real of a text.
#pragma once

#include <cstdint>

namespace tarvenix {

// White space, an optional sign, decimal digits; 0 without digits. A longer digit run keeps its
// low 32 bits, read as a signed integer.
int32_t readInteger(const char* text);

// White space, an optional sign, digits with an optional ".", an optional exponent; 0 without a
// number. Decimal forms only: no hexadecimal, infinity or not-a-number spellings.
double readReal(const char* text);

// True when readReal finds a number at the start of the text.
bool startsWithNumber(const char* text);

}  // namespace tarvenix
