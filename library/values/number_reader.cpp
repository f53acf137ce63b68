// Number readers: the leading decimal integer and the leading decimal real of a text.
#include "values/number_reader.h"

#include <cstring>
#include <string>

#include "values/platform.h"

namespace tarvenix {

namespace {

bool isDigit(char c) {
    return c >= '0' && c <= '9';
}
bool isWhiteSpace(char c) {
    // The range '\t' to '\r' also covers line feed, vertical tab and form feed, whatever the
    // locale.
    return c == ' ' || (c >= '\t' && c <= '\r');
}

// The terminating zero is neither white space nor a digit, so both skips stop at the end of the
// text.
const char* skipWhiteSpace(const char* p) {
    while (isWhiteSpace(*p)) ++p;
    return p;
}

const char* skipDigits(const char* p) {
    while (isDigit(*p)) ++p;
    return p;
}

// The end of the longest decimal real at p, or p itself when there is none.
const char* scanReal(const char* p) {
    const char* q = (*p == '+' || *p == '-') ? p + 1 : p;
    const char* digits = q;
    q = skipDigits(q);
    bool whole = q > digits;
    bool fraction = false;
    if (*q == '.') {
        const char* after = skipDigits(q + 1);
        // A point needs a digit on at least one side: "5." and ".5" are numbers, "." is not.
        fraction = after > q + 1;
        if (whole || fraction) q = after;
    }
    if (!whole && !fraction) return p;
    if (*q == 'e' || *q == 'E') {
        const char* e = q + 1;
        if (*e == '+' || *e == '-') ++e;
        // Without a digit the exponent is left out, so "2e+" ends after the "2".
        if (isDigit(*e)) q = skipDigits(e);
    }
    return q;
}

}  // namespace

int32_t readInteger(const char* text) {
    if (text == nullptr) return 0;
    const char* p = skipWhiteSpace(text);
    bool negative = *p == '-';
    if (*p == '+' || *p == '-') ++p;
    // Unsigned arithmetic wraps where signed overflow would be undefined: "4294967297" gives 1.
    uint32_t value = 0;
    for (; isDigit(*p); ++p) value = value * 10u + static_cast<uint32_t>(*p - '0');
    if (negative) value = 0u - value;
    return static_cast<int32_t>(value);
}

double readReal(const char* text) {
    if (text == nullptr) return 0.0;
    const char* start = skipWhiteSpace(text);
    const char* end = scanReal(start);
    if (end == start) return 0.0;
    std::size_t length = static_cast<std::size_t>(end - start);
    char local[128];
    // Strictly less, to leave room for the terminating zero; 128 characters or more take the
    // string below.
    if (length < sizeof local) {
        // The copy ends where scanReal stopped, so "0x10" is converted as "0".
        std::memcpy(local, start, length);
        local[length] = '\0';
        return readRealInCLocale(local);
    }
    return readRealInCLocale(std::string(start, length).c_str());
}

bool startsWithNumber(const char* text) {
    if (text == nullptr) return false;
    const char* start = skipWhiteSpace(text);
    // Tells a real "0" from text without a number, both 0.0 in readReal.
    return scanReal(start) != start;
}

}  // namespace tarvenix
