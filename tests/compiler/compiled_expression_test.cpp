// Compiled expression: the executor over generated pseudocode, its failure results, the listing
// and the clearing of a slot.
#include "execution/compiled_expression.h"

#include <gtest/gtest.h>

#include <functional>
#include <stdexcept>
#include <string>
#include <vector>

#include "builtins/engine_services.h"
#include "compiler/listing.h"
#include "hand_parse.h"
#include "support/test_callee.h"

namespace {

using namespace tarvenix;
using namespace tarvenix_test;

const char kTestFailure[] = "Test failure";
// Shared by every testMark call, so a test that reads it must set it to zero before its run.
int marks = 0;

// Operator codes are skipped, so these stand in for *Add and *Mult over the worked example.
int32_t fold(CodeWord* v, int32_t start, int32_t (*op)(int32_t, int32_t)) {
    // Word 0 is the result, so the operands start at word 1 and end at the null register. For
    // 2*x+1 with x = 3 the product folds 1*2*3 = 6, skipping the sign between them, and the sum
    // then folds 0+6+1 = 7.
    int32_t total = start;
    for (int i = 1; v[i].reg != nullptr; ++i) {
        if (v[i].reg->type() != OperatorCode) total = op(total, v[i].reg->asInteger());
    }
    return total;
}
int32_t plus(int32_t a, int32_t b) {
    return a + b;
}
int32_t times(int32_t a, int32_t b) {
    return a * b;
}
void testSum(CodeWord* v, CallContext&) {
    result(v).setInteger(fold(v, 0, plus));
}
void testProduct(CodeWord* v, CallContext&) {
    // The start is 1 because a start of 0 would make every product 0.
    result(v).setInteger(fold(v, 1, times));
}
void testFail(CodeWord* v, CallContext&) {
    // The failure is an ordinary result value and the callback returns normally, so the calls
    // after it still run, unlike after testThrow.
    result(v).setError(kTestFailure);
}
void testThrow(CodeWord*, CallContext&) {
    // The exception's own text must not reach the user: the cases below expect kRuntimeError in
    // its place.
    throw std::runtime_error("thrown by a built-in");
}
// Counts its runs and passes its argument on.
void testMark(CodeWord* v, CallContext&) {
    // Counted before the argument is looked at, so a run that only passes an error value on counts
    // too.
    ++marks;
    if (argument(v, 1) != nullptr) copyValue(result(v), *v[1].reg);
}
// Left out of registry() on purpose: the listing test needs a callback for which no name can be
// found.
void testUnnamed(CodeWord* v, CallContext&) {
    result(v).setInteger(0);
}

// What the built-ins of a run without an engine reach.
CallContext& testContext() {
    // The statics are built on the first call and outlive each test, so all runs share one
    // context.
    static TextBuffer buffer;
    static RandomGenerator random;
    static CallContext context{buffer, random};
    return context;
}

const Registry& registry() {
    static Registry r{Registry::WithBuiltins{}};
    // The initializer of a static runs once, so the test functions are registered on the first
    // call only, however often registry() is used.
    static const bool filled = [] {
        r.registerFunction("sum", callee<testSum>());
        r.registerFunction("product", callee<testProduct>());
        r.registerFunction("fail", callee<testFail>());
        r.registerFunction("throw", callee<testThrow>());
        r.registerFunction("mark", callee<testMark>());
        return true;
    }();
    (void)filled;
    return r;
}

Builtin fn(const char* name) {
    return registry().findFunction(name);
}

using Parse = std::function<void(ParserContext&)>;

// f(a) with a a symbol, as the only call of the formula.
Parse callOf(const char* function, std::function<int32_t(ParserContext&)> operand) {
    // Captures by value, because the returned parse runs after callOf has returned and its
    // parameters are gone.
    return [=](ParserContext& c) {
        c.resetContext();
        CallNode* node = open(c, fn(function), c.finalNode());
        c.addOperand(node, operand(c));
        c.addOperand(c.finalNode(), close(c, node));
    };
}

// outer(inner(a)): the inner call runs first.
Parse nested(const char* outer, const char* inner, std::function<int32_t(ParserContext&)> operand) {
    return [=](ParserContext& c) {
        c.resetContext();
        CallNode* o = open(c, fn(outer), c.finalNode());
        // Opened with the outer node as its successor, which puts the inner call earlier in the
        // chain although its node is created later.
        CallNode* i = open(c, fn(inner), o);
        // Without an operand the inner call has no arguments, as "fail" needs none.
        if (operand) c.addOperand(i, operand(c));
        // close() returns the inner call's result temporary, which becomes the outer call's
        // argument. It must follow the inner operands, since it makes that temporary the current
        // one again.
        c.addOperand(o, close(c, i));
        c.addOperand(c.finalNode(), close(c, o));
    };
}

Parse single(std::function<int32_t(ParserContext&)> operand) {
    return [=](ParserContext& c) {
        c.resetContext();
        // No call node is opened, so the final node refers straight to the symbol's register and
        // the chain holds no built-in to run.
        c.addOperand(c.finalNode(), operand(c));
    };
}

int32_t one(ParserContext& c) {
    return number(c, "1", 1);
}

void compile(ExprSlot& slot, const Parse& parse) {
    if (!parse) return;
    // The context ends with this function, so the slot must hold all it needs once generate() has
    // filled it.
    ParserContext context;
    parse(context);
    context.generate(slot);
}

Datum& variable(ExprSlot& slot, int32_t id) {
    // The variable's entry holds a register number, not its value. In 2*x+1, x has id 0 and its
    // entry leads to register 4, the R4 of the listing.
    return slot.registers[slot.variables.at(id).value.asInteger()];
}

std::string textOf(Datum& d) {
    // An empty datum is asked for its message, so errors and unset variables can be compared in
    // the same column as real values.
    return d.isEmpty() ? d.message() : d.asText();
}

// One row of the execution table: a formula built by hand, the optional setup of its slot, and all
// that must be seen after one run.
struct RunCase {
    const char* what;
    Parse parse;  // none: the slot stays uncompiled
    std::function<void(ExprSlot&)> prepare;
    DatumType type;
    const char* text;     // of the result, or its message when empty
    const char* message;  // the last message afterwards
    int marks;            // runs of mark
};

TEST(ExecuteTest, RunsTheChainAndReportsFailures) {
    const RunCase cases[] = {
        {"2*x+1 with x = 3",
         [](ParserContext& c) { twoXPlusOne(c, callee<testSum>(), callee<testProduct>()); },
         [](ExprSlot& s) { variable(s, 0).setInteger(3); }, Integer, "7", "", 0},
        {"an error value runs on to the result", nested("mark", "fail", nullptr), nullptr, Empty,
         kTestFailure, kTestFailure, 1},
        {"a throw stops the chain",
         [](ParserContext& c) {
             c.resetContext();
             // Builds mark(throw(mark(1))), each node opened before its consumer, so the run order
             // is before, thrower, after. One counted mark shows that the first ran and the last
             // did not.
             CallNode* after = open(c, fn("mark"), c.finalNode());
             CallNode* thrower = open(c, fn("throw"), after);
             CallNode* before = open(c, fn("mark"), thrower);
             c.addOperand(before, one(c));
             c.addOperand(thrower, close(c, before));
             c.addOperand(after, close(c, thrower));
             c.addOperand(c.finalNode(), close(c, after));
         },
         nullptr, Empty, kRuntimeError, kRuntimeError, 1},
        {"an input variable never set", single([](ParserContext& c) { return c.addName("x"); }),
         nullptr, Empty, "empty", "", 0},
        {"a single literal", single(one), nullptr, Integer, "1", "", 0},
        {"a text literal", single([](ParserContext& c) { return c.addTextLiteral("abc"); }),
         nullptr, Text, "abc", "", 0},
        {"not compiled", nullptr, nullptr, Empty, kNotCompiled, kNotCompiled, 0},
    };
    for (const RunCase& c : cases) {
        SCOPED_TRACE(c.what);
        ExprSlot slot;
        compile(slot, c.parse);
        // Has to follow compile(), since the registers that a case sets exist only in a compiled
        // slot.
        if (c.prepare) c.prepare(slot);
        marks = 0;
        // Starts with old text, so the cases that expect an empty message prove that execute()
        // clears it on success.
        String lastMessage("stale", nullptr);
        Datum result;
        execute(slot, testContext(), result, lastMessage);
        EXPECT_EQ(result.type(), c.type);
        EXPECT_EQ(textOf(result), c.text);
        EXPECT_STREQ(lastMessage.text(), c.message);
        EXPECT_EQ(marks, c.marks);
    }
}

TEST(ExecuteTest, RegistersKeepWhatRanBeforeAThrow) {
    ExprSlot slot;
    compile(slot, [](ParserContext& c) {
        c.resetContext();
        // The throwing call is opened first but runs last: sum(5) is its argument and has stored
        // its result by the time of the throw.
        CallNode* thrower = open(c, fn("throw"), c.finalNode());
        CallNode* sum = open(c, fn("sum"), thrower);
        c.addOperand(sum, number(c, "5", 5));
        c.addOperand(thrower, close(c, sum));
        c.addOperand(c.finalNode(), close(c, thrower));
    });
    String lastMessage;
    Datum result;
    execute(slot, testContext(), result, lastMessage);
    // Symbol 5 is R2, the throw's result R3 and the sum's result R4.
    EXPECT_EQ(slot.registers[4].type(), Integer);
    EXPECT_EQ(slot.registers[4].asInteger(), 5);
    // Runs the same slot again without recompiling, to show that a throw leaves it usable.
    execute(slot, testContext(), result, lastMessage);
    EXPECT_STREQ(lastMessage.text(), kRuntimeError) << "a later calculation fails alike";
}

TEST(ExecuteTest, ATextResultIsTheCallersOwnCopy) {
    ExprSlot slot;
    compile(slot, single([](ParserContext& c) { return c.addTextLiteral("kept"); }));
    String lastMessage;
    Datum result;
    execute(slot, testContext(), result, lastMessage);
    EXPECT_TRUE(result.owned());
    // Register 2 holds the literal. Equal pointers would mean that the result borrows the slot's
    // text, which clearCompiled() below gives up.
    EXPECT_NE(result.textPointer(), slot.registers[2].textPointer());
    slot.clearCompiled();
    EXPECT_STREQ(result.textPointer(), "kept");
}

struct ListingCase {
    const char* what;
    Parse parse;
    const char* listing;
};

// Registers are numbered with symbols first, from R2, then temporaries. In 2*x+1 the five symbols
// take R2 to R6, the sum opened first takes R7 and the product R8, yet the product is listed first
// because it runs first.
TEST(ListingTest, ListsEveryNodeAndTheResultRegister) {
    const ListingCase cases[] = {
        {"2*x+1", [](ParserContext& c) { twoXPlusOne(c, fn("*Add"), fn("*Mult")); },
         "R8 := *Mult ( R2=2, R3=*, R4 )\nR7 := *Add ( R8, R5=+, R6=1 )\nRET R7\n"},
        {"5", single([](ParserContext& c) { return number(c, "5", 5); }), "RET R2=5\n"},
        {"x", single([](ParserContext& c) { return c.addName("x"); }), "RET R2\n"},
        {"1+2",
         [](ParserContext& c) {
             c.resetContext();
             CallNode* add = open(c, fn("*Add"), c.finalNode());
             c.addOperand(add, one(c));
             c.addOperand(add, code(c, "+", 700));
             c.addOperand(add, number(c, "2", 2));
             c.addOperand(c.finalNode(), close(c, add));
         },
         "R5 := *Add ( R2=1, R3=+, R4=2 )\nRET R5\n"},
        {"sin(x)", callOf("sin", [](ParserContext& c) { return c.addName("x"); }),
         "R3 := sin ( R2 )\nRET R3\n"},
        {"\"x\" & x: one register per distinct literal",
         [](ParserContext& c) {
             c.resetContext();
             CallNode* con = open(c, fn("*Con"), c.finalNode());
             // The text "x" and the name x are spelled alike but must stay two symbols, R2 and R3,
             // of which only the literal is listed with a value.
             c.addOperand(con, c.addTextLiteral("x"));
             c.addOperand(con, c.addName("x"));
             c.addOperand(c.finalNode(), close(c, con));
         },
         "R4 := *Con ( R2=x, R3 )\nRET R4\n"},
        {"a percent sign in a text is no directive",
         single([](ParserContext& c) { return c.addTextLiteral("50%s%d"); }), "RET R2=50%s%d\n"},
        {"a callback without a name",
         [](ParserContext& c) {
             c.resetContext();
             // Passes the callback itself, as fn() could not look it up by name.
             CallNode* node = open(c, callee<testUnnamed>(), c.finalNode());
             c.addOperand(node, one(c));
             c.addOperand(c.finalNode(), close(c, node));
         },
         "R3 :=  R2=1 )\nRET R3\n"},
        {"not compiled", nullptr, ""},
    };
    for (const ListingCase& c : cases) {
        SCOPED_TRACE(c.what);
        ExprSlot slot;
        compile(slot, c.parse);
        TextBuffer buffer;
        // Text already in the buffer must not show up in the listing, not even for an uncompiled
        // slot, which lists as an empty string.
        buffer.appendText("left over");
        EXPECT_STREQ(listing(slot, buffer, registry()), c.listing);
    }
}

TEST(ListingTest, ConstantRegistersAreNotConverted) {
    ExprSlot slot;
    compile(slot, [](ParserContext& c) { twoXPlusOne(c, fn("*Add"), fn("*Mult")); });
    TextBuffer buffer;
    listing(slot, buffer, registry());
    // Listing prints these constants as text. Had it converted them in place, the types would have
    // changed and the register would own a text, so a later run would meet other operands.
    EXPECT_EQ(slot.registers[2].type(), Integer);
    EXPECT_EQ(slot.registers[3].type(), OperatorCode);
    EXPECT_FALSE(slot.registers[2].owned());
}

TEST(ExprSlotTest, ClearingDropsTheCompiledFormButKeepsTheSource) {
    ExprSlot slot;
    slot.source.set("2*x+1");
    compile(slot, [](ParserContext& c) { twoXPlusOne(c, fn("*Add"), fn("*Mult")); });
    // Guards the checks below, which would also hold for a slot that had never been compiled.
    ASSERT_TRUE(slot.compiled());
    slot.clearCompiled();
    EXPECT_FALSE(slot.compiled());
    EXPECT_EQ(slot.registers, nullptr);
    EXPECT_EQ(slot.pseudocode, nullptr);
    EXPECT_EQ(slot.registerCount, 0) << "a variable look-up must find no register";
    EXPECT_EQ(slot.pseudocodeLength, 0);
    EXPECT_EQ(slot.variables.count(), 0);
    EXPECT_STREQ(slot.source.text(), "2*x+1");
}

}  // namespace
