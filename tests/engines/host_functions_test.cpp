// Host functions and constants: every kind of value in and out, errors, argument counts, names
// that are refused, listings, and a callback that calls its own engine.
#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <vector>

#include "engines/faces.h"

namespace {

using tarvenix_test::OwnFace;
using tarvenix_test::textOr;

// Tests functions and constants that a host adds to an engine, from the definition through
// compiling to the calls at calculation time. Small callbacks read their arguments through
// TVX_Value accessors and set one result; the fixture defines them on its own engine, and textOf
// turns the outcome of a formula into one string for the case tables. Callbacks that need state
// get it through the user pointer, so the object behind it must live as long as formulas may call
// the function. Other tests cover a definition made again, several engines side by side, calls
// back into a running engine, and declared names. The function below names a value kind from 0 to
// 5 and gives "?" for any other number.
const char* kindName(int32_t kind) {
    static const char* const names[] = {"empty", "error", "integer", "real", "moment", "text"};
    return kind >= 0 && kind <= 5 ? names[kind] : "?";
}

// An argument that is an error reads as 0, so twice(fail("inner")) gives 0 and the error goes no
// further.
void FC_CALL twice(void*, int32_t, const TVX_Value* const* a, TVX_Value* r) {
    TVX_SetReal(r, 2 * TVX_ValueReal(a[0]));
}
// Looks at the kind without converting the value, so empty and error arguments can be told from
// numbers and texts.
void FC_CALL kindOf(void*, int32_t, const TVX_Value* const* a, TVX_Value* r) {
    TVX_SetText(r, kindName(TVX_ValueKind(a[0])));
}
void FC_CALL join(void*, int32_t n, const TVX_Value* const* a, TVX_Value* r) {
    std::string text;
    // The bar goes before each argument but the first: "a" and 2.5 become "a|2.5", and no
    // arguments give an empty text. Numbers are read as text, and an error gives its message.
    for (int32_t i = 0; i < n; ++i) text += std::string(i > 0 ? "|" : "") + TVX_ValueText(a[i]);
    TVX_SetText(r, text.c_str());
}
void FC_CALL count(void*, int32_t n, const TVX_Value* const*, TVX_Value* r) {
    TVX_SetInteger(r, n);
}
// With no argument the message is null. Null and an empty text both lead to the engine's general
// message, "Host function failed".
void FC_CALL fail(void*, int32_t n, const TVX_Value* const* a, TVX_Value* r) {
    TVX_SetError(r, n > 0 ? TVX_ValueText(a[0]) : nullptr);
}
void FC_CALL stamp(void*, int32_t, const TVX_Value* const*, TVX_Value* r) {
    // 366 days of 86400 seconds are 31622400 seconds. Counted from the start of 1970, which has
    // 365 days, that is 2 January 1971, so Year gives 1971.
    TVX_SetMoment(r, 86400 * 366);
}
void FC_CALL nothing(void*, int32_t, const TVX_Value* const*, TVX_Value* r) {
    // Two results are set in one call; the last one holds, so the formula's result is empty and
    // not 1.
    TVX_SetReal(r, 1);
    TVX_SetEmpty(r);
}
void FC_CALL seconds(void*, int32_t, const TVX_Value* const* a, TVX_Value* r) {
    // A text is no moment and gives -1 here, as the case secs_of("nothing") expects.
    TVX_SetInteger(r, TVX_ValueSeconds(a[0]));
}
void FC_CALL integerOf(void*, int32_t, const TVX_Value* const* a, TVX_Value* r) {
    // The fraction is dropped, not rounded: 2.9 becomes 2.
    TVX_SetInteger(r, TVX_ValueInteger(a[0]));
}
// Sets an argument, which must change nothing, then returns the user's number.
void FC_CALL userNumber(void* user, int32_t n, const TVX_Value* const* a, TVX_Value* r) {
    // The const is cast away to reach the setter with an argument; an engine that let this through
    // would change a value the formula still uses.
    if (n > 0) TVX_SetReal(const_cast<TVX_Value*>(a[0]), 99);
    // The number is read at each call and not at the definition, so user must point to a double
    // that is still alive then.
    TVX_SetReal(r, *static_cast<double*>(user));
}

// Each test gets a new engine with the same ten functions and two constants, so a test may
// redefine or add names without touching the others.
class HostFunctionTest : public ::testing::Test {
  protected:
    void SetUp() override {
        struct Definition {
            const char* name;
            int32_t min;
            int32_t max;
            TVX_Function f;
        };
        const Definition definitions[] = {
            {"twice", 1, 1, twice},     {"KindOf", 1, 1, kindOf},   {"join", 0, -1, join},
            {"count", 0, -1, count},    {"fail", 0, 1, fail},       {"stamp", 0, 0, stamp},
            {"nothing", 0, 0, nothing}, {"secs_of", 1, 1, seconds}, {"int_of", 1, 1, integerOf},
            {"user", 0, 1, userNumber},
        };
        for (const Definition& d : definitions) {
            // userNumber reads through its pointer and needs one; the other callbacks ignore
            // theirs and get null.
            void* user = d.f == userNumber ? &userValue_ : nullptr;
            ASSERT_EQ(TVX_DefineFunction(e_.engine(), d.name, d.min, d.max, d.f, user), TVX_OK)
                << d.name;
        }
        ASSERT_EQ(TVX_DefineConstantNumber(e_.engine(), "answer", 42), TVX_OK);
        ASSERT_EQ(TVX_DefineConstantText(e_.engine(), "greeting", "hello"), TVX_OK);
    }

    // The result text, "<empty>", "<error: message>" or "<compile: message>".
    std::string textOf(const char* formula) {
        // Every formula goes into slot 0 and replaces the one before, so a test that keeps a
        // compiled formula for later must use another slot.
        if (e_.compile(0, formula) != TVX_OK) return "<compile: " + message() + ">";
        const char* text = nullptr;
        int32_t code = e_.calcString(0, &text);
        // An empty result and an error share one code; the last message tells them apart, as it is
        // empty for a plain empty value.
        if (code == TVX_RESULT_EMPTY)
            return message().empty() ? "<empty>" : "<error: " + message() + ">";
        return textOr(text);
    }
    std::string message() {
        const char* text = nullptr;
        TVX_GetLastMessage(e_.engine(), &text);
        return textOr(text);
    }

    OwnFace e_;
    double userValue_ = 7.5;
};

TEST_F(HostFunctionTest, ValuesOfEveryKindGoInAndComeOut) {
    struct Case {
        const char* formula;
        const char* text;
    };
    // The table shows conversions as well as kinds: a comparison such as 1 < 2 is an integer, an
    // unset variable is empty, and abs() without its argument is an error value that a host
    // function can inspect. join receives that error as the text of its message.
    const Case cases[] = {
        {"twice(21)", "42"},
        {"TWICE(1.25) + 1", "3.5"},  // names are case-blind
        {"KindOf(1)", "integer"},
        {"kindof(1 < 2)", "integer"},
        {"kindof(2.5)", "real"},
        {"kindof(\"a\")", "text"},
        {"kindof(date(\"2005/07/09\"))", "moment"},
        {"kindof(nosuchvariable)", "empty"},
        {"kindof(abs())", "error"},
        {"join(\"a\", 2.5, 7, greeting)", "a|2.5|7|hello"},
        {"join(abs())", "Missing function argument"},
        {"join()", ""},
        {"count(1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12)", "12"},  // past the arguments kept at hand
        {"join(1,2,3,4,5,6,7,8,9,10)", "1|2|3|4|5|6|7|8|9|10"},
        {"Year(stamp())", "1971"},
        {"secs_of(stamp()) = 86400 * 366", "1"},
        {"secs_of(\"nothing\")", "-1"},
        {"int_of(2.9)", "2"},
        {"nothing()", "<empty>"},
        {"answer * 2", "84"},
        {"greeting & \" world\"", "hello world"},
        {"user()", "7.5"},
    };
    for (const Case& c : cases) EXPECT_EQ(textOf(c.formula), c.text) << c.formula;
}

TEST_F(HostFunctionTest, AnErrorBecomesTheResultWithItsMessage) {
    struct Case {
        const char* formula;
        const char* text;
    };
    // An operator passes an error on, so 1 + fail("bad") * 2 ends with "bad". A call of a host
    // function does not: the callback runs and decides, which is why twice gives 0 and kindof
    // gives "error".
    const Case cases[] = {
        {"fail(\"no data for it\")", "<error: no data for it>"},
        {"1 + fail(\"bad\") * 2", "<error: bad>"},
        {"fail()", "<error: Host function failed>"},
        {"fail(\"\")", "<error: Host function failed>"},
        {"twice(fail(\"inner\"))", "0"},  // a host function gets the error as a value
        {"kindof(fail(\"x\"))", "error"},
    };
    for (const Case& c : cases) EXPECT_EQ(textOf(c.formula), c.text) << c.formula;
    // A message made for one call stays right while the engine lives.
    ASSERT_EQ(e_.compile(1, "fail(x)"), TVX_OK);
    std::vector<std::string> texts;
    // Fifty calculations go through five texts, "message 0" to "message 4", so each comes back ten
    // times with others in between.
    for (int k = 0; k < 50; ++k) {
        std::string text = "message " + std::to_string(k % 5);
        // Variable 0 is x, the only variable of the formula.
        ASSERT_EQ(e_.setString(1, 0, text.c_str()), TVX_OK);
        double r = 0;
        EXPECT_EQ(e_.calcNumber(1, &r), TVX_RESULT_EMPTY);
        // Read straight after the calculation, since the next call in the loop replaces the last
        // message.
        EXPECT_EQ(message(), text);
    }
}

TEST_F(HostFunctionTest, AWrongNumberOfArgumentsFailsToCompileNamingTheCall) {
    struct Case {
        const char* formula;
        const char* call;
        int32_t offset;
    };
    // The piece is the whole call that has the wrong count, with its name and brackets. In
    // "join(1, stamp(twice(2)))" the call twice(2) is right and stamp takes no arguments, so
    // stamp's call is named, at offset 8.
    const Case cases[] = {
        {"1 + twice()", "twice()", 4},
        {"twice(1, 2) * 3", "twice(1, 2)", 0},
        {"x + stamp(1)", "stamp(1)", 4},
        {"fail(1, 2)", "fail(1, 2)", 0},
        // Arguments that are calculations and calls count one each, at any depth.
        {"twice(abs(1), 3 * 4)", "twice(abs(1), 3 * 4)", 0},
        {"if(x, 1, twice(1, twice(2)))", "twice(1, twice(2))", 9},
        {"join(1, stamp(twice(2)))", "stamp(twice(2))", 8},
    };
    for (const Case& c : cases) {
        ASSERT_EQ(e_.compile(0, c.formula), TVX_COMPILE_FAILED) << c.formula;
        int32_t offset = -1;
        int32_t length = -1;
        ASSERT_EQ(TVX_GetErrorPosition(e_.engine(), &offset, &length), TVX_OK);
        // Cuts the piece out of the formula with the two numbers from the engine, so a wrong
        // offset or length shows as a wrong text.
        std::string piece = std::string(c.formula).substr(offset, length);
        EXPECT_EQ(piece, c.call) << c.formula;
        EXPECT_EQ(offset, c.offset) << c.formula;
        // Only the beginning of the message is looked for, as the call itself has been compared
        // through the piece.
        EXPECT_NE(message().find("Wrong number of arguments in '"), std::string::npos) << message();
    }
}

TEST_F(HostFunctionTest, NamesOfBuiltInsGroupsAndConstantsAreRefused) {
    struct Case {
        const char* name;
        int32_t code;
    };
    // Two refusals are told apart: a word that is already in use, in any letter case, is taken,
    // while something that is not a name is a bad definition. The words and, or and not are
    // reserved as whole words, so "ornot" and "and1" are accepted.
    const Case cases[] = {
        {"sin", TVX_NAME_TAKEN},
        {"MinDiv", TVX_NAME_TAKEN},
        {"PI", TVX_NAME_TAKEN},
        {"answer", TVX_NAME_TAKEN},
        {"Greeting", TVX_NAME_TAKEN},
        {"*Add", TVX_BAD_DEFINITION},
        {"or", TVX_NAME_TAKEN},
        {"AND", TVX_NAME_TAKEN},
        {"Not", TVX_NAME_TAKEN},
        {"ornot", TVX_OK},
        {"two words", TVX_BAD_DEFINITION},
        {"", TVX_BAD_DEFINITION},
        {"and1", TVX_OK},
        {"<=", TVX_BAD_DEFINITION},
        {"1abc", TVX_BAD_DEFINITION},
        {"a+b", TVX_BAD_DEFINITION},
        {nullptr, TVX_BAD_DEFINITION},
    };
    TVX_Engine* e = e_.engine();
    for (const Case& c : cases) {
        // The range from 0 to -1 is valid, so a refusal here comes from the name alone.
        EXPECT_EQ(TVX_DefineFunction(e, c.name, 0, -1, count, nullptr), c.code) << textOr(c.name);
        // A name just defined as a function is taken for a constant.
        int32_t constant = c.code == TVX_OK ? TVX_NAME_TAKEN : c.code;
        // Functions and constants share one set of names. After "ornot" was accepted as a
        // function, the constant of that name is refused as taken; a refused name gets the same
        // code both times.
        EXPECT_EQ(TVX_DefineConstantNumber(e, c.name, 1), constant) << textOr(c.name);
    }
    EXPECT_EQ(TVX_DefineConstantNumber(e, "or_else", 1), TVX_OK);
    EXPECT_EQ(TVX_DefineConstantText(e, "twice", "x"), TVX_NAME_TAKEN);  // a host function's
    // With the name "f" valid, each of these four fails for another reason: no callback, a minimum
    // below 0, a maximum below the minimum, and a negative maximum other than -1.
    EXPECT_EQ(TVX_DefineFunction(e, "f", 0, 1, nullptr, nullptr), TVX_BAD_DEFINITION);
    EXPECT_EQ(TVX_DefineFunction(e, "f", -1, 1, count, nullptr), TVX_BAD_DEFINITION);
    EXPECT_EQ(TVX_DefineFunction(e, "f", 2, 1, count, nullptr), TVX_BAD_DEFINITION);
    EXPECT_EQ(TVX_DefineFunction(e, "f", 2, -2, count, nullptr), TVX_BAD_DEFINITION);
    // Works out to 0 + 0 + 42, so sin, pi and answer still have their meanings after the refused
    // definitions.
    EXPECT_EQ(textOf("sin(0) + pi * 0 + answer"), "42");  // nothing changed
}

TEST_F(HostFunctionTest, ADefinitionAgainReplacesTheFunctionForCompiledFormulasToo) {
    ASSERT_EQ(e_.compile(0, "twice(5)"), TVX_OK);
    // The name differs only in case, so this replaces the function instead of adding one. The
    // range grows from exactly one argument to 0 to 2, which still admits the call compiled above.
    ASSERT_EQ(TVX_DefineFunction(e_.engine(), "Twice", 0, 2, count, nullptr), TVX_OK);
    double r = 0;
    ASSERT_EQ(e_.calcNumber(0, &r), TVX_OK);
    // The new callback counts its arguments: twice(5) has one, where the old callback would have
    // given 10.
    EXPECT_EQ(r, 1.0);
    EXPECT_EQ(textOf("twice(1, 2)"), "2");
}

// A definition again with another range of arguments: a formula compiled before whose call the
// new range does not admit gives the arguments error and calls nothing; every other call of it
// reaches the new callback, which never sees a count outside its range.
struct CountsSeen {
    // The range the definition allows, with the same meaning as in TVX_DefineFunction: a max of -1
    // sets no upper limit.
    int32_t min;
    int32_t max;
    std::vector<int32_t> counts;
    bool outside = false;
};
void FC_CALL recordCount(void* user, int32_t n, const TVX_Value* const*, TVX_Value* r) {
    CountsSeen& seen = *static_cast<CountsSeen*>(user);
    seen.counts.push_back(n);
    // The flag is set and not cleared again, so one bad count among many calls is still seen at
    // the end. The upper bound is tested only for a max of 0 or more, as -1 would otherwise refuse
    // every count.
    if (n < seen.min || (seen.max >= 0 && n > seen.max)) seen.outside = true;
    // Adding 100 keeps a call without arguments, which gives 100, apart from a result of 0.
    TVX_SetInteger(r, 100 + n);
}

TEST_F(HostFunctionTest, ACallThatANewRangeDoesNotAdmitCallsNothing) {
    struct Case {
        int32_t min, max;        // the first definition
        const char* formula;     // compiled under it
        int32_t newMin, newMax;  // the definition again
        const char* expected;    // the formula's result under it
        std::size_t calls;       // of the new callback by that calculation
    };
    // In the fourth case num(1) falls outside the new range of two or more and gives the error,
    // while num(1, 2) still reaches the callback. The sum is therefore an error although one call
    // was made.
    const Case cases[] = {
        {0, 0, "num()", 1, 1, "<error: Host function called with a wrong number of arguments>", 0},
        {1, 1, "num(7)", 0, 0, "<error: Host function called with a wrong number of arguments>", 0},
        {2, -1, "num(1, 2, 3)", 0, 2,
         "<error: Host function called with a wrong number of arguments>", 0},
        {0, 3, "num(1) + num(1, 2)", 2, -1,
         "<error: Host function called with a wrong number of arguments>", 1},
        {0, 0, "num()", 0, 2, "100", 1},
        {1, 1, "num(7)", 0, -1, "101", 1},
    };
    for (const Case& c : cases) {
        // A new engine for each case, so that its first definition of "num" replaces nothing.
        OwnFace fresh;
        CountsSeen first{c.min, c.max, {}};
        CountsSeen again{c.newMin, c.newMax, {}};
        ASSERT_EQ(TVX_DefineFunction(fresh.engine(), "num", c.min, c.max, recordCount, &first),
                  TVX_OK);
        ASSERT_EQ(fresh.compile(0, c.formula), TVX_OK) << c.formula;
        const char* text = nullptr;
        // The formula must work under its first definition, so that a later error can come only
        // from the new range.
        ASSERT_EQ(fresh.calcString(0, &text), TVX_OK) << c.formula;
        ASSERT_EQ(
            TVX_DefineFunction(fresh.engine(), "Num", c.newMin, c.newMax, recordCount, &again),
            TVX_OK);
        std::string result;
        int32_t code = fresh.calcString(0, &text);
        const char* message = nullptr;
        TVX_GetLastMessage(fresh.engine(), &message);
        // The text is read only after a success; otherwise the message of that calculation is the
        // outcome.
        result = code == TVX_OK ? std::string(text) : "<error: " + std::string(message) + ">";
        EXPECT_EQ(result, c.expected) << c.formula;
        EXPECT_FALSE(first.outside || again.outside) << c.formula;
        // Checked before the formula below is calculated, because that adds one more count to the
        // same record.
        EXPECT_EQ(again.counts.size(), c.calls) << c.formula;
        // A formula compiled now is checked against the new range.
        std::string admitted = "num(";
        // Writes as many arguments as the new minimum asks for: 0 gives "num()", 1 gives "num(1)"
        // and 2 gives "num(1, 1)".
        for (int32_t k = 0; k < c.newMin; ++k) admitted += k > 0 ? ", 1" : "1";
        admitted += ")";
        ASSERT_EQ(fresh.compile(1, admitted.c_str()), TVX_OK) << admitted;
        ASSERT_EQ(fresh.calcString(1, &text), TVX_OK);
        // The callback returns 100 plus its count, so a new minimum of 2 must give "102".
        EXPECT_EQ(std::string(text), std::to_string(100 + c.newMin)) << admitted;
        EXPECT_FALSE(again.outside) << c.formula;
    }
}

TEST_F(HostFunctionTest, ListingsNameHostFunctions) {
    ASSERT_EQ(e_.compile(0, "twice(x) + join(x, 1)"), TVX_OK);
    const char* listing = nullptr;
    ASSERT_EQ(e_.listing(0, &listing), TVX_OK);
    std::string text = listing;
    // Only the names are looked for, so the layout of the listing may change without breaking this
    // test.
    EXPECT_NE(text.find("twice"), std::string::npos) << text;
    EXPECT_NE(text.find("join"), std::string::npos) << text;
}

TEST_F(HostFunctionTest, OtherEnginesAndTheFcInterfaceDoNotKnowThem) {
    OwnFace other;
    EXPECT_EQ(other.compile(0, "twice(1)"), TVX_COMPILE_FAILED);
    EXPECT_EQ(other.compile(0, "answer"), TVX_OK);  // an input variable there
    // The table's one entry is "answer" itself, which would be missing if the constant were known
    // there.
    EXPECT_EQ(other.tableSize(0), 1);
    ASSERT_EQ(FC_Start(), FC_OK);
    EXPECT_EQ(FC_Compile(0, "twice(1)"), FC_COMPILE_FAILED);
    EXPECT_EQ(FC_Finish(), FC_OK);
}

// What a callback that calls engines sees: its own engine refuses with -8 and nothing happens;
// another engine and the FC_ interface work.
struct Reentry {
    // The engine that is running the callback, and another that is idle. The test owns both; this
    // only points to them.
    TVX_Engine* own = nullptr;
    TVX_Engine* other = nullptr;
    // One code for each call into the own engine, in the order of the calls.
    std::vector<int32_t> codes;
    std::string otherText;
    std::string fcText;
};

void FC_CALL reenter(void* user, int32_t, const TVX_Value* const*, TVX_Value* r) {
    Reentry& seen = *static_cast<Reentry*>(user);
    double number = 0;
    const char* text = nullptr;
    // The elements of a braced list are evaluated from left to right, so the codes stand in the
    // order written. A call added here also changes the number of codes the test expects, now
    // nine.
    seen.codes = {
        TVX_Compile(seen.own, 5, "1"),
        TVX_CalcNumber(seen.own, 0, &number),
        TVX_FreeExpr(seen.own, 0),
        TVX_DefineFunction(seen.own, "late", 0, 0, count, nullptr),
        TVX_GetLastMessage(seen.own, &text),
        TVX_GetMemoryReport(seen.own, &text),
        TVX_GetMessageKind(seen.own),
        TVX_GetErrorHint(seen.own, &text),
        TVX_GetBuiltin(seen.own, 0, nullptr, &text, nullptr, nullptr),
    };
    TVX_FreeEngine(seen.own);  // refused as well: the engine lives on
    // The template's expression gives 42 and %d formats it, so the text is "42 from the other".
    TVX_Compile(seen.other, 0, "\"[2 * 21 %d] from the other\"");
    TVX_CalcString(seen.other, 0, &text);
    // Copied at once, because the same pointer variable is used for the FC_ result next.
    seen.otherText = textOr(text);
    // Needs the process-wide engine, which the test starts before it calculates.
    FC_Compile(0, "format(\"%03d\", 7)");
    FC_CalcString(0, &text);
    seen.fcText = textOr(text);
    // This 1 goes through format and becomes the start of "1 done", which shows that the outer
    // calculation went on after the refused calls.
    TVX_SetInteger(r, 1);
}

// Each definition has a callee of its own, which the call nodes name: an engine takes far more
// host functions than a host defines, each call reaches its own function and user pointer, and
// two engines with the same names keep theirs apart.
TEST(ManyHostFunctionsTest, EachCallReachesItsOwnDefinitionInItsOwnEngine) {
    constexpr int kFunctions = 600;
    // Made at its full size from the start: the engines keep pointers to the elements, and a
    // vector that grew could move them.
    std::vector<double> values(2 * kFunctions);
    OwnFace engines[2];
    for (int e = 0; e < 2; ++e) {
        for (int k = 0; k < kFunctions; ++k) {
            // The second engine's numbers are 1000 higher, so f255 gives 255 in one and 1255 in
            // the other, and a mix-up would show.
            values[e * kFunctions + k] = k + 1000.0 * e;
            char name[16];
            std::snprintf(name, sizeof name, "f%d", k);
            ASSERT_EQ(TVX_DefineFunction(engines[e].engine(), name, 0, 1, userNumber,
                                         &values[e * kFunctions + k]),
                      TVX_OK)
                << name;
        }
    }
    // The factors keep the four values apart in one sum: the first engine gives 599256255000. All
    // the terms are whole numbers that a double holds exactly, so the comparison can be exact.
    const char* formula = "f0() + f255()*1e3 + f256()*1e6 + f599()*1e9";
    for (int e = 0; e < 2; ++e) ASSERT_EQ(engines[e].compile(0, formula), TVX_OK);
    double result = 0;
    ASSERT_EQ(engines[0].calcNumber(0, &result), TVX_OK);
    EXPECT_EQ(result, 0 + 255e3 + 256e6 + 599e9);
    ASSERT_EQ(engines[1].calcNumber(0, &result), TVX_OK);
    EXPECT_EQ(result, 1000 + 1255e3 + 1256e6 + 1599e9);
    double replaced = 7;
    // The name matches f256 in any case, and a range of 0 to 0 still admits the compiled f256().
    // Its share of the sum falls from 256e6 to 7e6.
    ASSERT_EQ(TVX_DefineFunction(engines[0].engine(), "F256", 0, 0, userNumber, &replaced), TVX_OK);
    ASSERT_EQ(engines[0].calcNumber(0, &result), TVX_OK);
    EXPECT_EQ(result, 0 + 255e3 + 7e6 + 599e9) << "the compiled call reaches the new definition";
    ASSERT_EQ(engines[1].calcNumber(0, &result), TVX_OK);
    EXPECT_EQ(result, 1000 + 1255e3 + 1256e6 + 1599e9) << "the other engine keeps its own";
}

TEST(HostCallbackTest, ACallbackThatCallsItsOwnEngineGetsMinusEightAndNothingHappens) {
    OwnFace own;
    OwnFace other;
    // The callback compiles and calculates through the FC_ interface, so that must be running
    // before the formula is.
    ASSERT_EQ(FC_Start(), FC_OK);
    Reentry seen{own.engine(), other.engine(), {}, {}, {}};
    ASSERT_EQ(TVX_DefineFunction(own.engine(), "reenter", 0, 0, reenter, &seen), TVX_OK);
    ASSERT_EQ(own.compile(0, "format(\"%d\", reenter()) & \" done\""), TVX_OK);
    const char* text = nullptr;
    ASSERT_EQ(own.calcString(0, &text), TVX_OK);
    EXPECT_STREQ(text, "1 done");
    // Nine refusals, one for each call that reenter records.
    EXPECT_EQ(seen.codes, std::vector<int32_t>(9, TVX_ENGINE_BUSY));
    EXPECT_EQ(own.tableSize(5), TVX_BAD_EXPR_ID);  // the refused compile made no slot
    // Compiling fails because the definition of "late" from inside the callback was refused.
    EXPECT_EQ(own.compile(1, "late()"), TVX_COMPILE_FAILED);
    EXPECT_EQ(seen.otherText, "42 from the other");
    EXPECT_EQ(seen.fcText, "007");
    EXPECT_EQ(FC_Finish(), FC_OK);
}

TEST(DeclaredNamesTest, OnlyDeclaredNamesBecomeInputVariables) {
    OwnFace e;
    TVX_Engine* engine = e.engine();
    // Compiled before the switch is on, while x and y may still become input variables without a
    // declaration.
    ASSERT_EQ(e.compile(0, "x + y"), TVX_OK);  // off by default
    ASSERT_EQ(TVX_SetDeclaredNamesOnly(engine, 1), TVX_OK);
    // Declared once as "Rate", it also covers RATE and rate in the formulas below.
    ASSERT_EQ(TVX_DeclareVariable(engine, "Rate"), TVX_OK);
    ASSERT_EQ(TVX_DeclareVariable(engine, "net"), TVX_OK);
    EXPECT_EQ(TVX_DeclareVariable(engine, "not a name"), TVX_BAD_DEFINITION);
    struct Case {
        const char* formula;
        const char* message;  // empty: compiles
        const char* piece;
        int32_t offset;
    };
    // Constants, built-in functions and names that the formula assigns need no declaration. Of
    // several undeclared names the first is reported, in its own spelling, as with Gross before
    // gross. For a name inside a template the piece is the template's text without its quotes,
    // hence offset 1.
    const Case cases[] = {
        {"net * (1 + RATE)", "", "", 0},
        {"t := net * 2, t + pi + sin(rate)", "", "", 0},
        {"y + t, t := 1", "Undeclared name 'y'", "y", 0},  // t is a local although read first
        {"net * 2 + gross - rate", "Undeclared name 'gross'", "gross", 10},
        {"net + Gross * gross", "Undeclared name 'Gross'", "Gross", 6},
        {"\"[net] and [tax]\" & net", "Undeclared name 'tax'", "[net] and [tax]", 1},
    };
    for (const Case& c : cases) {
        int32_t code = e.compile(0, c.formula);
        const char* message = nullptr;
        TVX_GetLastMessage(engine, &message);
        EXPECT_EQ(textOr(message), c.message) << c.formula;
        // A formula that compiles has no error position, so the checks after this block are left
        // out for it.
        if (c.message[0] == '\0') {
            EXPECT_EQ(code, TVX_OK) << c.formula;
            continue;
        }
        EXPECT_EQ(code, TVX_COMPILE_FAILED) << c.formula;
        int32_t offset = -1;
        int32_t length = -1;
        ASSERT_EQ(TVX_GetErrorPosition(engine, &offset, &length), TVX_OK);
        EXPECT_EQ(std::string(c.formula).substr(offset, length), c.piece) << c.formula;
        EXPECT_EQ(offset, c.offset) << c.formula;
    }
    // With the switch off again, the undeclared "gross" compiles as an input variable.
    ASSERT_EQ(TVX_SetDeclaredNamesOnly(engine, 0), TVX_OK);
    EXPECT_EQ(e.compile(0, "gross"), TVX_OK);
}

}  // namespace
