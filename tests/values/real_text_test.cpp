// Tests of the platform-independent real formatter against the C library of GNU in the C locale.
#include "values/real_text.h"

#include <gtest/gtest.h>

#include <cfloat>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <limits>
#include <random>
#include <string>
#include <vector>

namespace tarvenix {
namespace {

std::string reference(const std::string& format, double value) {
    int length = std::snprintf(nullptr, 0, format.c_str(), value);
    std::string text(static_cast<std::size_t>(length) + 1, '\0');
    std::snprintf(text.data(), text.size(), format.c_str(), value);
    text.resize(static_cast<std::size_t>(length));
    return text;
}

std::string ours(const std::string& format, double value) {
    char text[8192];
    int length = formatRealText(text, sizeof text, format.c_str(), value);
    if (length < 0) return "<refused>";
    EXPECT_EQ(static_cast<std::size_t>(length), std::strlen(text)) << format;
    return text;
}

// Every combination of flags, a few widths and precisions, and each letter.
std::vector<std::string> directives() {
    const char* const widths[] = {"", "1", "12", "30"};
    const char* const precisions[] = {"", ".0", ".1", ".3", ".6", ".17", ".40"};
    const char flags[] = "-+ #0";
    std::vector<std::string> formats;
    for (int set = 0; set < 32; ++set) {
        std::string flagText;
        for (int f = 0; f < 5; ++f) {
            if (set & (1 << f)) flagText += flags[f];
        }
        for (const char* width : widths) {
            for (const char* precision : precisions) {
                for (char letter : std::string("eEfgG")) {
                    formats.push_back("%" + flagText + width + precision + letter);
                }
            }
        }
    }
    return formats;
}

// Values where rounding, the choice of %g's style or the exponent's digits change.
const double kValues[] = {
    0.0,
    -0.0,
    0.5,
    1.5,
    2.5,
    -2.5,
    0.05,
    0.15,
    0.25,
    9.5,
    99.5,
    999999.5,
    1e-5,
    1e-4,
    0.0001,
    0.00009999995,
    9.9999995,
    123456789.0,
    2147483648.0,
    1e15,
    1e16,
    1e17,
    1e22,
    1e100,
    1e-100,
    1e308,
    DBL_MAX,
    DBL_MIN,
    4.9406564584124654e-324,
    -1.2345e-7,
    1.0 / 3.0,
    3.141592653589793,
    12345.678,
    0.1,
    1e21,
    5e-5,
    999.9995,
    100.0,
    std::numeric_limits<double>::infinity(),
    -std::numeric_limits<double>::infinity(),
    std::numeric_limits<double>::quiet_NaN(),
    -std::numeric_limits<double>::quiet_NaN(),
};

// The GNU library (2.36) drops the zeros that "#" keeps in %g when a tie rounds up into a new
// leading digit ("%#.3g" of 999.5 gives "1.e+03"): a point right before the exponent, which
// only a precision of one may give. Such texts are left out of the comparison; the next test
// holds the texts the C standard asks for.
bool gnuDropsTheZeros(const std::string& format, const std::string& text) {
    bool general = format.back() == 'g' || format.back() == 'G';
    bool one = format.find(".0") != std::string::npos || format.find(".1") != std::string::npos;
    return general && !one &&
           (text.find(".e") != std::string::npos || text.find(".E") != std::string::npos);
}

TEST(RealText, EveryDirectiveGivesTheTextOfTheGnuLibrary) {
    for (const std::string& format : directives()) {
        for (double value : kValues) {
            std::string expected = reference(format, value);
            if (gnuDropsTheZeros(format, expected)) continue;
            ASSERT_EQ(ours(format, value), expected) << format << " of " << value;
        }
    }
}

struct TextCase {
    const char* format;
    double value;
    const char* expected;
};

TEST(RealText, AlternateGeneralKeepsItsZerosWhenATieRoundsUp) {
    const TextCase cases[] = {
        {"%#g", 999999.5, "1.00000e+06"},  {"%#.3g", 999.5, "1.00e+03"},
        {"%#.2G", 99.5, "1.0E+02"},        {"%#.1g", 9.5, "1.e+01"},
        {"%#g", 9999995.0, "1.00000e+07"},
    };
    for (const TextCase& c : cases) EXPECT_EQ(ours(c.format, c.value), c.expected) << c.format;
}

// Reals of every magnitude, from bit patterns, under the directives the library uses most.
TEST(RealText, RandomRealsGiveTheTextOfTheGnuLibrary) {
    std::mt19937_64 random(20050729);
    const char* const formats[] = {"%G",   "%g",    "%.17g", "%e",     "%.3E",     "%f",
                                   "%.0f", "%#.0e", "%#G",   "%+.12g", "%025.10e", "%.300f"};
    for (int i = 0; i < 20000; ++i) {
        uint64_t bits = random();
        double value = 0.0;
        std::memcpy(&value, &bits, sizeof value);
        const char* format = formats[i % std::size(formats)];
        ASSERT_EQ(ours(format, value), reference(format, value)) << format << " of " << value;
    }
}

TEST(RealText, LiteralTextAndPercentPairsSurroundTheDirective) {
    const char* const formats[] = {
        "Total: %.2f EUR", "%%%G%%", "100%% of %e", "plain f", "", "%%f", "a%-8.2fb", "%500.400f"};
    for (const char* format : formats) {
        EXPECT_EQ(ours(format, 1234.5678), reference(format, 1234.5678)) << format;
    }
}

struct RefusedCase {
    const char* format;
    const char* why;
};

TEST(RealText, OtherDirectivesAreRefused) {
    const RefusedCase cases[] = {
        {"%d", "an integer letter"},
        {"%f %f", "a second directive"},
        {"%", "a lone percent sign"},
        {"%.2", "no letter"},
        {"%Lf", "a length modifier"},
        {"%a", "a letter outside the list"},
        {"%4001f", "a width beyond the limit"},
        {"%.99999999999f", "a precision that overflows"},
    };
    for (const RefusedCase& c : cases) {
        char text[64];
        EXPECT_EQ(formatRealText(text, sizeof text, c.format, 1.0), -1) << c.why;
    }
}

// Like snprintf: the whole length comes back, as much as fits is written and terminated.
TEST(RealText, ACutTextKeepsItsLengthAndItsEnd) {
    char text[6];
    std::memset(text, 'x', sizeof text);
    EXPECT_EQ(formatRealText(text, sizeof text, "%.4f", 3.14159265), 6);
    EXPECT_STREQ(text, "3.141");
    char untouched = 'x';
    EXPECT_EQ(formatRealText(&untouched, 0, "%G", 1e6), 5);
    EXPECT_EQ(untouched, 'x');
}

}  // namespace
}  // namespace tarvenix
