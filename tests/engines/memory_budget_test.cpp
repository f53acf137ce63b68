// The memory budget of an engine: calculations within it and past it, what counts (copies,
// literals, other slots, host functions' texts, constants), its codes, and taking it away.
#include <gtest/gtest.h>

#include <string>

#include "engines/faces.h"
#include "tarvenix_engine.hpp"

namespace {

using tarvenix_test::OwnFace;
using tarvenix_test::textOr;

const std::string kOverBudget = "<error: Engine memory budget exceeded>";
const std::string kTooLong = "<error: Text longer than 16777216 bytes>";
constexpr int64_t kBudget = 1000000;

// "abcdefgh" doubled by a local count times, then its length.
std::string doublings(int count) {
    std::string formula = "a := \"abcdefgh\", ";
    for (int i = 0; i < count; ++i) formula += "a := a & a, ";
    return formula + "len(a)";
}

// x is a text of 100,000 bytes that the host lends: it is the host's and does not count, but
// each copy a formula makes of it does. Every assignment keeps two (the local and its result).
void FC_CALL textOfLength(void*, int32_t, const TVX_Value* const* a, TVX_Value* r) {
    TVX_SetText(r, std::string(static_cast<std::size_t>(TVX_ValueInteger(a[0])), 't').c_str());
}
// Sets a budget on its own engine, the user pointer, and answers with the code.
void FC_CALL setsOwnBudget(void* user, int32_t, const TVX_Value* const*, TVX_Value* r) {
    TVX_SetInteger(r, TVX_SetMemoryLimit(static_cast<TVX_Engine*>(user), 1));
}

class MemoryBudgetTest : public ::testing::Test {
  protected:
    void SetUp() override {
        ASSERT_EQ(TVX_DefineFunction(e_.engine(), "text_of", 1, 1, textOfLength, nullptr), TVX_OK);
    }

    std::string textOf(const std::string& formula, int32_t id = 0) {
        if (e_.compile(id, formula.c_str()) != TVX_OK) return "<compile failed>";
        int32_t var = e_.varId(id, "x");
        if (var >= 0) e_.setString(id, var, lent_.c_str());
        const char* text = nullptr;
        int32_t code = e_.calcString(id, &text);
        if (code == TVX_OK) return textOr(text);
        return "<error: " + tarvenix_test::lastMessageOf(e_.engine()) + ">";
    }
    int32_t setBudget(int64_t bytes) { return TVX_SetMemoryLimit(e_.engine(), bytes); }

    OwnFace e_;
    const std::string lent_ = std::string(100000, 'x');
};

// About 300 KB of copies fit 1 MB; eleven copies do not, and the one that would pass it is
// refused; without the budget both calculate, and the doubling then stops at the longest text.
TEST_F(MemoryBudgetTest, ACalculationWithinTheBudgetRunsAndOnePastItGivesTheError) {
    const std::string fits = "a := x & \"\", len(a)";
    const std::string passes = "a := x & \"\", b := a, c := a, d := a, e := a, f := a, len(f)";
    ASSERT_EQ(setBudget(kBudget), TVX_OK);
    EXPECT_EQ(textOf(fits), "100000");
    EXPECT_EQ(textOf(passes), kOverBudget);
    EXPECT_EQ(textOf(doublings(28)), kOverBudget);
    EXPECT_EQ(textOf(doublings(40)), kOverBudget);
    EXPECT_EQ(textOf(fits), "100000") << "what the failed calculations held is given back";

    ASSERT_EQ(setBudget(0), TVX_OK);
    EXPECT_EQ(textOf(passes), "100000");
    EXPECT_EQ(textOf(doublings(28)), kTooLong);
    ASSERT_EQ(setBudget(100 * kBudget), TVX_OK);
    EXPECT_EQ(textOf(passes), "100000");
}

// What another slot holds counts until the slot is freed; a budget below what the engine holds
// refuses the next text and leaves numbers and the texts the host lends alone.
TEST_F(MemoryBudgetTest, WhatEverySlotHoldsCountsUntilItIsFreed) {
    EXPECT_EQ(textOf("a := x & \"\", b := a, c := a, d := a, e := a, f := a, len(f)", 1), "100000");
    ASSERT_EQ(setBudget(kBudget), TVX_OK);
    EXPECT_EQ(textOf("len(x & \"\")"), kOverBudget);
    EXPECT_EQ(textOf("1 + 2"), "3");
    EXPECT_EQ(textOf("len(x)"), "100000");
    ASSERT_EQ(TVX_FreeExpr(e_.engine(), 1), TVX_OK);
    EXPECT_EQ(textOf("len(x & \"\")"), "100000");
}

// Each text made counts as long as it is held, and is given back when it goes: many compiles and
// calculations near the budget never drift towards it.
TEST_F(MemoryBudgetTest, TheCountOfTextsComesBackAfterEveryCalculation) {
    ASSERT_EQ(setBudget(kBudget), TVX_OK);
    for (int round = 0; round < 200; ++round) {
        int32_t id = round % 3;
        ASSERT_EQ(textOf("a := x & \"!\", b := left(a, 50000) & string(a), len(b)", id), "150001")
            << round;
        ASSERT_EQ(TVX_FreeExpr(e_.engine(), id), TVX_OK);
    }
}

// A literal's text counts from its compile: one past the budget reads as the error.
TEST_F(MemoryBudgetTest, ACompilesLiteralsCount) {
    ASSERT_EQ(setBudget(kBudget), TVX_OK);
    std::string literal = "\"" + std::string(2000000, 'q') + "\"";
    EXPECT_EQ(textOf("len(" + literal + ")"), kOverBudget);
    EXPECT_EQ(textOf("len(\"" + std::string(200000, 'q') + "\")"), "200000");
}

// A host function's text is refused by the budget and by the longest text as the library's own
// are; so is a constant's, which then defines nothing.
TEST_F(MemoryBudgetTest, HostFunctionsAndConstantsAreBoundToo) {
    EXPECT_EQ(textOf("len(text_of(16777216))"), "16777216");
    EXPECT_EQ(textOf("len(text_of(16777217))"), kTooLong);
    std::string longest(16777216, 'c');
    EXPECT_EQ(TVX_DefineConstantText(e_.engine(), "longest", (longest + "c").c_str()),
              TVX_NO_MEMORY);
    ASSERT_EQ(TVX_DefineConstantText(e_.engine(), "longest", longest.c_str()), TVX_OK);
    EXPECT_EQ(textOf("len(longest)"), "16777216");

    ASSERT_EQ(setBudget(20000000), TVX_OK);
    EXPECT_EQ(TVX_DefineConstantText(e_.engine(), "more", longest.c_str()), TVX_NO_MEMORY);
    ASSERT_EQ(setBudget(kBudget * 30), TVX_OK);
    EXPECT_EQ(textOf("len(text_of(900000))"), "900000");
    ASSERT_EQ(setBudget(kBudget), TVX_OK);
    EXPECT_EQ(textOf("len(text_of(900000))"), kOverBudget) << "the constant holds 16 MiB";
}

TEST_F(MemoryBudgetTest, Codes) {
    EXPECT_EQ(TVX_SetMemoryLimit(nullptr, kBudget), TVX_NO_ENGINE);
    EXPECT_EQ(setBudget(-1), TVX_BAD_ARGUMENT);
    EXPECT_EQ(setBudget(0), TVX_OK);
    ASSERT_EQ(TVX_DefineFunction(e_.engine(), "inside", 0, 0, setsOwnBudget, e_.engine()), TVX_OK);
    EXPECT_EQ(textOf("inside()"), "-8");
    EXPECT_EQ(textOf("len(x & x)"), "200000") << "the call from inside set nothing";

    tarvenix::Engine engine;
    EXPECT_THROW(engine.setMemoryLimit(-1), tarvenix::Error);
    engine.setMemoryLimit(kBudget);
    EXPECT_EQ(tarvenix::Formula(engine, "len(left(\"abc\", 2))").text(), "2");
}

}  // namespace
