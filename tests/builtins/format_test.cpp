// format through formulas: its classes, its check, its fall-back, its bounds, and templates.
#include <gtest/gtest.h>

#include <clocale>
#include <cstddef>
#include <string>

#include "support/formula_fixture.h"
#include "support/time_zone.h"

namespace {

using tarvenix_test::calculate;
using tarvenix_test::textOf;

using Case = tarvenix_test::FormulaCase;
using tarvenix_test::expectTexts;

// Expected texts use the notation of textOf: an error value is written "<error: message>", while
// the plain empty value is "<empty>", so a row can tell the two apart.
const char kMissing[] = "<error: Missing function argument>";
const char kInvalid[] = "<error: Invalid date or time>";

class FormatTest : public tarvenix_test::FormulaTest {
  protected:
    // Built before each test body and destroyed after it. The clock times below depend on it:
    // 1122652311 is 15:51:51 on 2005/07/29 in UTC and another hour elsewhere.
    tarvenix_test::ScopedTimeZone zone_{tarvenix_test::kUtc};
};

TEST_F(FormatTest, RealAndIntegerClasses) {
    // The rows fit a class taken from the last letter of the format: "%-4dd" pads 42 to four
    // columns and keeps the closing d as text. Integers are 32 bits wide, so -1 under %u is
    // 4294967295. Width and precision may reach 500: 1e308 has 309 digits before the point, and
    // with the point and 500 decimals that makes 810 characters.
    const Case cases[] = {
        {R"(format("%.2f", 3.14159))", "3.14"},
        {R"(format("%08.3f", -3.14159))", "-003.142"},
        {R"(format("%+.1e", 12345))", "+1.2e+04"},
        {R"(format("%G", 0.0001))", "0.0001"},
        {R"(format("%g", "2.5kg"))", "2.5"},
        {R"(format("%5d", 42))", "   42"},
        {R"(format("%-4dd", 42))", "42  d"},
        {R"(format("% d", 5))", " 5"},
        {R"(format("%x", 255))", "ff"},
        {R"(format("%#x", 255))", "0xff"},
        {R"(format("%X", -1))", "FFFFFFFF"},
        {R"(format("%#o", 8))", "010"},
        {R"(format("%u", -1))", "4294967295"},
        {R"(format("%d", 3.9))", "3"},
        {R"(format("%i", "42abc"))", "42"},
        {R"(format("%c", 65))", "A"},
        {R"(format("%3C", 66))", "  B"},
        {R"(format("%%%d", 50))", "%50"},
        {R"(format("Total: %d", 5))", "Total: 5"},
        // No directive at all passes the check: the text comes out as it is.
        {R"(format("plain f", 5))", "plain f"},
        {R"(len(format("%500d", 1)))", "500"},
        // The character 0 ends the text.
        {R"(format("%c", 0) & "|")", "|"},
        {R"(len(format("%.500f", 1e308)))", "810"},
    };
    expectTexts(cases);
}

// The C runtime's spellings, with the sign some platforms give a NaN dropped.
TEST_F(FormatTest, NonFiniteReals) {
    // Division by zero gives an infinity or a NaN here, not an error value, so it reaches the
    // formatter like other reals. A capital conversion letter gives capitals, and the width still
    // pads: "inf" in six columns has three leading spaces.
    const Case cases[] = {
        {R"(format("%f", 1 / 0))", "inf"}, {R"(format("%.2f", -1 / 0))", "-inf"},
        {R"(format("%f", 0 / 0))", "nan"}, {R"(format("%E", 1 / 0))", "INF"},
        {R"(format("%G", 0 / 0))", "NAN"}, {R"(format("%6.1f", 1 / 0))", "   inf"},
    };
    expectTexts(cases);
}

// Every one of these would make the formatter read an argument it never got, write through a
// pointer, take long, or do what the C standard leaves undefined: the value comes back itself.
TEST_F(FormatTest, TheCheckRefusesAndGivesBackTheValue) {
    // 501 is one past the largest width and precision that pass. The format must hold a single
    // directive, and its letter must fit the class: "%d f" ends like a real format but converts an
    // integer, so 5 comes back. Length modifiers are refused even where printf would accept them,
    // as in "%lf". The # flag with d, and 0, # or a precision with c, are the combinations that C
    // leaves undefined.
    const Case cases[] = {
        {R"(format("%n%d", 5))", "5"},
        {R"(format("%nd", 5))", "5"},
        {R"(format("%s%d", 5))", "5"},
        {R"(format("%sd", 5))", "5"},
        {R"(format("%*d", 5))", "5"},
        {R"(format("%.*f", 2.5))", "2.5"},
        {R"(format("%999999999d", 5))", "5"},
        {R"(format("%501d", 5))", "5"},
        {R"(format("%.999999999f", 2.5))", "2.5"},
        {R"(format("%.501f", 2.5))", "2.5"},
        {R"(format("%ld", 5))", "5"},
        {R"(format("%lld", 5))", "5"},
        {R"(format("%hd", 5))", "5"},
        {R"(format("%lf", 2.5))", "2.5"},
        {R"(format("%Lf", 2.5))", "2.5"},
        {R"(format("%zd", 5))", "5"},
        {R"(format("%'d", 5))", "5"},
        {R"(format("%d%d", 5))", "5"},
        {R"(format("%d and %i", 5))", "5"},
        {R"(format("%e%f", 2.5))", "2.5"},
        {R"(format("%d f", 5))", "5"},
        {R"(format("%ed", 2.5))", "2.5"},
        {R"(format("%5.2.1f", 2.5))", "2.5"},
        {R"(format("%#d", 5))", "5"},
        {R"(format("%05c", 65))", "65"},
        {R"(format("%.2c", 65))", "65"},
        {R"(format("%#c", 65))", "65"},
    };
    expectTexts(cases);
}

TEST_F(FormatTest, NoClassGivesBackTheValue) {
    // "%d%%" has a valid directive but ends in a percent sign, so it selects no class, whereas
    // "%%%d" above gives "%50". The row with "abc" shows that the value comes back unconverted,
    // not as the number 0.
    const Case cases[] = {
        {R"(format("%d items", 5))", "5"},       {R"(format("", 5))", "5"},
        {R"(format("%d%%", 50))", "50"},         {R"(format("%", 50))", "50"},
        {R"(format("%.2q", 2.5))", "2.5"},       {R"(format(5, 7))", "7"},
        {R"(format("%d items", "abc"))", "abc"},
    };
    expectTexts(cases);
}

TEST_F(FormatTest, ChecksFormatThenValue) {
    // The format is checked before the value: with an invalid date as format and empty as value,
    // the date error wins. An empty or error value is passed through unformatted, and a third
    // argument is ignored.
    const Case cases[] = {
        {"format()", kMissing},
        {R"(format("%d"))", kMissing},
        {"format(empty, 5)", "<empty>"},
        {R"(format("%d", empty))", "<empty>"},
        {R"(format(year("abc"), empty))", kInvalid},
        {R"(format("%d", year("abc")))", kInvalid},
        {R"(format("%d", 5, 6))", "5"},
    };
    expectTexts(cases);
}

TEST_F(FormatTest, DateClass) {
    // A closing T marks a date format without appearing in the result, so "%Y-%m-%dT" ends at the
    // day and "T" alone gives no text. Numbers count as seconds since 1970, and negative ones are
    // no moment. The IsTime row is there because text alone would not show that an invalid date
    // keeps its time type.
    const Case cases[] = {
        {R"(format("%d.%m.%Y", date("2005/07/29")))", "29.07.2005"},
        {R"(format("%H:%M", "2005/07/29 15:51:51"))", "15:51"},
        {R"(format("%H:%M:%S", 1122652311))", "15:51:51"},
        {R"(format("%Y-%m-%dT", "2005/07/29"))", "2005-07-29"},
        {R"(format("%a %A %b %B", "2005/07/29"))", "Fri Friday Jul July"},
        {R"(format("%I %p", "2005/07/29 15:51:51"))", "03 PM"},
        {R"(format("%j %U %W %w %y", "2005/07/29"))", "210 30 30 5 05"},
        {R"(format("%c|%x|%XT", "2005/07/29 15:51:51"))",
         "Fri Jul 29 15:51:51 2005|07/29/05|15:51:51"},
        {R"(format("100%% in %Y", "2005/07/29"))", "100% in 2005"},
        {R"(format("%Z %z", "2005/07/29"))", "UTC +0000"},
        {R"(format("T", "2005/07/29"))", ""},
        // No moment: the value comes back as it is.
        {R"(format("%Y", "abc"))", "abc"},
        {R"(format("%Y", -1))", "-1"},
        {R"(format("%Y", -5))", "-5"},
        {R"(IsTime(format("%Y", date("abc"))))", "1"},
    };
    expectTexts(cases);
}

TEST_F(FormatTest, DateClassUnderSummerTime) {
    // Replaces the fixture's UTC for this test. As a local it is destroyed before zone_, so the
    // two scopes end in reverse order.
    tarvenix_test::ScopedTimeZone berlin(tarvenix_test::kBerlin);
    // 1104537600 is midnight UTC on 2005/01/01, which is 01:00 in Berlin. Going back 3600 seconds
    // reaches local midnight, and one second more falls into 2004.
    const Case cases[] = {
        {R"(format("%H:%M %Z %z", 1122652311))", "17:51 CEST +0200"},
        {R"(format("%H:%M %Z %z", 1104537600))", "01:00 CET +0100"},
        {R"(format("%d.%m.%Y", 1104537600 - 3601))", "31.12.2004"},
    };
    expectTexts(cases);
}

// Only the conversions of the list reach the date formatter; anything else refuses the format.
TEST_F(FormatTest, DateFormatsOutsideTheListGiveBackTheValue) {
    // The value 5 is itself a valid moment, five seconds into 1970, so getting "5" back can only
    // mean that the format was refused. One conversion outside the list is enough, even beside a
    // good %Y.
    const Case cases[] = {
        {R"(format("%Y%T", 5))", "5"}, {R"(format("%eT", 5))", "5"},
        {R"(format("%EY", 5))", "5"},  {R"(format("%OH", 5))", "5"},
        {R"(format("%-dT", 5))", "5"}, {R"(format("%s %Y", 5))", "5"},
        {R"(format("%n%Y", 5))", "5"}, {R"(format("%FT", 5))", "5"},
    };
    expectTexts(cases);
}

TEST_F(FormatTest, OutputIsBounded) {
    std::string literal(3000, 'a');
    // The output stops after 2001 characters, long before the directive, so the 7 never shows.
    // Overlong text is cut, not refused.
    EXPECT_EQ(textOf("format(\"" + literal + "%d\", 7)"), std::string(2001, 'a'));
    std::string dates;
    for (int i = 0; i < 300; ++i) dates += "%Y";
    // The loop adds four characters at a time and stops at 512, so the resize drops one: the
    // expected text is 127 whole years followed by "200". The 300 conversions would need 1200
    // characters.
    std::string expected;
    while (expected.size() < 511) expected += "2005";
    expected.resize(511);
    EXPECT_EQ(textOf("format(\"" + dates + "\", \"2005/07/29\")"), expected);
}

// A format result owns its text: a second format resets the buffer the first one wrote into.
TEST_F(FormatTest, ResultsOutliveTheNextFormat) {
    // In the first row three results are alive at once; had they shared the buffer, the join could
    // not read "1", "2" and "1970". In the second, "50" is the text "5" followed by the 0 that len
    // gives for x.
    const Case cases[] = {
        {R"(format("%d", 1) & format("%d", 2) & format("%Y", 0))", "121970"},
        {R"(x := 5, format("%d", x) & len(x))", "50"},
        {R"(x := 5, y := format("%s", x), y + 1)", "6"},
    };
    expectTexts(cases);
}

TEST_F(FormatTest, DateNamesAreEnglishUnderAnyProcessLocale) {
    const char* previous = std::setlocale(LC_ALL, nullptr);
    // A null second argument only queries the locale. The name is copied because later setlocale
    // calls may overwrite the storage it points to.
    std::string saved = previous != nullptr ? previous : "C";
    const char* candidates[] = {"de_DE.UTF-8", "de_DE", "fr_FR.UTF-8", "fr_FR", "German"};
    bool switched = false;
    for (const char* name : candidates) {
        // A failed setlocale returns null and leaves the locale unchanged, so trying names that
        // are not installed has no effect.
        if (std::setlocale(LC_ALL, name) != nullptr) {
            switched = true;
            break;
        }
    }
    // Skipping here needs no restore, since no candidate was accepted.
    if (!switched) GTEST_SKIP() << "no non-English locale installed";
    EXPECT_EQ(textOf(R"(format("%A %B", "2005/07/29"))"), "Friday July");
    // German and French write a decimal comma, so the point shows that numbers do not follow the
    // process locale either.
    EXPECT_EQ(textOf(R"(format("%.2f", 2.5))"), "2.50");
    // The locale belongs to the whole process and would leak into later tests. The checks above
    // are EXPECT, not ASSERT, so a failure still reaches this line.
    std::setlocale(LC_ALL, saved.c_str());
}

// Templates: a bracketed part with a format goes through format, the rest through concatenation.
TEST_F(FormatTest, TemplatesWithFormats) {
    // The format starts at the percent sign after the expression: in "[d%d.%m.%Y]" the first d is
    // the variable and "%d.%m.%Y" its format. A refused format such as %ld still leaves the value
    // in the text.
    const Case cases[] = {
        {R"("Sum [1+1]!")", "Sum 2!"},
        {R"("[2%5.1f]")", "  2.0"},
        {R"("[255%x] and [255%#X]")", "ff and 0XFF"},
        {R"(d := date("2005/07/29"), "On [d%d.%m.%Y]")", "On 29.07.2005"},
        {R"("n=[5%s]")", "n=5"},
        {R"("n=[5%ld]")", "n=5"},
        {R"("[year(empty)%d] left")", "empty left"},
    };
    expectTexts(cases);
}

TEST_F(FormatTest, TemplateWithAnInputVariable) {
    ASSERT_EQ(FC_Compile(0, R"("Total: [x%.2f] EUR")"), FC_OK);
    int32_t x = FC_GetVarID(0, "x");
    ASSERT_GE(x, 0);
    const char* text = nullptr;
    // Never set, x holds the plain empty value, which format passes through as "empty".
    EXPECT_EQ(FC_CalcString(0, &text), FC_OK);
    // The join turns the empty value into a word, so the calculation has a text and reports FC_OK.
    EXPECT_STREQ(text, "Total: empty EUR");
    ASSERT_EQ(FC_SetVarNumber(0, x, 2.5), FC_OK);
    EXPECT_EQ(FC_CalcString(0, &text), FC_OK);
    EXPECT_STREQ(text, "Total: 2.50 EUR");
    // The same compiled formula is calculated again with a text in x. Its leading number is read,
    // the unit is dropped, and 1234.5678 rounds to 1234.57.
    ASSERT_EQ(FC_SetVarString(0, x, "1234.5678 kg"), FC_OK);
    EXPECT_EQ(FC_CalcString(0, &text), FC_OK);
    EXPECT_STREQ(text, "Total: 1234.57 EUR");
}

}  // namespace
