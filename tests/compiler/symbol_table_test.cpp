// Symbol table and code generation: symbol spaces, temporaries, the node ring and the layout of
// registers, pseudocode words and variable records.
#include "compiler/symbol_table.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <string>
#include <utility>
#include <vector>

#include "compiler/compile_error.h"
#include "hand_parse.h"
#include "values/counters.h"

namespace {

using namespace tarvenix;
using namespace tarvenix_test;

// Drives a ParserContext by hand, without a parser, and checks what it stores and generates. The
// generation tests enter symbols and call nodes, let generate fill an ExprSlot, and compare its
// words, registers and variable records as readable text. The others look at the operand numbers
// handed out for symbols and temporaries, and at what is left after a reset or discard. Operands
// share one number range: temporaries count up from 2, symbols from kSymbolBase. One registry of
// built-ins serves the whole process, so callbacks can be turned back into names.
const Registry& builtins() {
    static const Registry registry{Registry::WithBuiltins{}};
    return registry;
}

// An unknown name gives a null callback, so a misspelled name shows up as a wrong word in the
// expected pseudocode, not as an error here.
Builtin fn(const char* name) {
    return builtins().findFunction(name);
}

// "=" for a constant register, then its type and the text of a copy of it.
std::string describeRegister(const Datum& reg) {
    // Indexed by the numeric value of the type, so the order must follow the enumeration of the
    // datum types.
    static const char* const types[] = {"Empty",    "Logical", "Integer", "Date", "Time",
                                        "DateTime", "Real",    "Text",    "Code"};
    // The text is asked of the copy, which leaves the register as generated whatever the
    // conversion does to its datum.
    Datum copy(reg);
    std::string text = reg.constant() ? "=" : "";
    text += types[reg.type()];
    text += ":";
    text += copy.asText();
    return text;
}

std::vector<std::string> describeRegisters(const ExprSlot& slot) {
    std::vector<std::string> registers;
    for (int32_t r = 0; r < slot.registerCount; ++r) {
        registers.push_back(describeRegister(slot.registers[r]));
    }
    return registers;
}

// A record pairs a variable's name with the number of the register that holds it, so {"x", 4}
// means that x lives in R4.
std::vector<std::pair<std::string, int32_t>> describeVariables(const ExprSlot& slot) {
    std::vector<std::pair<std::string, int32_t>> records;
    for (int32_t i = 0; i < slot.variables.count(); ++i) {
        const NamedValue& record = slot.variables.at(i);
        // Checked separately, because asInteger alone would not show that the record held another
        // type.
        EXPECT_EQ(record.value.type(), Integer);
        records.emplace_back(record.name.text(), record.value.asInteger());
    }
    return records;
}

// Register 0 is an Empty value with a message for its text, which sets it apart from the plain
// Empty registers described by kE.
const std::string kR0 = "Empty:Invalid pseudocode, this must never occur";
const std::string kE = "Empty:empty";

// A call takes its callback, "@" with the index of the next call, the result register, its
// operands and a closing "0", so 4 words plus one for each operand. The final node has the same
// form with "0" for the first two. Symbols occupy R2 onwards in the order they were entered,
// temporaries follow, and registerCount is symbols + highest temporary + 3, where the highest is 0
// if none was taken.
struct GenerateCase {
    const char* source;  // what the hand-built parse stands for
    std::function<void(ParserContext&)> parse;
    int32_t registerCount;
    int32_t pseudocodeLength;
    std::vector<std::string> words;
    std::vector<std::string> registers;
    std::vector<std::pair<std::string, int32_t>> variables;
};

// A call of one function over operands that are symbols, before the final node.
void callOfSymbols(ParserContext& c, Builtin callback,
                   const std::vector<std::function<int32_t()>>& operands) {
    // The operands come as functions so that their symbols are entered after this reset and in the
    // order of the list; symbols entered earlier would be gone.
    c.resetContext();
    CallNode* node = open(c, callback, c.finalNode());
    for (const auto& operand : operands) c.addOperand(node, operand());
    // Closing the node gives the operand for its result, which becomes the single operand of the
    // final node.
    c.addOperand(c.finalNode(), close(c, node));
}

const std::vector<GenerateCase>& generateCases() {
    // The first case traced: the five symbols 2, *, x, + and 1 take R2 to R6. *Add is opened first
    // and gets temporary 2, which is R7; *Mult gets temporary 3, R8. With 5 + 3 + 3 there are 11
    // registers, and 7 + 7 + 4 words make 18. *Mult is written first because *Add needs its
    // result.
    static const std::vector<GenerateCase> cases = {
        {"2*x+1",
         [](ParserContext& c) { twoXPlusOne(c, fn("*Add"), fn("*Mult")); },
         11,
         18,
         {"*Mult", "@7", "R8", "R2", "R3", "R4", "0", "*Add", "@14", "R7", "R8", "R5", "R6", "0",
          "0", "0", "R7", "0"},
         {kR0, kE, "=Integer:2", "=Code:*", kE, "=Code:+", "=Integer:1", kE, kE, kE, kE},
         {{"x", 4}}},
        {"5",
         [](ParserContext& c) {
             // Without a call the pseudocode is just the final node naming the constant's
             // register: 1 symbol + 0 + 3 = 4 registers and 4 words.
             c.resetContext();
             c.addOperand(c.finalNode(), number(c, "5", 5));
         },
         4,
         4,
         {"0", "0", "R2", "0"},
         {kR0, kE, "=Integer:5", kE},
         {}},
        {"x",
         [](ParserContext& c) {
             // The same layout as for a number, but R2 is not constant and gets a variable record
             // so that it can be filled by name.
             c.resetContext();
             c.addOperand(c.finalNode(), c.addName("x"));
         },
         4,
         4,
         {"0", "0", "R2", "0"},
         {kR0, kE, kE, kE},
         {{"x", 2}}},
        {"x+x",
         [](ParserContext& c) {
             // The second x finds the symbol of the first, so R2 appears twice among the operands.
             // Two symbols put the result in R4 and make 2 + 2 + 3 = 7 registers.
             callOfSymbols(c, fn("*Add"),
                           {[&] { return c.addName("x"); }, [&] { return code(c, "+", 700); },
                            [&] { return c.addName("x"); }});
         },
         7,
         11,
         {"*Add", "@7", "R4", "R2", "R3", "R2", "0", "0", "0", "R4", "0"},
         {kR0, kE, kE, "=Code:+", kE, kE, kE},
         {{"x", 2}}},
        {"Rate+rate: one variable, spelled as met first",
         [](ParserContext& c) {
             callOfSymbols(c, fn("*Add"),
                           {[&] { return c.addName("Rate"); }, [&] { return code(c, "+", 700); },
                            [&] { return c.addName("rate"); }});
         },
         7,
         11,
         {"*Add", "@7", "R4", "R2", "R3", "R2", "0", "0", "0", "R4", "0"},
         {kR0, kE, kE, "=Code:+", kE, kE, kE},
         {{"Rate", 2}}},
        {"\"x\" & x: the text stays apart from the variable",
         [](ParserContext& c) {
             // This call has two operands and no sign between them, so its record has 6 words and
             // the next one starts at @6. The text takes R2 and the variable R3 although both are
             // spelled x.
             callOfSymbols(c, fn("*Con"),
                           {[&] { return c.addTextLiteral("x"); }, [&] { return c.addName("x"); }});
         },
         7,
         10,
         {"*Con", "@6", "R4", "R2", "R3", "0", "0", "0", "R4", "0"},
         {kR0, kE, "=Text:x", kE, kE, kE, kE},
         {{"x", 3}}},
        {"\"+\" + 1: the text stays apart from the operator code",
         [](ParserContext& c) {
             callOfSymbols(c, fn("*Add"),
                           {[&] { return c.addTextLiteral("+"); },
                            [&] { return code(c, "+", 700); }, [&] { return number(c, "1", 1); }});
         },
         8,
         11,
         {"*Add", "@7", "R5", "R2", "R3", "R4", "0", "0", "0", "R5", "0"},
         {kR0, kE, "=Text:+", "=Code:+", "=Integer:1", kE, kE, kE},
         {}},
        {"\"a\" & \"A\" & \"a\": texts share only when spelled alike",
         [](ParserContext& c) {
             // "A" gets a register of its own, while the third operand goes back to R2.
             callOfSymbols(
                 c, fn("*Con"),
                 {[&] { return c.addTextLiteral("a"); }, [&] { return c.addTextLiteral("A"); },
                  [&] { return c.addTextLiteral("a"); }});
         },
         7,
         11,
         {"*Con", "@7", "R4", "R2", "R3", "R2", "0", "0", "0", "R4", "0"},
         {kR0, kE, "=Text:a", "=Text:A", kE, kE, kE},
         {}},
        {"'1' + 1: a quoted name is no number literal",
         [](ParserContext& c) {
             // The quoted name is entered as a name and becomes a variable called 1 in R2; the
             // number 1 is a constant of its own in R4.
             callOfSymbols(c, fn("*Add"),
                           {[&] { return c.addName("1"); }, [&] { return code(c, "+", 700); },
                            [&] { return number(c, "1", 1); }});
         },
         8,
         11,
         {"*Add", "@7", "R5", "R2", "R3", "R4", "0", "0", "0", "R5", "0"},
         {kR0, kE, kE, "=Code:+", "=Integer:1", kE, kE, kE},
         {{"1", 2}}},
        {"x := 1, x: a local has no variable record",
         [](ParserContext& c) {
             c.resetContext();
             // Opened before the assignment and so given the lower temporary, R4, although its
             // record is written after that of *Assign, whose result is in R5.
             CallNode* comma = open(c, fn("*Comma"), c.finalNode());
             CallNode* assign = open(c, fn("*Assign"), comma);
             // A local enters the names' space as a constant, here with an Empty starting value,
             // so R2 is marked constant and gets no variable record.
             c.addOperand(assign, c.addConstant("x", Datum(), SymbolSpace::kName));
             c.addOperand(assign, number(c, "1", 1));
             c.addOperand(comma, close(c, assign));
             // Finds the local entered above; were it taken for a new variable, the operand would
             // not be R2 and a record for x would appear.
             c.addOperand(comma, c.addName("x"));
             c.addOperand(c.finalNode(), close(c, comma));
         },
         8,
         16,
         {"*Assign", "@6", "R5", "R2", "R3", "0", "*Comma", "@12", "R4", "R5", "R2", "0", "0", "0",
          "R4", "0"},
         {kR0, kE, "=Empty:empty", "=Integer:1", kE, kE, kE, kE},
         {}},
        {"max(abs(1), sin(y)): sibling calls run in source order",
         [](ParserContext& c) {
             c.resetContext();
             // The outer call holds the first temporary, R4, while its operands are worked out in
             // R5 and R6.
             CallNode* outer = open(c, fn("max"), c.finalNode());
             CallNode* first = open(c, fn("abs"), outer);
             c.addOperand(first, number(c, "1", 1));
             c.addOperand(outer, close(c, first));
             // Opened after abs is closed, and its record follows at word 5. The record of max
             // comes last at word 10, when both of its operands are ready.
             CallNode* second = open(c, fn("sin"), outer);
             c.addOperand(second, c.addName("y"));
             c.addOperand(outer, close(c, second));
             c.addOperand(c.finalNode(), close(c, outer));
         },
         9,
         20,
         {"abs", "@5",  "R5", "R2", "0",  "sin", "@10", "R6", "R3", "0",
          "max", "@16", "R4", "R5", "R6", "0",   "0",   "0",  "R4", "0"},
         {kR0, kE, "=Integer:1", kE, kE, kE, kE, kE, kE},
         {{"y", 3}}},
    };
    return cases;
}

TEST(GenerateTest, LaysOutRegistersPseudocodeAndVariables) {
    for (const GenerateCase& c : generateCases()) {
        SCOPED_TRACE(c.source);
        // Each case has its own context and slot, so nothing carries over from one layout to the
        // next.
        ParserContext context;
        c.parse(context);
        ExprSlot slot;
        context.generate(slot);
        ASSERT_TRUE(slot.compiled());
        EXPECT_EQ(slot.registerCount, c.registerCount);
        // This ends the test before the words are described if the length is wrong, as the rest of
        // the comparison would have no sound basis.
        ASSERT_EQ(slot.pseudocodeLength, c.pseudocodeLength);
        EXPECT_EQ(describeWords(slot, builtins()), c.words);
        EXPECT_EQ(describeRegisters(slot), c.registers);
        EXPECT_EQ(describeVariables(slot), c.variables);
    }
}

TEST(GenerateTest, ConstantTextsAreDuplicatedIntoTheirRegisters) {
    ParserContext context;
    context.resetContext();
    context.addOperand(context.finalNode(), context.addTextLiteral("abc"));
    ExprSlot slot;
    context.generate(slot);
    context.discardContext();  // the registers must not lean on the symbol table
    // The literal is the first symbol, so its register is 2.
    const Datum& reg = slot.registers[2];
    // Owning the text is what lets the register outlive the discarded symbol table.
    EXPECT_TRUE(reg.owned());
    EXPECT_TRUE(reg.constant());
    EXPECT_STREQ(reg.textPointer(), "abc");
}

TEST(GenerateTest, ReplacesWhatTheSlotHeld) {
    ParserContext context;
    ExprSlot slot;
    twoXPlusOne(context, fn("*Add"), fn("*Mult"));
    // The first generation leaves 11 registers and a record for x in the slot; the second must
    // remove both.
    context.generate(slot);
    context.resetContext();
    context.addOperand(context.finalNode(), context.addName("y"));
    context.generate(slot);
    // One symbol and no temporary: 1 + 0 + 3.
    EXPECT_EQ(slot.registerCount, 4);
    EXPECT_EQ(describeVariables(slot), (std::vector<std::pair<std::string, int32_t>>{{"y", 2}}));
}

// A final node that names no register, or a register beyond the array, falls on register 0.
TEST(GenerateTest, BrokenOperandsFallOnTheInvalidPseudocodeRegister) {
    // With no symbols and no temporaries there are just three registers. The cases are no operand
    // at all, a number far beyond the array, the eighth symbol of a parse that has none, and a
    // negative number.
    const std::vector<std::function<void(ParserContext&)>> broken = {
        [](ParserContext&) {},
        [](ParserContext& c) { c.addOperand(c.finalNode(), 4000); },
        [](ParserContext& c) { c.addOperand(c.finalNode(), kSymbolBase + 7); },
        [](ParserContext& c) { c.addOperand(c.finalNode(), -3); },
    };
    for (std::size_t i = 0; i < broken.size(); ++i) {
        SCOPED_TRACE(i);
        ParserContext context;
        context.resetContext();
        broken[i](context);
        ExprSlot slot;
        context.generate(slot);
        // The operand word is present even for the final node that was given none, so the result
        // points at an existing register in each case.
        EXPECT_EQ(describeWords(slot, builtins()), (std::vector<std::string>{"0", "0", "R0", "0"}));
    }
}

// One step of a look-up sequence: which entry point, with what text, giving which operand.
enum class Add { kName, kConstantName, kNumber, kSign, kText };

// The operand expected is kSymbolBase plus the symbol's place in order of entry: a new number
// means that a symbol was added, a repeated one that it was found.
struct Step {
    Add kind;
    const char* text;
    int32_t operand;
};

int32_t apply(ParserContext& c, const Step& step) {
    Datum value;
    // The value is the same for every step, since the steps check which symbol is found and not
    // what it holds.
    value.setInteger(1);
    switch (step.kind) {
        case Add::kName:
            return c.addName(step.text);
        case Add::kConstantName:
            return c.addConstant(step.text, value, SymbolSpace::kName);
        case Add::kNumber:
            return c.addConstant(step.text, value, SymbolSpace::kNumber);
        case Add::kSign:
            return c.addConstant(step.text, value, SymbolSpace::kSign);
        case Add::kText:
            return c.addTextLiteral(step.text);
    }
    // Lies below kSymbolBase and so matches no expected operand; a kind without a case above fails
    // its step.
    return -1;
}

TEST(SymbolTableTest, EachSpaceFindsItsOwnSymbols) {
    const int32_t b = kSymbolBase;
    // Each sequence runs in one context, and its order matters. For "a text is no name" the text x
    // takes b, the name x must then get b + 1, and the constant name X must find b + 1 again
    // because names ignore letter case.
    const struct {
        const char* what;
        std::vector<Step> steps;
    } cases[] = {
        {"names ignore letter case",
         {{Add::kName, "Rate", b}, {Add::kName, "rate", b}, {Add::kName, "RATE", b}}},
        {"constants and locals share the names' space",
         {{Add::kConstantName, "pi", b}, {Add::kName, "PI", b}, {Add::kConstantName, "Pi", b}}},
        {"a text is no name",
         {{Add::kText, "x", b}, {Add::kName, "x", b + 1}, {Add::kConstantName, "X", b + 1}}},
        {"a text is no operator code",
         {{Add::kSign, "+", b}, {Add::kText, "+", b + 1}, {Add::kSign, "+", b}}},
        {"texts match exactly",
         {{Add::kText, "a", b},
          {Add::kText, "A", b + 1},
          {Add::kText, "a", b},
          {Add::kText, "", b + 2},
          {Add::kText, "", b + 2}}},
        {"a number literal is no name",
         {{Add::kName, "1", b}, {Add::kNumber, "1", b + 1}, {Add::kNumber, "1", b + 1}}},
        {"a quoted name that looks like a sign is no operator code",
         {{Add::kName, "+", b}, {Add::kSign, "+", b + 1}, {Add::kName, "+", b}}},
        {"a word sign is no name", {{Add::kSign, "or", b}, {Add::kName, "or", b + 1}}},
        {"names that differ but in a letter's case stay apart",
         {{Add::kName, "a[", b},
          {Add::kName, "a{", b + 1},
          {Add::kName, "A[", b},
          {Add::kName, "_", b + 2},
          {Add::kName, "\x7f", b + 3},
          {Add::kName, "@", b + 4},
          {Add::kName, "`", b + 5},
          {Add::kName, "A{", b + 1}}},
        {"one text in every space",
         {{Add::kName, "1", b},
          {Add::kNumber, "1", b + 1},
          {Add::kSign, "1", b + 2},
          {Add::kText, "1", b + 3},
          {Add::kText, "1", b + 3},
          {Add::kSign, "1", b + 2},
          {Add::kNumber, "1", b + 1},
          {Add::kName, "1", b}}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        ParserContext context;
        context.resetContext();
        // Starts one below the first symbol, so the count worked out at the end is 0 if no step
        // enters anything.
        int32_t highest = kSymbolBase - 1;
        for (const Step& step : c.steps) {
            EXPECT_EQ(apply(context, step), step.operand) << step.text;
            if (step.operand > highest) highest = step.operand;
        }
        // Symbols are numbered without gaps, so the highest operand gives their count: the eight
        // steps of the last sequence end at b + 3, which means four symbols. A look-up that found
        // the right symbol but entered another would fail here.
        EXPECT_EQ(context.symbolCount(), highest - kSymbolBase + 1);
    }
}

TEST(SymbolTableTest, AConstantNameNeverTurnsIntoAVariable) {
    ParserContext context;
    Datum three;
    three.setInteger(3);
    Datum four;
    four.setInteger(4);
    // Read before it is assigned: the later local still wins.
    EXPECT_EQ(context.addName("n"), kSymbolBase);
    EXPECT_FALSE(context.symbol(0).value.constant());
    // A variable's symbol holds its register number: symbol 0 belongs to register 2.
    EXPECT_EQ(context.symbol(0).value.asInteger(), 2);
    // The other letter case still meets symbol 0, whose register number now gives way to the
    // constant's value.
    context.addConstant("N", three, SymbolSpace::kName);
    // A later read must leave the constant as it is and not write the register number back.
    context.addName("n");
    EXPECT_TRUE(context.symbol(0).value.constant());
    EXPECT_EQ(context.symbol(0).value.asInteger(), 3);
    // The value given last is the starting value.
    context.addConstant("n", four, SymbolSpace::kName);
    EXPECT_EQ(context.symbol(0).value.asInteger(), 4);
    // The spelling is that of the first entry; the N used in between did not replace it.
    EXPECT_STREQ(context.symbol(0).name.text(), "n");
}

// Names are copied in pieces that depend on their length: every length keeps its spelling, and
// a name that is found again keeps the spelling first written.
TEST(SymbolTableTest, NamesOfEveryLengthKeepTheirSpelling) {
    ParserContext context;
    context.resetContext();
    // 63 characters are enough for the longest piece, which starts at 40 % 7 = 5 and takes 40, so
    // no name is cut short.
    const std::string letters = "abcdefghijklmnopqrstuvwxyz0123456789_ABCDEFGHIJKLMNOPQRSTUVWXYZ";
    for (std::size_t n = 1; n <= 40; ++n) {
        // The start moves with the length, so that names of neighbouring lengths do not simply
        // share one beginning. For n = 9 it is 2, which gives "cdefghijk".
        std::string name = letters.substr(n % 7, n);
        std::string upper = name;
        // Only a to z are changed; digits, the underscore and capitals stay, so the result is the
        // same name to a look-up that ignores case.
        for (char& ch : upper) ch = (ch >= 'a' && ch <= 'z') ? static_cast<char>(ch - 32) : ch;
        int32_t k = context.addName(name) - kSymbolBase;
        EXPECT_EQ(context.addName(upper), kSymbolBase + k) << name;
        EXPECT_EQ(std::string(context.symbol(k).name.view()), name);
        // The view above checks the stored length, this checks that the text also ends with a
        // terminator at that length.
        EXPECT_STREQ(context.symbol(k).name.text(), name.c_str());
    }
    // One symbol for each length: none of the upper-case look-ups added another.
    EXPECT_EQ(context.symbolCount(), 40);
}

TEST(SymbolTableTest, LiteralTextsOutliveWhatTheCallerPassed) {
    ParserContext context;
    std::string text = "left";
    int32_t literal = context.addTextLiteral(text.c_str());
    Datum owned;
    owned.setTextCopy("right");
    int32_t constant = context.addConstant("c", owned, SymbolSpace::kName);
    // Both sources are changed after they were handed over, so a symbol that still pointed at them
    // would no longer read "left" or "right".
    text = "XXXX";
    owned.setTextCopy("gone");
    // The reference is taken after the last symbol was added, so it does not depend on symbols
    // staying in place while the table grows.
    const Symbol& first = context.symbol(literal - kSymbolBase);
    // The literal has one copy of its text: the value points at the symbol's own name.
    EXPECT_EQ(first.value.textPointer(), first.name.text());
    EXPECT_STREQ(first.value.textPointer(), "left");
    EXPECT_TRUE(first.value.constant());
    EXPECT_STREQ(context.symbol(constant - kSymbolBase).value.textPointer(), "right");
}

TEST(TemporaryTest, NumberingStartsAtTwoAndIsReused) {
    ParserContext context;
    EXPECT_EQ(context.newTemporary(), 2);
    EXPECT_EQ(context.newTemporary(), 3);
    EXPECT_EQ(context.newTemporary(), 4);
    // Going back to 2 frees 3 and 4 for reuse, so the next number is 3 again.
    context.setCurrentTemporary(2);
    EXPECT_EQ(context.newTemporary(), 3);
    context.addOperand(context.finalNode(), 3);
    ExprSlot slot;
    context.generate(slot);
    // 4 is the highest temporary, 0 the number of symbols and 3 the fixed part. Sizing by the last
    // temporary, 3, would give 6 registers and leave no room for temporary 4.
    EXPECT_EQ(slot.registerCount, 4 + 0 + 3) << "the highest temporary counts, not the last";
}

TEST(TemporaryTest, NumberingEndsBelowTheSymbols) {
    ParserContext context;
    int32_t last = 0;
    // Takes every number from 2 to kSymbolBase - 1.
    for (int32_t i = 2; i < kSymbolBase; ++i) last = context.newTemporary();
    EXPECT_EQ(last, kSymbolBase - 1);
    try {
        // The next number would be kSymbolBase, the operand of the first symbol, so the two kinds
        // could no longer be told apart.
        context.newTemporary();
        FAIL() << "no error";
    } catch (const CError& e) {
        EXPECT_STREQ(e.message().text(), "Expression is too complex");
    }
}

TEST(ContextTest, DiscardFreesEveryNodeAndSymbol) {
    Builtin add = fn("*Add");  // the shared registry is made before counting
    Builtin mult = fn("*Mult");
    staticDefault<NamedValue>();  // the reset value of removed symbols lives for the process
    staticDefault<int32_t>();
    // The balance is taken after the registry and the defaults exist, so that what remains for the
    // life of the process does not look like a leak.
    int32_t arrays = liveCounts->dynArrays;
    int32_t datums = liveCounts->datums;
    int32_t strings = liveCounts->strings;
    {
        ParserContext context;
        // Three parses end in the three possible ways: by a reset, by a discard, and by the
        // destructor when the context leaves the block with its nodes still in place.
        twoXPlusOne(context, add, mult);
        context.addTextLiteral("some text");
        context.resetContext();
        EXPECT_EQ(context.symbolCount(), 0);
        // The final node closes the ring; when it is its own successor, no call nodes are left.
        EXPECT_EQ(context.finalNode()->next, context.finalNode());
        twoXPlusOne(context, add, mult);
        context.discardContext();
        EXPECT_EQ(context.symbolCount(), 0);
        twoXPlusOne(context, add, mult);
    }
    EXPECT_EQ(liveCounts->dynArrays, arrays);
    EXPECT_EQ(liveCounts->datums, datums);
    EXPECT_EQ(liveCounts->strings, strings);
}

TEST(ContextTest, ParsesOfEverySizeStartWithAnEmptyIndex) {
    ParserContext context;
    // Each parse enters its names in the order opposite to the last one, so that an entry left
    // from the last parse would find its old symbol instead of the new one.
    const int32_t sizes[] = {300, 3, 40, 2, 2000, 5, 120, 1};
    // Turned over after each parse, so that the same name gets a different operand from one parse
    // to the next.
    bool reversed = false;
    for (int32_t size : sizes) {
        SCOPED_TRACE(size);
        context.resetContext();
        auto name = [&](int32_t i) {
            std::string text = "n";
            // With size 3 a reversed parse enters n2, n1, n0. If n0 were still known from a
            // forward parse it would come back as kSymbolBase, not kSymbolBase + 2.
            text += std::to_string(reversed ? size - 1 - i : i);
            return text;
        };
        for (int32_t i = 0; i < size; ++i) ASSERT_EQ(context.addName(name(i)), kSymbolBase + i);
        // Looks the names up again from the last to the first; each must give the operand it got
        // and add no symbol, which the count below confirms.
        for (int32_t i = size - 1; i >= 0; --i) {
            ASSERT_EQ(context.addName(name(i)), kSymbolBase + i);
        }
        EXPECT_EQ(context.symbolCount(), size);
        context.discardContext();
        reversed = !reversed;
    }
}

// Names and numbers of one byte are found by their byte, apart from the index: each parse
// enters them in the order opposite to the last one, so that a byte's symbol left from the last
// parse would be found instead of the new one.
TEST(ContextTest, OneByteNamesStartAfreshInEveryParse) {
    ParserContext context;
    const std::string bytes = "xyz_a1";
    const int32_t count = static_cast<int32_t>(bytes.size());
    for (int parse = 0; parse < 4; ++parse) {
        SCOPED_TRACE(parse);
        context.resetContext();
        std::string order = bytes;
        // The odd parses enter 1, a, _, z, y, x.
        if (parse % 2 == 1) std::reverse(order.begin(), order.end());
        for (int32_t i = 0; i < count; ++i) {
            ASSERT_EQ(context.addName(order.substr(static_cast<std::size_t>(i), 1)),
                      kSymbolBase + i);
        }
        // The place of x is 0 in even parses and 5 in odd ones, so a symbol left over would give
        // the wrong operand.
        int32_t x = static_cast<int32_t>(order.find('x'));
        EXPECT_EQ(context.addName("X"), kSymbolBase + x);  // letter case ignored
        // The same byte as a number is a symbol of its own, found again as such.
        EXPECT_EQ(context.addConstant("1", Datum(), SymbolSpace::kNumber), kSymbolBase + count);
        // The first call enters the number as the seventh symbol although the name 1 already
        // exists; the second has to find it.
        EXPECT_EQ(context.addConstant("1", Datum(), SymbolSpace::kNumber), kSymbolBase + count);
        EXPECT_EQ(context.symbolCount(), count + 1);
        context.discardContext();
    }
}

TEST(OperandListTest, OperandsPastTheFirstFewStartAfreshAfterAClear) {
    OperandList list;
    // Long and short rounds alternate, and one is empty, so that short lists come after long ones
    // whose operands could still lie behind their end.
    const int32_t counts[] = {10, 3, 8, 300, 7, 0, 6, 400, 9};
    for (int32_t count : counts) {
        SCOPED_TRACE(count);
        list.clear();
        // The values carry the length of the round: the fourth operand of the first round is
        // 10003, which cannot be taken for an operand of another round.
        for (int32_t i = 0; i < count; ++i) list.append(count * 1000 + i);
        ASSERT_EQ(list.count(), count);
        for (int32_t i = 0; i < count; ++i) ASSERT_EQ(list.at(i), count * 1000 + i);
        // Reading one past the end gives 0. In the second round, with three operands, index 3 must
        // not bring back the 10003 of the first.
        EXPECT_EQ(list.at(count), 0);
        std::vector<int32_t> seen;
        list.forEach([&](int32_t operand) { seen.push_back(operand); });
        // forEach must stop at the count and not run on into operands of an earlier, longer round.
        EXPECT_EQ(static_cast<int32_t>(seen.size()), count);
    }
}

TEST(ContextTest, AResetParseStartsFromScratch) {
    ParserContext context;
    twoXPlusOne(context, fn("*Add"), fn("*Mult"));
    // A reset alone, without a discard before it, has to be enough to start anew.
    context.resetContext();
    // In the old parse x was the second symbol, at kSymbolBase + 1, so a leftover index entry
    // would show as a different operand.
    EXPECT_EQ(context.addName("x"), kSymbolBase) << "the old symbols are gone from the index too";
    // The old parse had used temporaries 2 and 3; the numbering starts over with the symbols.
    EXPECT_EQ(context.newTemporary(), 2);
}

}  // namespace
