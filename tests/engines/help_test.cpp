// What helps a host explain: the library's version against the headers and the build, the hints
// for compile messages, and the listing of the built-ins.
#include <gtest/gtest.h>

#include <cstdio>
#include <set>
#include <string>

#include "engines/faces.h"
#include "tarvenix.h"
#include "tarvenix_engine.h"

namespace {

using tarvenix_test::textOr;

// Checks the parts of the library that a host uses to explain things to its user: version numbers,
// hints for compile errors and the list of built-ins. The hint tests share a fixture that makes an
// engine for each test, compiles a wrong formula in slot 0 and reads the hint that belongs to that
// failure. The listing tests walk the built-ins by index through builtinAt until the engine
// reports the end, and compile each name to see that the list agrees with the compiler. Expected
// texts are compared in full, so a change of wording in the library needs the same change here.
TEST(Version, TheHeadersTheLibraryAndTheBuildAgree) {
    int32_t major = -1;
    int32_t minor = -1;
    int32_t patch = -1;
    const char* text = TVX_GetVersion(&major, &minor, &patch);
    EXPECT_STREQ(text, TARVENIX_VERSION);
    EXPECT_STREQ(text, TARVENIX_PROJECT_VERSION);  // the version of the build's project
    EXPECT_EQ(major, TARVENIX_VERSION_MAJOR);
    EXPECT_EQ(minor, TARVENIX_VERSION_MINOR);
    EXPECT_EQ(patch, TARVENIX_VERSION_PATCH);
    // Three 32-bit numbers take at most 11 characters each with a sign; with two dots and the
    // closing zero that is 36, so 40 is enough.
    char numbers[40];
    std::snprintf(numbers, sizeof numbers, "%d.%d.%d", TARVENIX_VERSION_MAJOR,
                  TARVENIX_VERSION_MINOR, TARVENIX_VERSION_PATCH);
    EXPECT_STREQ(numbers, TARVENIX_VERSION);
    // Each of the three outputs may be null; the text is still returned.
    EXPECT_STREQ(TVX_GetVersion(nullptr, nullptr, nullptr), TARVENIX_VERSION);
}

// GoogleTest builds a new fixture object for each test, so definitions, declared names and
// messages of one test do not reach the next.
class ErrorHint : public ::testing::Test {
  protected:
    // A fatal failure in SetUp makes GoogleTest skip the test's body, so no test runs on a null
    // engine.
    void SetUp() override { ASSERT_NE(e, nullptr); }
    void TearDown() override { TVX_FreeEngine(e); }

    // Uses EXPECT and not ASSERT because a fatal assertion can only stand in a function that
    // returns void. The hint is returned as a copy, so it stays valid when the next call compiles
    // over slot 0.
    std::string hintAfter(const char* source) {
        EXPECT_NE(TVX_Compile(e, 0, source), TVX_OK) << source;
        const char* hint = nullptr;
        EXPECT_EQ(TVX_GetErrorHint(e, &hint), TVX_OK);
        return textOr(hint);
    }

    TVX_Engine* e = TVX_NewEngine();
};

struct HintCase {
    const char* source;
    const char* hint;
};

TEST_F(ErrorHint, NamesThisLanguagesSpellingOrTheNearestNames) {
    // Three sorts of hint meet here: fixed advice for names and operators of other languages, near
    // names, and none. Names are matched without regard to case, and inside a template as well.
    // Near names cover a swapped pair, "mdi" for "mid", and may be two: "sinn" is one letter from
    // both "sign" and "sin". With two unknown names, as in "sinx(1) + Sqrtt(2)", the hint is for
    // the first.
    const HintCase cases[] = {
        {"tan(1)", "The tangent is tg(x)"},
        {"2 * TAN(x)", "The tangent is tg(x)"},
        {"pow(2, 3)", "The power is the operator ^: x^y"},
        {"floor(2.5)",
         "Rounding down is dnround(x); round(x) and upround(x) round to nearest and up"},
        {"ceil(2.5)",
         "Rounding up is upround(x); round(x) and dnround(x) round to nearest and down"},
        {"ln(2)", "The natural logarithm is log(x)"},
        {"log10(100)", "The logarithm to base 10 is log(x, 10)"},
        {"atan(1)", "The arc tangent is arctg(x)"},
        {"asin(1)", "The arc sine is arcsin(x)"},
        {"upper(\"a\")", "There is no change of letter case: texts keep theirs"},
        {"\"total [tan(x)]\"", "The tangent is tg(x)"},
        {"sqr(4)", "Did you mean 'sqrt'?"},
        {"rount(2.5)", "Did you mean 'round'?"},
        {"mdi(\"abc\", 1, 1)", "Did you mean 'mid'?"},
        {"sinn(1)", "Did you mean 'sign' or 'sin'?"},
        {"weekdays(now())", "Did you mean 'WeekDay'?"},
        {"foo(1)", ""},
        {"1 == 1", "Equality is a single =: a = b"},
        {"1 && 0", "The logical and is the word and: a and b"},
        {"1 || 0", "The logical or is the word or: a or b"},
        {"7 % 3", "There is no operator %: the remainder is mod(x, y)"},
        {"x ? 1 : 2", "There is no operator ?:, the choice is if(condition, value, otherwise)"},
        {"2 ** 3", "The power is the operator ^: x^y"},
        {"(1 + 2", ""},
        {"sinx(1) + Sqrtt(2)", "Did you mean 'sin'?"},
        {"12a", ""},
    };
    for (const HintCase& c : cases) EXPECT_EQ(hintAfter(c.source), c.hint) << c.source;
}

// The definitions in these tests need a callback, but no formula that calls it is calculated here.
void FC_CALL nothing(void*, int32_t, const TVX_Value* const*, TVX_Value* result) {
    TVX_SetEmpty(result);
}

// A name of a million letters is near no built-in name; only names of about its length are
// compared with it letter by letter.
TEST_F(ErrorHint, ALongUnknownNameHasNoNearName) {
    // The name has 1,000,002 letters and ends in "sin", yet a shared ending does not make it near.
    std::string call = std::string(1000000, 's') + "in(1)";
    EXPECT_EQ(hintAfter(call.c_str()), "");
}

TEST_F(ErrorHint, OffersTheHostsOwnNamesAndDeclaredNames) {
    // Exactly one argument is allowed, but "discont(1)" fails on its name, which is one letter
    // short.
    ASSERT_EQ(TVX_DefineFunction(e, "discount", 1, 1, nothing, nullptr), TVX_OK);
    EXPECT_EQ(hintAfter("discont(1)"), "Did you mean 'discount'?");
    // Without this switch "rat" would compile as a new input variable, and there would be no
    // failure to give a hint for.
    ASSERT_EQ(TVX_SetDeclaredNamesOnly(e, 1), TVX_OK);
    ASSERT_EQ(TVX_DeclareVariable(e, "rate"), TVX_OK);
    ASSERT_EQ(TVX_DeclareVariable(e, "net"), TVX_OK);
    EXPECT_EQ(hintAfter("net * rat"), "Did you mean 'rate'?");
    // "gross" is near neither "rate" nor "net", so the hint is empty although declared names
    // exist.
    EXPECT_EQ(hintAfter("gross * 2"), "");
}

TEST_F(ErrorHint, IsEmptyWithoutACompileMessageAndLastsUntilTheNextCompile) {
    const char* hint = nullptr;
    EXPECT_EQ(TVX_GetErrorHint(e, &hint), TVX_OK);
    EXPECT_STREQ(hint, "");
    ASSERT_NE(TVX_Compile(e, 0, "tan(1)"), TVX_OK);
    ASSERT_EQ(TVX_GetErrorHint(e, &hint), TVX_OK);
    const char* again = nullptr;
    ASSERT_EQ(TVX_GetErrorHint(e, &again), TVX_OK);
    // Both sides are const char*, so this compares addresses: asking twice must give the same text
    // in the same place, not an equal copy.
    EXPECT_EQ(hint, again);
    EXPECT_STREQ(hint, "The tangent is tg(x)");
    // The FC_ message is the same as ever; the hint is beside it.
    const char* message = nullptr;
    TVX_GetLastMessage(e, &message);
    EXPECT_STREQ(message, "Unknown function 'tan'");
    // A calculation's message has no hint.
    ASSERT_EQ(TVX_Compile(e, 1, "sqrt()"), TVX_OK);
    // The missing argument is found by the calculation, not by the compiler. A null result pointer
    // is accepted, and the error message of this call takes the place of the compile message.
    EXPECT_EQ(TVX_CalcNumber(e, 1, nullptr), TVX_RESULT_EMPTY);
    EXPECT_EQ(TVX_GetErrorHint(e, &hint), TVX_OK);
    // The call succeeded and set the pointer to an empty text; the old hint about the tangent is
    // gone.
    EXPECT_STREQ(hint, "");
    EXPECT_EQ(TVX_GetErrorHint(nullptr, &hint), TVX_NO_ENGINE);
    EXPECT_EQ(TVX_GetErrorHint(e, nullptr), TVX_OK);
}

// One answer of TVX_GetBuiltin, with the texts copied. The starting values are placeholders that
// remain where the call wrote nothing.
struct Entry {
    int32_t code = -99;
    int32_t kind = -1;
    std::string name;
    std::string arguments;
    std::string summary;
};

Entry builtinAt(TVX_Engine* e, int32_t index) {
    Entry entry;
    const char* name = nullptr;
    const char* arguments = nullptr;
    const char* summary = nullptr;
    entry.code = TVX_GetBuiltin(e, index, &entry.kind, &name, &arguments, &summary);
    // On any other code the three pointers may still be null, and textOr would put "<null>" into
    // the entry; this way the texts stay empty.
    if (entry.code == TVX_OK) {
        entry.name = textOr(name);
        entry.arguments = textOr(arguments);
        entry.summary = textOr(summary);
    }
    return entry;
}

// Every function listed is one a formula can call, every constant one it can read; functions
// come first, and the host's own names are not listed.
TEST(BuiltinListing, ListsEveryFunctionThenEveryConstantOnce) {
    TVX_Engine* e = TVX_NewEngine();
    ASSERT_NE(e, nullptr);
    // A minimum of 0 with a maximum of -1 means any number of arguments.
    ASSERT_EQ(TVX_DefineFunction(e, "hostOnly", 0, -1, nothing, nullptr), TVX_OK);
    ASSERT_EQ(TVX_DefineConstantNumber(e, "hostConstant", 2), TVX_OK);
    std::set<std::string> names;
    int32_t functions = 0;
    int32_t constants = 0;
    int32_t index = 0;
    // The step raises index before it reads, so when the loop ends index is the first position
    // past the list, which the check after the loop uses again.
    for (Entry entry = builtinAt(e, 0); entry.code == TVX_OK; entry = builtinAt(e, ++index)) {
        SCOPED_TRACE(entry.name);
        // insert reports false for a name already in the set, so a built-in listed twice fails
        // here.
        EXPECT_TRUE(names.insert(entry.name).second);
        EXPECT_FALSE(entry.summary.empty());
        if (entry.kind == TVX_BUILTIN_FUNCTION) {
            // As soon as one constant has been counted, any later function breaks the order.
            EXPECT_EQ(constants, 0) << "a function after the constants";
            ++functions;
            EXPECT_EQ(entry.arguments.front(), '(');
            EXPECT_EQ(entry.arguments.back(), ')');
            // A call may fail for its arguments, never for its name.
            std::string call = entry.name + entry.arguments;
            // Called with no arguments, many functions may be refused for their count; what must
            // not appear is the message for an unknown name.
            if (TVX_Compile(e, 0, (entry.name + "()").c_str()) != TVX_OK) {
                const char* message = nullptr;
                TVX_GetLastMessage(e, &message);
                EXPECT_EQ(std::string(message).find("Unknown function"), std::string::npos);
            }
        } else {
            ASSERT_EQ(entry.kind, TVX_BUILTIN_CONSTANT);
            ++constants;
            EXPECT_EQ(entry.arguments, "");
            ASSERT_EQ(TVX_Compile(e, 0, entry.name.c_str()), TVX_OK);
            // A name the compiler did not know as a constant would compile too, as an input
            // variable, and the table would then hold one entry.
            EXPECT_EQ(TVX_GetTableSize(e, 0), 0) << "read as an input variable";
        }
    }
    EXPECT_EQ(builtinAt(e, index).code, TVX_NOT_AN_ERROR);
    // These totals are exact: 58 functions and 8 constants fill indexes 0 to 65. Adding or
    // removing a built-in means changing them.
    EXPECT_EQ(functions, 58);
    EXPECT_EQ(constants, 8);
    EXPECT_EQ(names.count("hostOnly") + names.count("hostConstant"), 0u);
    EXPECT_EQ(names.count("MinDiv"), 1u);
    EXPECT_EQ(names.count("SecDay"), 1u);
    TVX_FreeEngine(e);
}

TEST(BuiltinListing, GivesTheGuidesSpellingAndAnswersBadCalls) {
    TVX_Engine* e = TVX_NewEngine();
    ASSERT_NE(e, nullptr);
    Entry mid;
    // The name starts empty, so the loop runs at least once. The assertion in the body ends the
    // test at the end of the list, so a missing "mid" cannot make it loop forever.
    for (int32_t i = 0; mid.name != "mid"; ++i) {
        mid = builtinAt(e, i);
        ASSERT_EQ(mid.code, TVX_OK);
    }
    EXPECT_EQ(mid.arguments, "(text, start, count)");
    EXPECT_EQ(mid.summary, "n bytes of a text from a position");
    Entry first = builtinAt(e, 0);
    EXPECT_EQ(first.name, "bool");
    EXPECT_EQ(TVX_GetBuiltin(e, 0, nullptr, nullptr, nullptr, nullptr), TVX_OK);
    // A negative index is a bad argument, while one past the end, such as 1000 below, gets the
    // code that also ends a walk through the list.
    EXPECT_EQ(TVX_GetBuiltin(e, -1, nullptr, nullptr, nullptr, nullptr), TVX_BAD_ARGUMENT);
    EXPECT_EQ(TVX_GetBuiltin(nullptr, 0, nullptr, nullptr, nullptr, nullptr), TVX_NO_ENGINE);
    // A known text in the output variable shows that a call past the end leaves it as it was.
    const char* untouched = "untouched";
    EXPECT_EQ(TVX_GetBuiltin(e, 1000, nullptr, &untouched, nullptr, nullptr), TVX_NOT_AN_ERROR);
    EXPECT_STREQ(untouched, "untouched");
    TVX_FreeEngine(e);
}

}  // namespace
