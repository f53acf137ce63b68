// Input variables through the exports: look-up by name and id, set and read, and their codes.
#include <gtest/gtest.h>

#include <string>

#include "support/formula_fixture.h"
#include "tarvenix.h"

namespace {

using tarvenix_test::FormulaTest;

// The tests here work on slot 0 unless they say otherwise, and reach a variable by the id its
// compile gave it. An id belongs to one compile of one slot, so it has to be asked for again after
// a recompile.
class VariablesTest : public FormulaTest {
  protected:
    // Compiles into slot 0 and returns the id of the variable called name.
    int32_t compileWith(const char* formula, const char* name) {
        // An ASSERT would need a function returning void, so a failed compile is recorded here and
        // the look-up still runs. The caller may then hold a negative code in place of an id.
        EXPECT_EQ(FC_Compile(0, formula), FC_OK) << formula;
        return FC_GetVarID(0, name);
    }
};

TEST_F(VariablesTest, VariablesAreNumberedInOrderOfFirstAppearance) {
    // Here b is met first and gets 0, and a gets 1. B is b again, since case does not count, so it
    // takes no number and 'my rate' gets 2. That makes three variables from four uses.
    ASSERT_EQ(FC_Compile(0, "b*2 + a - B + 'my rate'"), FC_OK);
    EXPECT_EQ(FC_GetTableSize(0), 3);
    struct Case {
        const char* name;
        int32_t id;
    };
    // A name that is not found, the empty one included, answers with a negative code, which cannot
    // be mistaken for an id.
    const Case cases[] = {{"b", 0},       {"B", 0},  {"a", 1}, {"A", 1},
                          {"MY RATE", 2}, {"c", -4}, {"", -4}};
    for (const Case& c : cases) EXPECT_EQ(FC_GetVarID(0, c.name), c.id) << c.name;
    const char* name = nullptr;
    ASSERT_EQ(FC_GetVarName(0, 0, &name), FC_OK);
    EXPECT_STREQ(name, "b") << "spelled as first met";
    ASSERT_EQ(FC_GetVarName(0, 2, &name), FC_OK);
    EXPECT_STREQ(name, "my rate");
}

TEST_F(VariablesTest, ConstantsLocalsAndFunctionsAreNoVariables) {
    // Both y and x are assigned, PI is a constant and sin a function, so z is the one name left
    // and gets id 0 although it stands third among the names.
    ASSERT_EQ(FC_Compile(0, "y := PI * 2, y + sin(z) + (x := 1)"), FC_OK);
    EXPECT_EQ(FC_GetTableSize(0), 1);
    EXPECT_EQ(FC_GetVarID(0, "z"), 0);
    EXPECT_EQ(FC_GetVarID(0, "y"), FC_UNKNOWN_VAR);
    EXPECT_EQ(FC_GetVarID(0, "pi"), FC_UNKNOWN_VAR);
    EXPECT_EQ(FC_GetVarID(0, "sin"), FC_UNKNOWN_VAR);
}

TEST_F(VariablesTest, ANameAssignedAnywhereIsALocalEverywhere) {
    // The read of x comes before its assignment, so the kind of a name cannot be settled at its
    // first use.
    ASSERT_EQ(FC_Compile(0, "x + 1, x := 2"), FC_OK);
    EXPECT_EQ(FC_GetTableSize(0), 0);
    EXPECT_EQ(FC_GetVarID(0, "x"), FC_UNKNOWN_VAR);
}

TEST_F(VariablesTest, ANewVariableIsEmpty) {
    int32_t x = compileWith("x", "x");
    // The start values differ from zero so that the checks below prove the getters write their
    // output even when they answer FC_VALUE_EMPTY.
    double real = 5.0;
    int32_t integer = 5;
    const char* text = nullptr;
    EXPECT_EQ(FC_GetVarNumber(0, x, &real), FC_VALUE_EMPTY);
    EXPECT_EQ(real, 0.0);
    EXPECT_EQ(FC_GetVarInteger(0, x, &integer), FC_VALUE_EMPTY);
    EXPECT_EQ(integer, 0);
    EXPECT_EQ(FC_GetVarString(0, x, &text), FC_VALUE_EMPTY);
    ASSERT_NE(text, nullptr);
    EXPECT_STREQ(text, "");
}

TEST_F(VariablesTest, ValuesReadBackInEveryForm) {
    int32_t x = compileWith("x", "x");
    ASSERT_EQ(FC_SetVarInteger(0, x, 7), FC_OK);
    double real = 0;
    EXPECT_EQ(FC_GetVarNumber(0, x, &real), FC_OK);
    EXPECT_EQ(real, 7.0);
    const char* text = nullptr;
    EXPECT_EQ(FC_GetVarString(0, x, &text), FC_OK);
    EXPECT_STREQ(text, "7");
    ASSERT_EQ(FC_SetVarNumber(0, x, 2.9), FC_OK);
    int32_t integer = 0;
    EXPECT_EQ(FC_GetVarInteger(0, x, &integer), FC_OK);
    // Reading as an integer cuts the fraction off: 2.9 gives 2, where rounding would give 3. The
    // stored value stays 2.9, as the text read next shows.
    EXPECT_EQ(integer, 2);
    EXPECT_EQ(FC_GetVarString(0, x, &text), FC_OK);
    EXPECT_STREQ(text, "2.9");
}

TEST_F(VariablesTest, AHostTextIsBorrowedButHandedBackFromTheBuffer) {
    int32_t x = compileWith("x", "x");
    // Since the library borrows the text, it must stay in place for as long as the variable may be
    // read, which static storage ensures.
    static const char hostText[] = "12.5 kg, 50%";
    ASSERT_EQ(FC_SetVarString(0, x, hostText), FC_OK);
    const char* text = nullptr;
    ASSERT_EQ(FC_GetVarString(0, x, &text), FC_OK);
    EXPECT_STREQ(text, hostText);
    // This compares addresses, not characters: the text handed back is equal to the host's but
    // lies elsewhere.
    EXPECT_NE(text, hostText);
    double real = 0;
    EXPECT_EQ(FC_GetVarNumber(0, x, &real), FC_OK);
    // The number is read from the front of the text and stops at the first part that does not
    // belong to it, so "12.5 kg, 50%" gives 12.5.
    EXPECT_EQ(real, 12.5);
}

TEST_F(VariablesTest, ValuesLastThroughCalculationsUntilTheNextCompile) {
    int32_t x = compileWith("x", "x");
    ASSERT_EQ(FC_SetVarInteger(0, x, 3), FC_OK);
    const char* text = nullptr;
    for (int i = 0; i < 3; ++i) {
        ASSERT_EQ(FC_CalcString(0, &text), FC_OK);
        EXPECT_STREQ(text, "3");
    }
    // Compiling the same formula again still makes new variables, so the 3 set before is gone.
    x = compileWith("x", "x");
    int32_t integer = 9;
    EXPECT_EQ(FC_GetVarInteger(0, x, &integer), FC_VALUE_EMPTY) << "same text, new variable";
}

TEST_F(VariablesTest, BadIdsAreRefusedInOrderAndChangeNothing) {
    int32_t x = compileWith("x", "x");
    ASSERT_EQ(FC_SetVarInteger(0, x, 4), FC_OK);
    const char* text = "untouched";
    struct Case {
        int32_t id;
        int32_t var;
        int32_t code;
    };
    // Slot 0 has one variable, so id 1 is the first past its end. The pair -1, -1 is wrong in both
    // parts and answers FC_BAD_EXPR_ID, which shows that the slot is checked before the variable.
    const Case cases[] = {
        {0, 1, FC_BAD_VAR_ID},  {0, -1, FC_BAD_VAR_ID},   {0, INT32_MIN, FC_BAD_VAR_ID},
        {1, 0, FC_BAD_EXPR_ID}, {-1, -1, FC_BAD_EXPR_ID}, {INT32_MAX, 0, FC_BAD_EXPR_ID},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(FC_GetVarName(c.id, c.var, &text), c.code);
        EXPECT_EQ(FC_SetVarNumber(c.id, c.var, 1.0), c.code);
        EXPECT_EQ(FC_SetVarInteger(c.id, c.var, 1), c.code);
        EXPECT_EQ(FC_SetVarString(c.id, c.var, "1"), c.code);
        EXPECT_EQ(FC_GetVarString(c.id, c.var, &text), c.code);
    }
    // A refused getter leaves the caller's pointer alone, unlike a getter on an empty variable,
    // which hands out "".
    EXPECT_STREQ(text, "untouched");
    EXPECT_EQ(FC_GetTableSize(1), FC_BAD_EXPR_ID);
    EXPECT_EQ(FC_GetVarID(1, "x"), FC_BAD_EXPR_ID);
    int32_t integer = 0;
    EXPECT_EQ(FC_GetVarInteger(0, x, &integer), FC_OK);
    EXPECT_EQ(integer, 4);
}

TEST_F(VariablesTest, ASlotNeverCompiledHasNoVariables) {
    // Compiling into slot 2 brings slot 1 into being too. It therefore answers as a slot without
    // variables, not with FC_BAD_EXPR_ID as a slot past the end does.
    ASSERT_EQ(FC_Compile(2, "1"), FC_OK);
    EXPECT_EQ(FC_GetTableSize(1), 0);
    EXPECT_EQ(FC_GetVarID(1, "x"), FC_UNKNOWN_VAR);
    EXPECT_EQ(FC_SetVarInteger(1, 0, 1), FC_BAD_VAR_ID);
}

TEST_F(VariablesTest, VariablesDoNotTouchTheLastMessage) {
    int32_t x = compileWith("x", "x");
    // The failing compile goes to another slot, so x stays usable while its message waits to be
    // read.
    ASSERT_EQ(FC_Compile(1, "1+"), FC_COMPILE_FAILED);
    ASSERT_EQ(FC_SetVarInteger(0, x, 1), FC_OK);
    double real = 0;
    ASSERT_EQ(FC_GetVarNumber(0, x, &real), FC_OK);
    EXPECT_EQ(FC_GetLastMessage(nullptr), FC_OK) << "the compile error is still there";
}

// Setting goes through a table of the slot's input registers, made with each compile: it must
// follow every compile, the failing ones too, and answer exactly as the variable records do.
TEST_F(VariablesTest, SettingFollowsEveryCompileOfTheSlot) {
    ASSERT_EQ(FC_Compile(0, "x + y * 2"), FC_OK);
    ASSERT_EQ(FC_SetVarNumber(0, 1, 3.5), FC_OK);
    double real = 0.0;
    ASSERT_EQ(FC_GetVarNumber(0, 1, &real), FC_OK);
    EXPECT_EQ(real, 3.5);
    ASSERT_EQ(FC_Compile(0, "x + 1"), FC_OK);  // fewer variables
    // Id 1 was y a moment ago. A table left over from the earlier compile would still accept it.
    EXPECT_EQ(FC_SetVarNumber(0, 1, 1.0), FC_BAD_VAR_ID);
    EXPECT_EQ(FC_SetVarInteger(0, 1, 1), FC_BAD_VAR_ID);
    EXPECT_EQ(FC_SetVarString(0, 1, "1"), FC_BAD_VAR_ID);
    ASSERT_EQ(FC_SetVarInteger(0, 0, 4), FC_OK);
    ASSERT_EQ(FC_Compile(0, "x +"), FC_COMPILE_FAILED);  // cleared: no variables at all
    EXPECT_EQ(FC_GetTableSize(0), 0);
    EXPECT_EQ(FC_SetVarNumber(0, 0, 1.0), FC_BAD_VAR_ID);
    EXPECT_EQ(FC_SetVarInteger(0, 0, 1), FC_BAD_VAR_ID);
    EXPECT_EQ(FC_SetVarString(0, 0, "1"), FC_BAD_VAR_ID);
    ASSERT_EQ(FC_Compile(0, "a * b"), FC_OK);
    ASSERT_EQ(FC_SetVarInteger(0, 0, 6), FC_OK);
    ASSERT_EQ(FC_SetVarString(0, 1, "7"), FC_OK);
    ASSERT_EQ(FC_Compile(0, "2x"), FC_COMPILE_FAILED);  // a syntax error keeps the compiled form
    ASSERT_EQ(FC_SetVarNumber(0, 0, 2.0), FC_OK);
    int32_t integer = 0;
    ASSERT_EQ(FC_CalcInteger(0, &integer), FC_OK);
    // The 2 was set after the failed compile and the "7" before it, so 2 * 7 = 14 shows that both
    // the new and the old value reached the kept formula.
    EXPECT_EQ(integer, 14);
    FC_Finish();  // the slots go with the engine
    EXPECT_EQ(FC_SetVarNumber(0, 0, 1.0), FC_NO_ENGINE);
    ASSERT_EQ(FC_Start(), FC_OK);
    // The new engine starts without slots, so the code changes from FC_NO_ENGINE to
    // FC_BAD_EXPR_ID.
    EXPECT_EQ(FC_SetVarNumber(0, 0, 1.0), FC_BAD_EXPR_ID);
}

TEST_F(VariablesTest, TwoSlotsHaveIndependentVariables) {
    ASSERT_EQ(FC_Compile(0, "x"), FC_OK);
    ASSERT_EQ(FC_Compile(1, "x"), FC_OK);
    // Both variables have id 0, each in its own slot. Both are set before either is calculated,
    // since a shared value would then make the first result 2.
    ASSERT_EQ(FC_SetVarInteger(0, 0, 1), FC_OK);
    ASSERT_EQ(FC_SetVarInteger(1, 0, 2), FC_OK);
    int32_t value = 0;
    ASSERT_EQ(FC_CalcInteger(0, &value), FC_OK);
    EXPECT_EQ(value, 1);
    ASSERT_EQ(FC_CalcInteger(1, &value), FC_OK);
    EXPECT_EQ(value, 2);
}

}  // namespace
