// Engine life through the exports: start counts, codes without an engine, free ids, sources, the
// last message and the memory report.
#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <thread>

#include "support/memory_report.h"
#include "tarvenix.h"

namespace {

using tarvenix_test::Counts;
using tarvenix_test::memoryCounts;

// Repeats while FC_Finish answers a positive code, so it undoes nested starts too. Without an
// engine FC_Finish answers minus one and the loop ends at its first call, which makes this
// harmless after a test that has already finished its engine.
void finishAll() {
    while (FC_Finish() > 0) {
    }
}

class EngineTest : public ::testing::Test {
  protected:
    // Googletest runs this even after an ASSERT has left the test body early, so an engine still
    // running there does not reach the next test, which counts on starting without one.
    void TearDown() override { finishAll(); }
};

TEST_F(EngineTest, EveryExportButTheReportAnswersMinusOneWithoutAnEngine) {
    // Each output starts with a value that no call here should produce, so a store made in spite
    // of the error code shows up in the checks at the end.
    const char* text = "untouched";
    double real = 1.5;
    int32_t integer = 9;
    struct Call {
        const char* name;
        int32_t code;
    };
    // The braced list makes the calls in the written order and keeps their codes; the loop below
    // then reports each wrong code under the name of its export.
    const Call calls[] = {
        {"FC_Finish", FC_Finish()},
        {"FC_GetFreeExprID", FC_GetFreeExprID()},
        {"FC_Compile", FC_Compile(0, "1")},
        {"FC_CalcNumber", FC_CalcNumber(0, &real)},
        {"FC_CalcInteger", FC_CalcInteger(0, &integer)},
        {"FC_CalcString", FC_CalcString(0, &text)},
        {"FC_GetSource", FC_GetSource(0, &text)},
        {"FC_GetPseudocodeListing", FC_GetPseudocodeListing(0, &text)},
        {"FC_GetTableSize", FC_GetTableSize(0)},
        {"FC_GetVarID", FC_GetVarID(0, "x")},
        {"FC_GetVarName", FC_GetVarName(0, 0, &text)},
        {"FC_SetVarNumber", FC_SetVarNumber(0, 0, 1.0)},
        {"FC_GetVarNumber", FC_GetVarNumber(0, 0, &real)},
        {"FC_SetVarInteger", FC_SetVarInteger(0, 0, 1)},
        {"FC_GetVarInteger", FC_GetVarInteger(0, 0, &integer)},
        {"FC_SetVarString", FC_SetVarString(0, 0, "a")},
        {"FC_GetVarString", FC_GetVarString(0, 0, &text)},
        {"FC_GetLastMessage", FC_GetLastMessage(&text)},
    };
    for (const Call& call : calls) EXPECT_EQ(call.code, FC_NO_ENGINE) << call.name;
    EXPECT_STREQ(text, "untouched");
    EXPECT_EQ(real, 1.5);
    EXPECT_EQ(integer, 9);
    // The report is the exception: it answers FC_OK with no engine running.
    const char* report = nullptr;
    EXPECT_EQ(FC_GetMemoryReport(&report), FC_OK);
}

TEST_F(EngineTest, StartAndFinishCountNestedCalls) {
    EXPECT_EQ(FC_Start(), FC_OK);
    // The second start only raises the count to 2. The first finish lowers it to 1 and the engine
    // stays; the second finish ends it and answers FC_OK; a third finds nothing to end.
    EXPECT_EQ(FC_Start(), FC_NOT_AN_ERROR);
    EXPECT_EQ(FC_Finish(), FC_NOT_AN_ERROR);
    EXPECT_EQ(FC_GetFreeExprID(), 0) << "the engine is still running";
    EXPECT_EQ(FC_Finish(), FC_OK);
    EXPECT_EQ(FC_Finish(), FC_NO_ENGINE);
    EXPECT_EQ(FC_GetFreeExprID(), FC_NO_ENGINE);
    const char* message = nullptr;
    EXPECT_EQ(FC_GetLastMessage(&message), FC_NO_ENGINE);
}

TEST_F(EngineTest, MemoryReportCountsTheEngineAndReturnsToTheStartAfterFinish) {
    // The counts cover the whole process, and earlier tests may have left lasting values behind,
    // so the checks use differences from this point and not absolute numbers.
    Counts before = memoryCounts();
    ASSERT_EQ(FC_Start(), FC_OK);
    Counts running = memoryCounts();
    EXPECT_EQ(running.arrays - before.arrays, 5) << "four engine tables and the default slot's";
    EXPECT_GT(running.strings, before.strings) << "the registered names";
    ASSERT_EQ(FC_Compile(0, "1"), FC_OK);
    // Measured from the running engine, not from the start, so the five arrays counted above are
    // not part of the 64.
    EXPECT_GE(memoryCounts().arrays - running.arrays, 64) << "a whole chunk of slots at once";
    ASSERT_EQ(FC_Finish(), FC_OK);
    Counts after = memoryCounts();
    EXPECT_EQ(after.arrays, before.arrays);
    EXPECT_EQ(after.strings, before.strings);
}

// A host may call from one thread and then from another: the report counts what the process
// holds, whichever thread made or freed it.
TEST_F(EngineTest, MemoryReportCountsTheProcessWhicheverThreadCalls) {
    // ASSERT needs a function that returns void, and a failed one leaves only this lambda: the
    // test body goes on after it.
    auto compile = [] {
        ASSERT_EQ(FC_Start(), FC_OK);
        ASSERT_EQ(FC_Compile(0, "\"abc\" & x"), FC_OK);
    };
    // Once on this thread first: the values made once for the process stay.
    compile();
    ASSERT_EQ(FC_Finish(), FC_OK);
    Counts before = memoryCounts();
    // The join comes before the count, so the thread's work is complete when it is read. The
    // engine started there outlives its thread and is used below.
    std::thread(compile).join();
    Counts compiled = memoryCounts();
    EXPECT_GT(compiled.arrays, before.arrays);
    EXPECT_GT(compiled.strings, before.strings);
    EXPECT_GT(compiled.data, before.data);
    // Compiles slot 0 again from another thread, so what the first thread made for the text
    // formula is given up elsewhere; the main thread then finishes the engine.
    std::thread([] { ASSERT_EQ(FC_Compile(0, "1"), FC_OK); }).join();
    ASSERT_EQ(FC_Finish(), FC_OK);
    EXPECT_EQ(memoryCounts(), before);
}

TEST_F(EngineTest, ANewEngineStartsWithoutSlots) {
    ASSERT_EQ(FC_Start(), FC_OK);
    EXPECT_EQ(FC_GetFreeExprID(), 0);
    EXPECT_EQ(FC_GetFreeExprID(), 0) << "the id is not reserved";
    const char* source = nullptr;
    EXPECT_EQ(FC_GetSource(0, &source), FC_BAD_EXPR_ID) << "no slot was created";
    // Starts with a text of its own to show that the call does store one: with no message to give,
    // the code is FC_NOT_AN_ERROR and the output becomes an empty string, not null.
    const char* message = "untouched";
    EXPECT_EQ(FC_GetLastMessage(&message), FC_NOT_AN_ERROR);
    ASSERT_NE(message, nullptr);
    EXPECT_STREQ(message, "");
}

TEST_F(EngineTest, FreeIdSkipsCompiledSlotsAndReturnsToAFailedOne) {
    ASSERT_EQ(FC_Start(), FC_OK);
    ASSERT_EQ(FC_Compile(0, "1"), FC_OK);
    ASSERT_EQ(FC_Compile(1, "2"), FC_OK);
    EXPECT_EQ(FC_GetFreeExprID(), 2);
    // The failed compile takes the place of the good "1", so slot 0 counts as free again, and as
    // the lowest free id it comes before 2.
    EXPECT_EQ(FC_Compile(0, "1+"), FC_COMPILE_FAILED) << "fails in the parser";
    EXPECT_EQ(FC_GetFreeExprID(), 0);
}

TEST_F(EngineTest, SourcesBelongToTheirSlots) {
    ASSERT_EQ(FC_Start(), FC_OK);
    // Compiling into id 5 on a new engine creates slots 0 to 5. Those in between exist without a
    // formula and have an empty source.
    ASSERT_EQ(FC_Compile(5, "2*3"), FC_OK);
    const char* source = nullptr;
    EXPECT_EQ(FC_GetSource(3, &source), FC_OK) << "slots up to 5 exist";
    EXPECT_STREQ(source, "");
    EXPECT_EQ(FC_GetSource(5, &source), FC_OK);
    EXPECT_STREQ(source, "2*3");
    // Copies only the pointer, so the next check reads the engine's own text after another slot
    // has been compiled.
    const char* kept = source;
    ASSERT_EQ(FC_Compile(1, "7"), FC_OK);
    EXPECT_STREQ(kept, "2*3") << "a compile of another slot leaves this source in place";
    // 6 is one past the last slot and -1 lies below the first; compiling slot 1 did not add any at
    // the end.
    EXPECT_EQ(FC_GetSource(6, &source), FC_BAD_EXPR_ID);
    EXPECT_EQ(FC_GetSource(-1, &source), FC_BAD_EXPR_ID);
    EXPECT_EQ(FC_GetFreeExprID(), 0);
}

TEST_F(EngineTest, EachEngineIsNew) {
    ASSERT_EQ(FC_Start(), FC_OK);
    ASSERT_EQ(FC_Compile(0, "1"), FC_OK);
    ASSERT_EQ(FC_Finish(), FC_OK);
    ASSERT_EQ(FC_Start(), FC_OK);
    const char* source = nullptr;
    // Slot 0 went with the first engine, so the id is out of range until something is compiled
    // again.
    EXPECT_EQ(FC_GetSource(0, &source), FC_BAD_EXPR_ID);
}

TEST_F(EngineTest, NullOutputsStoreNothingAndKeepTheirCodes) {
    ASSERT_EQ(FC_Start(), FC_OK);
    ASSERT_EQ(FC_Compile(0, nullptr), FC_COMPILE_FAILED) << "a null text reads as empty";
    EXPECT_EQ(FC_GetLastMessage(nullptr), FC_OK);
    // A successful compile clears the message of the failed one: the same call answers FC_OK
    // before it and FC_NOT_AN_ERROR after it.
    ASSERT_EQ(FC_Compile(0, "x"), FC_OK);
    EXPECT_EQ(FC_GetLastMessage(nullptr), FC_NOT_AN_ERROR);
    EXPECT_EQ(FC_GetSource(0, nullptr), FC_OK);
    // x has no value yet, so the code tells of an empty result, just as it would with an output to
    // store to.
    EXPECT_EQ(FC_CalcNumber(0, nullptr), FC_RESULT_EMPTY);
    EXPECT_EQ(FC_CalcInteger(0, nullptr), FC_RESULT_EMPTY);
    EXPECT_EQ(FC_CalcString(0, nullptr), FC_RESULT_EMPTY);
    EXPECT_EQ(FC_GetPseudocodeListing(0, nullptr), FC_OK);
    EXPECT_EQ(FC_GetVarName(0, 0, nullptr), FC_OK);
    EXPECT_EQ(FC_GetVarNumber(0, 0, nullptr), FC_VALUE_EMPTY);
    EXPECT_EQ(FC_GetVarID(0, nullptr), FC_UNKNOWN_VAR);
    // Has to follow the FC_VALUE_EMPTY check above: from here on the variable holds a text, even
    // though the pointer given was null.
    EXPECT_EQ(FC_SetVarString(0, 0, nullptr), FC_OK);
    EXPECT_EQ(FC_GetVarString(0, 0, nullptr), FC_OK) << "an absent text is still a Text";
    EXPECT_EQ(FC_GetMemoryReport(nullptr), FC_OK);
}

}  // namespace
