// Lifetimes: after any sequence of compiles and calculations, FC_Finish brings the live counts of
// the memory report back to where they were before FC_Start, and texts lent by the host are never
// read once the host may have freed them.
#include <cstdint>
#include <cstring>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "robustness/robustness_support.h"

namespace tarvenix_robustness {
namespace {

struct Scenario {
    const char* name;
    std::function<void()> run;  // runs with an engine started
};

void compileAndCalcAll(int32_t id, const char* source) {
    FC_Compile(id, source);
    double real = 0;
    int32_t integer = 0;
    const char* text = nullptr;
    FC_CalcNumber(id, &real);
    FC_CalcInteger(id, &integer);
    FC_CalcString(id, &text);
    FC_GetPseudocodeListing(id, &text);
    for (int32_t var = 0; var < FC_GetTableSize(id); ++var) FC_GetVarString(id, var, &text);
}

// Host texts that outlive every scenario; the library only borrows them.
const char kHostText[] = "2005/07/29 15:51:51";

const std::vector<Scenario>& scenarios() {
    static const std::vector<Scenario> all = {
        {"a plain formula", [] { compileAndCalcAll(0, "1+2*3"); }},
        {"variables of every kind",
         [] {
             FC_Compile(0, "a & b & c & d");
             FC_SetVarNumber(0, 0, 2.5);
             FC_SetVarInteger(0, 1, -7);
             FC_SetVarString(0, 2, kHostText);
             compileAndCalcAll(1, "x");
             FC_CalcString(0, nullptr);
         }},
        {"locals holding owned and borrowed texts",
         [] {
             FC_Compile(0, "s := x & \"!\", t := x, u := \"lit\", s & t & u");
             FC_SetVarString(0, 0, kHostText);
             for (int i = 0; i < 3; ++i) FC_CalcString(0, nullptr);
         }},
        {"templates and formats",
         [] {
             compileAndCalcAll(0,
                               "\"[1+1] [2.5%8.3f] [now()%Y-%m-%dT] [x%x]\" & format(\"%5d\", 3)");
         }},
        {"dates and calendar fields",
         [] {
             compileAndCalcAll(0, "string(date(\"29.07.2005\")) & year(DateTime(\"2005/07/29\"))");
         }},
        {"error values",
         [] { compileAndCalcAll(0, "string(year(\"abc\")) & pos(\"a\") & (1/0)"); }},
        {"a syntax error keeps the compiled slot",
         [] {
             FC_Compile(0, "x & y");
             FC_SetVarString(0, 0, kHostText);
             FC_Compile(0, "2x");
             FC_CalcString(0, nullptr);
         }},
        {"a parse error clears the slot",
         [] {
             compileAndCalcAll(0, "x & \"a\"");
             FC_Compile(0, "1 +");
             compileAndCalcAll(0, "foo(1)");
             compileAndCalcAll(0, "\"[1 +]\"");
         }},
        {"deep nesting refused",
         [] { compileAndCalcAll(0, (std::string(200, '(') + "1").c_str()); }},
        {"slots grown far", [] { compileAndCalcAll(1000, "x"); }},
        {"the same slot compiled again and again",
         [] {
             for (int i = 0; i < 50; ++i)
                 compileAndCalcAll(0, i % 2 ? "s := \"a\" & x" : "\"[y]\"");
         }},
        {"nested starts",
         [] {
             FC_Start();
             compileAndCalcAll(0, "1");
             FC_Finish();
             compileAndCalcAll(1, "2");
         }},
        {"operator callbacks called by name",
         [] {
             compileAndCalcAll(0,
                               "'*Add'(1, 2) & '*Con'(\"a\", 1) & '*Comp'(1, 2) & '*Assign'(x, 1)");
         }},
    };
    return all;
}

// Each run of a type's shrink starts that type's default, which lives for the process: one run
// of every scenario creates them all before anything is measured.
void warmUp() {
    for (const Scenario& s : scenarios()) {
        ASSERT_EQ(FC_Start(), FC_OK);
        s.run();
        finishAll();
    }
}

TEST_F(EngineTest, FinishBringsTheCountsBackAfterEveryScenario) {
    warmUp();
    for (const Scenario& s : scenarios()) {
        Counts before = memoryCounts();
        ASSERT_EQ(FC_Start(), FC_OK);
        s.run();
        finishAll();
        EXPECT_EQ(memoryCounts(), before) << s.name;
    }
}

TEST_F(EngineTest, FinishBringsTheCountsBackAfterAllScenariosInOneEngine) {
    warmUp();
    Counts before = memoryCounts();
    ASSERT_EQ(FC_Start(), FC_OK);
    for (const Scenario& s : scenarios()) s.run();
    EXPECT_EQ(FC_Finish(), FC_OK);
    EXPECT_EQ(memoryCounts(), before);
}

// While the engine lives, compiling a slot again with the same formula and calculating it
// leaves the counts where the first compile put them.
TEST_F(EngineTest, RecompilingTheSameFormulaKeepsTheCountsFlat) {
    warmUp();
    ASSERT_EQ(FC_Start(), FC_OK);
    for (const Scenario& s : scenarios()) {
        s.run();
        Counts first = memoryCounts();
        s.run();
        EXPECT_EQ(memoryCounts(), first) << s.name;
    }
}

// Twenty-five input variables: more records than one chunk of the variable table holds.
std::string manyVariables() {
    std::string formula = "v0";
    for (int i = 1; i < 25; ++i) formula += "+v" + std::to_string(i);
    return formula;
}

// A slot compiled again ends with what a slot compiled once with the same formula has, whatever
// it held before: as many records, names, registers and texts.
TEST_F(EngineTest, ACompileLeavesWhatACompileIntoANewSlotLeaves) {
    struct Pair {
        std::string before, formula;
    };
    const Pair pairs[] = {
        {"1", "a+b"},           {"a+b", "1"},
        {"a+b", "c*d"},         {"a+b", "A+B"},
        {"b+a", "a+b"},         {manyVariables(), "x & \"t\""},
        {"x", manyVariables()}, {manyVariables(), manyVariables() + "+w"},
        {"a+b", "a+"},          {"\"[p] [q]\" & r", "s := \"lit\", s & t"},
    };
    warmUp();
    for (const Pair& p : pairs) {
        ASSERT_EQ(FC_Start(), FC_OK);
        FC_Compile(0, p.formula.c_str());
        Counts once = memoryCounts();
        finishAll();
        ASSERT_EQ(FC_Start(), FC_OK);
        FC_Compile(0, p.before.c_str());
        FC_Compile(0, p.formula.c_str());
        EXPECT_EQ(memoryCounts(), once) << p.before << " then " << p.formula;
        finishAll();
    }
}

// The host frees each lent text at the first moment the interface allows it; a library that
// still read it would be caught by the address sanitizer, and without it would read the
// overwritten bytes.
class LentTextTest : public EngineTest {
  protected:
    void SetUp() override {
        EngineTest::SetUp();
        ASSERT_EQ(FC_Start(), FC_OK);
    }
    // A text in memory of its own, overwritten before it is freed.
    static std::unique_ptr<char[]> lend(const char* text) {
        std::size_t n = std::strlen(text) + 1;
        auto copy = std::make_unique<char[]>(n);
        std::memcpy(copy.get(), text, n);
        return copy;
    }
    static void withdraw(std::unique_ptr<char[]>& text) {
        std::memset(text.get(), '#', std::strlen(text.get()));
        text.reset();
    }
};

// The variable is set again: formulas whose locals keep what they read from it.
TEST_F(LentTextTest, LocalsKeepNoTextOfAVariableSetAgain) {
    struct Case {
        const char* name;
        const char* formula;
    } const cases[] = {
        {"a local copied from the variable", "u := t & \"|\", t := x, u"},
        {"a local through the comma operator", "u := t & \"|\", t := (1, x), u"},
        {"a local through a choice", "u := t & \"|\", t := if(1, x), u"},
        {"a local through a switch", "u := t & \"|\", t := switch(1, 1, x), u"},
        {"a local through another local", "u := t & \"|\", w := x, t := w, u"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ASSERT_EQ(FC_Compile(0, c.formula), FC_OK);
        int32_t x = FC_GetVarID(0, "x");
        std::unique_ptr<char[]> first = lend("lent");
        ASSERT_EQ(FC_SetVarString(0, x, first.get()), FC_OK);
        EXPECT_EQ(calcText(0), "empty|");
        std::unique_ptr<char[]> second = lend("other");
        ASSERT_EQ(FC_SetVarString(0, x, second.get()), FC_OK);
        withdraw(first);
        EXPECT_EQ(calcText(0), "lent|");
        ASSERT_EQ(FC_SetVarInteger(0, x, 0), FC_OK);
        withdraw(second);
        EXPECT_EQ(calcText(0), "other|");
    }
}

// The slot is compiled again, and the compile fails: the host may free the text all the same.
TEST_F(LentTextTest, AFailedCompileKeepsNoLentText) {
    struct Case {
        const char* name;
        const char* recompile;
        int32_t code;  // of the calculation afterwards
        const char* after;
    } const cases[] = {
        {"a syntax error keeps the compiled form", "2x", FC_OK, "lent|"},
        {"a syntax error after a good one", "x 2y", FC_OK, "lent|"},
        {"a syntax error in a template clears the slot", "\"[2x]\"", FC_RESULT_EMPTY, ""},
        {"a parse error clears the slot", "x +", FC_RESULT_EMPTY, ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ASSERT_EQ(FC_Compile(0, "x & \"|\""), FC_OK);
        std::unique_ptr<char[]> text = lend("lent");
        ASSERT_EQ(FC_SetVarString(0, 0, text.get()), FC_OK);
        EXPECT_EQ(calcText(0), "lent|");
        EXPECT_EQ(FC_Compile(0, c.recompile), FC_COMPILE_FAILED);
        withdraw(text);
        int32_t code = FC_OK;
        EXPECT_EQ(calcText(0, &code), c.after);
        EXPECT_EQ(code, c.code);
        const char* value = nullptr;
        FC_GetVarString(0, 0, &value);
        const char* listing = nullptr;
        EXPECT_EQ(FC_GetPseudocodeListing(0, &listing), FC_OK);
    }
}

}  // namespace
}  // namespace tarvenix_robustness
