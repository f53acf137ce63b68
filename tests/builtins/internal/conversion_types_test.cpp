// Result types of conversion, calendar, text and format functions, and ownership of their texts.
#include <gtest/gtest.h>

#include <cstddef>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "builtins/engine_services.h"
#include "builtins/format.h"
#include "builtins/text.h"
#include "support/formula_fixture.h"
#include "support/internal_formula.h"
#include "support/time_zone.h"

namespace {

using tarvenix::DatumType;
using tarvenix_test::evaluate;

using tarvenix_test::expectTypes;
using tarvenix_test::TypeCase;

class ConversionTypesTest : public tarvenix_test::FormulaTest {
  protected:
    tarvenix_test::ScopedTimeZone zone_{tarvenix_test::kUtc};
};

TEST_F(ConversionTypesTest, ResultTypes) {
    // The now() rows carry nullptr because the clock's text differs from run to run. YearDay
    // counts from 0, so 29 July is 209 where %j in a format gives 210. An error value has type
    // Empty and its message as text, while string() turns that message into real Text. A mid that
    // starts past the end gives Text without characters, not Empty.
    const TypeCase cases[] = {
        {"bool(5)", tarvenix::Integer, "1"},
        {"int(2.9)", tarvenix::Integer, "2"},
        {"real(7)", tarvenix::Real, "7"},
        {R"(real("2.5kg"))", tarvenix::Real, "2.5"},
        {"string(42)", tarvenix::Text, "42"},
        {R"(string(date("abc")))", tarvenix::Text, "Invalid date or time"},
        {R"(time("2005/07/29 15:51:51"))", tarvenix::Time, "15:51:51"},
        {R"(date("2005/07/29 15:51:51"))", tarvenix::Date, "2005/07/29"},
        {R"(DateTime("2005/07/29"))", tarvenix::DateTime, "2005/07/29 00:00:00"},
        {"now()", tarvenix::DateTime, nullptr},
        {"now() + 60", tarvenix::DateTime, nullptr},
        {"IsEmpty(empty)", tarvenix::Integer, "1"},
        {"IsNumber(2.5)", tarvenix::Integer, "1"},
        {"IsTime(now())", tarvenix::Integer, "1"},
        {R"(year("2005/07/29"))", tarvenix::Integer, "2005"},
        {R"(YearDay("2005/07/29"))", tarvenix::Integer, "209"},
        {R"(year("abc"))", tarvenix::Empty, "Invalid date or time"},
        {"bool(empty)", tarvenix::Empty, "empty"},
        {R"(len("abc"))", tarvenix::Integer, "3"},
        {R"(pos("abc", "c"))", tarvenix::Integer, "2"},
        {R"(left("abc", 2))", tarvenix::Text, "ab"},
        {R"(mid("abc", 5, 1))", tarvenix::Text, ""},
        {R"(format("%d", 5))", tarvenix::Text, "5"},
        {R"(format("%Y", "2005/07/29"))", tarvenix::Text, "2005"},
    };
    expectTypes(cases);
}

// A format that selects no class or fails a check gives back the value with its own type.
TEST_F(ConversionTypesTest, FormatGivesBackTheValueUnformatted) {
    // Subtracting 2e9 from 1122595200, the seconds of that date, gives a negative number and so no
    // moment. The subtraction has already made it a DateTime, and that type comes back.
    const TypeCase cases[] = {
        {R"(format("%d items", 5))", tarvenix::Integer, "5"},
        {R"(format("", 2.5))", tarvenix::Real, "2.5"},
        {R"(format("%s%d", 5))", tarvenix::Integer, "5"},
        {R"(format("%d%%", 50))", tarvenix::Integer, "50"},
        {R"(format("%999999999d", 5))", tarvenix::Integer, "5"},
        {R"(format("%Y", "abc"))", tarvenix::Text, "abc"},
        {R"(format("%Y", date("2005/07/29") - 2e9))", tarvenix::DateTime, nullptr},
        {R"(format("%eT", date("2005/07/29")))", tarvenix::Date, "2005/07/29"},
    };
    expectTypes(cases);
}

// Calls a built-in on hand-made registers, so that the argument can be destroyed afterwards: a
// result that borrowed from it, or from the engine's buffer, would then read freed memory.
class OwnedResultTest : public tarvenix_test::FormulaTest {
  protected:
    // Returns a reference to result_, which the next call overwrites, so a caller must finish its
    // checks first.
    tarvenix::Datum& call(tarvenix::BuiltinCall builtin, std::vector<const char*> texts) {
        // The vector gets its full size before addresses of its elements are taken below; growing
        // it later would leave those pointers dangling.
        arguments_.assign(texts.size(), tarvenix::Datum());
        for (std::size_t i = 0; i < texts.size(); ++i) {
            std::size_t size = std::strlen(texts[i]) + 1;
            // The block is handed to takeText and not freed here. The size includes the
            // terminating zero.
            char* copy = static_cast<char*>(std::malloc(size));
            std::memcpy(copy, texts[i], size);
            arguments_[i].takeText(copy);
        }
        // Two words more than there are arguments: the result register comes first, and a null
        // register ends the list.
        std::vector<tarvenix::CodeWord> v(texts.size() + 2);
        v[0].reg = &result_;
        for (std::size_t i = 0; i < texts.size(); ++i) v[i + 1].reg = &arguments_[i];
        v.back().reg = nullptr;
        builtin(v.data(), tarvenix::engine->context);
        // Both steps must follow the built-in, which still reads its arguments, and precede the
        // return, so that the checks see the result with its sources gone.
        arguments_.clear();
        tarvenix::engine->buffer.reset();
        return result_;
    }

    // Shared by the successive calls of a test, so a built-in also has to replace the owned text
    // left by the row before.
    tarvenix::Datum result_;
    std::vector<tarvenix::Datum> arguments_;
};

TEST_F(OwnedResultTest, TextResultsOwnTheirCharacters) {
    struct Case {
        tarvenix::BuiltinCall builtin;
        std::vector<const char*> arguments;
        const char* expected;
    };
    // Numbers are passed as texts too, so the built-ins convert them. Taking 6 of 6 characters
    // gives the whole argument, where borrowing it would be easiest to miss. Positions count from
    // 0: start 1 with length 3 in "abcdef" is "bcd". The "%s" row needs an owned copy even though
    // the text is unchanged.
    const Case cases[] = {
        {tarvenix::builtinLeft, {"abcdef", "6"}, "abcdef"},
        {tarvenix::builtinRight, {"abcdef", "2"}, "ef"},
        {tarvenix::builtinMid, {"abcdef", "1", "3"}, "bcd"},
        {tarvenix::builtinMid, {"abcdef", "9", "3"}, ""},
        {tarvenix::builtinFormat, {"%d", "42"}, "42"},
        {tarvenix::builtinFormat, {"%Y", "2005/07/29"}, "2005"},
        {tarvenix::builtinFormat, {"%s", "kept"}, "kept"},
    };
    for (const Case& c : cases) {
        tarvenix::Datum& value = call(c.builtin, c.arguments);
        EXPECT_EQ(value.type(), tarvenix::Text) << c.expected;
        // Checked besides the characters, because freed memory may still happen to hold the
        // expected text.
        EXPECT_TRUE(value.owned()) << c.expected;
        EXPECT_STREQ(value.asText(), c.expected);
    }
}

}  // namespace
