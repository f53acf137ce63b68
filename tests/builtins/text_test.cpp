// Text functions through formulas: len, pos, left, right, mid, their checks and clamping.
#include <gtest/gtest.h>

#include <cstddef>

#include "support/formula_fixture.h"

namespace {

using tarvenix_test::textOf;

using Case = tarvenix_test::FormulaCase;
using tarvenix_test::expectTexts;

// The expected texts hold the engine's message word for word between "<error: " and ">", so
// rewording a message breaks every case that uses it.
const char kMissing[] = "<error: Missing function argument>";
// The error of year("abc"), which the cases below pass as an argument to see it come back
// unchanged.
const char kInvalid[] = "<error: Invalid date or time>";

class TextTest : public tarvenix_test::FormulaTest {
  protected:
};

// A number has length 0 until string() makes a text of it; an empty or failed argument is given
// back instead of being measured.
TEST_F(TextTest, LenCountsTextsOnly) {
    const Case cases[] = {
        {R"(len("abc"))", "3"},    {R"(len(""))", "0"},       {"len(123)", "0"},
        {"len(string(123))", "3"}, {"len(empty)", "<empty>"}, {R"(len(year("abc")))", kInvalid},
        {"len()", kMissing},
    };
    expectTexts(cases);
}

// Positions count from 0, -1 means not found, and case matters. Numbers are searched by their
// digits: 34 starts at 2 in 12345. In "Invalid date or time", "date" starts at 8. A missing
// argument has a message of its own here, not kMissing.
TEST_F(TextTest, PosSearchesTheTextsOfBothArguments) {
    const Case cases[] = {
        {R"(pos("abcabc", "ca"))", "2"},
        {R"(pos("abc", "C"))", "-1"},
        {R"(pos("abc", ""))", "0"},
        {R"(pos("", "a"))", "-1"},
        {R"(pos("aaa", "aa"))", "0"},
        {"pos(12345, 34)", "2"},
        // An empty argument is searched as its message text.
        {R"(pos(empty, "m"))", "1"},
        {R"(pos(year("abc"), "date"))", "8"},
        {R"(pos("abc"))", "<error: Pos function must have two arguments>"},
        {"pos()", "<error: Pos function must have two arguments>"},
    };
    expectTexts(cases);
}

// A count past the length gives the whole text, and zero or less gives none. The extreme counts
// guard the arithmetic: 3 - (-2147483648) does not fit in 32 bits.
TEST_F(TextTest, LeftAndRightClampTheirCount) {
    const Case cases[] = {
        {R"(left("abcdef", 2))", "ab"},
        {R"(left("abc", 10))", "abc"},
        {R"(left("abc", 0))", ""},
        {R"(left("abc", -1))", ""},
        {R"(left("abc", 2147483647))", "abc"},
        {R"(left("abc", -2147483648))", ""},
        {R"(left("abc", "2 chars"))", "ab"},
        {"left(3.75, 3)", "3.7"},
        {R"(right("abcdef", 2))", "ef"},
        {R"(right("abc", 10))", "abc"},
        {R"(right("abc", -2))", ""},
        {R"(right("abc", -2147483648))", ""},
        {"right(12345, 2)", "45"},
        {R"(right("", 3))", ""},
    };
    expectTexts(cases);
}

TEST_F(TextTest, LeftAndRightCheckTextThenCount) {
    // right(empty) is empty although its count is missing, so the text is judged before the count
    // is looked for.
    const Case cases[] = {
        {R"(left("abc"))", kMissing},
        {"left()", kMissing},
        {"left(empty, 2)", "<empty>"},
        {R"(left("abc", empty))", "<empty>"},
        {R"(left(year("abc"), date("x")))", kInvalid},
        {R"(right("abc"))", kMissing},
        {"right(empty)", "<empty>"},
        {R"(right("abc", year("abc")))", kInvalid},
    };
    expectTexts(cases);
}

// A negative start gives the empty text, so a start that pos() did not find cuts out nothing.
TEST_F(TextTest, MidCutsOnlyInsideTheText) {
    // A negative start is not clamped to 0: start -3 with count 5 would then leave "ab". Start 1
    // plus count 2147483647 exceeds a 32-bit integer, yet must give the rest, "bcdef".
    const Case cases[] = {
        {R"(mid("abcdef", 1, 3))", "bcd"},
        {R"(mid("abcdef", 0, 6))", "abcdef"},
        {R"(mid("abcdef", 4, 10))", "ef"},
        {R"(mid("abcdef", 5, 1))", "f"},
        {R"(mid("abcdef", 6, 2))", ""},
        {R"(mid("abcdef", 9, 2))", ""},
        {R"(mid("abcdef", 2, -1))", ""},
        {R"(mid("abcdef", 2, 0))", ""},
        {R"(mid("abcdef", -1, 3))", ""},
        {R"(mid("abcdef", -3, 5))", ""},
        {R"(mid("abcdef", -2147483648, 2147483647))", ""},
        {R"(mid("abcdef", 1, 2147483647))", "bcdef"},
        {R"(mid("abcdef", 2147483647, 2147483647))", ""},
        {R"(mid("abcdef", pos("abcdef", "d"), 1))", "d"},
        {R"(mid("abcdef", pos("abcdef", "x"), 1))", ""},
        {"mid(3.75, 1, 2)", ".7"},
    };
    expectTexts(cases);
}

TEST_F(TextTest, MidChecksTextThenStartThenCount) {
    // The first argument at fault decides: an empty text wins over a failing start, and a failing
    // start over a missing count.
    const Case cases[] = {
        {"mid()", kMissing},
        {R"(mid("abc"))", kMissing},
        {R"(mid("abc", 1))", kMissing},
        {"mid(empty, 1, 1)", "<empty>"},
        {R"(mid("abc", empty, 1))", "<empty>"},
        {R"(mid("abc", 1, empty))", "<empty>"},
        {R"(mid(empty, year("abc")))", "<empty>"},
        {R"(mid("abc", year("abc")))", kInvalid},
        {R"(mid("abc", 1, year("abc")))", kInvalid},
    };
    expectTexts(cases);
}

// The functions read a copy's text: a number argument stays a number, so len() of it stays 0.
TEST_F(TextTest, ArgumentsKeepTheirType) {
    // left gives "12" and len adds "0", hence "120"; had left turned x itself into a text, len
    // would give 3 and the result "123".
    const Case cases[] = {
        {"x := 123, left(x, 2) & len(x)", "120"},
        {"x := 123, right(x, 2) & len(x)", "230"},
        {"x := 123, mid(x, 1, 1) & len(x)", "20"},
        {"x := 123, pos(x, 2) & len(x)", "10"},
    };
    expectTexts(cases);
}

}  // namespace
