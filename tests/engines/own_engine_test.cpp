// Engines of their own: independent of each other and of the process-wide engine, a null engine,
// released expressions and the lowest free id.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engines/faces.h"

namespace {

using tarvenix_test::lastMessageOf;
using tarvenix_test::OwnFace;
using tarvenix_test::textOr;

std::string calcText(TVX_Engine* e, int32_t id) {
    const char* text = nullptr;
    int32_t code = TVX_CalcString(e, id, &text);
    return std::to_string(code) + ":" + textOr(text);
}

TEST(OwnEngineTest, EnginesKeepTheirOwnSlotsVariablesMessagesAndBuffers) {
    OwnFace a;
    OwnFace b;
    ASSERT_EQ(a.compile(0, "x * 10"), TVX_OK);
    ASSERT_EQ(b.compile(0, "x & \"!\""), TVX_OK);
    ASSERT_EQ(a.setInteger(0, a.varId(0, "x"), 4), TVX_OK);
    ASSERT_EQ(b.setString(0, b.varId(0, "x"), "hey"), TVX_OK);
    const char* fromA = nullptr;
    ASSERT_EQ(a.calcString(0, &fromA), TVX_OK);
    EXPECT_EQ(calcText(b.engine(), 0), "0:hey!");
    EXPECT_STREQ(fromA, "40");  // b's calculation did not touch a's buffer

    EXPECT_EQ(b.compile(1, "1 +"), TVX_COMPILE_FAILED);
    EXPECT_EQ(lastMessageOf(a.engine()), "");
    EXPECT_NE(lastMessageOf(b.engine()), "");
    EXPECT_EQ(a.tableSize(1), TVX_BAD_EXPR_ID);  // b's growth made no slot in a
}

TEST(OwnEngineTest, TheProcessWideEngineAndOwnEnginesDoNotMeet) {
    ASSERT_EQ(FC_Start(), FC_OK);
    OwnFace own;
    ASSERT_EQ(FC_Compile(0, "7"), FC_OK);
    EXPECT_EQ(own.tableSize(0), TVX_BAD_EXPR_ID);
    ASSERT_EQ(own.compile(0, "8"), TVX_OK);
    double fc = 0;
    double tvx = 0;
    EXPECT_EQ(FC_CalcNumber(0, &fc), FC_OK);
    EXPECT_EQ(own.calcNumber(0, &tvx), TVX_OK);
    EXPECT_EQ(fc, 7.0);
    EXPECT_EQ(tvx, 8.0);
    EXPECT_EQ(FC_Finish(), FC_OK);
    EXPECT_EQ(own.calcNumber(0, &tvx), TVX_OK);  // finishing the process engine leaves it be
}

TEST(OwnEngineTest, ANullEngineGivesMinusOneEverywhere) {
    const char* text = "untouched";
    double real = 1.5;
    int32_t integer = 9;
    const int32_t codes[] = {
        TVX_GetFreeExprID(nullptr),
        TVX_FreeExpr(nullptr, 0),
        TVX_Compile(nullptr, 0, "1"),
        TVX_CalcNumber(nullptr, 0, &real),
        TVX_CalcInteger(nullptr, 0, &integer),
        TVX_CalcString(nullptr, 0, &text),
        TVX_GetSource(nullptr, 0, &text),
        TVX_GetPseudocodeListing(nullptr, 0, &text),
        TVX_GetTableSize(nullptr, 0),
        TVX_GetVarID(nullptr, 0, "x"),
        TVX_GetVarName(nullptr, 0, 0, &text),
        TVX_SetVarNumber(nullptr, 0, 0, 1.0),
        TVX_GetVarNumber(nullptr, 0, 0, &real),
        TVX_SetVarInteger(nullptr, 0, 0, 1),
        TVX_GetVarInteger(nullptr, 0, 0, &integer),
        TVX_SetVarString(nullptr, 0, 0, "a"),
        TVX_GetVarString(nullptr, 0, 0, &text),
        TVX_GetLastMessage(nullptr, &text),
        TVX_GetMemoryReport(nullptr, &text),
    };
    for (int32_t code : codes) EXPECT_EQ(code, TVX_NO_ENGINE);
    EXPECT_STREQ(text, "untouched");
    EXPECT_EQ(real, 1.5);
    EXPECT_EQ(integer, 9);
    TVX_FreeEngine(nullptr);
}

TEST(OwnEngineTest, FreeExprEmptiesTheSlotAndGivesItsIdBack) {
    OwnFace e;
    for (int32_t id = 0; id < 4; ++id) ASSERT_EQ(e.compile(id, "x + 1"), TVX_OK);
    int32_t x = e.varId(2, "x");
    ASSERT_EQ(e.setString(2, x, "5"), TVX_OK);
    EXPECT_EQ(e.freeId(), 4);

    ASSERT_EQ(TVX_FreeExpr(e.engine(), 2), TVX_OK);
    EXPECT_EQ(e.freeId(), 2);
    const char* text = nullptr;
    EXPECT_EQ(e.source(2, &text), TVX_OK);
    EXPECT_STREQ(text, "");
    EXPECT_EQ(e.tableSize(2), 0);
    EXPECT_EQ(e.varId(2, "x"), TVX_UNKNOWN_VAR);
    EXPECT_EQ(calcText(e.engine(), 2), "-6:");
    EXPECT_EQ(lastMessageOf(e.engine()),
              "Can not calculate: expression was not correctly compiled");
    EXPECT_EQ(e.listing(2, &text), TVX_OK);
    EXPECT_STREQ(text, "");

    ASSERT_EQ(TVX_FreeExpr(e.engine(), 0), TVX_OK);
    EXPECT_EQ(e.freeId(), 0);  // the lowest free id
    ASSERT_EQ(e.compile(0, "x * 3"), TVX_OK);
    EXPECT_EQ(e.freeId(), 2);
    ASSERT_EQ(e.compile(2, "x - 1"), TVX_OK);
    EXPECT_EQ(e.freeId(), 4);

    EXPECT_EQ(TVX_FreeExpr(e.engine(), 4), TVX_BAD_EXPR_ID);
    EXPECT_EQ(TVX_FreeExpr(e.engine(), -1), TVX_BAD_EXPR_ID);
    EXPECT_EQ(TVX_FreeExpr(e.engine(), 1), TVX_OK);
    EXPECT_EQ(TVX_FreeExpr(e.engine(), 1), TVX_OK);  // freeing a free slot changes nothing
    EXPECT_EQ(e.freeId(), 1);
}

// A slot released on the fast road (numeric plan in the quick tables) no longer calculates.
TEST(OwnEngineTest, AReleasedSlotLeavesTheFastRoads) {
    OwnFace e;
    ASSERT_EQ(e.compile(5, "x * 2"), TVX_OK);
    ASSERT_EQ(e.setNumber(5, 0, 21), TVX_OK);
    double r = 0;
    ASSERT_EQ(e.calcNumber(5, &r), TVX_OK);
    EXPECT_EQ(r, 42.0);
    ASSERT_EQ(TVX_FreeExpr(e.engine(), 5), TVX_OK);
    EXPECT_EQ(e.setNumber(5, 0, 1), TVX_BAD_VAR_ID);
    EXPECT_EQ(e.calcNumber(5, &r), TVX_RESULT_EMPTY);
    EXPECT_EQ(r, 0.0);
}

// The memory report shows what a released slot gave back.
TEST(OwnEngineTest, FreedSlotsGiveTheirMemoryBack) {
    OwnFace e;
    auto report = [&e]() {
        const char* text = nullptr;
        EXPECT_EQ(e.memoryReport(&text), TVX_OK);
        return textOr(text);
    };
    ASSERT_EQ(e.compile(0, "1"), TVX_OK);
    ASSERT_EQ(TVX_FreeExpr(e.engine(), 0), TVX_OK);
    std::string before = report();
    for (int round = 0; round < 1000; ++round) {
        int32_t id = e.freeId();
        ASSERT_EQ(id, 0);
        ASSERT_EQ(e.compile(id, "\"text [x]\" & x"), TVX_OK);
        ASSERT_EQ(TVX_FreeExpr(e.engine(), id), TVX_OK);
    }
    EXPECT_EQ(report(), before);
}

// FC_GetFreeExprID keeps its answer: the lowest slot not compiled, the slot count when all are.
// A table of compiles, each followed by the free id both faces give.
TEST(OwnEngineTest, TheLowestFreeIdFollowsCompilesOnBothFaces) {
    struct Step {
        int32_t id;
        const char* formula;  // compiled into id
        int32_t freeId;       // then
    };
    const Step steps[] = {
        {0, "1", 1},      {1, "2", 2},      {5, "3", 2},   {2, "1", 3}, {3, "1", 4},
        {4, "1", 6},      {0, "1 +", 0},  // a parse failure clears the slot
        {0, "a + 2x", 0},                 // a token failure keeps it as it was
        {0, "4", 6},      {0, "a + 2x", 6}, {200, "1", 6}, {7, "(", 6}, {6, "9", 7},
    };
    ASSERT_EQ(FC_Start(), FC_OK);
    OwnFace own;
    for (const Step& step : steps) {
        FC_Compile(step.id, step.formula);
        own.compile(step.id, step.formula);
        EXPECT_EQ(FC_GetFreeExprID(), step.freeId) << step.id << " " << step.formula;
        EXPECT_EQ(own.freeId(), step.freeId) << step.id << " " << step.formula;
    }
    EXPECT_EQ(FC_Finish(), FC_OK);
}

}  // namespace

namespace {

// Null output locations store nothing and answer the code they would answer otherwise; null
// input texts read as the empty text.
TEST(OwnEngineTest, NullOutputsAndTextsAreAnsweredAsInTheFcInterface) {
    OwnFace e;
    TVX_Engine* engine = e.engine();
    ASSERT_EQ(TVX_Compile(engine, 0, "x & \"!\""), TVX_OK);
    ASSERT_EQ(TVX_SetVarString(engine, 0, 0, nullptr), TVX_OK);
    const int32_t codes[] = {
        TVX_CalcNumber(engine, 0, nullptr),           TVX_CalcInteger(engine, 0, nullptr),
        TVX_CalcString(engine, 0, nullptr),           TVX_GetSource(engine, 0, nullptr),
        TVX_GetPseudocodeListing(engine, 0, nullptr), TVX_GetVarName(engine, 0, 0, nullptr),
        TVX_GetVarString(engine, 0, 0, nullptr),      TVX_GetMemoryReport(engine, nullptr),
    };
    for (int32_t code : codes) EXPECT_EQ(code, TVX_OK);
    EXPECT_EQ(TVX_GetVarNumber(engine, 0, 0, nullptr), TVX_OK);  // a text without characters
    EXPECT_EQ(TVX_GetLastMessage(engine, nullptr), TVX_NOT_AN_ERROR);
    EXPECT_EQ(TVX_GetErrorPosition(engine, nullptr, nullptr), TVX_NOT_AN_ERROR);
    EXPECT_EQ(TVX_GetVarID(engine, 0, nullptr), TVX_UNKNOWN_VAR);
    EXPECT_EQ(TVX_Compile(engine, 1, nullptr), TVX_COMPILE_FAILED);  // the empty text
    EXPECT_EQ(TVX_GetErrorPosition(engine, nullptr, nullptr), TVX_OK);
    EXPECT_EQ(TVX_Compile(engine, TVX_MAX_EXPR_ID + 1, "1"), TVX_BAD_EXPR_ID);
    EXPECT_EQ(TVX_DefineConstantText(engine, "nothing_here", nullptr), TVX_OK);
    ASSERT_EQ(TVX_Compile(engine, 2, "nothing_here & \"|\""), TVX_OK);
    EXPECT_EQ(calcText(engine, 2), "0:|");
}

}  // namespace
