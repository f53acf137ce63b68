// Tests of the leading-integer and leading-real readers of a text.
#include "values/number_reader.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>

namespace tarvenix {
namespace {

struct IntegerCase {
    const char* text;
    int32_t expected;
};

TEST(ReadInteger, ReadsTheLeadingDigitsAndKeepsTheirLow32Bits) {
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
    EXPECT_DOUBLE_EQ(readReal((std::string(300, '1') + "e-299").c_str()), 1.1111111111111111);
    EXPECT_TRUE(std::isinf(readReal("1e999")));
    EXPECT_DOUBLE_EQ(readReal("1e-999"), 0.0);
}

}  // namespace
}  // namespace tarvenix
