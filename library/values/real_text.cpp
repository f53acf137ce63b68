// Real text: printf's real conversions in the C locale, made from std::to_chars.
#include "values/real_text.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <string>

namespace tarvenix {

namespace {

struct RealDirective {
    bool left = false;       // "-"
    bool plus = false;       // "+"
    bool space = false;      // " "
    bool alternate = false;  // "#"
    bool zero = false;       // "0"
    int width = 0;
    int precision = -1;  // none given
    char letter = 0;
};

bool readNumber(const char*& p, int& value) {
    value = 0;
    for (; *p >= '0' && *p <= '9'; ++p) {
        value = value * 10 + (*p - '0');
        if (value > kRealTextFieldLimit) return false;
    }
    return true;
}

// directive := "%" {flag} [width] ["." precision] letter; p stands after "%".
bool readDirective(const char*& p, RealDirective& d) {
    for (;; ++p) {
        if (*p == '-')
            d.left = true;
        else if (*p == '+')
            d.plus = true;
        else if (*p == ' ')
            d.space = true;
        else if (*p == '#')
            d.alternate = true;
        else if (*p == '0')
            d.zero = true;
        else
            break;
    }
    if (!readNumber(p, d.width)) return false;
    if (*p == '.') {
        ++p;
        if (!readNumber(p, d.precision)) return false;
    }
    if (*p == '\0' || std::strchr("eEfgG", *p) == nullptr) return false;
    d.letter = *p++;
    return true;
}

// The digits of a finite, non-negative value in one style; a precision of kRealTextFieldLimit
// for a value near the largest real takes 309 digits, the point and the decimals.
std::string digitsOf(double magnitude, std::chars_format style, int precision) {
    char digits[kRealTextFieldLimit + 400];
    auto [end, error] = std::to_chars(digits, digits + sizeof digits, magnitude, style, precision);
    return error == std::errc() ? std::string(digits, end) : std::string();
}

// "#" keeps a point that no decimal follows: before the exponent, or at the end.
void keepPoint(std::string& body) {
    if (body.find('.') != std::string::npos) return;
    std::size_t exponent = std::min(body.find('e'), body.size());
    body = body.substr(0, exponent) + '.' + body.substr(exponent);
}

// %g: the style of %e when its exponent X is below -4 or not below the precision P, else %f
// with P - 1 - X decimals; without "#" the trailing zeros and a lone point go.
std::string generalDigits(double magnitude, int precision, bool alternate) {
    int p = precision == 0 ? 1 : precision;
    if (!alternate) return digitsOf(magnitude, std::chars_format::general, p);
    std::string scientific = digitsOf(magnitude, std::chars_format::scientific, p - 1);
    int exponent = std::atoi(scientific.c_str() + scientific.find('e') + 1);
    std::string body = exponent < -4 || exponent >= p
                           ? scientific
                           : digitsOf(magnitude, std::chars_format::fixed, p - 1 - exponent);
    keepPoint(body);
    return body;
}

// The conversion without sign and padding.
std::string bodyOf(const RealDirective& d, double magnitude) {
    if (std::isnan(magnitude)) return "nan";
    if (std::isinf(magnitude)) return "inf";
    int precision = d.precision < 0 ? 6 : d.precision;
    char style = static_cast<char>(d.letter | 0x20);
    if (style == 'g') return generalDigits(magnitude, precision, d.alternate);
    std::string body =
        digitsOf(magnitude, style == 'e' ? std::chars_format::scientific : std::chars_format::fixed,
                 precision);
    if (d.alternate) keepPoint(body);
    return body;
}

std::string upper(std::string text) {
    for (char& c : text) {
        if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
    }
    return text;
}

// Sign, zeros or spaces up to the width, "-" putting the spaces after it; a non-finite value
// is never padded with zeros.
std::string convert(const RealDirective& d, double value) {
    std::string body = bodyOf(d, std::fabs(value));
    if (d.letter == 'E' || d.letter == 'G') body = upper(body);
    std::string sign = std::signbit(value) ? "-" : (d.plus ? "+" : (d.space ? " " : ""));
    std::size_t length = sign.size() + body.size();
    std::size_t width = static_cast<std::size_t>(d.width);
    if (length >= width) return sign + body;
    std::string fill(width - length, ' ');
    if (d.left) return sign + body + fill;
    if (d.zero && std::isfinite(value)) return sign + std::string(width - length, '0') + body;
    return fill + sign + body;
}

}  // namespace

int formatRealText(char* buffer, std::size_t size, const char* format, double value) {
    std::string text;
    bool converted = false;
    for (const char* p = format; *p != '\0';) {
        if (*p != '%') {
            text += *p++;
            continue;
        }
        ++p;
        if (*p == '%') {
            text += *p++;
            continue;
        }
        RealDirective d;
        if (converted || !readDirective(p, d)) return -1;
        converted = true;
        text += convert(d, value);
    }
    if (size > 0) {
        std::size_t kept = text.size() < size ? text.size() : size - 1;
        std::memcpy(buffer, text.data(), kept);
        buffer[kept] = '\0';
    }
    return static_cast<int>(text.size());
}

}  // namespace tarvenix
