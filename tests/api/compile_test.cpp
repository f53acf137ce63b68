// Compiling through the exports: error messages, the slot after failed compiles, priorities,
// chains, names, templates, listings and the nesting limit.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#if defined(__unix__)
#include <pthread.h>
#endif

#include "support/formula_fixture.h"
#include "support/memory_report.h"
#include "tarvenix.h"

namespace {

using tarvenix_test::calculate;
using tarvenix_test::FormulaTest;
using tarvenix_test::lastMessage;
using tarvenix_test::textOf;

// The compiler's nesting limit: brackets, calls and template expressions all count. Templates
// within templates have a limit of their own besides, and temporaries a numbering that ends.
constexpr int kNestingLimit = 100000;
constexpr int kTemplateLimit = 64;
constexpr int kTemporaryLimit = 1 << 21;

// A prefix that sends the parse through every operator group before the next level begins.
const std::string kAllGroups = "a, b := c or d and not e < f & g + h * i ^ ";

std::string listingOf(const std::string& formula) {
    EXPECT_EQ(FC_Compile(0, formula.c_str()), FC_OK) << formula << ": " << lastMessage();
    const char* text = nullptr;
    EXPECT_EQ(FC_GetPseudocodeListing(0, &text), FC_OK);
    return text != nullptr ? text : "<null>";
}

std::string sourceOf(int32_t id) {
    const char* text = nullptr;
    EXPECT_EQ(FC_GetSource(id, &text), FC_OK);
    return text != nullptr ? text : "<null>";
}

int32_t setInteger(const char* name, int32_t value) {
    return FC_SetVarInteger(0, FC_GetVarID(0, name), value);
}

// depth levels of prefix "(" ... ")" around x.
std::string nestedBrackets(int depth, const std::string& prefix) {
    std::string formula;
    for (int i = 0; i < depth; ++i) formula += prefix + "(";
    formula += "x";
    return formula + std::string(static_cast<std::size_t>(depth), ')');
}

// depth templates, each the expression of the one around it. A template expression runs to the
// end of its text when no "]" closes it, and each level needs its opening quote escaped once
// more: \x22 is a quote, \x5cx22 decodes to \x22, and so on.
std::string nestedTemplates(int depth, const std::string& prefix) {
    std::string formula = "\"[" + prefix;
    for (int level = 1; level < depth; ++level) {
        formula += "\\";
        for (int k = 1; k < level; ++k) formula += "x5c";
        formula += "x22[" + prefix;
    }
    return formula + "x";
}

// A call whose arguments are all pending calls: argument k needs temporary k + 2.
std::string pendingArguments(int count) {
    std::string formula = "max(";
    for (int i = 0; i < count; ++i) formula += i == 0 ? "-x" : ",-x";
    return formula + ")";
}

struct ErrorCase {
    std::string source;
    std::string message;
};

class CompileErrorTest : public FormulaTest {};

TEST_F(CompileErrorTest, EachFailureHasItsMessage) {
    const ErrorCase cases[] = {
        {"", "Substring '' is not an expression"},
        {"  ! only a comment", "Substring '' is not an expression"},
        {"max(1,,2)", "Substring ',' is not an expression"},
        {"max(,1)", "Substring '(' is not an expression"},
        {"\"[%5.1f]\"", "Substring '' is not an expression"},
        {"*2", "Operation '*' is not unary"},
        {"a, , b", "Terms between operations signs ',,' expected"},
        {"not not a", "Operation 'not' is not binary"},
        {"a not b", "Operation 'not' is not binary"},
        {"2^3^2", "Operation '^' can not be chained"},
        {"a := b := 1", "Operation ':=' can not be chained"},
        {"a--b", "Terms between operations signs '--' expected"},
        {"a and and b", "Terms between operations signs 'and and' expected"},
        {"1=<2", "Terms between operations signs '=<' expected"},
        {"2+", "A term expected after operation sign '+'"},
        {"2*-3", "A term expected after operation sign '*'"},
        {"-", "A term expected after operation sign '-'"},
        {"foo(1)", "Unknown function 'foo'"},
        {"'my f'(1)", "Unknown function 'my f'"},
        {"2(3)", "Incorrect function name in '2(3)'"},
        {"(1", "Missing close bracket for '(1'"},
        {"(", "Missing close bracket for '('"},
        {"1)", "Missing open bracket for '1)'"},
        {"()", "Unknown term '()'"},
        {"a b", "Unknown term 'a b'"},
        {"[1]", "Unknown term '[1]'"},
        {"$", "Unknown term '$'"},
        {"\"a[]b\"", "Unknown term ']b'"},
        {"12a", "Syntax error in token '12'"},
        {"\"[12a]\"", "Syntax error in token '12'"},
        // Unbalanced brackets hide the signs after them, so the whole range is one bad term.
        {"a)+b", "Unknown term 'a)+b'"},
        {"(a))+((b)", "Unknown term 'a))+((b'"},
        {"sin( x ) y   z", "Unknown term 'sin(x)y z'"},
        {nestedBrackets(kNestingLimit + 1, ""), "Expression is nested too deeply"},
        {pendingArguments(kTemporaryLimit - 2), "Expression is too complex"},
        // Only a name takes a value: a literal, a bracket, a call or a calculation does not.
        {"3 := 4", "Can not assign to '3', only to a name"},
        {"y := 3, (3 := 4), y", "Can not assign to '3', only to a name"},
        {"b := a, (a) := 5, b", "Can not assign to '(a)', only to a name"},
        {"sin(8) := 4", "Can not assign to 'sin(8)', only to a name"},
        {"\"t\" := 1", "Can not assign to '\"t\"', only to a name"},
        {"pi + x := 2", "Can not assign to 'pi+x', only to a name"},
        {"x * 2 := 1", "Can not assign to 'x*2', only to a name"},
        {"x y := 1", "Unknown term 'x y'"},  // the target is read before it is judged
        {"not x := 1", "Can not assign to 'not x', only to a name"},
        {"\"[1 := 2]\"", "Can not assign to '1', only to a name"},
        {"max(2, -x := 1)", "Can not assign to '-x', only to a name"},
        {"'*Assign'(3, 4)", "Can not assign to '3', only to a name"},
        {"'*assign'((a), 5)", "Can not assign to '(a)', only to a name"},
    };
    for (const ErrorCase& c : cases) {
        SCOPED_TRACE(c.source.substr(0, 60));
        tarvenix_test::Outcome outcome = calculate(c.source);
        EXPECT_EQ(outcome.code, FC_COMPILE_FAILED);
        EXPECT_EQ(outcome.message, c.message);
    }
}

TEST_F(CompileErrorTest, TemporariesUpToTheLastNumberAreAccepted) {
    EXPECT_EQ(FC_Compile(0, pendingArguments(kTemporaryLimit - 3).c_str()), FC_OK) << lastMessage();
}

// Locals take their values as before. Only names are assigned, so a formula's literals, the
// registry's constants and the host's variables keep their values from one calculation to the
// next.
class AssignmentTest : public FormulaTest {
  protected:
    // The texts of two calculations in a row of the formula compiled once.
    static std::string twice(const std::string& formula) {
        if (FC_Compile(0, formula.c_str()) != FC_OK) return "<compile: " + lastMessage() + ">";
        std::string first = textOf0();
        return first + " " + textOf0();
    }
    static std::string textOf0() {
        const char* text = nullptr;
        int32_t code = FC_CalcString(0, &text);
        return code == FC_OK && text != nullptr ? text : "<" + lastMessage() + ">";
    }
};

TEST_F(AssignmentTest, LocalsTakeValuesAsBefore) {
    const tarvenix_test::FormulaCase cases[] = {
        {"x := 5, x*2", "10 10"},
        {"'my x' := 2, 'my x' + 1", "3 3"},
        {"(x := 3) + x", "6 6"},
        {"max(1, y := 7) + y", "14 14"},
        {"\"[t := 4][t*t]\"", "416 416"},
        {"x := 1, x := x + 1", "2 2"},
        {"n := if(IsEmpty(n), 1, n + 1)", "1 2"},  // a local keeps its value to the next run
        {"y := 3, (z := 4), y + z + 3", "10 10"},
        {"pi := 4, pi", "4 4"},  // a local named as a constant
    };
    for (const auto& c : cases) EXPECT_EQ(twice(c.formula), c.expected) << c.formula;
    EXPECT_EQ(textOf("pi > 3.14 and pi < 3.15"), "1") << "the constant itself is untouched";
}

// The assignment's group called by its name assigns as ":=" does: to a local.
TEST_F(AssignmentTest, TheAssignmentCalledByNameAssignsALocal) {
    ASSERT_EQ(FC_Compile(0, "x + 1, '*Assign'(x, 4), x * 2"), FC_OK) << lastMessage();
    EXPECT_EQ(FC_GetTableSize(0), 0) << "x is a local, not the host's variable";
    EXPECT_EQ(textOf0(), "8");
}

// The slot after each kind of compile: the tokenizer fails before the slot is touched; any later
// failure leaves it cleared with the new source.
class SlotStateTest : public FormulaTest {
  protected:
    void SetUp() override {
        FormulaTest::SetUp();
        ASSERT_EQ(FC_Compile(0, "x+1"), FC_OK);
        ASSERT_EQ(setInteger("x", 2), FC_OK);
    }
    void expectCleared(const std::string& source, const std::string& message) {
        EXPECT_EQ(FC_Compile(0, source.c_str()), FC_COMPILE_FAILED);
        EXPECT_EQ(lastMessage(), message);
        EXPECT_EQ(sourceOf(0), source);
        EXPECT_EQ(FC_GetTableSize(0), 0);
        EXPECT_EQ(listingOfSlot(), "");
        const char* text = "untouched";
        EXPECT_EQ(FC_CalcString(0, &text), FC_RESULT_EMPTY);
        EXPECT_STREQ(text, "");
        EXPECT_EQ(lastMessage(), "Can not calculate: expression was not correctly compiled");
    }
    static std::string listingOfSlot() {
        const char* text = nullptr;
        EXPECT_EQ(FC_GetPseudocodeListing(0, &text), FC_OK);
        return text != nullptr ? text : "<null>";
    }
};

TEST_F(SlotStateTest, SyntaxErrorKeepsTheCompiledFormula) {
    EXPECT_EQ(FC_Compile(0, "y*12a"), FC_COMPILE_FAILED);
    EXPECT_EQ(lastMessage(), "Syntax error in token '12'");
    EXPECT_EQ(sourceOf(0), "x+1");
    EXPECT_EQ(FC_GetTableSize(0), 1);
    EXPECT_EQ(listingOfSlot(), "R5 := *Add ( R2, R3=+, R4=1 )\nRET R5\n");
    int32_t value = 0;
    EXPECT_EQ(FC_CalcInteger(0, &value), FC_OK);
    EXPECT_EQ(value, 3);
}

TEST_F(SlotStateTest, ParseErrorClearsTheSlot) {
    expectCleared("y+", "A term expected after operation sign '+'");
}

TEST_F(SlotStateTest, SyntaxErrorInsideATemplateClearsTheSlot) {
    expectCleared("y & \"[12a]\"", "Syntax error in token '12'");
}

// The empty text is how a host gives a slot back: nothing of the formula stays, and the slot is
// offered again.
TEST_F(SlotStateTest, CompilingTheEmptyTextEmptiesTheSlot) {
    ASSERT_EQ(FC_Finish(), FC_OK);
    ASSERT_EQ(FC_Start(), FC_OK);
    ASSERT_EQ(FC_Compile(1, "1"), FC_OK);  // the slot table is there before the counts are read
    ASSERT_EQ(FC_Compile(0, ""), FC_COMPILE_FAILED);
    tarvenix_test::Counts before = tarvenix_test::memoryCounts();
    ASSERT_EQ(FC_Compile(0, "a * b & \"[c%5.1f]\""), FC_OK);
    ASSERT_EQ(setInteger("a", 2), FC_OK);
    EXPECT_EQ(FC_GetFreeExprID(), 2);
    expectCleared("", "Substring '' is not an expression");
    EXPECT_EQ(FC_GetFreeExprID(), 0);
    EXPECT_EQ(tarvenix_test::memoryCounts(), before);
}

TEST_F(SlotStateTest, LimitsClearTheSlot) {
    expectCleared(nestedBrackets(kNestingLimit + 1, ""), "Expression is nested too deeply");
    expectCleared(pendingArguments(kTemporaryLimit - 2), "Expression is too complex");
    expectCleared("(a) := 5", "Can not assign to '(a)', only to a name");
}

TEST_F(SlotStateTest, SuccessAfterAFailureEmptiesTheMessage) {
    ASSERT_EQ(FC_Compile(0, "y+"), FC_COMPILE_FAILED);
    EXPECT_EQ(FC_Compile(0, "y*3"), FC_OK);
    const char* message = "untouched";
    EXPECT_EQ(FC_GetLastMessage(&message), FC_NOT_AN_ERROR);
    EXPECT_STREQ(message, "");
    EXPECT_EQ(sourceOf(0), "y*3");
}

TEST_F(SlotStateTest, OtherSlotsAreNotTouched) {
    ASSERT_EQ(FC_Compile(1, "y+"), FC_COMPILE_FAILED);
    EXPECT_EQ(sourceOf(0), "x+1");
    EXPECT_EQ(listingOfSlot(), "R5 := *Add ( R2, R3=+, R4=1 )\nRET R5\n");
}

// The host may hand a slot's own source back to FC_Compile: the text it points at must stay
// readable through the whole compile, whether the compile succeeds or fails.
TEST_F(SlotStateTest, ASlotCompiledFromItsOwnSourceReadsItWhole) {
    for (const char* formula : {"x+1", "y+", "y & \"[12a]\""}) {
        int32_t code = FC_Compile(0, formula);
        const char* own = nullptr;
        ASSERT_EQ(FC_GetSource(0, &own), FC_OK);
        EXPECT_EQ(FC_Compile(0, own), code) << formula;
        EXPECT_EQ(sourceOf(0), formula);
    }
    // A part of it, which is another text: the slot's old copy goes only after the parse.
    ASSERT_EQ(FC_Compile(0, "1+2*y"), FC_OK);
    const char* own = nullptr;
    ASSERT_EQ(FC_GetSource(0, &own), FC_OK);
    EXPECT_EQ(FC_Compile(0, own + 2), FC_OK);
    EXPECT_EQ(sourceOf(0), "2*y");
    EXPECT_EQ(FC_GetTableSize(0), 1);
}
struct ValueCase {
    std::string source;
    std::string text;
};

class CompileValueTest : public FormulaTest {
  protected:
    void expectValues(const ValueCase* begin, const ValueCase* end) {
        for (const ValueCase* c = begin; c != end; ++c) {
            EXPECT_EQ(textOf(c->source), c->text) << c->source;
        }
    }
};

TEST_F(CompileValueTest, PrioritiesChainsAndUnarySigns) {
    const ValueCase cases[] = {
        {"1+2*3", "7"},
        {"(1+2)*3", "9"},
        {"2^3*2", "16"},
        {"10-3+2", "9"},
        {"-2^2", "-4"},
        {"2*(-3)", "-6"},
        {"-3+5", "2"},
        {"+3", "3"},
        {"max(-1, -2)", "-1"},
        {"12/2/3", "2"},
        {"1<2<3", "1"},
        {"1<3<2", "0"},
        {"1<=1", "1"},
        {"2>=3", "0"},
        {"1<>2", "1"},
        {"2=2", "1"},
        {"not 0", "1"},
        {"not (not 3)", "1"},
        {"not 1 = 2", "1"},
        {"1 and 1 and 0", "0"},
        {"0 or 0 or 1", "1"},
        {"1 OR 0", "1"},
        {"1 < 2 and 3 < 2", "0"},
        {"\"a\" & 1+2", "a3"},
        {"(1, 2)", "2"},
        {"max(1, (2, 7), 4)", "7"},
        {"max(1,2,)", "2"},
        {"((((((5))))))", "5"},
    };
    expectValues(std::begin(cases), std::end(cases));
}

TEST_F(CompileValueTest, NamesConstantsAndLocals) {
    const ValueCase cases[] = {
        {"SIN(0)", "0"},        {"Sin(0)", "0"},
        {"'sin'(0)", "0"},      {"PI", "3.14159"},
        {"true + true", "2"},   {"x := 5, x*2", "10"},
        {"X := 5, x*2", "10"},  {"'my value' := 4, 'MY VALUE' + 1", "5"},
        {"0x1F + 0b101", "36"}, {"1.5e3", "1500"},
    };
    expectValues(std::begin(cases), std::end(cases));
}

TEST_F(CompileValueTest, TemplatesJoinTheirPieces) {
    const ValueCase cases[] = {
        {"\"Sum [1+1]!\"", "Sum 2!"},
        {"\"[2%5.1f]\"", "  2.0"},
        {"\"[1][2]\"", "12"},
        {"\"a [1, 2] b\"", "a 2 b"},
        {"\"open [1+1\"", "open 2"},
        {"\"no template\"", "no template"},
        {"\"[\\x22inner [3\"", "inner 3"},
    };
    expectValues(std::begin(cases), std::end(cases));
}

TEST_F(CompileValueTest, TemplateSharesTheFormulasSymbols) {
    ASSERT_EQ(FC_Compile(0, "\"v=[x]\" & y & \"[x%4.1f]\""), FC_OK) << lastMessage();
    EXPECT_EQ(FC_GetTableSize(0), 2);
    EXPECT_EQ(FC_GetVarID(0, "x"), 0);
    EXPECT_EQ(FC_GetVarID(0, "y"), 1);
    ASSERT_EQ(setInteger("x", 1), FC_OK);
    ASSERT_EQ(setInteger("y", 2), FC_OK);
    const char* text = nullptr;
    EXPECT_EQ(FC_CalcString(0, &text), FC_OK);
    EXPECT_STREQ(text, "v=12 1.0");
}

TEST_F(CompileValueTest, OverviewRequest) {
    EXPECT_EQ(listingOf("2*x+1"),
              "R8 := *Mult ( R2=2, R3=*, R4 )\nR7 := *Add ( R8, R5=+, R6=1 )\nRET R7\n");
    ASSERT_EQ(setInteger("x", 3), FC_OK);
    const char* text = nullptr;
    EXPECT_EQ(FC_CalcString(0, &text), FC_OK);
    EXPECT_STREQ(text, "7");
}

struct VariableCase {
    std::string source;
    std::vector<std::string> names;  // by variable id
};

TEST_F(CompileValueTest, InputVariablesAreTheNamesLeftOver) {
    const VariableCase cases[] = {
        {"y*2", {"y"}},
        {"x := 5, x*2", {}},
        {"x*2, x := 3", {}},  // a local anywhere is a local everywhere
        {"Rate + rate*RATE", {"Rate"}},
        {"pi*r + SecDay", {"r"}},
        {"'my rate'*2", {"my rate"}},
        {"b + a + b", {"b", "a"}},
        {"\"[q]\" & p", {"q", "p"}},
        {"sin(z)", {"z"}},
    };
    for (const VariableCase& c : cases) {
        SCOPED_TRACE(c.source);
        ASSERT_EQ(FC_Compile(0, c.source.c_str()), FC_OK) << lastMessage();
        ASSERT_EQ(FC_GetTableSize(0), static_cast<int32_t>(c.names.size()));
        for (std::size_t id = 0; id < c.names.size(); ++id) {
            const char* name = nullptr;
            EXPECT_EQ(FC_GetVarName(0, static_cast<int32_t>(id), &name), FC_OK);
            EXPECT_STREQ(name, c.names[id].c_str());
        }
    }
}

struct ListingCase {
    std::string source;
    std::string listing;
};

// The listing, then the variables by id, of slot id.
std::string describeSlot(int32_t id) {
    const char* text = nullptr;
    EXPECT_EQ(FC_GetPseudocodeListing(id, &text), FC_OK);
    std::string described = text != nullptr ? text : "<null>";
    for (int32_t var = 0; var < FC_GetTableSize(id); ++var) {
        const char* name = nullptr;
        EXPECT_EQ(FC_GetVarName(id, var, &name), FC_OK);
        described += std::string("var ") + (name != nullptr ? name : "<null>") + "\n";
    }
    return described;
}

std::string sumOf(int terms) {
    std::string formula = "t1";
    for (int i = 2; i <= terms; ++i) formula += "+t" + std::to_string(i);
    return formula;
}

struct CompiledSlot {
    int32_t code;
    std::string message;
    std::string described;
};

CompiledSlot compileIntoSlot0(const std::string& formula) {
    int32_t code = FC_Compile(0, formula.c_str());
    return {code, lastMessage(), describeSlot(0)};
}

// Compiled one after the other into one slot, each formula ends as it ends alone in a new
// engine: no compile keeps anything of an earlier one, a failed one included.
TEST_F(CompileValueTest, EachCompileStartsAfreshWhateverCameBefore) {
    const std::vector<std::string> formulas = {
        "a*b + 3*a - b/2", "B + c",     "1 +", "x",           "\"[y] and [z%3.1f]\" & y",
        "unknown(1)",      sumOf(6000), "x+1", "k := 2, k*j", "(",
        "2*x+1",
    };
    std::vector<CompiledSlot> alone;
    for (const std::string& formula : formulas) {
        ASSERT_EQ(FC_Finish(), FC_OK);
        ASSERT_EQ(FC_Start(), FC_OK);
        alone.push_back(compileIntoSlot0(formula));
    }
    for (std::size_t i = 0; i < formulas.size(); ++i) {
        SCOPED_TRACE(formulas[i].substr(0, 40));
        CompiledSlot after = compileIntoSlot0(formulas[i]);
        EXPECT_EQ(after.code, alone[i].code);
        EXPECT_EQ(after.message, alone[i].message);
        EXPECT_EQ(after.described, alone[i].described);
    }
}

struct RecompileCase {
    std::string before;  // compiled into slot 0 and calculated with its variable x set
    std::string after;   // then compiled into slot 0 again
};

// A slot compiled again over a formula of about its size calculates as a slot never used: no
// value of an input, a constant or a result of the formula before stays in its registers.
TEST_F(CompileValueTest, ASlotCompiledAgainHoldsNoValueOfTheFormulaBefore) {
    const RecompileCase cases[] = {
        {"x+1", "x+2"},
        {"x*2+1", "y*3-1"},
        {"x & \"ab\"", "x & \"cd\""},
        {"\"[x]ab\" & x", "y & \"cd\" & y"},
        {"x+1", "5"},
        {"k := x, k*2", "k*3"},
        {"x+" + sumOf(40), sumOf(30)},
        {"x+" + sumOf(30), "x & t1"},
    };
    for (const RecompileCase& c : cases) {
        SCOPED_TRACE(c.before.substr(0, 40) + " / " + c.after.substr(0, 40));
        ASSERT_EQ(FC_Compile(0, c.before.c_str()), FC_OK) << lastMessage();
        ASSERT_EQ(FC_SetVarString(0, FC_GetVarID(0, "x"), "lent text"), FC_OK);
        const char* text = nullptr;
        FC_CalcString(0, &text);
        tarvenix_test::Outcome fresh = calculate(c.after, 1);
        tarvenix_test::Outcome again = calculate(c.after, 0);
        EXPECT_EQ(again.code, fresh.code);
        EXPECT_EQ(again.text, fresh.text);
        EXPECT_EQ(again.message, fresh.message);
        EXPECT_EQ(describeSlot(0), describeSlot(1));
        ASSERT_EQ(FC_Compile(1, ""), FC_COMPILE_FAILED);  // clears slot 1 for the next case
    }
}

class ListingTest : public FormulaTest {};

TEST_F(ListingTest, SmallFormulas) {
    const ListingCase cases[] = {
        {"5", "RET R2=5\n"},
        {"x", "RET R2\n"},
        {"sin(x)", "R3 := sin ( R2 )\nRET R3\n"},
        {"1+2", "R5 := *Add ( R2=1, R3=+, R4=2 )\nRET R5\n"},
        {"1+1", "R4 := *Add ( R2=1, R3=+, R2=1 )\nRET R4\n"},
        {"x+x", "R4 := *Add ( R2, R3=+, R2 )\nRET R4\n"},
        {"a-b+c", "R7 := *Add ( R2, R3=-, R4, R5=+, R6 )\nRET R7\n"},
        {"-a", "R4 := *Add ( R2=-, R3 )\nRET R4\n"},
        {"-a*b", "R7 := *Mult ( R3, R4=*, R5 )\nR6 := *Add ( R2=-, R7 )\nRET R6\n"},
        {"1+2*3", "R8 := *Mult ( R4=2, R5=*, R6=3 )\nR7 := *Add ( R2=1, R3=+, R8 )\nRET R7\n"},
        {"a<b<c", "R6 := *Comp ( R2, R3=<, R4, R3=<, R5 )\nRET R6\n"},
        {"a<=b", "R5 := *Comp ( R2, R3=<=, R4 )\nRET R5\n"},
        {"a and b and c", "R5 := *And ( R2, R3, R4 )\nRET R5\n"},
        {"a OR b", "R4 := *Or ( R2, R3 )\nRET R4\n"},
        {"not a", "R3 := *Not ( R2 )\nRET R3\n"},
        {"a, b, c", "R5 := *Comma ( R2, R3, R4 )\nRET R5\n"},
        {"x := 1", "R4 := *Assign ( R2=empty, R3=1 )\nRET R4\n"},
        {"2^x", "R4 := *Pow ( R2=2, R3 )\nRET R4\n"},
        {"max(1,x,)", "R4 := max ( R2=1, R3 )\nRET R4\n"},
        {"max(x+1, 2)", "R7 := *Add ( R2, R3=+, R4=1 )\nR6 := max ( R7, R5=2 )\nRET R6\n"},
        // A call's temporaries are handed out again once the call has its operands.
        {"(a+b)*c + (d+e)",
         "R11 := *Add ( R2, R3=+, R4 )\nR10 := *Mult ( R11, R5=*, R6 )\n"
         "R11 := *Add ( R7, R3=+, R8 )\nR9 := *Add ( R10, R3=+, R11 )\nRET R9\n"},
        {"'my rate'*2", "R5 := *Mult ( R2, R3=*, R4=2 )\nRET R5\n"},
        {"\"Sum [1+1]!\"",
         "R7 := *Add ( R3=1, R4=+, R3=1 )\nR6 := *Con ( R2=Sum , R7, R5=! )\nRET R6\n"},
        {"\"[x%5.1f]\"", "R5 := format ( R2=%5.1f, R3 )\nR4 := *Con ( R5 )\nRET R4\n"},
        {"if(x, 1.5, 2)", "R5 := if ( R2, R3=1.5, R4=2 )\nRET R5\n"},
        {"sin(x) + \"%d%s\"", "R6 := sin ( R2 )\nR5 := *Add ( R6, R3=+, R4=%d%s )\nRET R5\n"},
    };
    for (const ListingCase& c : cases) EXPECT_EQ(listingOf(c.source), c.listing) << c.source;
}

// Listings far longer than a piece or a growth step of the buffer read exactly as short ones do.
TEST_F(ListingTest, LongListingsAreWrittenWhole) {
    const int terms = 3000;
    std::string operands = " := *Add ( R2";
    for (int t = 2; t <= terms; ++t) operands += ", R3=+, R" + std::to_string(t + 2);

    std::string text(5000, 'a');
    for (std::size_t at = 0; at < text.size(); at += 7) text[at] = '%';
    // The sum's result, or the text's register after the terms.
    const std::string afterTerms = std::to_string(terms + 3);
    const std::string result = std::to_string(terms + 4);
    const ListingCase cases[] = {
        {sumOf(terms), "R" + afterTerms + operands + " )\nRET R" + afterTerms + "\n"},
        {"\"" + text + "\" & x", "R4 := *Con ( R2=" + text + ", R3 )\nRET R4\n"},
        {"\"" + text + "\"", "RET R2=" + text + "\n"},
        {sumOf(terms) + "+\"" + text + "\"", "R" + result + operands + ", R3=+, R" + afterTerms +
                                                 "=" + text + " )\nRET R" + result + "\n"},
    };
    for (const ListingCase& c : cases) {
        EXPECT_EQ(listingOf(c.source), c.listing) << c.source.substr(0, 40);
    }
}

// A sign inside brackets belongs to the range in the brackets only, however the brackets sit.
TEST_F(ListingTest, SignsAreFoundAtTheirOwnBracketDepth) {
    const ListingCase cases[] = {
        {"max((a,b),c)", "R6 := *Comma ( R2, R3 )\nR5 := max ( R6, R4 )\nRET R5\n"},
        {"max(a)+(b)", "R6 := max ( R2 )\nR5 := *Add ( R6, R3=+, R4 )\nRET R5\n"},
        {"(a<b)<c", "R7 := *Comp ( R2, R3=<, R4 )\nR6 := *Comp ( R7, R3=<, R5 )\nRET R6\n"},
        {"a-(b-c)", "R7 := *Add ( R4, R3=-, R5 )\nR6 := *Add ( R2, R3=-, R7 )\nRET R6\n"},
    };
    for (const ListingCase& c : cases) EXPECT_EQ(listingOf(c.source), c.listing) << c.source;
}

class NestingTest : public FormulaTest {};

TEST_F(NestingTest, TheLimitHoldsForBracketsCallsAndTemplates) {
    struct Case {
        const char* kind;
        std::string atLimit;
        std::string beyond;
    };
    auto calls = [](int depth) {
        std::string formula;
        for (int i = 0; i < depth; ++i) formula += "sin(";
        return formula + "x" + std::string(static_cast<std::size_t>(depth), ')');
    };
    // Eight levels are templates, the others brackets inside the innermost template.
    auto mixed = [](int depth) {
        return nestedTemplates(8, "") + "+" + nestedBrackets(depth - 8, "");
    };
    // A tariff table: if(x>k, k, ...) from the highest step down.
    auto ifChain = [](int depth) {
        std::string formula;
        for (int k = depth - 1; k >= 0; --k) {
            formula += "if(x>" + std::to_string(k) + "," + std::to_string(k) + ",";
        }
        return formula + "x" + std::string(static_cast<std::size_t>(depth), ')');
    };
    const Case cases[] = {
        {"brackets", nestedBrackets(kNestingLimit, ""), nestedBrackets(kNestingLimit + 1, "")},
        {"calls", calls(kNestingLimit), calls(kNestingLimit + 1)},
        {"if chain", ifChain(kNestingLimit), ifChain(kNestingLimit + 1)},
        {"templates", nestedTemplates(kTemplateLimit, ""), nestedTemplates(kTemplateLimit + 1, "")},
        {"mixed", mixed(kNestingLimit), mixed(kNestingLimit + 1)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.kind);
        EXPECT_EQ(FC_Compile(0, c.atLimit.c_str()), FC_OK) << lastMessage();
        EXPECT_EQ(FC_Compile(0, c.beyond.c_str()), FC_COMPILE_FAILED);
        EXPECT_EQ(lastMessage(), "Expression is nested too deeply");
    }
}

TEST_F(NestingTest, NestingFarBeyondTheLimitIsRefusedNotOverflowed) {
    const std::string brackets = nestedBrackets(200000, "-");
    EXPECT_EQ(FC_Compile(0, brackets.c_str()), FC_COMPILE_FAILED);
    EXPECT_EQ(lastMessage(), "Expression is nested too deeply");
}

TEST_F(NestingTest, ValueComesThroughEveryLevel) {
    ASSERT_EQ(FC_Compile(0, nestedBrackets(kNestingLimit, "1+").c_str()), FC_OK);
    ASSERT_EQ(setInteger("x", 1), FC_OK);
    int32_t value = 0;
    EXPECT_EQ(FC_CalcInteger(0, &value), FC_OK);
    EXPECT_EQ(value, kNestingLimit + 1);
}

#if defined(__unix__)
// Hosts may compile on threads with 256 KiB of stack, also in the sanitizer builds, whose frames
// are larger: the depth of a formula takes no stack.
constexpr std::size_t kHostStack = 256 * 1024;

struct ThreadCompile {
    std::string source;
    int32_t code = 0;
    std::string message;
};

void* compileOnThread(void* argument) {
    auto* job = static_cast<ThreadCompile*>(argument);
    job->code = FC_Compile(0, job->source.c_str());
    job->message = lastMessage();
    return nullptr;
}

void compileOnSmallStack(ThreadCompile& job) {
    pthread_attr_t attributes;
    ASSERT_EQ(pthread_attr_init(&attributes), 0);
    ASSERT_EQ(pthread_attr_setstacksize(&attributes, kHostStack), 0);
    pthread_t thread;
    ASSERT_EQ(pthread_create(&thread, &attributes, compileOnThread, &job), 0);
    pthread_join(thread, nullptr);
    pthread_attr_destroy(&attributes);
}

// Every level passes through all operator groups: the deepest stack the compiler can build.
TEST_F(NestingTest, DeepestFormulasCompileOnASmallHostStack) {
    struct Case {
        std::string source;
        int32_t code;
        std::string message;
    };
    const Case cases[] = {
        {nestedBrackets(kNestingLimit, kAllGroups), FC_OK, ""},
        {nestedTemplates(kTemplateLimit, kAllGroups), FC_OK, ""},
        {nestedBrackets(kNestingLimit + 1, kAllGroups), FC_COMPILE_FAILED,
         "Expression is nested too deeply"},
        {nestedTemplates(kTemplateLimit + 1, kAllGroups), FC_COMPILE_FAILED,
         "Expression is nested too deeply"},
    };
    for (const Case& c : cases) {
        ThreadCompile job;
        job.source = c.source;
        compileOnSmallStack(job);
        EXPECT_EQ(job.code, c.code) << c.source.substr(0, 80);
        EXPECT_EQ(job.message, c.message);
    }
}
#endif

}  // namespace
