// The longest text: formulas that double a text stop at the limit with its error, and every
// operation that makes a text gives the text at the limit and the error one byte past it.
#include <gtest/gtest.h>

#include <string>

#include "support/formula_fixture.h"

namespace {

using tarvenix_test::FormulaCase;
using tarvenix_test::textOf;

constexpr int32_t kLongest = 16777216;
const std::string kTooLong = "<error: Text longer than 16777216 bytes>";

// "abcdefgh" doubled by a local count times, then the last expression.
std::string doublings(int count, const char* last = "len(a)") {
    std::string formula = "a := \"abcdefgh\", ";
    for (int i = 0; i < count; ++i) formula += "a := a & a, ";
    return formula + last;
}

class TextLimitTest : public tarvenix_test::FormulaTest {};

// 28 doublings would be 2 GiB, whose length read as an integer wraps; 40 would be 8 TiB. The
// doubling stops at the 22nd, past 16 MiB, and the error stays an error through the rest.
TEST_F(TextLimitTest, DoublingATextStopsAtTheLimitWithItsError) {
    EXPECT_EQ(textOf(doublings(21)), std::to_string(kLongest)) << "8 bytes doubled 21 times";
    EXPECT_EQ(textOf(doublings(22)), kTooLong);
    EXPECT_EQ(textOf(doublings(28)), kTooLong);
    EXPECT_EQ(textOf(doublings(40)), kTooLong);
}

// The longest text comes back whole through the text buffer, as every shorter one does.
TEST_F(TextLimitTest, TheLongestTextIsAnOrdinaryText) {
    ASSERT_EQ(FC_Compile(0, doublings(21, "a").c_str()), FC_OK);
    const char* text = nullptr;
    ASSERT_EQ(FC_CalcString(0, &text), FC_OK);
    std::string whole(text);
    ASSERT_EQ(whole.size(), static_cast<std::size_t>(kLongest));
    EXPECT_EQ(whole.substr(0, 10), "abcdefghab");
    EXPECT_EQ(whole.substr(whole.size() - 3), "fgh");
}

// a holds a text at the limit, b one byte more, both lent by the host: each operation that makes
// a text, at the limit and just past it. The texts of b's copies are refused, while b itself is
// the host's and is read as it is.
class TextAtTheLimitTest : public TextLimitTest {
  protected:
    std::string textOfWithTexts(const char* formula) {
        if (FC_Compile(0, formula) != FC_OK) return "<compile failed>";
        for (auto [name, text] : {std::pair{"a", &atLimit_}, std::pair{"b", &pastLimit_}}) {
            int32_t var = FC_GetVarID(0, name);
            if (var >= 0) FC_SetVarString(0, var, text->c_str());
        }
        const char* text = nullptr;
        int32_t code = FC_CalcString(0, &text);
        if (code == FC_OK) return text;
        const char* message = nullptr;
        FC_GetLastMessage(&message);
        return std::string("<error: ") + message + ">";
    }

    const std::string atLimit_ = std::string(kLongest, 'x');
    const std::string pastLimit_ = std::string(kLongest + 1, 'y');
};

TEST_F(TextAtTheLimitTest, EveryOperationThatMakesATextStopsAtTheLimit) {
    const std::string longest = std::to_string(kLongest);
    const FormulaCase cases[] = {
        {"len(a)", "16777216"},
        {"len(b)", "16777217"},  // the host's text is measured, not copied
        // concatenation and templates
        {"len(a & \"\")", "16777216"},
        {"len(\"\" & a & \"\" & \"\")", "16777216"},
        {"len(a & \"z\")", kTooLong.c_str()},
        {"len(\"z\" & a)", kTooLong.c_str()},
        {"len(a & 1)", kTooLong.c_str()},
        {"len(a & a)", kTooLong.c_str()},
        {"len(b & \"\")", kTooLong.c_str()},
        {"len(\"[a]\")", "16777216"},
        {"len(\"[a].\")", kTooLong.c_str()},
        {"len(\"[a][1]\")", kTooLong.c_str()},
        // the error passes through concatenations and templates, and is an error elsewhere
        {"(a & \"z\") & \"more\"", kTooLong.c_str()},
        {"\"Result: [a & \\\"z\\\"]\"", kTooLong.c_str()},
        {"IsEmpty(a & \"z\")", "1"},
        {"if(IsEmpty(a & \"z\"), \"too long\", \"fits\")", "too long"},
        {"string(a & \"z\")", "Text longer than 16777216 bytes"},
        // cuts
        {"len(left(b, 16777216))", "16777216"},
        {"len(left(b, 16777217))", kTooLong.c_str()},
        {"len(right(b, 16777216))", "16777216"},
        {"len(right(b, 99999999))", kTooLong.c_str()},
        {"len(mid(b, 0, 16777216))", "16777216"},
        {"len(mid(b, 1, 16777216))", "16777216"},
        {"len(mid(b, 0, 16777217))", kTooLong.c_str()},
        // copies: conversion, choices, locals, format giving back its value
        {"len(string(a))", "16777216"},
        {"len(string(b))", kTooLong.c_str()},
        {"len(if(1, a))", "16777216"},
        {"len(if(1, b))", kTooLong.c_str()},
        {"len(switch(1, 1, b))", kTooLong.c_str()},
        {"c := a, len(c)", "16777216"},
        {"c := b, len(c)", kTooLong.c_str()},
        {"len(format(\"%q\", a))", "16777216"},
        {"len(format(\"%q\", b))", kTooLong.c_str()},
        {"len(format(\"%d\", b))", "1"},  // formatted, the text is short
    };
    for (const FormulaCase& c : cases)
        EXPECT_EQ(textOfWithTexts(c.formula), c.expected) << c.formula;
}

}  // namespace
