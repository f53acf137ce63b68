// Operator tests: what each operator group computes, through formulas of the public interface.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "support/formula_fixture.h"
#include "support/time_zone.h"

namespace tarvenix_test {
namespace {

// A formula and the text it calculates to, in the notation of textOf: "<empty>" for the plain
// empty value, "<error: message>" for an error value.
using Case = tarvenix_test::FormulaCase;
using tarvenix_test::expectTexts;

// Error operands of known, distinct messages: a call without its argument, a calendar field of
// no moment.
constexpr const char kMissing[] = "<error: Missing function argument>";
constexpr const char kNoMoment[] = "<error: Invalid date or time>";

class OperatorTest : public FormulaTest {
  protected:
    static int32_t variable(const char* name) { return FC_GetVarID(0, name); }
};

TEST_F(OperatorTest, AddSumsSignedTermsAsReals) {
    expectTexts({
        {"1 + 2", "3"},
        {"10 - 4 + 1", "7"},  // left to right: (10 - 4) + 1
        {"-2 + 5", "3"},
        {"-5", "-5"},
        {"+5", "5"},
        {"true + true", "2"},
        {"0.1 + 0.2", "0.3"},
        {"2147483647 + 1", "2.14748E+09"},  // a real sum: no integer overflow
        {"\"12abc\" + 1", "13"},
        {"\"abc\" + 1", "1"},
        {"1e308 + 1e308", "INF"},
        {"-1e308 - 1e308", "-INF"},
        {"1e308 + 1e308 - 1e308 * 10", "NAN"},
    });
}

TEST_F(OperatorTest, AddPassesTheFirstEmptyOperandThrough) {
    expectTexts({
        {"empty + 1", "<empty>"},
        {"1 - empty", "<empty>"},
        {"-empty", "<empty>"},
        {"1 + sqrt()", kMissing},
        {"sqrt() + year(\"abc\")", kMissing},
        {"year(\"abc\") - sqrt()", kNoMoment},
        {"1 - empty - sqrt()", "<empty>"},
        {"1 + sqrt() - empty", kMissing},
    });
}

TEST_F(OperatorTest, AddOfAMomentIsAMomentInWholeSeconds) {
    ScopedTimeZone zone(kUtc);
    expectTexts({
        {"date(\"2005/07/29\") + 86400", "2005/07/30 00:00:00"},
        {"SecDay + date(\"2005/07/29\")", "2005/07/30 00:00:00"},
        {"date(\"2005/07/29\") + 1.9", "2005/07/29 00:00:01"},  // truncated toward zero
        {"date(\"2005/07/29\") - 0.5", "2005/07/28 23:59:59"},
        {"int(date(\"2005/07/30\") - date(\"2005/07/29\"))", "86400"},
        {"(date(\"2005/07/30\") - date(\"2005/07/29\")) / SecDay", "1"},
        {"date(\"2005/07/29\") + empty", "<empty>"},
    });
}

// Seconds beyond 32 bits keep their low 32 bits, as every real read as an integer does; NaN and
// the infinities give 0.
TEST_F(OperatorTest, AddOfAMomentWrapsSecondsOutsideTheIntegerRange) {
    ScopedTimeZone zone(kUtc);
    expectTexts({
        {"int(date(\"2005/07/29\") + 1e10)", "-1762306688"},
        {"int(date(\"2005/07/29\") - 1e10)", "-287470208"},
        {"int(date(\"2005/07/29\") + 0/0)", "0"},
        {"int(date(\"2005/07/29\") + 1/0)", "0"},
        {"int(date(\"2005/07/29\") - 1/0)", "0"},
    });
}

TEST_F(OperatorTest, MultMultipliesAndDividesLeftToRight) {
    expectTexts({
        {"7 / 2", "3.5"},
        {"2 * 3 * 4", "24"},
        {"8 / 2 * 2", "8"},
        {"12 / 4 / 3", "1"},
        {"2 * \"3x\"", "6"},
        {"1 / 0", "INF"},
        {"-1 / 0", "-INF"},
        {"0 / 0", "NAN"},
        {"1e200 * 1e200", "INF"},
    });
}

TEST_F(OperatorTest, MultPassesTheFirstEmptyOperandThrough) {
    expectTexts({
        {"empty * 2", "<empty>"},
        {"2 / empty", "<empty>"},
        {"sqrt() * 2", kMissing},
        {"2 / year(\"abc\") * sqrt()", kNoMoment},
        {"0 / 0 * empty", "<empty>"},
    });
}

TEST_F(OperatorTest, PowRaisesTheBase) {
    expectTexts({
        {"2 ^ 10", "1024"},
        {"2 ^ 0.5", "1.41421"},
        {"2 ^ 3 * 2", "16"},
        {"-2 ^ 2", "-4"},
        {"(-8) ^ (1/3)", "NAN"},
        {"0 ^ (-1)", "INF"},
        {"empty ^ 2", "<empty>"},
        {"2 ^ empty", "<empty>"},
        {"sqrt() ^ year(\"abc\")", kMissing},
        {"2 ^ year(\"abc\")", kNoMoment},
    });
}

TEST_F(OperatorTest, ComparisonSignsAndChains) {
    expectTexts({
        {"1 <= 1", "1"},
        {"2 <= 1", "0"},
        {"2 >= 3", "0"},
        {"3 >= 3", "1"},
        {"1 <> 2", "1"},
        {"2 <> 2", "0"},
        {"1 < 2", "1"},
        {"3 > 2", "1"},
        {"2 = 2.0", "1"},
        {"1 < 2 < 3", "1"},
        {"1 < 3 < 2", "0"},
        {"3 > 2 > 1", "1"},
        {"1 < 5 <= 10", "1"},
        {"1 < 11 <= 10", "0"},
        {"1 < 2 = 1", "0"},  // 2 = 1, not (1 < 2) = 1
        {"2 < 1 <> 5", "0"},
        {"\"abc\" = \"ABC\"", "0"},
        {"\"ab\" < \"abc\"", "1"},
        {"5 = \"5\"", "1"},
        {"0.5 = \".5\"", "0"},  // the text of 0.5 is "0.5"
    });
}

// An empty, error or NaN operand compares with nothing: only "<>" holds.
TEST_F(OperatorTest, NotComparablePairsSatisfyOnlyUnequal) {
    expectTexts({
        {"empty = empty", "0"},
        {"empty <> empty", "1"},
        {"empty < 1", "0"},
        {"empty >= 1", "0"},
        {"1 <= empty", "0"},
        {"sqrt() = sqrt()", "0"},
        {"sqrt() <> 1", "1"},
        {"0/0 = 0/0", "0"},
        {"0/0 <> 0/0", "1"},
        {"1 < 2 <> empty", "1"},
        {"1 < 2 < empty", "0"},
    });
}

TEST_F(OperatorTest, OrAndAreThreeValued) {
    expectTexts({
        {"0 or 0", "0"},
        {"0 or 2", "1"},
        {"-1 or 0", "0"},  // negative integers are false
        {"1 or empty", "1"},
        {"empty or 1", "1"},
        {"0 or empty", "<empty>"},
        {"0 or sqrt()", "<empty>"},  // the plain empty value, not the error
        {"empty or 0 or 0", "<empty>"},
        {"1 and 1 and 1", "1"},
        {"1 and 1 and 0", "0"},
        {"\"0.5\" and 1", "1"},
        {"0 and empty", "0"},
        {"empty and 0", "0"},
        {"1 and empty", "<empty>"},
        {"1 and sqrt()", "<empty>"},
        {"empty and 1 and 1", "<empty>"},
    });
}

TEST_F(OperatorTest, NotNegatesOrPassesTheEmptyOperandThrough) {
    expectTexts({
        {"not 0", "1"},
        {"not 1", "0"},
        {"not -1", "1"},
        {"not 0.5", "0"},
        {"not \"abc\"", "1"},
        {"not \"2x\"", "0"},
        {"not (not 2)", "1"},
        {"not empty", "<empty>"},
        {"not sqrt()", kMissing},
    });
}

TEST_F(OperatorTest, ConJoinsTheTextsOfAllOperands) {
    expectTexts({
        {"\"a\" & 1 & 2.5", "a12.5"},
        {"1 & 2", "12"},
        {"\"\" & \"\"", ""},
        {"1/0 & 0/0", "INFNAN"},
        {"\"a\" & empty", "aempty"},
        {"\"a\" & sqrt()", "aMissing function argument"},
        {"\"Sum [1+1]!\"", "Sum 2!"},
        {"1&2&3&4&5&6&7&8&9&10&11&12&13&14&15&16&17&18&19&20", "1234567891011121314151617181920"},
    });
}

TEST_F(OperatorTest, ConOfAMomentUsesItsText) {
    ScopedTimeZone zone(kUtc);
    expectTexts({
        {"\"on \" & date(\"2005/07/9\")", "on 2005/07/9"},
        {"\"at \" & date(\"2005/07/29\") + 3600", "at 2005/07/29 01:00:00"},
    });
}

TEST_F(OperatorTest, CommaGivesItsLastOperand) {
    expectTexts({
        {"1, 2, 3", "3"},
        {"(1, 2) * 3", "6"},
        {"sqrt(), 1", "1"},
        {"1, sqrt()", kMissing},
        {"1, empty", "<empty>"},
        {"1, \"a\" & 2", "a2"},
        // The second list's result reuses the temporary that the first one's text came from.
        {"(1, \"a\" & 2) & (3, \"b\" & 4)", "a2b4"},
    });
}

TEST_F(OperatorTest, AssignSetsTheLocalAndGivesItsValue) {
    expectTexts({
        {"x := 3, x + 1", "4"},
        {"x := 3", "3"},
        {"x := 2, y := x * 5, y", "10"},
        {"x := 3, x + 1, x", "3"},
        {"x := sqrt(), 5, x", kMissing},
        {"s := \"a\" & 1, s & s", "a1a1"},
        {"s := \"ab\" & 1, s := s, s", "ab1"},
        // The first result is still read after s has been given a new text.
        {"(s := \"a\" & 1) & (s := \"b\" & 2)", "a1b2"},
    });
}

// The temporary that held the joined text is handed out again to the next assignment, whose
// result overwrites it; the local keeps a text of its own.
TEST_F(OperatorTest, ALocalKeepsAJoinedTextAfterItsTemporaryIsReused) {
    expectTexts({
        {"s := \"ab\" & 1, t := \"cd\" & 2, s", "ab1"},
        {"s := \"ab\" & 1, t := s & \"!\", s & t", "ab1ab1!"},
        {"s := \"ab\" & 1, (s, \"x\" & 2), s", "ab1"},
    });
}

TEST_F(OperatorTest, ALocalKeepsAJoinedTextAcrossCalculations) {
    ASSERT_EQ(FC_Compile(0, "u := s, s := \"ab\" & n, t := \"cd\" & n, u"), FC_OK);
    const int32_t n = variable("n");
    const char* text = nullptr;
    ASSERT_EQ(FC_SetVarInteger(0, n, 1), FC_OK);
    EXPECT_EQ(FC_CalcString(0, &text), FC_RESULT_EMPTY);  // s is not yet assigned
    ASSERT_EQ(FC_SetVarInteger(0, n, 2), FC_OK);
    ASSERT_EQ(FC_CalcString(0, &text), FC_OK);
    EXPECT_STREQ(text, "ab1");
    ASSERT_EQ(FC_CalcString(0, &text), FC_OK);
    EXPECT_STREQ(text, "ab2");
}

TEST_F(OperatorTest, ConLeavesAnInputVariableAsItWas) {
    ASSERT_EQ(FC_Compile(0, "\"x=\" & x"), FC_OK);
    const int32_t x = variable("x");
    ASSERT_EQ(FC_SetVarNumber(0, x, 1.23456789), FC_OK);
    for (int round = 0; round < 2; ++round) {
        const char* text = nullptr;
        ASSERT_EQ(FC_CalcString(0, &text), FC_OK);
        EXPECT_STREQ(text, "x=1.23457");
        double value = 0.0;
        ASSERT_EQ(FC_GetVarNumber(0, x, &value), FC_OK);
        EXPECT_EQ(value, 1.23456789);
    }
}

// Comparing a real with a text goes through the text of a copy of the real.
TEST_F(OperatorTest, ComparisonLeavesAnInputVariableAsItWas) {
    ASSERT_EQ(FC_Compile(0, "x = \"1.23457\""), FC_OK);
    const int32_t x = variable("x");
    ASSERT_EQ(FC_SetVarNumber(0, x, 1.23456789), FC_OK);
    int32_t result = 0;
    ASSERT_EQ(FC_CalcInteger(0, &result), FC_OK);
    EXPECT_EQ(result, 1);
    double value = 0.0;
    ASSERT_EQ(FC_GetVarNumber(0, x, &value), FC_OK);
    EXPECT_EQ(value, 1.23456789);
}

TEST_F(OperatorTest, OperatorsReadInputVariablesOnEveryCalculation) {
    ASSERT_EQ(FC_Compile(0, "1 < x <= 10 and not (x = 5)"), FC_OK);
    const int32_t x = variable("x");
    const std::vector<std::pair<int32_t, int32_t>> cases = {
        {1, 0}, {2, 1}, {5, 0}, {10, 1}, {11, 0}};
    for (const auto& [input, expected] : cases) {
        ASSERT_EQ(FC_SetVarInteger(0, x, input), FC_OK);
        int32_t result = -1;
        ASSERT_EQ(FC_CalcInteger(0, &result), FC_OK);
        EXPECT_EQ(result, expected) << "x = " << input;
    }
}

}  // namespace
}  // namespace tarvenix_test
