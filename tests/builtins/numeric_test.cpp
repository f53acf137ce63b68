// Numeric functions through formulas: real functions, rounding, logarithms, random numbers,
// divisors and primes, max and min.
#include <string>
#include <vector>

#include "support/formula_fixture.h"

namespace {

using tarvenix_test::FormulaTest;
using tarvenix_test::textOf;

using Case = tarvenix_test::FormulaCase;
using tarvenix_test::expectTexts;

// A value that is an error with its own message, to tell pass-through from a fresh error.
const std::string kError = "year(\"abc\")";
// What kError evaluates to. Being different from kMissing, it shows that the argument's own
// message came through.
const std::string kErrorText = "<error: Invalid date or time>";
const std::string kMissing = "<error: Missing function argument>";

class NumericFunctions : public FormulaTest {};

// Texts count by their leading number, so "-3kg" is -3. Arguments outside a function's domain give
// NAN and overflow gives INF, not error values. mod takes the sign of the dividend: -7 by 3 is -1,
// while 7 by -3 is 1.
TEST_F(NumericFunctions, RealFunctionsUseTheirOwnMathFunction) {
    expectTexts({
        {"abs(-2.5)", "2.5"},   {"abs(\"-3kg\")", "3"},    {"sqrt(16)", "4"},
        {"sqrt(-1)", "NAN"},    {"SQRT(2)", "1.41421"},    {"sin(1)", "0.841471"},
        {"cos(1)", "0.540302"}, {"tg(1)", "1.55741"},      {"arcsin(0.5)", "0.523599"},
        {"arcsin(2)", "NAN"},   {"arccos(0.5)", "1.0472"}, {"arctg(1)", "0.785398"},
        {"sh(1)", "1.1752"},    {"ch(1)", "1.54308"},      {"th(1)", "0.761594"},
        {"th(1000)", "1"},      {"exp(1)", "2.71828"},     {"exp(1000)", "INF"},
        {"mod(7, 3)", "1"},     {"mod(-7, 3)", "-1"},      {"mod(7, -3)", "1"},
        {"mod(5.5, 2)", "1.5"}, {"mod(1, 0)", "NAN"},
    });
}

// A NaN is neither zero nor positive and ends up as -1. A text without a number reads as 0, so its
// sign is 0 too.
TEST_F(NumericFunctions, SignIsAlwaysAPositiveZeroOrOne) {
    expectTexts({
        {"sign(5)", "1"},
        {"sign(-0.5)", "-1"},
        {"sign(0)", "0"},
        {"sign(0 * (-1))", "0"},  // a negative zero gives a positive one
        {"sign(\"abc\")", "0"},
        {"sign(0 / 0)", "-1"},
    });
}

// Every function of one real argument checks it: absence, then empty pass-through.
TEST_F(NumericFunctions, RealFunctionsCheckTheirArgument) {
    const char* names[] = {"abs",    "sign",   "sqrt",  "sin",     "cos",     "tg",
                           "arcsin", "arccos", "arctg", "sh",      "ch",      "th",
                           "exp",    "log",    "round", "upround", "dnround", "mod"};
    for (std::string name : names) {
        EXPECT_EQ(textOf(name + "()"), kMissing) << name;
        EXPECT_EQ(textOf(name + "(empty)"), "<empty>") << name;
        // The additional 1 gives mod its second argument; the functions of one argument ignore it.
        EXPECT_EQ(textOf(name + "(" + kError + ", 1)"), kErrorText) << name;
    }
}

// The first argument is checked completely before the second is looked at, so mod(empty) is empty
// although an argument is missing, and an empty first argument hides an error in the second.
TEST_F(NumericFunctions, ModChecksBothArgumentsInOrder) {
    expectTexts({
        {"mod(7)", "<error: Missing function argument>"},
        {"mod(empty)", "<empty>"},
        {"mod(2, empty)", "<empty>"},
        {"mod(empty, year(\"abc\"))", "<empty>"},
        {"mod(2, year(\"abc\"))", "<error: Invalid date or time>"},
    });
}

// Halves go up, toward positive infinity: 2.5 gives 3 but -2.5 gives -2. Two cases rule out a
// plain floor(x + 0.5): adding 0.5 to 0.49999999999999994 rounds to 1.0, and adding it to
// 4503599627370497 rounds to the next even number, which would make the difference 2. round(-0.4)
// must also lose its minus sign.
TEST_F(NumericFunctions, RoundingGivesWholeReals) {
    expectTexts({
        {"round(2.5)", "3"},
        {"round(-2.5)", "-2"},
        {"round(-2.6)", "-3"},
        {"round(2.4)", "2"},
        {"round(-0.4)", "0"},
        {"round(0.49999999999999994)", "0"},
        {"round(4503599627370497.0) - 4503599627370496.0", "1"},
        {"round(1 / 0)", "INF"},
        {"round(0 / 0)", "NAN"},
        {"upround(1.2)", "2"},
        {"upround(-1.2)", "-1"},
        {"dnround(1.8)", "1"},
        {"dnround(-1.2)", "-2"},
    });
}

// The base works by division, ln 8 / ln 2 = 3. Base 1 divides by ln 1 = 0 and gives INF. An empty
// or error base is not passed through but reads as 0; its logarithm is -INF, and ln 8 / -INF is
// the "-0" expected here.
TEST_F(NumericFunctions, LogarithmChecksOnlyItsFirstArgument) {
    expectTexts({
        {"log(0)", "-INF"},
        {"log(1)", "0"},
        {"log(-1)", "NAN"},
        {"log(exp(2))", "2"},
        {"log(8, 2)", "3"},
        {"log(100, 10)", "2"},
        {"log(2, 1)", "INF"},
        {"log(8, empty)", "-0"},
        {"log(8, year(\"abc\"))", "-0"},
        {"log(empty, 2)", "<empty>"},
    });
}

// Works on the magnitude: -15 gives 3, and -2147483648, whose magnitude exceeds a signed 32-bit
// integer, still gives 2. A prime is its own smallest divisor, while 0 and 1 come back as they
// are. Empty and error arguments read as 0 instead of passing through.
TEST_F(NumericFunctions, SmallestDivisor) {
    expectTexts({
        {"MinDiv(0)", "0"},
        {"MinDiv(1)", "1"},
        {"MinDiv(2)", "2"},
        {"MinDiv(4)", "2"},
        {"MinDiv(9)", "3"},
        {"MinDiv(91)", "7"},
        {"MinDiv(97)", "97"},
        {"MinDiv(-15)", "3"},
        {"MinDiv(\"91\")", "7"},
        {"MinDiv(2147483647)", "2147483647"},
        {"MinDiv(-2147483648)", "2"},
        {"MinDiv(0x80000000)", "2"},
        {"MinDiv(empty)", "0"},
        {"MinDiv(year(\"abc\"))", "0"},
        {"MinDiv()", "<error: Missing function argument>"},
    });
}

// Again the magnitude counts: for 90 the search goes down to 89, and for -13 it stops at 13
// itself. -2147483648 has the magnitude 2147483648, just above the prime 2147483647. 0 and 1 have
// no prime at or below them and are returned unchanged.
TEST_F(NumericFunctions, PrimeAtOrBelow) {
    expectTexts({
        {"dnSimple(0)", "0"},
        {"dnSimple(1)", "1"},
        {"dnSimple(2)", "2"},
        {"dnSimple(90)", "89"},
        {"dnSimple(100)", "97"},
        {"dnSimple(-13)", "13"},
        {"dnSimple(2147483647)", "2147483647"},
        {"dnSimple(2147483646)", "2147483629"},
        {"dnSimple(-2147483648)", "2147483647"},
        {"dnSimple(0x80000000)", "2147483647"},
        {"dnSimple(empty)", "0"},
        {"dnSimple()", "<error: Missing function argument>"},
    });
}

// Empty arguments are skipped; a NaN is never taken by max, and min takes whatever meets one.
TEST_F(NumericFunctions, MaxAndMin) {
    // The order around a NaN matters, because comparing with it is false: max(1, NaN) keeps 1, but
    // a NaN that comes first stays. min is the mirror image, so min(1, NaN) is NAN and min(NaN, 1)
    // is 1. Errors are skipped like empties; if nothing remains, the result is plain empty,
    // without the message.
    expectTexts({
        {"max(1, empty, 3, 2)", "3"},
        {"min(3, 1, 2)", "1"},
        {"max(2)", "2"},
        {"max(-5, -7)", "-5"},
        {"max(year(\"abc\"), 1)", "1"},
        {"min(empty)", "<empty>"},
        {"min(year(\"abc\"))", "<empty>"},
        {"max()", "<empty>"},
        {"max(\"4x\", 3)", "4"},
        {"max(1, 0 / 0)", "1"},
        {"max(0 / 0, 1)", "NAN"},
        {"min(1, 0 / 0)", "NAN"},
        {"min(0 / 0, 1)", "1"},
    });
}

// A formula with the inclusive bounds of its draws; equal bounds mean that it gives a constant.
struct RandomRange {
    const char* formula;
    double lo;
    double hi;
};

// Draws stay within the range, either way round, and spread over it.
TEST_F(NumericFunctions, RandomNumbersFallInTheirRange) {
    // One argument spans from 0 to it, also downwards for -2. A third argument is ignored, and
    // empty reads as 0, leaving the single value 0.
    const RandomRange ranges[] = {
        {"rand()", 0.0, 1.0},      {"rand(6)", 0.0, 6.0},    {"rand(1, 6)", 1.0, 6.0},
        {"rand(6, 1)", 1.0, 6.0},  {"rand(-2)", -2.0, 0.0},  {"rand(1, 6, 100)", 1.0, 6.0},
        {"rand(empty)", 0.0, 0.0}, {"rand(5, 5)", 5.0, 5.0},
    };
    for (const RandomRange& range : ranges) {
        ASSERT_EQ(FC_Compile(0, range.formula), FC_OK) << range.formula;
        double middle = (range.lo + range.hi) / 2;
        bool below = false;
        bool above = false;
        for (int draw = 0; draw < 400; ++draw) {
            // Lies outside all the ranges above, so a calculation that left x unset would fail the
            // bounds check.
            double x = -1000.0;
            ASSERT_EQ(FC_CalcNumber(0, &x), FC_OK) << range.formula;
            ASSERT_GE(x, range.lo) << range.formula;
            ASSERT_LE(x, range.hi) << range.formula;
            below = below || x < middle;
            above = above || x > middle;
        }
        // Compares two truths: a real range must have draws on both sides of its middle, and a
        // constant one must have neither, since each draw then equals the middle.
        EXPECT_EQ(below && above, range.lo < range.hi) << range.formula;
    }
}

}  // namespace
