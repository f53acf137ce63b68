// The calculate exports: results as real, integer and text, their codes, the last message and
// the life of the texts handed out.
#include <gtest/gtest.h>

#include <cmath>
#include <string>

#include "support/formula_fixture.h"
#include "tarvenix.h"

namespace {

using tarvenix_test::FormulaTest;
using tarvenix_test::lastMessage;

class CalculateTest : public FormulaTest {};

TEST_F(CalculateTest, EachFormOfTheResultConvertsTheValue) {
    struct Case {
        const char* formula;
        double real;
        int32_t integer;
        const char* text;
    };
    // Integers are cut toward zero, so -2.9 gives -2, and a text counts by its leading number, so
    // "2.5kg" gives 2.5. 2147483648 has only the top one of its low 32 bits set, which reads as
    // INT32_MIN; 1e10 less twice 4294967296 leaves 1410065408. Real results show six significant
    // digits as text, and the percent signs in "50%d %s" must come out unchanged.
    const Case cases[] = {
        {"2.9", 2.9, 2, "2.9"},
        {"-2.9", -2.9, -2, "-2.9"},
        {"\"2.5kg\"", 2.5, 2, "2.5kg"},
        {"7 = 7", 1.0, 1, "1"},
        {"\"50%d %s\"", 50.0, 50, "50%d %s"},
        {"2147483648.0", 2147483648.0, INT32_MIN, "2.14748E+09"},
        // The integer wraps to the low 32 bits of the truncated real, as the embedding guide says.
        {"1e10", 1e10, 1410065408, "1E+10"},
        {"-1e10", -1e10, -1410065408, "-1E+10"},
        {"2147483647 + 1", 2147483648.0, INT32_MIN, "2.14748E+09"},
        {"1/0", HUGE_VAL, 0, "INF"},
    };
    for (const Case& c : cases) {
        // Slot 0 is compiled again for each case; ASSERT stops the test here, so a failed compile
        // is not followed by misleading value errors.
        ASSERT_EQ(FC_Compile(0, c.formula), FC_OK) << c.formula;
        double real = 0;
        int32_t integer = 0;
        const char* text = nullptr;
        EXPECT_EQ(FC_CalcNumber(0, &real), FC_OK) << c.formula;
        // Compared exactly, without a tolerance: the engine must arrive at the same double as the
        // C++ literal, and infinity equals HUGE_VAL.
        EXPECT_EQ(real, c.real) << c.formula;
        EXPECT_EQ(FC_CalcInteger(0, &integer), FC_OK) << c.formula;
        EXPECT_EQ(integer, c.integer) << c.formula;
        EXPECT_EQ(FC_CalcString(0, &text), FC_OK) << c.formula;
        EXPECT_STREQ(text, c.text) << c.formula;
    }
}

TEST_F(CalculateTest, EmptyAndErrorResultsGiveMinusSixWithDefinedOutputs) {
    struct Case {
        const char* formula;
        const char* message;  // "" for the plain empty value
    };
    // All four compile; what is missing or wrong shows in the calculation. x is an input variable
    // that has no value yet.
    const Case cases[] = {{"x", ""},
                          {"empty", ""},
                          {"sqrt()", "Missing function argument"},
                          {"year(\"abc\")", "Invalid date or time"}};
    for (const Case& c : cases) {
        ASSERT_EQ(FC_Compile(0, c.formula), FC_OK) << c.formula;
        // The outputs start with values the engine would not give here, so the checks below prove
        // that it wrote 0 and "" despite the failing code.
        double real = 9;
        int32_t integer = 9;
        const char* text = "untouched";
        EXPECT_EQ(FC_CalcNumber(0, &real), FC_RESULT_EMPTY) << c.formula;
        EXPECT_EQ(real, 0.0);
        EXPECT_EQ(FC_CalcInteger(0, &integer), FC_RESULT_EMPTY) << c.formula;
        EXPECT_EQ(integer, 0);
        EXPECT_EQ(FC_CalcString(0, &text), FC_RESULT_EMPTY) << c.formula;
        EXPECT_STREQ(text, "");
        // The code is the same for an empty value and an error; the message tells them apart.
        EXPECT_EQ(lastMessage(), c.message) << c.formula;
        // The output pointer may be null when just the code is wanted: FC_OK if there is a
        // message, FC_NOT_AN_ERROR if it is empty.
        EXPECT_EQ(FC_GetLastMessage(nullptr), c.message[0] ? FC_OK : FC_NOT_AN_ERROR);
    }
}

TEST_F(CalculateTest, SlotsGrownIntoExistenceAreNotCompiled) {
    // Compiling into slot 5 of an empty table also brings slots 0 to 4 into being, uncompiled, and
    // the lowest of them is offered as free.
    ASSERT_EQ(FC_Compile(5, "1"), FC_OK);
    EXPECT_EQ(FC_GetFreeExprID(), 0);
    double real = 1;
    // Slot 3 exists, so the answer is an empty result with a message, not a bad id; its listing is
    // likewise readable and empty.
    EXPECT_EQ(FC_CalcNumber(3, &real), FC_RESULT_EMPTY);
    EXPECT_EQ(lastMessage(), "Can not calculate: expression was not correctly compiled");
    const char* listing = nullptr;
    EXPECT_EQ(FC_GetPseudocodeListing(3, &listing), FC_OK);
    EXPECT_STREQ(listing, "");
    // 6 is the first id past the table. Reading from it is refused, whereas FC_Compile would make
    // the slot.
    EXPECT_EQ(FC_CalcString(6, &listing), FC_BAD_EXPR_ID) << "never grows the table";
    EXPECT_EQ(FC_GetSource(6, &listing), FC_BAD_EXPR_ID);
    EXPECT_EQ(FC_Compile(-1, "1"), FC_BAD_EXPR_ID);
}

TEST_F(CalculateTest, HugeIdsAreRefusedWithoutGrowing) {
    EXPECT_EQ(FC_Compile(2000000000, "1"), FC_BAD_EXPR_ID);
    // The first id past the limit, to test the boundary itself beside the far larger one above.
    EXPECT_EQ(FC_Compile(FC_MAX_EXPR_ID + 1, "1"), FC_BAD_EXPR_ID);
    EXPECT_EQ(FC_GetFreeExprID(), 0) << "no slot was made";
    // Even id 0 is unknown: being offered as free does not create a slot.
    EXPECT_EQ(FC_GetTableSize(0), FC_BAD_EXPR_ID);
}

TEST_F(CalculateTest, TheLastMessageLivesUntilTheNextCompileOrCalculation) {
    // Slot 1 is compiled first, because a later successful compile would empty the message this
    // test follows.
    ASSERT_EQ(FC_Compile(1, "x"), FC_OK);
    EXPECT_EQ(FC_Compile(0, "1+"), FC_COMPILE_FAILED);
    EXPECT_EQ(lastMessage(), "A term expected after operation sign '+'");
    const char* listing = nullptr;
    ASSERT_EQ(FC_GetPseudocodeListing(1, &listing), FC_OK);
    EXPECT_EQ(lastMessage(), "A term expected after operation sign '+'") << "listing keeps it";
    double real = 0;
    // The unset x gives an empty result and no message, so the old compile error must be gone
    // although the code is not FC_OK.
    EXPECT_EQ(FC_CalcNumber(1, &real), FC_RESULT_EMPTY);
    EXPECT_EQ(lastMessage(), "") << "a calculation empties it";
    // Fails once more to fill the message again; otherwise the last check would pass thanks to the
    // calculation.
    EXPECT_EQ(FC_Compile(0, "1+"), FC_COMPILE_FAILED);
    EXPECT_EQ(FC_Compile(0, "1+1"), FC_OK);
    EXPECT_EQ(lastMessage(), "") << "a successful compile empties it";
}

TEST_F(CalculateTest, ATextHandedOutIsReplacedByTheNextButSourcesStay) {
    ASSERT_EQ(FC_Compile(0, "\"first\""), FC_OK);
    ASSERT_EQ(FC_Compile(1, "\"second\""), FC_OK);
    const char* source = nullptr;
    // This pointer is held across two calculations and a compile of the other slot, and must still
    // read the same at the end.
    ASSERT_EQ(FC_GetSource(0, &source), FC_OK);
    const char* text = nullptr;
    ASSERT_EQ(FC_CalcString(0, &text), FC_OK);
    EXPECT_STREQ(text, "first");
    // Copied because the next FC_CalcString may replace the text behind the pointer.
    std::string kept = text;
    ASSERT_EQ(FC_CalcString(1, &text), FC_OK);
    EXPECT_STREQ(text, "second");
    EXPECT_EQ(kept, "first");
    ASSERT_EQ(FC_Compile(1, "2"), FC_OK);
    EXPECT_STREQ(source, "\"first\"") << "a compile of slot 1 leaves slot 0's source in place";
}

TEST_F(CalculateTest, ALongTextComesBackWhole) {
    std::string literal(100000, 'a');
    // A percent sign deep inside the text would show up any use of it as a format string.
    literal[5000] = '%';
    // Joining with 1 makes the engine build a new text of 100001 characters instead of handing
    // back the literal.
    ASSERT_EQ(FC_Compile(0, ("\"" + literal + "\" & 1").c_str()), FC_OK);
    const char* text = nullptr;
    ASSERT_EQ(FC_CalcString(0, &text), FC_OK);
    EXPECT_EQ(std::string(text), literal + "1");
}

}  // namespace
