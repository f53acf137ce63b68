// Tests of the leading-integer and leading-real readers of a text.
#include "values/number_reader.h"

#include <gtest/gtest.h>

#include <cfenv>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <locale>
#include <string>

namespace tarvenix {
namespace {

// Checks the readers of a number at the start of a text, with rows that pair a text with the value
// of its leading part, whatever follows. Null and texts without a number read as 0, so
// startsWithNumber is tested beside readReal to tell a written 0 from none.
struct IntegerCase {
    const char* text;
    int32_t expected;
};

TEST(ReadInteger, ReadsTheLeadingDigitsAndKeepsTheirLow32Bits) {
    // 4294967298 is 2^32 + 2 and leaves 2. The long row of nines gives -1, because a power of ten
    // with at least 32 zeros is a multiple of 2^32, and one less has all low bits set.
    const IntegerCase cases[] = {
        {"12abc", 12},
        {"  -7", -7},
        {"\t\n+8", 8},
        {"3.9", 3},
        {"1e3", 1},
        {"0x1F", 0},
        {"", 0},
        {nullptr, 0},
        {"-", 0},
        {"- 5", 0},
        {"abc", 0},
        {"2147483647", 2147483647},
        {"2147483648", INT32_MIN},
        {"-2147483648", INT32_MIN},
        {"-2147483649", 2147483647},
        {"4294967298", 2},
        {"99999999999999999999999999999999999999999999999999", -1},
        {"12345678901234567890", -350287150},
    };
    for (const IntegerCase& c : cases) {
        SCOPED_TRACE(c.text ? c.text : "<null>");
        EXPECT_EQ(readInteger(c.text), c.expected);
    }
}

struct RealCase {
    const char* text;
    double expected;
    bool number;  // startsWithNumber
};

TEST(ReadReal, ReadsTheLongestDecimalPrefix) {
    const RealCase cases[] = {
        {"2.5kg", 2.5, true},  {".5", 0.5, true},     {"-1e-3", -0.001, true}, {"abc", 0.0, false},
        {"", 0.0, false},      {nullptr, 0.0, false}, {"  +4", 4.0, true},     {"5.", 5.0, true},
        {".", 0.0, false},     {"-.", 0.0, false},    {"1e", 1.0, true},       {"1e+", 1.0, true},
        {"2E2x", 200.0, true}, {"0x1F", 0.0, true},   {"inf", 0.0, false},     {"nan", 0.0, false},
        {"-0", 0.0, true},     {"1.2.3", 1.2, true},  {"   ", 0.0, false},     {"+", 0.0, false},
        {"12e-1", 1.2, true},
    };
    for (const RealCase& c : cases) {
        SCOPED_TRACE(c.text ? c.text : "<null>");
        EXPECT_DOUBLE_EQ(readReal(c.text), c.expected);
        EXPECT_EQ(startsWithNumber(c.text), c.number);
    }
}

TEST(ReadReal, ReadsLongDigitRunsAndOverflowsToInfinity) {
    // 300 ones are about 1.11e299, and the exponent brings them back to 1.11. A reader that cut
    // long digit runs would lose the exponent at the end.
    EXPECT_DOUBLE_EQ(readReal((std::string(300, '1') + "e-299").c_str()), 1.1111111111111111);
    EXPECT_TRUE(std::isinf(readReal("1e999")));
    EXPECT_DOUBLE_EQ(readReal("1e-999"), 0.0);
}

// The reader's bits against the C library's strtod of the same text, which the reader gave
// before it read most texts itself.
void expectStrtodBits(const std::string& text) {
    SCOPED_TRACE(text);
    double expected = std::strtod(text.c_str(), nullptr);
    double value = readReal(text.c_str());
    uint64_t a = 0;
    uint64_t b = 0;
    std::memcpy(&a, &value, sizeof a);
    std::memcpy(&b, &expected, sizeof b);
    EXPECT_EQ(a, b);
}

TEST(ReadReal, GivesStrtodsBitsOnTextsHardToRound) {
    const char* const cases[] = {
        "2.506628274631",           // a literal of a formula
        "0.1",                      // no binary real: rounded
        "9007199254740993",         // halfway between two reals: to the even one
        "9007199254740995",         // halfway: up, to the even one
        "2.2250738585072011e-308",  // just below the least normal real
        "2.2250738585072014e-308",  // the least normal real
        "4.9406564584124654e-324",  // the least subnormal
        "2.4703282292062327e-324",  // half of it: to zero
        "2.4703282292062328e-324",  // just above half: to the least subnormal
        "1.7976931348623157e308",   // the largest real
        "1.7976931348623158e308",   // rounds to it
        "1.7976931348623159e308",   // beyond it: infinite
        "+1.5",
        "-0.0",
        "-7.25e-5",
        "123456789012345678901234567890e-10",
        "0.000000000000000000000000000000000000000000001",
        "7.2057594037927933e16",
        "1e23",
        "8.98846567431158e307",
    };
    for (const char* text : cases) expectStrtodBits(text);
    // Digits around each half of a spacing, where a reader that cuts digits short errs.
    std::string halfway = "1.00000000000000011102230246251565404236316680908203125";
    expectStrtodBits(halfway);
    expectStrtodBits(halfway + "1");
    expectStrtodBits(halfway.substr(0, halfway.size() - 1) + "4");
}

TEST(ReadReal, GivesStrtodsBitsOnRandomDecimalTexts) {
    uint64_t state = 0x2545F4914F6CDD1Dull;
    auto next = [&state] {
        state ^= state << 13;
        state ^= state >> 7;
        state ^= state << 17;
        return state;
    };
    char text[64];
    for (int i = 0; i < 20000; ++i) {
        int digits = 1 + static_cast<int>(next() % 19);
        int exponent = static_cast<int>(next() % 700) - 350;
        uint64_t mantissa = next() % 10000000000000000000ull;
        std::snprintf(text, sizeof text, "%.*llue%d", digits,
                      static_cast<unsigned long long>(mantissa), exponent);
        expectStrtodBits(text);
        double real = 0.0;
        uint64_t bits = next() & 0x7FEFFFFFFFFFFFFFull;  // finite, either sign's magnitude
        std::memcpy(&real, &bits, sizeof real);
        std::snprintf(text, sizeof text, "%.17g", real);
        expectStrtodBits(text);
        std::snprintf(text, sizeof text, "%.16g", real);
        expectStrtodBits(text);
    }
}

TEST(ReadReal, FollowsTheRoundingTheHostHasSet) {
    // Away from the nearest the C library's rounding decides, as it did before.
    ASSERT_EQ(std::fesetround(FE_UPWARD), 0);
    double up = readReal("0.3");
    double expected = std::strtod("0.3", nullptr);
    std::fesetround(FE_TONEAREST);
    EXPECT_EQ(up, expected);
    EXPECT_GT(up, readReal("0.3"));
}

}  // namespace
}  // namespace tarvenix
