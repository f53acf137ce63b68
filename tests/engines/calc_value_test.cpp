// Results lent as values: the kind of every result, the value's life across later calls, errors
// with their message, and the refusals.
#include <gtest/gtest.h>

#include <string>

#include "engines/faces.h"

namespace {

using tarvenix_test::lastMessageOf;
using tarvenix_test::OwnFace;
using tarvenix_test::textOr;

// The code that TVX_CalcValue returns and the kind of the value are separate here: date("abc")
// gives TVX_OK with a moment, year("abc") gives TVX_RESULT_EMPTY with an error, and both have the
// same text. A null text leaves the text of that row unchecked.
struct KindCase {
    const char* source;
    int32_t code;
    int32_t kind;
    const char* text;
};

TEST(CalcValueTest, GivesEachResultWithItsKind) {
    const KindCase cases[] = {
        {"2*3+1", TVX_OK, TVX_KIND_REAL, "7"},
        {"int(7.5)", TVX_OK, TVX_KIND_INTEGER, "7"},
        {"1/4", TVX_OK, TVX_KIND_REAL, "0.25"},
        {"3 > 2", TVX_OK, TVX_KIND_INTEGER, "1"},
        {"\"gr\" & \"\xC3\xBC\xC3\x9F\"", TVX_OK, TVX_KIND_TEXT, "gr\xC3\xBC\xC3\x9F"},
        {"DateTime(86400)", TVX_OK, TVX_KIND_MOMENT, nullptr},
        {"empty", TVX_RESULT_EMPTY, TVX_KIND_EMPTY, ""},
        {"date(\"abc\")", TVX_OK, TVX_KIND_MOMENT, "Invalid date or time"},
        {"year(\"abc\")", TVX_RESULT_EMPTY, TVX_KIND_ERROR, "Invalid date or time"},
    };
    // One engine and one slot serve all rows, so each compile also replaces the formula of the row
    // before, and nothing of an empty result may show in the next one.
    OwnFace e;
    for (const KindCase& c : cases) {
        ASSERT_EQ(e.compile(0, c.source), TVX_OK) << c.source;
        const TVX_Value* value = nullptr;
        EXPECT_EQ(TVX_CalcValue(e.engine(), 0, &value), c.code) << c.source;
        // An empty or error result lends a value too, so this must hold for every code in the
        // table; the reads below depend on it.
        ASSERT_NE(value, nullptr) << c.source;
        EXPECT_EQ(TVX_ValueKind(value), c.kind) << c.source;
        if (c.text != nullptr) {
            EXPECT_EQ(textOr(TVX_ValueText(value)), c.text) << c.source;
        }
    }
}

TEST(CalcValueTest, AMomentGivesItsSeconds) {
    OwnFace e;
    // Adding a number to a moment keeps the kind: 86400 + 5 is the moment at 86405 seconds, not a
    // real.
    ASSERT_EQ(e.compile(0, "DateTime(86400) + 5"), TVX_OK);
    const TVX_Value* value = nullptr;
    ASSERT_EQ(TVX_CalcValue(e.engine(), 0, &value), TVX_OK);
    EXPECT_EQ(TVX_ValueKind(value), TVX_KIND_MOMENT);
    EXPECT_EQ(TVX_ValueSeconds(value), 86405);
}

// The same result as the other calculations give, also for a formula with a numeric plan.
TEST(CalcValueTest, AgreesWithTheOtherCalculations) {
    OwnFace e;
    ASSERT_EQ(e.compile(0, "x^2 + sin(y)"), TVX_OK);
    ASSERT_EQ(e.setNumber(0, 0, 1.5), TVX_OK);
    ASSERT_EQ(e.setNumber(0, 1, 0.25), TVX_OK);
    double number = 0;
    ASSERT_EQ(e.calcNumber(0, &number), TVX_OK);
    const TVX_Value* value = nullptr;
    ASSERT_EQ(TVX_CalcValue(e.engine(), 0, &value), TVX_OK);
    EXPECT_EQ(TVX_ValueKind(value), TVX_KIND_REAL);
    // Compared exactly, without a tolerance: both calculations must arrive at the same double.
    EXPECT_EQ(TVX_ValueReal(value), number);
}

// The text is the value's own: a later compile, calculation or release of the slot, which
// reuses the registers the text came from, does not change it.
TEST(CalcValueTest, TheValueOutlivesTheSlotUntilTheNextCalcValue) {
    OwnFace e;
    ASSERT_EQ(e.compile(0, "t & \"!\""), TVX_OK);
    ASSERT_EQ(e.setString(0, 0, "first"), TVX_OK);
    const TVX_Value* value = nullptr;
    ASSERT_EQ(TVX_CalcValue(e.engine(), 0, &value), TVX_OK);
    // From here to the release of the slot, each step replaces or drops something the lent text
    // could still depend on: the variable's string, the result, the formula and the slot itself.
    ASSERT_EQ(e.setString(0, 0, "second"), TVX_OK);
    const char* text = nullptr;
    ASSERT_EQ(e.calcString(0, &text), TVX_OK);
    ASSERT_EQ(e.compile(0, "\"other\""), TVX_OK);
    ASSERT_EQ(TVX_FreeExpr(e.engine(), 0), TVX_OK);
    EXPECT_EQ(textOr(TVX_ValueText(value)), "first!");

    ASSERT_EQ(e.compile(1, "1.5"), TVX_OK);
    // A second pointer, because the first value is not to be read once TVX_CalcValue has run
    // again.
    const TVX_Value* next = nullptr;
    ASSERT_EQ(TVX_CalcValue(e.engine(), 1, &next), TVX_OK);
    EXPECT_EQ(TVX_ValueReal(next), 1.5);
}

TEST(CalcValueTest, AnErrorIsAlsoTheLastMessage) {
    OwnFace e;
    ASSERT_EQ(e.compile(0, "1 + year(\"abc\")"), TVX_OK);
    const TVX_Value* value = nullptr;
    // The error of the inner call passes through the addition, so the whole formula is an error
    // and not 1.
    ASSERT_EQ(TVX_CalcValue(e.engine(), 0, &value), TVX_RESULT_EMPTY);
    EXPECT_EQ(TVX_ValueKind(value), TVX_KIND_ERROR);
    EXPECT_EQ(lastMessageOf(e.engine()), "Invalid date or time");

    ASSERT_EQ(e.compile(0, "2"), TVX_OK);
    ASSERT_EQ(TVX_CalcValue(e.engine(), 0, &value), TVX_OK);
    EXPECT_EQ(lastMessageOf(e.engine()), "");
}

// A lent value is a result to read: setting it changes nothing.
TEST(CalcValueTest, TheLentValueCannotBeSet) {
    OwnFace e;
    ASSERT_EQ(e.compile(0, "4"), TVX_OK);
    const TVX_Value* value = nullptr;
    ASSERT_EQ(TVX_CalcValue(e.engine(), 0, &value), TVX_OK);
    // The cast is needed because the value is lent as const, while the setters take the writable
    // value a host function gets for its result.
    TVX_SetText(const_cast<TVX_Value*>(value), "changed");
    EXPECT_EQ(TVX_ValueKind(value), TVX_KIND_INTEGER);
    EXPECT_EQ(TVX_ValueInteger(value), 4);
}

TEST(CalcValueTest, RefusesWhatItCannotCalculate) {
    OwnFace e;
    const TVX_Value* value = nullptr;
    EXPECT_EQ(TVX_CalcValue(nullptr, 0, &value), TVX_NO_ENGINE);
    EXPECT_EQ(TVX_CalcValue(e.engine(), -1, &value), TVX_BAD_EXPR_ID);
    EXPECT_EQ(TVX_CalcValue(e.engine(), 5, &value), TVX_BAD_EXPR_ID);
    // None of the three refusals stored anything. This can be seen only while no calculation has
    // succeeded yet, so the check must stay ahead of the next part.
    EXPECT_EQ(value, nullptr);
    // A slot whose compile failed answers as the other calculations do.
    ASSERT_EQ(e.compile(0, "1 +"), TVX_COMPILE_FAILED);
    // Unlike the refused ids above, a slot with a failed compile does lend a value, and its kind
    // is error.
    EXPECT_EQ(TVX_CalcValue(e.engine(), 0, &value), TVX_RESULT_EMPTY);
    EXPECT_EQ(TVX_ValueKind(value), TVX_KIND_ERROR);
}

// Hands the code of the nested calculation out as its own integer result, so that the test can
// read it through the outer calculation. The user pointer must be the engine that is calculating.
void FC_CALL calcOwnEngine(void* user, int32_t, const TVX_Value* const*, TVX_Value* r) {
    const TVX_Value* value = nullptr;
    TVX_SetInteger(r, TVX_CalcValue(static_cast<TVX_Engine*>(user), 0, &value));
}

TEST(CalcValueTest, AHostFunctionCannotCalculateItsOwnEngine) {
    OwnFace e;
    ASSERT_EQ(TVX_DefineFunction(e.engine(), "inner", 0, 0, calcOwnEngine, e.engine()), TVX_OK);
    ASSERT_EQ(e.compile(0, "inner()"), TVX_OK);
    int32_t code = 0;
    // The outer calculation succeeds although the nested one is refused: the refusal is only a
    // code to the host function, which still sets a result.
    ASSERT_EQ(e.calcInteger(0, &code), TVX_OK);
    EXPECT_EQ(code, TVX_ENGINE_BUSY);
}

}  // namespace
