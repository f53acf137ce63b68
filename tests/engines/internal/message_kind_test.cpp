// Message kinds: every row of the library's message table reaches the host with its kind, has a
// code of its own in the engine header and in the language guide, and no message is given from
// outside the table.
#include <gtest/gtest.h>

#include <cctype>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <map>
#include <set>
#include <sstream>
#include <string>

#include "compiler/hints.h"
#include "tarvenix_engine.h"
#include "values/messages.h"

namespace {

using tarvenix::kMessageCount;
using tarvenix::kMessages;

// A file that cannot be opened gives an empty string and no failure here, so each test that reads
// one also checks for something it must contain.
std::string fileText(const std::string& path) {
    std::ifstream in(std::string(TARVENIX_SOURCE_DIR) + "/" + path);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
}

// The codes the header declares, "TVX_MSG_NAME = 101", by name.
std::map<std::string, int32_t> declaredKinds() {
    const std::string header = fileText("include/tarvenix_engine.h");
    std::map<std::string, int32_t> kinds;
    for (std::size_t at = header.find("TVX_MSG_"); at != std::string::npos;
         at = header.find("TVX_MSG_", at + 1)) {
        std::size_t end = header.find_first_not_of("ABCDEFGHIJKLMNOPQRSTUVWXYZ_0123456789", at);
        // Only a name followed by exactly " = " counts as declared. A mention in a comment, or a
        // name used as another's prefix, is passed over.
        if (header.compare(end, 3, " = ") != 0) continue;
        // std::stoi stops at the first character that is no digit, so "101, ..." gives 101 and the
        // rest of the header does no harm.
        kinds[header.substr(at, end - at)] = std::stoi(header.substr(end + 3));
    }
    return kinds;
}

// Whether text is format with its "%s", if it has one, replaced by some piece.
bool madeFrom(const std::string& format, const std::string& text) {
    std::size_t mark = format.find("%s");
    if (mark == std::string::npos) return text == format;
    std::string prefix = format.substr(0, mark);
    std::string suffix = format.substr(mark + 2);
    // The length check comes first because prefix and suffix may not share characters: for
    // "ab%sba" the text "aba" starts and ends correctly but is shorter than the 4 fixed
    // characters. It also keeps the subtraction below from wrapping round. An empty piece is
    // accepted.
    return text.size() >= prefix.size() + suffix.size() && text.rfind(prefix, 0) == 0 &&
           text.compare(text.size() - suffix.size(), suffix.size(), suffix) == 0;
}

// What makes an engine give one message: compile it, then calculate it when it compiles.
struct KindCase {
    int32_t kind;
    // Runs against a new engine and must leave the expected message as the engine's last one,
    // since the kind is read straight afterwards.
    std::function<void(TVX_Engine*)> give;
};

// A failed compile returns at once so that its own message stays the last one; calculating the
// slot would put another in its place. The calculated text is ignored, as the caller asks the
// engine for the kind.
void compileAndCalculate(TVX_Engine* e, const std::string& source) {
    if (TVX_Compile(e, 0, source.c_str()) != TVX_OK) return;
    const char* text = nullptr;
    TVX_CalcString(e, 0, &text);
}

// The source is captured by value because the function lives on in kCases, long after the argument
// is gone.
std::function<void(TVX_Engine*)> formula(std::string source) {
    return [source](TVX_Engine* e) { compileAndCalculate(e, source); };
}

// The first parameter is the pointer handed to TVX_DefineFunction, here the text to fail with. An
// empty text is expected to come back as TVX_MSG_HOST_FAILED, any other as TVX_MSG_HOST_MESSAGE.
void FC_CALL failWith(void* message, int32_t, const TVX_Value* const*, TVX_Value* result) {
    TVX_SetError(result, static_cast<const char*>(message));
}

// Only the pointer to the message is kept, so it must outlive the case; string literals do.
// "fails" takes no argument or one, so "fails()" compiles and reaches failWith, while "fails(1,
// 2)" is refused for its count. The cast only fits the void* parameter, as failWith does not write
// through it.
std::function<void(TVX_Engine*)> hostFailing(const char* message, std::string source) {
    return [message, source](TVX_Engine* e) {
        ASSERT_EQ(TVX_DefineFunction(e, "fails", 0, 1, failWith, const_cast<char*>(message)), 0);
        compileAndCalculate(e, source);
    };
}

// "abcdefgh" doubled count times by a local.
std::string doublings(int count) {
    // The final length is 8 * 2^count: 10 doublings give 8192 characters, 22 give 33554432. The
    // source stays short, so it is the calculation that meets the limit.
    std::string text = "a := \"abcdefgh\", ";
    for (int i = 0; i < count; ++i) text += "a := a & a, ";
    return text + "len(a)";
}

// One call with count negated arguments: pending(3) is "max(-x,-x,-x)".
std::string pending(int count) {
    std::string text = "max(";
    for (int i = 0; i < count; ++i) text += i == 0 ? "-x" : ",-x";
    return text + ")";
}

// A kind may have several cases. A new row in the message table needs a case here or an entry in
// kWithoutFormula, or the first test fails.
const KindCase kCases[] = {
    {TVX_MSG_SYNTAX_ERROR, formula("12a")},
    {TVX_MSG_NOT_AN_EXPRESSION, formula("max(1,,2)")},
    {TVX_MSG_NOT_AN_EXPRESSION, formula("")},  // how a host gives a slot back
    {TVX_MSG_NOT_UNARY, formula("*2")},
    {TVX_MSG_NOT_BINARY, formula("a not b")},
    {TVX_MSG_NOT_CHAINABLE, formula("2^3^2")},
    {TVX_MSG_TERMS_EXPECTED, formula("a--b")},
    {TVX_MSG_TERM_EXPECTED, formula("2+")},
    {TVX_MSG_UNKNOWN_FUNCTION, formula("foo(1)")},
    {TVX_MSG_INCORRECT_FUNCTION_NAME, formula("2(3)")},
    {TVX_MSG_MISSING_CLOSE_BRACKET, formula("(1+2")},
    {TVX_MSG_MISSING_OPEN_BRACKET, formula("1 + 2)")},
    {TVX_MSG_UNKNOWN_TERM, formula("a b")},
    {TVX_MSG_NOT_ASSIGNABLE, formula("3 := 4")},
    {TVX_MSG_NESTED_TOO_DEEPLY, formula(std::string(100001, '(') + "1" + std::string(100001, ')'))},
    {TVX_MSG_TOO_COMPLEX, formula(pending((1 << 21) - 2))},
    {TVX_MSG_WRONG_ARGUMENT_COUNT, hostFailing("", "fails(1, 2)")},
    {TVX_MSG_UNDECLARED_NAME,
     [](TVX_Engine* e) {
         // Set before the compile, which is where the undeclared y is to be refused.
         TVX_SetDeclaredNamesOnly(e, 1);
         compileAndCalculate(e, "y + 1");
     }},
    {TVX_MSG_MISSING_ARGUMENT, formula("sqrt()")},
    {TVX_MSG_POS_ARGUMENTS, formula("pos()")},
    {TVX_MSG_INVALID_DATE_OR_TIME, formula("year(\"abc\")")},
    {TVX_MSG_NOT_COMPILED,
     [](TVX_Engine* e) {
         // The failed compile is wanted here and its result ignored: calculating the slot must
         // replace the syntax message with the one for a slot that holds no formula.
         TVX_Compile(e, 0, "1 +");
         TVX_CalcNumber(e, 0, nullptr);
     }},
    {TVX_MSG_HOST_FAILED, hostFailing("", "fails()")},
    {TVX_MSG_TEXT_TOO_LONG, formula(doublings(22))},
    {TVX_MSG_OVER_BUDGET,
     [](TVX_Engine* e) {
         // The limit of 4096 is below the 8192 characters that ten doublings reach.
         ASSERT_EQ(TVX_SetMemoryLimit(e, 4096), TVX_OK);
         compileAndCalculate(e, doublings(10));
     }},
    {TVX_MSG_HOST_ARGUMENT_COUNT,
     [](TVX_Engine* e) {
         // The call compiles while "fails" takes no argument, then the function is defined anew to
         // need one. The mismatch can thus only show on calculation; with the new definition in
         // place first, the compile itself would refuse the call.
         ASSERT_EQ(TVX_DefineFunction(e, "fails", 0, 0, failWith, nullptr), 0);
         ASSERT_EQ(TVX_Compile(e, 0, "fails()"), 0);
         ASSERT_EQ(TVX_DefineFunction(e, "fails", 1, 1, failWith, nullptr), 0);
         const char* text = nullptr;
         TVX_CalcString(e, 0, &text);
     }},
    {TVX_MSG_HOST_MESSAGE, hostFailing("Rate table not loaded", "fails()")},
    // A host's own text is the host's message even where it reads as one of the library's.
    {TVX_MSG_HOST_MESSAGE, hostFailing("Missing function argument", "fails()")},
};

// Messages that no formula can bring about: those of a library without memory, and those of
// faults that the library's own checks rule out. Their kinds are read from the text's address,
// as for every other message.
const std::set<int32_t> kWithoutFormula = {TVX_MSG_UNCLASSIFIED, TVX_MSG_RUNTIME_ERROR,
                                           TVX_MSG_INVALID_PSEUDOCODE};

TEST(MessageKinds, EveryMessageReachesTheHostWithItsKind) {
    std::set<int32_t> reached;
    for (const KindCase& c : kCases) {
        SCOPED_TRACE(c.kind);
        // Each case gets an engine of its own, so a memory limit, a defined function or an old
        // message cannot leak into the next.
        TVX_Engine* e = TVX_NewEngine();
        ASSERT_NE(e, nullptr);
        c.give(e);
        EXPECT_EQ(TVX_GetMessageKind(e), c.kind);
        const char* text = nullptr;
        TVX_GetLastMessage(e, &text);
        // A host's own message has no row, so there is no format to hold its text against and only
        // the kind is checked.
        if (const tarvenix::MessageRow* row = tarvenix::messageRow(c.kind)) {
            EXPECT_TRUE(madeFrom(row->text, text))
                << std::string(text).substr(0, 80) << " is not made from " << row->text;
        }
        reached.insert(c.kind);
        TVX_FreeEngine(e);
    }
    for (int32_t i = 0; i < kMessageCount; ++i) {
        const tarvenix::MessageRow& row = kMessages[i];
        if (kWithoutFormula.count(row.kind) != 0) {
            // The row's own pointer is passed, not a copy, because the kind goes by the address
            // and not by the letters.
            EXPECT_EQ(tarvenix::kindOfMessage(row.text), row.kind) << row.text;
        } else {
            EXPECT_EQ(reached.count(row.kind), 1u) << "no case gives \"" << row.text << "\"";
        }
    }
}

TEST(MessageKinds, ASuccessOrAnEmptyResultHasNoKind) {
    TVX_Engine* e = TVX_NewEngine();
    ASSERT_NE(e, nullptr);
    EXPECT_EQ(TVX_GetMessageKind(e), TVX_MSG_NONE);
    TVX_Compile(e, 0, "foo(1)");
    EXPECT_EQ(TVX_GetMessageKind(e), TVX_MSG_UNKNOWN_FUNCTION);
    // Compiles although the argument is missing, which clears the kind of the failure before it;
    // the missing argument shows only when the slot is calculated.
    TVX_Compile(e, 1, "sqrt()");
    EXPECT_EQ(TVX_GetMessageKind(e), TVX_MSG_NONE);
    TVX_CalcNumber(e, 1, nullptr);
    EXPECT_EQ(TVX_GetMessageKind(e), TVX_MSG_MISSING_ARGUMENT);
    TVX_Compile(e, 4, "year(\"abc\")");
    const TVX_Value* value = nullptr;
    // An empty result can still carry a kind: the result code says empty, the kind says why.
    EXPECT_EQ(TVX_CalcValue(e, 4, &value), TVX_RESULT_EMPTY);
    EXPECT_EQ(TVX_GetMessageKind(e), TVX_MSG_INVALID_DATE_OR_TIME);
    // The plain empty value is no error; a numeric result calculated by the fast road neither.
    TVX_Compile(e, 2, "empty");
    TVX_CalcNumber(e, 2, nullptr);
    EXPECT_EQ(TVX_GetMessageKind(e), TVX_MSG_NONE);
    TVX_CalcNumber(e, 1, nullptr);
    TVX_Compile(e, 3, "2 * 3");
    double result = 0;
    EXPECT_EQ(TVX_CalcNumber(e, 3, &result), TVX_OK);
    EXPECT_EQ(TVX_GetMessageKind(e), TVX_MSG_NONE);
    EXPECT_EQ(TVX_GetMessageKind(nullptr), TVX_NO_ENGINE);
    TVX_FreeEngine(e);
}

// The table and the header are compared in both directions, so neither a row without a code nor a
// code without a row gets through.
TEST(MessageKinds, EachKindHasOneRowAndTheHeaderNamesEveryKind) {
    std::set<int32_t> kinds;
    for (int32_t i = 0; i < kMessageCount; ++i) {
        EXPECT_TRUE(kinds.insert(kMessages[i].kind).second) << kMessages[i].text;
        bool named = std::string(kMessages[i].text).find("%s") != std::string::npos;
        // Every message that names a piece is a compile message.
        if (named) {
            EXPECT_TRUE(tarvenix::isCompileKind(kMessages[i].kind)) << kMessages[i].text;
        }
    }
    const std::map<std::string, int32_t> declared = declaredKinds();
    std::set<int32_t> values;
    for (const auto& [name, value] : declared) {
        EXPECT_TRUE(values.insert(value).second) << name << " repeats a code";
        // Two codes stand for no text of the library: no message at all, and a text that the host
        // supplies.
        bool rowless = value == TVX_MSG_NONE || value == TVX_MSG_HOST_MESSAGE;
        EXPECT_EQ(kinds.count(value), rowless ? 0u : 1u) << name << " has no message";
    }
    // One name known to be declared shows that the header was found and read; with an empty map
    // the loop above would pass without checking anything.
    EXPECT_EQ(declared.count("TVX_MSG_UNKNOWN_FUNCTION"), 1u);
    for (int32_t kind : kinds) EXPECT_EQ(values.count(kind), 1u) << kind;
}

// The guide's message tables: each message in its quotes, then its code.
TEST(MessageKinds, TheLanguageGuideNamesTheCodeOfEachMessage) {
    const std::string guide = fileText("docs/language.md");
    ASSERT_FALSE(guide.empty());
    std::map<int32_t, std::string> names;
    // Turned round to look names up by code. Two names with one code would lose one here, which
    // the test above rules out.
    for (const auto& [name, value] : declaredKinds()) names[value] = name;
    for (int32_t i = 0; i < kMessageCount; ++i) {
        // The match is exact, spaces included, and a "%s" stands in the guide as it does in the
        // table. A kind that the header lacks gives an empty name, so its row is not found.
        std::string row =
            std::string("| \"") + kMessages[i].text + "\" | `" + names[kMessages[i].kind] + "` |";
        EXPECT_NE(guide.find(row), std::string::npos) << "the guide lacks the row " << row;
    }
}

// Only the table's names are given as messages: a text written where it is given would have no
// kind of its own.
TEST(MessageKinds, TheLibraryGivesOnlyMessagesOfTheTable) {
    std::set<std::string> names;
    for (int32_t i = 0; i < kMessageCount; ++i) names.insert(kMessages[i].name);
    // The open bracket belongs to the search text, so "named(" does not also match "namedRange(".
    const char* const givers[] = {"setError(", "CError(", "named(", "namedRange("};
    int32_t uses = 0;
    namespace fs = std::filesystem;
    for (const auto& entry :
         fs::recursive_directory_iterator(std::string(TARVENIX_SOURCE_DIR) + "/library")) {
        std::string extension = entry.path().extension().string();
        if (extension != ".cpp" && extension != ".h") continue;
        std::ifstream in(entry.path());
        std::stringstream text;
        text << in.rdbuf();
        const std::string source = text.str();
        for (const char* giver : givers) {
            for (std::size_t at = source.find(giver); at != std::string::npos;
                 at = source.find(giver, at + 1)) {
                // The match must start an identifier: "renamed(" contains "named(" but is another
                // function.
                bool whole =
                    at == 0 || !(std::isalnum(static_cast<unsigned char>(source[at - 1])) ||
                                 source[at - 1] == '_');
                // Spaces and line ends are skipped, so an argument wrapped onto the next line is
                // still seen.
                std::size_t from = source.find_first_not_of(" \n", at + std::strlen(giver));
                if (!whole || from == std::string::npos) continue;
                EXPECT_NE(source[from], '"')
                    << entry.path() << ": a message text outside the table";
                // Only a k followed by a capital is taken for a message constant. Parameters in a
                // declaration, variables and nested calls are passed over.
                bool constant = source[from] == 'k' &&
                                std::isupper(static_cast<unsigned char>(source[from + 1]));
                if (!constant) continue;
                std::size_t end = source.find_first_of(",) ", from);
                std::string argument = source.substr(from, end - from);
                EXPECT_EQ(names.count(argument), 1u)
                    << entry.path() << ": " << argument << " is no row of the message table";
                ++uses;
            }
        }
    }
    // Guards against a scan that finds nothing, as after a renamed giver or a moved directory,
    // which would otherwise pass. It asks for more uses than the table has rows.
    EXPECT_GT(uses, kMessageCount);
}

}  // namespace
