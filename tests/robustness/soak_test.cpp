// Soak: a million compiles and calculations across a thousand slots with varied formulas; the live
// counts and the resident memory of the process stay flat.
#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

#include "robustness/robustness_support.h"

namespace tarvenix_robustness {
namespace {

constexpr int32_t kSlots = 1000;
// The sanitizers make every call many times slower; their run is a tenth as long.
constexpr int64_t kRounds = kSanitized ? 100000 : 1000000;

// %d stands for the round, so that no two compiles of a slot see the same text.
const char* const kFormulas[] = {
    "x * %d + y",
    "\"round [x] of %d: [y%%8.3f]\"",
    "s := x & \"-%d\", s & s & len(s)",
    "format(\"%%5d|%%x\", x + %d) & format(\"%%Y-%%m-%%dT\", y)",
    "if(x > %d, \"big\", x = 0, empty, year(1/0))",
    "mid(\"abcdefghij%d\", x, 3) & left(y, 2) & right(y, 3) & pos(y, \"5\")",
    "string(DateTime(\"2005/07/29 15:51:51\") + %d) & string(date(x))",
    "max(x, y, %d) - min(x, y) + mod(x, 7) + round(y / 3)",
    "switch(x, 1, \"one\", 2, \"two\", %d)",
    "OrBit(x, %d) + AndBit(x, 255) + NotBit(y) + Bit(x, 3)",
    "x +",  // fails in the parser: the slot is cleared
    "%dx",  // fails in the tokenizer: the slot keeps what it had
    "sqrt(x) + log(y + %d) + sin(x) + exp(-x)",
    "\"[x] [y] [%d]\" & 'host text'",
    "IsEmpty(x) + IsNumber(y) + IsTime(now()) + steps(x, 1, %d)",
};
constexpr int kFormulaCount = sizeof kFormulas / sizeof kFormulas[0];

// The formula of a round: every slot passes through every formula, and after each whole cycle
// of kSlots * kFormulaCount rounds the slots hold the same formulas as after the one before.
int formulaOf(int64_t round) {
    return static_cast<int>((round % kSlots + round / kSlots) % kFormulaCount);
}

struct Soak {
    std::vector<std::string> hostTexts{static_cast<std::size_t>(kSlots)};
    char source[256];

    void round(int64_t i) {
        int32_t id = static_cast<int32_t>(i % kSlots);
        std::snprintf(source, sizeof source, kFormulas[formulaOf(i)], static_cast<int>(i));
        FC_Compile(id, source);
        int32_t size = FC_GetTableSize(id);
        // A host text lent to a variable lives until the slot is compiled again: the next round
        // of this slot overwrites it only after that compile.
        hostTexts[static_cast<std::size_t>(id)] = std::to_string(i % 97) + ".5 kg";
        for (int32_t var = 0; var < size; ++var) {
            if ((i + var) % 3 == 0) FC_SetVarInteger(id, var, static_cast<int32_t>(i % 11));
            if ((i + var) % 3 == 1) FC_SetVarNumber(id, var, 0.25 * static_cast<double>(i % 13));
            if ((i + var) % 3 == 2) {
                FC_SetVarString(id, var, hostTexts[static_cast<std::size_t>(id)].c_str());
            }
        }
        double real = 0;
        int32_t integer = 0;
        const char* text = nullptr;
        FC_CalcNumber(id, &real);
        FC_CalcInteger(id, &integer);
        FC_CalcString(id, &text);
        if (i % 64 == 0) FC_GetPseudocodeListing(id, &text);
    }
};

TEST_F(EngineTest, AMillionCompilesAndCalculationsKeepCountsAndMemoryFlat) {
    constexpr int64_t kCycle = int64_t(kSlots) * kFormulaCount;
    Counts beforeStart = memoryCounts();
    ASSERT_EQ(FC_Start(), FC_OK);
    Soak soak;
    // The first cycles fill the slots and the allocator's free lists; from then on each cycle
    // ends with the slots as the one before left them.
    const int64_t warm = 2 * kCycle;
    int64_t i = 0;
    for (; i < warm; ++i) soak.round(i);
    Counts warmCounts = memoryCounts();
    int64_t warmResident = residentBytes();
    ASSERT_GT(warmResident, 0);
    int64_t highest = warmResident;
    for (; i + kCycle <= kRounds;) {
        for (int64_t end = i + kCycle; i < end; ++i) soak.round(i);
        ASSERT_EQ(memoryCounts(), warmCounts) << "after round " << i;
        highest = std::max(highest, residentBytes());
    }
    for (; i < kRounds; ++i) soak.round(i);
    // A leak of one block per round would add megabytes; the allocator's own slack stays far
    // below that.
    const int64_t slack = (kSanitized ? 64 : 8) << 20;
    EXPECT_LT(highest - warmResident, slack) << "resident bytes: " << warmResident << " after the "
                                             << "first cycles, at most " << highest << " later";
    EXPECT_EQ(FC_Finish(), FC_OK);
    // Only the shrink defaults of the array element types, made on first use, live on: a
    // handful of values and texts, however long the soak.
    Counts afterFinish = memoryCounts();
    EXPECT_EQ(afterFinish.arrays, beforeStart.arrays);
    EXPECT_LE(afterFinish.strings - beforeStart.strings, 8);
    EXPECT_LE(afterFinish.data - beforeStart.data, 8);
    EXPECT_EQ(FC_Start(), FC_OK);
    for (int64_t j = 0; j < kCycle; ++j) soak.round(j);
    EXPECT_EQ(FC_Finish(), FC_OK);
    EXPECT_EQ(memoryCounts(), afterFinish) << "a second engine leaves as little as the first";
}

}  // namespace
}  // namespace tarvenix_robustness
