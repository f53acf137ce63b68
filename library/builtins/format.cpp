// format: a number or a moment as text under a printf-style or a date-style format.
#include "builtins/format.h"

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <cstring>
#include <ctime>
#include <string>

#include "builtins/engine_services.h"
#include "values/platform.h"

namespace tarvenix {

namespace {

// The format text comes from formulas and hosts, so it reaches printf or strftime only after a
// check that lets through nothing but the conversions listed here, one at a time.

// A date text longer than this is cut to it.
constexpr std::size_t kDateTextLimit = 511;
// The text of one date conversion: the longest, %c of the C locale, takes 24 characters, and a
// zone name that does not fit gives the empty text.
constexpr std::size_t kConversionTextLimit = 128;
// A printf-style piece longer than this is cut to it.
constexpr std::size_t kPieceLimit = TextBuffer::kPieceLimit;
// The largest width or precision the check lets through. Wide enough for any column and for far
// more digits than a real holds; small enough that one conversion (at most 309 digits of the
// largest real, a point and this many decimals) never approaches the piece limit, so that no
// format makes the formatter work long or fail.
constexpr int kLargestField = 500;

enum class FormatClass { None, Date, Real, Integer };

const char kDateFinals[] = "TaAbBHIjmMpSUwWyYzZ";
const char kRealLetters[] = "feEgG";
const char kIntegerLetters[] = "cCdiouxX";
// What a date format may hold after a "%": the letters that select the date class (the marker T
// excepted), the standard date formatter's c, d, x and X, and "%" for a percent sign. Any other
// sequence, a "%" standing alone at the end included, refuses the format.
const char kDateConversions[] = "aAbBHIjmMpSUwWyYzZcdxX%";
const char kFlags[] = "-+ #0";

bool holds(const char* set, char c) {
    return c != '\0' && std::strchr(set, c) != nullptr;
}

// The class is decided by the last character alone, tried in the order date, real, integer.
FormatClass classOf(const std::string& f) {
    char last = f.back();
    if (holds(kDateFinals, last)) return FormatClass::Date;
    if (holds(kRealLetters, last)) return FormatClass::Real;
    if (holds(kIntegerLetters, last)) return FormatClass::Integer;
    return FormatClass::None;
}

// --- date class -------------------------------------------------------------------------------

bool dateFormatPasses(const std::string& f) {
    for (std::size_t p = 0; p < f.size(); ++p) {
        if (f[p] != '%') continue;
        if (++p == f.size() || !holds(kDateConversions, f[p])) return false;
    }
    return true;
}

std::string conversionText(char letter, const std::tm& moment) {
    if (letter == '%') return "%";
    const char conversion[] = {'%', letter, '\0'};
    char text[kConversionTextLimit];
    return std::string(text, formatTimeInCLocale(text, sizeof text, conversion, moment));
}

// Conversion by conversion, so that strftime only ever sees one checked conversion of two
// characters and the text stops growing at its bound.
std::string formatMoment(const std::string& f, const std::tm& moment) {
    std::string text;
    for (std::size_t p = 0; p < f.size() && text.size() < kDateTextLimit; ++p) {
        if (f[p] == '%') {
            text += conversionText(f[++p], moment);
        } else {
            text += f[p];
        }
    }
    text.resize(std::min(text.size(), kDateTextLimit));
    return text;
}

// The trailing "T" only marks a format whose last conversion is no date-class letter.
bool formatDate(std::string f, const Datum& value, std::string& text) {
    int32_t seconds = value.asTime();
    std::tm moment{};
    if (seconds == -1 || !toLocalTime(seconds, moment)) return false;
    if (f.back() == 'T') f.pop_back();
    if (!dateFormatPasses(f)) return false;
    text = formatMoment(f, moment);
    return true;
}

// --- real and integer classes -----------------------------------------------------------------

// The one conversion directive of a printf-style format, as far as the check needs it.
struct Directive {
    std::size_t letter = std::string::npos;  // where its conversion letter stands
    bool alternate = false;                  // the "#" flag
    bool zeroPadded = false;                 // the "0" flag
    bool precision = false;
};

// Digits of a width or a precision; false when they exceed the largest field.
bool readField(const std::string& f, std::size_t& p) {
    int value = 0;
    for (; p < f.size() && f[p] >= '0' && f[p] <= '9'; ++p) {
        value = value * 10 + (f[p] - '0');
        if (value > kLargestField) return false;
    }
    return true;
}

// The C standard leaves "#" undefined for c, d, i and u, and "0" and a precision for c: such a
// directive is refused rather than handed to the formatter.
bool definedForLetter(const Directive& s, char letter) {
    bool character = letter == 'c' || letter == 'C';
    if (s.alternate && (character || holds("diu", letter))) return false;
    return !(character && (s.zeroPadded || s.precision));
}

// directive := "%" {flag} [width] ["." precision] letter-of-the-class; p stands after "%".
bool readDirective(const std::string& f, std::size_t& p, const char* letters, Directive& s) {
    for (; p < f.size() && holds(kFlags, f[p]); ++p) {
        s.alternate = s.alternate || f[p] == '#';
        s.zeroPadded = s.zeroPadded || f[p] == '0';
    }
    if (!readField(f, p)) return false;
    if (p < f.size() && f[p] == '.') {
        s.precision = true;
        if (!readField(f, ++p)) return false;
    }
    if (p == f.size() || !holds(letters, f[p])) return false;
    s.letter = p++;
    return definedForLetter(s, f[s.letter]);
}

// Apart from "%%" pairs, at most one directive, whose letter is of the class selected.
bool printfFormatPasses(const std::string& f, const char* letters, Directive& s) {
    for (std::size_t p = 0; p < f.size();) {
        if (f[p++] != '%') continue;
        if (p < f.size() && f[p] == '%') {
            ++p;
            continue;
        }
        if (s.letter != std::string::npos) return false;
        if (!readDirective(f, p, letters, s)) return false;
    }
    return true;
}

// A NaN prints without the sign that some platforms give it, so "nan" reads the same everywhere.
int formatReal(char* piece, const std::string& f, double value) {
    if (std::isnan(value)) value = std::copysign(value, 1.0);
    return formatRealInCLocale(piece, kPieceLimit + 1, f.c_str(), value);
}

// The unsigned conversions get the integer's bits as unsigned, the type they read.
int formatInteger(char* piece, const std::string& f, char letter, int32_t value) {
    if (holds("ouxX", letter)) {
        return formatNumber(piece, kPieceLimit + 1, f.c_str(), static_cast<unsigned>(value));
    }
    return formatNumber(piece, kPieceLimit + 1, f.c_str(), static_cast<int>(value));
}

// The formatter writes at most the piece limit and its terminating zero, which is the cut.
bool formatPrintf(std::string f, const Datum& value, FormatClass kind, std::string& text) {
    Directive s;
    if (!printfFormatPasses(f, kind == FormatClass::Real ? kRealLetters : kIntegerLetters, s)) {
        return false;
    }
    // Without a directive the argument is passed and never read, which printf allows.
    char letter = s.letter != std::string::npos ? f[s.letter] : 'd';
    // "C" is no standard printf conversion; as "c" it prints the character the integer holds.
    if (letter == 'C') f[s.letter] = letter = 'c';
    char piece[kPieceLimit + 1];
    int written = kind == FormatClass::Real ? formatReal(piece, f, value.asReal())
                                            : formatInteger(piece, f, letter, value.asInteger());
    text = written >= 0 ? piece : "";
    return true;
}

// The formatted text of the value, or false when the format gives the value back unformatted.
bool formatValue(const std::string& f, const Datum& value, std::string& text) {
    if (f.empty()) return false;
    FormatClass kind = classOf(f);
    if (kind == FormatClass::Date) return formatDate(f, value, text);
    if (kind == FormatClass::None) return false;
    return formatPrintf(f, value, kind, text);
}

}  // namespace

// The text is made before the engine's buffer is reset, so neither argument is read after the
// buffer that might hold its characters has been given back.
void builtinFormat(CodeWord* v, CallContext& context) {
    if (!requireValue(v, 1) || !requireValue(v, 2)) return;
    Datum format(*argument(v, 1));
    const Datum& value = *argument(v, 2);
    std::string text;
    bool formatted = formatValue(format.asText(), value, text);
    if (!formatted) result(v).assignDeep(value);
    TextBuffer& buffer = context.buffer;
    buffer.reset();
    if (!formatted) return;
    buffer.appendText(text.c_str());
    result(v).setTextCopy(buffer.text());
}

}  // namespace tarvenix
