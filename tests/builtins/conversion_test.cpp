// Conversion and type-test functions through formulas, from bool to IsTime.
#include <gtest/gtest.h>

#include <cstddef>

#include "support/formula_fixture.h"
#include "support/time_zone.h"

namespace {

using tarvenix_test::textOf;

using Case = tarvenix_test::FormulaCase;
using tarvenix_test::expectTexts;

class ConversionTest : public tarvenix_test::FormulaTest {
  protected:
    // The zone is fixed because the expected seconds depend on it: 1970/01/02 is 86400 under UTC
    // and another number elsewhere.
    tarvenix_test::ScopedTimeZone zone_{tarvenix_test::kUtc};
};

TEST_F(ConversionTest, NumberConversionsReadTextsAndTruncate) {
    // A value counts as true when it is above zero, so -5 gives 0 and 0.25 gives 1, but a time
    // value gives 0 whatever its seconds. Texts are read by their leading number, and one without
    // any, such as "yes", reads as 0.
    const Case cases[] = {
        {"bool(5)", "1"},
        {"bool(-5)", "0"},
        {"bool(0.25)", "1"},
        {R"(bool("0.5"))", "1"},
        {R"(bool("yes"))", "0"},
        {"bool(now())", "0"},
        {"int(2.9)", "2"},
        {"int(-2.9)", "-2"},
        {R"(int("12abc"))", "12"},
        {R"(int("3.9"))", "3"},
        {R"(int(date("1970/01/02")))", "86400"},
        {R"(real("2.5kg"))", "2.5"},
        {R"(real("-1e-3"))", "-0.001"},
        {R"(real("abc"))", "0"},
    };
    expectTexts(cases);
}

TEST_F(ConversionTest, ConversionsCheckTheirArgument) {
    // No argument at all is an error, while an empty argument passes through as empty. Arguments
    // after the first are ignored, as int(7, 8) shows.
    const Case cases[] = {
        {"bool()", "<error: Missing function argument>"},
        {"int()", "<error: Missing function argument>"},
        {"real()", "<error: Missing function argument>"},
        {"time()", "<error: Missing function argument>"},
        {"date()", "<error: Missing function argument>"},
        {"DateTime()", "<error: Missing function argument>"},
        {"bool(empty)", "<empty>"},
        {"int(empty)", "<empty>"},
        {"real(empty)", "<empty>"},
        {"date(empty)", "<empty>"},
        // An error passes through with its own message, not as a fresh one.
        {R"(int(year("abc")))", "<error: Invalid date or time>"},
        {R"(DateTime(year("abc")))", "<error: Invalid date or time>"},
        {"int(7, 8)", "7"},
    };
    expectTexts(cases);
}

TEST_F(ConversionTest, StringTurnsEveryValueIntoText) {
    // An empty value becomes the word "empty" and an error becomes its message. Both are then
    // ordinary texts, which is why IsEmpty gives 0 for the converted error.
    const Case cases[] = {
        {"string(42)", "42"},
        {"string(0.1)", "0.1"},
        {"string(empty)", "empty"},
        {R"(string(year("abc")))", "Invalid date or time"},
        {R"(IsEmpty(string(year("abc"))))", "0"},
        // A moment that cannot be shown becomes that text, an ordinary value, not an error.
        {R"(string(date("abc")) & "!")", "Invalid date or time!"},
        {R"(string(date("2005/07/29")))", "2005/07/29"},
        {"string()", "<error: Missing function argument>"},
        {"len(string(123))", "3"},
    };
    expectTexts(cases);
}

TEST_F(ConversionTest, MomentConversionsKeepTheirPartOfTheMoment) {
    // date goes back to midnight and time keeps the seconds since midnight: 01:00:05 is 3600 + 5 =
    // 3605. A time of day without a date is not a moment and gives -1, while a negative number
    // given to DateTime is kept as it is.
    const Case cases[] = {
        {R"(date("2005/07/29 15:51:51"))", "2005/07/29"},
        {R"(time("2005/07/29 15:51:51"))", "15:51:51"},
        {R"(DateTime("29.07.2005"))", "2005/07/29 00:00:00"},
        {R"(DateTime("2005/07/29 15:51:51"))", "2005/07/29 15:51:51"},
        {"DateTime(86400.7)", "1970/01/2 00:00:00"},
        {R"(int(time("1970/01/01 01:00:05")))", "3605"},
        {R"(int(date("2005/07/29 15:51:51")))", "1122595200"},
        // No moment: a time value holding -1, which shows as the error text.
        {R"(int(date("abc")))", "-1"},
        {R"(IsTime(date("abc")))", "1"},
        {R"(date("abc") & "")", "Invalid date or time"},
        {R"(int(time("15:51:51")))", "-1"},
        {R"(int(DateTime("abc")))", "-1"},
        {"int(DateTime(-5))", "-5"},
    };
    expectTexts(cases);
}

// Berlin keeps summer time in July: the local midnight and time of day differ from UTC's.
TEST_F(ConversionTest, MomentConversionsFollowTheLocalZone) {
    tarvenix_test::ScopedTimeZone berlin(tarvenix_test::kBerlin);
    // Midnight in Berlin comes two hours before UTC's in July: 1122595200 - 7200 = 1122588000, and
    // one second less falls on the 28th. In the last row 1122652311 is 15:51:51 under UTC and so
    // 17:51:51 here. The January row has winter time, one hour ahead, and must still give back the
    // time it was written with.
    const Case cases[] = {
        {R"(int(date("2005/07/29 15:51:51")))", "1122588000"},
        {"date(1122588000 - 1)", "2005/07/28"},
        {R"(time("2005/07/29 15:51:51"))", "15:51:51"},
        {R"(time("2005/01/29 15:51:51"))", "15:51:51"},
        {"DateTime(1122652311)", "2005/07/29 17:51:51"},
    };
    expectTexts(cases);
}

TEST_F(ConversionTest, TypeTestsLookAtEmptyValuesToo) {
    // An error counts as empty, but a text of length zero does not. A time value passes as a
    // number too, while a plain number is no time, and a text that spells a date is none until it
    // is converted.
    const Case cases[] = {
        {"IsEmpty(empty)", "1"},
        {R"(IsEmpty(year("abc")))", "1"},
        {R"(IsEmpty(""))", "0"},
        {"IsEmpty(0)", "0"},
        {R"(IsNumber("12abc"))", "1"},
        {R"(IsNumber(" 5"))", "1"},
        {R"(IsNumber("abc"))", "0"},
        {R"(IsNumber(""))", "0"},
        {"IsNumber(now())", "1"},
        {"IsNumber(2.5)", "1"},
        {"IsNumber(empty)", "0"},
        {"IsTime(now())", "1"},
        {"IsTime(date(now()))", "1"},
        {"IsTime(time(now()))", "1"},
        {"IsTime(5)", "0"},
        {R"(IsTime("2005/07/29"))", "0"},
        {"IsTime(empty)", "0"},
        {"IsEmpty()", "<error: Missing function argument>"},
        {"IsNumber()", "<error: Missing function argument>"},
        {"IsTime()", "<error: Missing function argument>"},
    };
    expectTexts(cases);
}

// The argument register keeps its value: string() works on a copy of it.
TEST_F(ConversionTest, StringLeavesItsArgumentAsItWas) {
    // The parts joined are 1 from IsNumber(x), 2.5 from s and 3.5 from x + 1, which run together
    // as "12.53.5".
    EXPECT_EQ(textOf("x := 2.5, s := string(x), IsNumber(x) & s & (x + 1)"), "12.53.5");
}

}  // namespace
