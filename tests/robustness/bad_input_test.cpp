// Bad input at every export: ids and variable ids out of range, null pointers, bytes of 128 and
// more, huge and deeply nested formulas, hostile format texts and calls without an engine, each
// with the code and the text it must give.
#include <climits>
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "robustness/robustness_support.h"
#include "support/time_zone.h"

namespace tarvenix_robustness {
namespace {

// The code calls the exported FC_ functions with bad arguments and compares both the returned code
// and an output text with what each case expects. A case holds a deferred call; small wrappers run
// the export on an output preset to a marker and turn the result into one comparable pair, which
// expectCases checks in list order. The engine is shared by the cases of a test, so a case may
// read a slot that an earlier one compiled. BadInputTest starts the engine with three compiled
// slots, while the last test runs on the base fixture to see the calls with no engine.
const char kUntouched[] = "untouched";
// The nesting test expects this same message for brackets, calls and templates alike.
const char kTooDeep[] = "Expression is nested too deeply";

// What one call gave: its code and the text the case is about (an output, or the last message).
struct Outcome {
    int32_t code;
    std::string text;
};

// The call is stored, not run, when a list is built; expectCases runs it later. Whatever a lambda
// captures by reference must therefore still exist when expectCases is reached. The fields code
// and text hold the expected result.
struct Case {
    std::string name;
    std::function<Outcome()> call;
    int32_t code;
    std::string text;
};

// Runs the cases in list order, which matters where one case compiles a slot that the next one
// reads. A mismatch does not stop the loop, since EXPECT records the failure and goes on, so one
// failed case can make those that depend on it fail too.
void expectCases(const std::vector<Case>& cases) {
    for (const Case& c : cases) {
        Outcome got = c.call();
        EXPECT_EQ(got.code, c.code) << c.name;
        // Both texts must be under 300 bytes to be printed whole on a mismatch. A result of 500
        // characters, as the width test gives, takes the other branch, which reports the two sizes
        // and the first 80 bytes only.
        if (got.text.size() < 300 && c.text.size() < 300) {
            EXPECT_EQ(got.text, c.text) << c.name;
        } else {  // huge texts: compare without printing them whole
            EXPECT_EQ(got.text.size(), c.text.size()) << c.name;
            EXPECT_TRUE(got.text == c.text) << c.name << ": begins " << got.text.substr(0, 80);
        }
    }
}

// n must not be negative: the cast to size_t would turn it into a huge size for reserve. With n of
// 0 the result is empty. Reserving the full length first keeps the loop from reallocating for
// texts of a megabyte.
std::string repeat(const std::string& piece, int n) {
    std::string out;
    out.reserve(piece.size() * static_cast<std::size_t>(n));
    for (int i = 0; i < n; ++i) out += piece;
    return out;
}

// The closing pieces match the opening ones in number, so nested("abs(", "1", ")", 2) gives
// abs(abs(1)).
std::string nested(const std::string& open, const std::string& inner, const std::string& close,
                   int depth) {
    return repeat(open, depth) + inner + repeat(close, depth);
}

// Text outputs start at a marker, so that a call that must store nothing is seen to store nothing.
Outcome textCall(const std::function<int32_t(const char**)>& call) {
    // A call that returns without writing leaves this pointer alone and the outcome reads
    // "untouched". One that stores a null pointer reads "(null)", so the two can be told apart.
    const char* text = kUntouched;
    int32_t code = call(&text);
    // The text is copied into the outcome at once, so the comparison does not depend on how long
    // the pointer given by the export stays valid.
    return {code, text != nullptr ? text : "(null)"};
}

Outcome realCall(const std::function<int32_t(double*)>& call) {
    // The marker is an ordinary number, so a call that really stored -99 would also read as
    // untouched; cases must not expect that value. A stored number is turned into text by
    // std::to_string, with six decimals.
    double value = -99.0;
    int32_t code = call(&value);
    return {code, value == -99.0 ? kUntouched : std::to_string(value)};
}

Outcome integerCall(const std::function<int32_t(int32_t*)>& call) {
    // Same marker rule as in realCall, with an integer: a result of -99 cannot be told from no
    // result.
    int32_t value = -99;
    int32_t code = call(&value);
    return {code, value == -99 ? kUntouched : std::to_string(value)};
}

// For exports whose return value is all there is to check. The text is the fixed marker, so such a
// case must expect kUntouched. The value need not be an error: FC_GetVarID returns the id itself,
// and a case can expect 0 from it.
Outcome codeOnly(int32_t code) {
    return {code, kUntouched};
}

// The code is taken before the message is read, so the message is the one in force after this
// compile. When the id is refused, that is still the message of an earlier call.
Outcome compileMessage(int32_t id, const std::string& source) {
    int32_t code = FC_Compile(id, source.c_str());
    return {code, lastMessage()};
}

// Compiles into slot 0 and so replaces the formula x + y that SetUp put there. A failed compile
// gives the message in place of a result, which makes an unexpected failure readable in the test
// output.
Outcome compileAndCalc(const std::string& source) {
    int32_t code = FC_Compile(0, source.c_str());
    if (code != FC_OK) return {code, lastMessage()};
    return {code, calcText(0)};
}

// Slot 0 has the variables x and y, slot 1 formats f with v, slot 2 is a template; 3 slots.
class BadInputTest : public EngineTest {
  protected:
    // The engine must run before the first compile. Ids 0 to 2 fill the table without a gap, which
    // makes 3 the first id out of range and the next free one; several tests rely on that number.
    void SetUp() override {
        EngineTest::SetUp();
        ASSERT_EQ(FC_Start(), FC_OK);
        ASSERT_EQ(FC_Compile(0, "x + y"), FC_OK);
        ASSERT_EQ(FC_Compile(1, "format(f, v)"), FC_OK);
        ASSERT_EQ(FC_Compile(2, "\"[v%5.2f]\""), FC_OK);
    }

    // Sets f and v of slot 1 and gives the formatted text.
    static Outcome format(const char* f, double v) {
        EXPECT_EQ(FC_SetVarString(1, FC_GetVarID(1, "f"), f), FC_OK);
        EXPECT_EQ(FC_SetVarNumber(1, FC_GetVarID(1, "v"), v), FC_OK);
        // The code is a local of its own because calcText fills it. Written as {code, calcText(1,
        // &code)}, the list would be evaluated left to right and would copy the code before the
        // calculation had set it.
        int32_t code = FC_OK;
        std::string text = calcText(1, &code);
        return {code, text};
    }
};

// FC_MAX_EXPR_ID is an id that FC_Compile accepts, but here it is out of range because the table
// has only three slots. The last entry, 3, is the nearest id past the table.
const int32_t kBadIds[] = {-1, -2, INT_MIN, INT_MAX, FC_MAX_EXPR_ID, FC_MAX_EXPR_ID + 1, 3};

TEST_F(BadInputTest, ExpressionIdsOutOfRangeGiveMinusTwoAndStoreNothing) {
    std::vector<Case> cases;
    // The lambdas capture id by value, since they run in expectCases after this loop has ended. A
    // reference to the loop variable would dangle by then.
    for (int32_t id : kBadIds) {
        std::string at = " id " + std::to_string(id);
        // Captures by reference are enough here: add is called only within this pass of the loop,
        // and name + at builds a string that the case owns.
        auto add = [&](const char* name, std::function<Outcome()> call) {
            cases.push_back({name + at, std::move(call), FC_BAD_EXPR_ID, kUntouched});
        };
        add("FC_CalcNumber",
            [id] { return realCall([id](double* r) { return FC_CalcNumber(id, r); }); });
        add("FC_CalcInteger",
            [id] { return integerCall([id](int32_t* r) { return FC_CalcInteger(id, r); }); });
        add("FC_CalcString",
            [id] { return textCall([id](const char** t) { return FC_CalcString(id, t); }); });
        add("FC_GetSource",
            [id] { return textCall([id](const char** t) { return FC_GetSource(id, t); }); });
        add("FC_GetPseudocodeListing", [id] {
            return textCall([id](const char** t) { return FC_GetPseudocodeListing(id, t); });
        });
        // These exports hand back their answer as the return value, so a bad id shows as the code
        // itself and there is no output to watch.
        add("FC_GetTableSize", [id] { return codeOnly(FC_GetTableSize(id)); });
        add("FC_GetVarID", [id] { return codeOnly(FC_GetVarID(id, "x")); });
        add("FC_GetVarName",
            [id] { return textCall([id](const char** t) { return FC_GetVarName(id, 0, t); }); });
        add("FC_SetVarNumber", [id] { return codeOnly(FC_SetVarNumber(id, 0, 1.0)); });
        add("FC_SetVarInteger", [id] { return codeOnly(FC_SetVarInteger(id, 0, 1)); });
        add("FC_SetVarString", [id] { return codeOnly(FC_SetVarString(id, 0, "a")); });
        add("FC_GetVarNumber",
            [id] { return realCall([id](double* r) { return FC_GetVarNumber(id, 0, r); }); });
        add("FC_GetVarInteger",
            [id] { return integerCall([id](int32_t* r) { return FC_GetVarInteger(id, 0, r); }); });
        add("FC_GetVarString",
            [id] { return textCall([id](const char** t) { return FC_GetVarString(id, 0, t); }); });
    }
    expectCases(cases);
    // Reads and sets on id 3 must not have made the table grow, or the free id would have moved.
    // The check after it passes a null output and still expects the id to be refused.
    EXPECT_EQ(FC_GetFreeExprID(), 3) << "no slot was created";
    EXPECT_EQ(FC_GetSource(3, nullptr), FC_BAD_EXPR_ID);
}

TEST_F(BadInputTest, CompileRefusesIdsItCannotHoldAndKeepsTheLastMessage) {
    // Leaves a known message behind. Each refused compile in the list must keep it, though the
    // source "1" given there is valid, so the message would change if a refused id touched it.
    ASSERT_EQ(FC_Compile(0, "1 +"), FC_COMPILE_FAILED);
    const std::string message = "A term expected after operation sign '+'";
    std::vector<Case> cases;
    // FC_MAX_EXPR_ID itself is absent, as it is the largest id a compile takes; the list has the
    // one just above it.
    for (int32_t id : {-1, -2, INT_MIN, INT_MIN + 1, INT_MAX, FC_MAX_EXPR_ID + 1}) {
        cases.push_back({"FC_Compile id " + std::to_string(id),
                         [id] { return compileMessage(id, "1"); }, FC_BAD_EXPR_ID, message});
    }
    expectCases(cases);
    EXPECT_EQ(FC_GetSource(3, nullptr), FC_BAD_EXPR_ID) << "the table did not grow";
}

// The table grows to the largest id in one step; the slots before it stay uncompiled.
TEST_F(BadInputTest, CompileAtTheLargestIdGrowsTheTableOnce) {
    EXPECT_EQ(FC_Compile(FC_MAX_EXPR_ID, "2*3"), FC_OK);
    EXPECT_EQ(calcText(FC_MAX_EXPR_ID), "6");
    // The free id is still 3, not one past the largest: the slots skipped over by the growth count
    // as free.
    EXPECT_EQ(FC_GetFreeExprID(), 3);
    // The full table ends at FC_MAX_EXPR_ID, so the next id is out of range even now.
    EXPECT_EQ(FC_CalcString(FC_MAX_EXPR_ID + 1, nullptr), FC_BAD_EXPR_ID);
}

TEST_F(BadInputTest, VariableIdsOutOfRangeGiveMinusThreeAndStoreNothing) {
    std::vector<Case> cases;
    // Slot 0 has two variables with ids 0 and 1, so 2 is the first bad id. The expression id is
    // valid in each call, which leaves the variable id as the only cause of the code.
    for (int32_t var : {-1, INT_MIN, INT_MAX, 2, 1 << 20}) {
        std::string at = " var " + std::to_string(var);
        auto add = [&](const char* name, std::function<Outcome()> call) {
            cases.push_back({name + at, std::move(call), FC_BAD_VAR_ID, kUntouched});
        };
        add("FC_GetVarName",
            [var] { return textCall([var](const char** t) { return FC_GetVarName(0, var, t); }); });
        add("FC_SetVarNumber", [var] { return codeOnly(FC_SetVarNumber(0, var, 1.0)); });
        add("FC_SetVarInteger", [var] { return codeOnly(FC_SetVarInteger(0, var, 1)); });
        add("FC_SetVarString", [var] { return codeOnly(FC_SetVarString(0, var, "a")); });
        add("FC_GetVarNumber",
            [var] { return realCall([var](double* r) { return FC_GetVarNumber(0, var, r); }); });
        add("FC_GetVarInteger", [var] {
            return integerCall([var](int32_t* r) { return FC_GetVarInteger(0, var, r); });
        });
        add("FC_GetVarString", [var] {
            return textCall([var](const char** t) { return FC_GetVarString(0, var, t); });
        });
    }
    expectCases(cases);
}

TEST_F(BadInputTest, NullPointersReadAsEmptyTextsAndStoreNothing) {
    // Both variables get numbers first, because the cases that calculate slot 0 must return FC_OK.
    // A later case sets variable 0 to the empty text, so it has to stay after those calculations.
    ASSERT_EQ(FC_SetVarInteger(0, 0, 1), FC_OK);
    ASSERT_EQ(FC_SetVarInteger(0, 1, 2), FC_OK);
    expectCases({
        {"FC_CalcNumber without output", [] { return codeOnly(FC_CalcNumber(0, nullptr)); }, FC_OK,
         kUntouched},
        {"FC_CalcInteger without output", [] { return codeOnly(FC_CalcInteger(0, nullptr)); },
         FC_OK, kUntouched},
        {"FC_CalcString without output", [] { return codeOnly(FC_CalcString(0, nullptr)); }, FC_OK,
         kUntouched},
        {"FC_GetSource without output", [] { return codeOnly(FC_GetSource(0, nullptr)); }, FC_OK,
         kUntouched},
        {"FC_GetPseudocodeListing without output",
         [] { return codeOnly(FC_GetPseudocodeListing(0, nullptr)); }, FC_OK, kUntouched},
        {"FC_GetVarName without output", [] { return codeOnly(FC_GetVarName(0, 0, nullptr)); },
         FC_OK, kUntouched},
        {"FC_GetVarNumber without output", [] { return codeOnly(FC_GetVarNumber(0, 0, nullptr)); },
         FC_OK, kUntouched},
        {"FC_GetVarInteger without output",
         [] { return codeOnly(FC_GetVarInteger(0, 0, nullptr)); }, FC_OK, kUntouched},
        {"FC_GetVarString without output", [] { return codeOnly(FC_GetVarString(0, 0, nullptr)); },
         FC_OK, kUntouched},
        {"FC_GetLastMessage without output", [] { return codeOnly(FC_GetLastMessage(nullptr)); },
         FC_NOT_AN_ERROR, kUntouched},
        {"FC_GetMemoryReport without output", [] { return codeOnly(FC_GetMemoryReport(nullptr)); },
         FC_OK, kUntouched},
        {"FC_GetVarID of a null name", [] { return codeOnly(FC_GetVarID(0, nullptr)); },
         FC_UNKNOWN_VAR, kUntouched},
        {"FC_SetVarString with a null text reads as the empty text",
         [] {
             // EXPECT rather than ASSERT, here and in the other lambdas: ASSERT returns from a
             // function without a value and cannot be used in one that returns an Outcome.
             EXPECT_EQ(FC_SetVarString(0, 0, nullptr), FC_OK);
             return textCall([](const char** t) { return FC_GetVarString(0, 0, t); });
         },
         FC_OK, ""},
        {"a null text as a value",
         [] {
             // The "<" between the operands shows that the first one added nothing: an empty text
             // and 2 give "<2". Id 4 is compiled while 3 is still unused, so the table grows past
             // a free slot.
             EXPECT_EQ(FC_Compile(4, "x & \"<\" & y"), FC_OK);
             EXPECT_EQ(FC_SetVarString(4, 0, nullptr), FC_OK);
             EXPECT_EQ(FC_SetVarInteger(4, 1, 2), FC_OK);
             return Outcome{FC_OK, calcText(4)};
         },
         FC_OK, "<2"},
        {"FC_Compile of a null source",
         [] {
             // The next case reads the source of slot 3 and needs this failed compile before it.
             // It expects FC_OK and an empty text, so a slot whose compile failed still has a
             // source to give.
             int32_t code = FC_Compile(3, nullptr);
             return Outcome{code, lastMessage()};
         },
         FC_COMPILE_FAILED, "Substring '' is not an expression"},
        {"the source of a null source",
         [] { return textCall([](const char** t) { return FC_GetSource(3, t); }); }, FC_OK, ""},
    });
}

// Byte 0 is left out because it would end the C string. Byte b stands at index 255 - b, which the
// expected syntax error uses: substr(255 - 38, 38 - 10) starts at index 217, byte 38 or '&', and
// takes 28 bytes, down to byte 11, just before the line feed.
std::string allBytesDescending() {
    std::string bytes;
    for (int b = 255; b >= 1; --b) bytes += static_cast<char>(b);
    return bytes;
}

TEST_F(BadInputTest, BytesFrom128To255AreTakenByteForByte) {
    // A mix that only a byte by byte reading handles: \xC3\xA9 is one character in UTF-8, while
    // \x80 and \xFF alone are not valid there. The first case compiles slot 3 with this name and
    // the next two look names up in that slot, so their order must stay.
    const std::string high = "\x80\xA0\xC3\xA9\xFF";
    expectCases({
        {"a name of high bytes is a variable",
         [&] {
             int32_t code = FC_Compile(3, (high + " & 1").c_str());
             return textCall([&](const char** t) {
                 EXPECT_EQ(code, FC_OK);
                 return FC_GetVarName(3, 0, t);
             });
         },
         FC_OK, high},
        {"and is found by that name", [&] { return codeOnly(FC_GetVarID(3, high.c_str())); }, 0,
         kUntouched},
        {"a name that differs in a high byte is another",
         [] { return codeOnly(FC_GetVarID(3, "\x80\xA0\xC3\xA9\xFE")); }, FC_UNKNOWN_VAR,
         kUntouched},
        {"a text literal of high bytes",
         [&] { return compileAndCalc("\"" + high + "\" & \"\xFE\""); }, FC_OK, high + "\xFE"},
        {"a host text of every byte from 1 to 255 reads back",
         [] {
             // Static, so the bytes passed through c_str() stay in place after the lambda returns.
             // They run from 255 down to 1, and the 255 bytes are still under the limit for a full
             // comparison in expectCases.
             static const std::string every = allBytesDescending();
             EXPECT_EQ(FC_Compile(4, "x"), FC_OK);
             EXPECT_EQ(FC_SetVarString(4, 0, every.c_str()), FC_OK);
             return textCall([](const char** t) { return FC_GetVarString(4, 0, t); });
         },
         FC_OK, allBytesDescending()},
        {"a formula of every byte from 255 down to 1",
         [] { return compileMessage(3, allBytesDescending()); }, FC_COMPILE_FAILED,
         "Syntax error in token '" + allBytesDescending().substr(255 - 38, 38 - 10) + "'"},
        {"a high byte right after a number", [] { return compileMessage(3, "12\xE9"); },
         FC_COMPILE_FAILED, "Syntax error in token '12'"},
    });
}

TEST_F(BadInputTest, HugeFormulasCompileOrFailWithTheirMessage) {
    // 524,288 times "1+" and a last "1" add up to 524,289, which is terms + 1. The unknown term
    // repeats "a " as often, 1,048,576 bytes, and the message drops only the final space, hence 2
    // * terms - 1.
    const int terms = 1 << 19;  // "1+" times this is 1 MiB
    // The long texts are locals captured by reference, which holds because expectCases runs the
    // lambdas before this test returns.
    const std::string longName(1 << 20, 'a');
    const std::string tenMegabytes(10 << 20, 'z');
    expectCases({
        {"a sum of 1 MiB", [&] { return compileAndCalc(repeat("1+", terms) + "1"); }, FC_OK,
         std::to_string(terms + 1)},
        {"a name of 1 MiB",
         [&] {
             EXPECT_EQ(FC_Compile(3, longName.c_str()), FC_OK);
             return textCall([](const char** t) { return FC_GetVarName(3, 0, t); });
         },
         FC_OK, longName},
        {"an unknown term of 1 MiB", [&] { return compileMessage(3, repeat("a ", terms)); },
         FC_COMPILE_FAILED, "Unknown term '" + repeat("a ", terms).substr(0, 2 * terms - 1) + "'"},
        {"a text literal of 10 MiB", [&] { return compileAndCalc("\"" + tenMegabytes + "\""); },
         FC_OK, tenMegabytes},
        {"a host text of 10 MiB",
         [&] {
             EXPECT_EQ(FC_Compile(4, "x"), FC_OK);
             EXPECT_EQ(FC_SetVarString(4, 0, tenMegabytes.c_str()), FC_OK);
             return textCall([](const char** t) { return FC_GetVarString(4, 0, t); });
         },
         FC_OK, tenMegabytes},
        {"a template of 100,000 pieces",
         [] { return compileAndCalc("\"" + repeat("[7]", 100000) + "\""); }, FC_OK,
         std::string(100000, '7')},
    });
}

// The compiler takes 100,000 levels of nesting; each formula here is one level deeper at least.
TEST_F(BadInputTest, NestingBeyond100000LevelsIsRefused) {
    // One more than the limit. The case with open brackets only has the same depth yet expects the
    // message on the missing bracket, so that error wins over the depth. The last case needs slot
    // 3 to hold a failed compile; the case that succeeds before it goes into slot 0 and does not
    // disturb this.
    const int depth = 100001;
    expectCases({
        {"brackets", [&] { return compileMessage(3, nested("(", "1", ")", depth)); },
         FC_COMPILE_FAILED, kTooDeep},
        {"calls", [&] { return compileMessage(3, nested("abs(", "1", ")", depth)); },
         FC_COMPILE_FAILED, kTooDeep},
        {"brackets in a template",
         [&] { return compileMessage(3, "\"[" + nested("(", "1", ")", depth) + "]\""); },
         FC_COMPILE_FAILED, kTooDeep},
        {"a template in brackets",
         [&] { return compileMessage(3, nested("(", "\"[1]\"", ")", depth)); }, FC_COMPILE_FAILED,
         kTooDeep},
        {"a template in calls",
         [&] { return compileMessage(3, nested("len(", "\"[1]\"", ")", depth)); },
         FC_COMPILE_FAILED, kTooDeep},
        // Templates nest only by quoting, each level doubling the backslashes of the next.
        {"brackets in templates in templates",
         [&] { return compileMessage(3, inTemplates(nested("(", "1", ")", depth), 4)); },
         FC_COMPILE_FAILED, kTooDeep},
        {"templates nested by quoting as deep as 1 MiB allows",
         [] { return compileAndCalc(inTemplates("1", 17)); }, FC_OK, "1"},
        {"open brackets only", [&] { return compileMessage(3, repeat("(", depth)); },
         FC_COMPILE_FAILED, "Missing close bracket for '" + repeat("(", depth) + "'"},
        {"the slot failed to compile", [] { return codeOnly(FC_CalcNumber(3, nullptr)); },
         FC_RESULT_EMPTY, kUntouched},
    });
}

// A format that does not pass the check gives back the value itself.
TEST_F(BadInputTest, HostileFormatsGiveBackTheValue) {
    // The date case formats 2.5 as seconds after the start of 1970, which is 1970-01-01 in UTC but
    // still the last day of 1969 in zones west of it. The object needs a name so that it lives
    // until expectCases at the end.
    tarvenix_test::ScopedTimeZone utc(tarvenix_test::kUtc);
    std::vector<Case> cases;
    // %501d and %.501f are one above the limit of 500 that the cases after the loop accept. The
    // lambda copies only the pointer f, which is enough because string literals last for the whole
    // program.
    for (const char* f :
         {"%n",   "%s",  "%*d",   "%999999999d", "%.999999999f", "%ld",  "%hhd",  "%5$d",
          "%",    "%d%", "%501d", "%.501f",      "%n%d",         "%d%d", "%Ez",   "%Y%",
          "%q%Y", "%#d", "%0c",   "%.3c",        "%lf",          "%Lf",  "%I64d", "%-*.*f"}) {
        cases.push_back(
            {std::string("format \"") + f + "\"", [f] { return format(f, 2.5); }, FC_OK, "2.5"});
    }
    // With %d the value 2.5 prints as 2, so 499 spaces fill the width of 500.
    cases.push_back({"a width of 500 is the largest", [] { return format("%500d", 2.5); }, FC_OK,
                     std::string(499, ' ') + "2"});
    // The 5 is the first of the 500 decimals, so 499 zeros follow it.
    cases.push_back({"a precision of 500 likewise", [] { return format("%.500f", 2.5); }, FC_OK,
                     "2.5" + std::string(499, '0')});
    // The T that ends the format is not part of the expected text.
    cases.push_back(
        {"a date format of a real", [] { return format("%Y-%m-%dT", 2.5); }, FC_OK, "1970-01-01"});
    cases.push_back({"a template formats the value",
                     [] {
                         // The template in slot 2 formats with %5.2f: 2.50 has four characters and
                         // gets one space in front to reach the width of five.
                         EXPECT_EQ(FC_SetVarNumber(2, 0, 2.5), FC_OK);
                         return Outcome{FC_OK, calcText(2)};
                     },
                     FC_OK, " 2.50"});
    cases.push_back({"percent signs of a value come back as they are",
                     [] {
                         // The formula has no format, so the percent signs are plain data of the
                         // value and must not be read as one.
                         EXPECT_EQ(FC_Compile(3, "v"), FC_OK);
                         EXPECT_EQ(FC_SetVarString(3, 0, "%n%s%d%*d%999999999d"), FC_OK);
                         return Outcome{FC_OK, calcText(3)};
                     },
                     FC_OK, "%n%s%d%*d%999999999d"});
    expectCases(cases);
}

// Without an engine every export but the memory report gives -1 and stores nothing.
TEST_F(EngineTest, CallsWithoutAnEngineGiveMinusOne) {
    auto noEngine = [](const char* name, std::function<Outcome()> call) {
        return Case{name, std::move(call), FC_NO_ENGINE, kUntouched};
    };
    // Some calls also carry a negative id or a null pointer, and still expect FC_NO_ENGINE: the
    // lack of an engine is reported ahead of any bad argument. The list is const and its lambdas
    // keep no state, so it can be run twice.
    const std::vector<Case> cases = {
        noEngine("FC_Finish", [] { return codeOnly(FC_Finish()); }),
        noEngine("FC_GetFreeExprID", [] { return codeOnly(FC_GetFreeExprID()); }),
        noEngine("FC_Compile", [] { return codeOnly(FC_Compile(0, "1")); }),
        noEngine("FC_Compile of a bad id", [] { return codeOnly(FC_Compile(-1, nullptr)); }),
        noEngine("FC_CalcNumber",
                 [] { return realCall([](double* r) { return FC_CalcNumber(0, r); }); }),
        noEngine("FC_CalcInteger",
                 [] { return integerCall([](int32_t* r) { return FC_CalcInteger(0, r); }); }),
        noEngine("FC_CalcString",
                 [] { return textCall([](const char** t) { return FC_CalcString(0, t); }); }),
        noEngine("FC_GetSource",
                 [] { return textCall([](const char** t) { return FC_GetSource(INT_MIN, t); }); }),
        noEngine(
            "FC_GetPseudocodeListing",
            [] { return textCall([](const char** t) { return FC_GetPseudocodeListing(0, t); }); }),
        noEngine("FC_GetTableSize", [] { return codeOnly(FC_GetTableSize(0)); }),
        noEngine("FC_GetVarID", [] { return codeOnly(FC_GetVarID(0, nullptr)); }),
        noEngine("FC_GetVarName",
                 [] { return textCall([](const char** t) { return FC_GetVarName(0, -1, t); }); }),
        noEngine("FC_SetVarNumber", [] { return codeOnly(FC_SetVarNumber(0, 0, 1.0)); }),
        noEngine("FC_SetVarInteger", [] { return codeOnly(FC_SetVarInteger(-1, -1, 1)); }),
        noEngine("FC_SetVarString", [] { return codeOnly(FC_SetVarString(0, 0, nullptr)); }),
        noEngine("FC_GetVarNumber",
                 [] { return realCall([](double* r) { return FC_GetVarNumber(0, 0, r); }); }),
        noEngine("FC_GetVarInteger",
                 [] { return integerCall([](int32_t* r) { return FC_GetVarInteger(0, 0, r); }); }),
        noEngine("FC_GetVarString",
                 [] { return textCall([](const char** t) { return FC_GetVarString(0, 0, t); }); }),
        noEngine("FC_GetLastMessage",
                 [] { return textCall([](const char** t) { return FC_GetLastMessage(t); }); }),
        {"FC_GetMemoryReport needs none",
         [] {
             Outcome got = textCall([](const char** t) { return FC_GetMemoryReport(t); });
             // Only the first line of the report is compared. Without a line feed find gives npos,
             // and substr then keeps the whole text.
             got.text = got.text.substr(0, got.text.find('\n'));
             return got;
         },
         FC_OK, "Tarvenix memory report:"},
    };
    expectCases(cases);
    // Once more after an engine has come and gone.
    ASSERT_EQ(FC_Start(), FC_OK);
    // A compiled slot 0 exists before the engine is finished, so the second run shows that neither
    // it nor the engine can still be reached afterwards. That run begins with FC_Finish again,
    // which must now give FC_NO_ENGINE.
    ASSERT_EQ(FC_Compile(0, "1"), FC_OK);
    ASSERT_EQ(FC_Finish(), FC_OK);
    expectCases(cases);
}

}  // namespace
}  // namespace tarvenix_robustness
