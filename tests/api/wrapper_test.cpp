// The C++ layer: engine guard, expressions by name and id, results as values, exceptions and
// result objects, integers of every type, variables read back, and slots given back.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <limits>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>
#include <tuple>
#include <type_traits>
#include <utility>
#include <vector>

#include "support/memory_report.h"
#include "tarvenix.hpp"

namespace {

// Whether e.set(var, value) compiles for a value of type T.
template <typename T, typename = void>
constexpr bool canSet = false;
// This form is chosen when the call to set is well formed for T; otherwise the substitution fails
// quietly and the false above stands. The call sits inside decltype, so it is not run and needs no
// engine.
template <typename T>
constexpr bool canSet<
    T, std::void_t<decltype(std::declval<tarvenix::Expression&>().set(0, std::declval<T>()))>> =
    true;

// These checks run while compiling, so an overload that goes missing or turns ambiguous stops the
// build instead of failing a test.
static_assert(canSet<long> && canSet<std::size_t> && canSet<int64_t> && canSet<uint64_t> &&
                  canSet<short> && canSet<unsigned char> && canSet<bool>,
              "every integer type is taken, none is ambiguous");
static_assert(canSet<double> && canSet<float> && canSet<long double> && canSet<std::string> &&
              canSet<const char*> && canSet<std::string_view>);
// Character types are integral in C++, so set has to shut them out on purpose. Otherwise '7' would
// be stored as its character code, 55 in ASCII, and not as 7.
static_assert(!canSet<char> && !canSet<char16_t> && !canSet<wchar_t>, "a letter is no number");

class WrapperTest : public ::testing::Test {
  protected:
    // As a fixture member the guard is made before the test body and destroyed after the body's
    // locals, so the expressions of a test give their slots back while the engine still runs.
    tarvenix::EngineGuard engine;
};

TEST_F(WrapperTest, CompilesSetsAndCalculatesInEveryForm) {
    tarvenix::Expression e("a * b + 1");
    EXPECT_EQ(e.variableCount(), 2);
    EXPECT_EQ(e.variableName(1), "b");
    EXPECT_EQ(e.findVariable("A"), 0);
    EXPECT_EQ(e.findVariable("c"), std::nullopt);
    e.set("a", 2.5);
    e.set(1, 4);
    // With a = 2.5, set by name, and b = 4, set by id, the result is 2.5 * 4 + 1 = 11.
    EXPECT_EQ(e.number(), 11.0);
    EXPECT_EQ(e.integer(), 11);
    EXPECT_EQ(e.text(), "11");
    EXPECT_EQ(e.source(), "a * b + 1");
    EXPECT_NE(e.listing().find("RET R"), std::string::npos);
}

TEST_F(WrapperTest, TextsSetThroughTheLayerAreKeptForTheLibrary) {
    tarvenix::Expression e("s & \"!\"");
    {
        std::string temporary = "hello";
        e.set("s", temporary);
        // Overwriting the string while its block is still open makes a kept pointer show up as a
        // wrong text, without reading freed memory.
        temporary = "overwritten";
    }
    EXPECT_EQ(e.text(), "hello!");
    e.set("s", "again");
    EXPECT_EQ(e.text(), "again!");
    {
        std::string backing = "viewed";
        // The view covers "view" out of "viewed" and has no terminating zero of its own. Handing
        // its data pointer straight on would give "viewed!" below, so the layer has to respect the
        // length.
        e.set(0, std::string_view(backing).substr(0, 4));
        backing = "overwritten";
    }
    EXPECT_EQ(e.text(), "view!");
}

TEST_F(WrapperTest, ExpressionsTakeTheirOwnSlots) {
    tarvenix::Expression first("1");
    tarvenix::Expression second("2");
    EXPECT_NE(first.id(), second.id());
    EXPECT_EQ(first.integer(), 1);
    EXPECT_EQ(second.integer(), 2);
}

TEST_F(WrapperTest, FailuresThrowWithCodeAndMessage) {
    try {
        tarvenix::Expression bad("1 +");
        FAIL() << "no exception";
    } catch (const tarvenix::Error& error) {
        EXPECT_EQ(error.code(), FC_COMPILE_FAILED);
        EXPECT_STREQ(error.what(), "A term expected after operation sign '+'");
    }
    tarvenix::Expression e("x");
    try {
        e.set("y", 1);
        FAIL() << "no exception";
    } catch (const tarvenix::Error& error) {
        EXPECT_EQ(error.code(), FC_UNKNOWN_VAR);
    }
    // The formula compiles and the call is valid, but x was not set. An empty result is thrown as
    // an error too; the try forms are there for callers who expect one.
    EXPECT_THROW(e.number(), tarvenix::Error) << "x is empty";
    EXPECT_THROW(tarvenix::Expression(-1, "1"), tarvenix::Error);
}

TEST_F(WrapperTest, ResultObjectsTellEmptyFromError) {
    tarvenix::Expression empty("x");
    tarvenix::Result<double> r = empty.tryNumber();
    EXPECT_FALSE(r);
    EXPECT_EQ(r.code, FC_RESULT_EMPTY);
    EXPECT_EQ(r.message, "");
    // A missing argument does not stop the compile; it comes out when the formula is calculated.
    // The code is then FC_RESULT_EMPTY, the same as for an empty result, so the message is what
    // tells the two apart.
    tarvenix::Expression failing("sqrt()");
    tarvenix::Result<std::string> t = failing.tryText();
    EXPECT_EQ(t.code, FC_RESULT_EMPTY);
    EXPECT_EQ(t.message, "Missing function argument");
    EXPECT_EQ(t.value, "");
    tarvenix::Expression fine("2^10");
    tarvenix::Result<int32_t> i = fine.tryInteger();
    EXPECT_TRUE(i.ok());
    EXPECT_EQ(i.value, 1024);
}

TEST_F(WrapperTest, EveryIntegerTypeSetsTheSameInteger) {
    tarvenix::Expression e("n * 2");
    auto setAndRead = [&e](auto value) {
        SCOPED_TRACE(std::to_string(value));
        e.set("n", value);
        EXPECT_EQ(e.getInteger("n"), static_cast<int32_t>(value));
        EXPECT_EQ(e.tryGetNumber(0).value, static_cast<double>(value));
        // The comparison is made in double because the largest value here, 2147483647, doubles to
        // 4294967294, which no longer fits 32 bits.
        EXPECT_EQ(e.number(), 2.0 * static_cast<double>(value));
    };
    // The fold over the comma operator calls setAndRead once per tuple element, from left to
    // right, with the element's own type. The list includes both ends of the 32-bit range, and
    // true, which counts as 1.
    std::apply([&](auto... value) { (setAndRead(value), ...); },
               std::make_tuple(int8_t{-8}, uint8_t{200}, int16_t{-300}, uint16_t{60000}, -5, 7u,
                               -123456L, 123456UL, -9LL, 9ULL, std::size_t{42}, std::ptrdiff_t{-42},
                               int64_t{-2147483647 - 1}, uint32_t{2147483647}, true));
}

TEST_F(WrapperTest, AnIntegerBeyond32BitsThrowsAndSetsNothing) {
    tarvenix::Expression e("n");
    e.set("n", 5);
    // The limit is widened to 64 bits before the step beyond it, as the subtraction would overflow
    // in 32 bits.
    const int64_t below = int64_t{std::numeric_limits<int32_t>::min()} - 1;
    const int64_t above = int64_t{std::numeric_limits<int32_t>::max()} + 1;
    EXPECT_THROW(e.set("n", below), std::out_of_range);
    EXPECT_THROW(e.set("n", above), std::out_of_range);
    // Cut down to 32 bits, this value would become -2147483648 and the largest uint64_t in the
    // next line -1. Both would look like valid integers, so the range must be checked before
    // narrowing.
    EXPECT_THROW(e.set(0, uint32_t{2147483648u}), std::out_of_range);
    EXPECT_THROW(e.set(0, std::numeric_limits<uint64_t>::max()), std::out_of_range);
    EXPECT_THROW(e.set(0, std::numeric_limits<int64_t>::min()), std::out_of_range);
    EXPECT_EQ(e.getInteger("n"), 5);
    e.set("n", double(above));  // the way to hand over a larger number
    EXPECT_EQ(e.number(), 2147483648.0);
}

TEST_F(WrapperTest, VariablesAreReadBackInEveryForm) {
    tarvenix::Expression e("a & b & c & d");
    e.set("a", 2.5);
    e.set("b", int64_t{-7});
    // The name is given in upper case but reaches the same variable that is read as "c" below.
    e.set("C", "12kg");
    EXPECT_EQ(e.getNumber("a"), 2.5);
    EXPECT_EQ(e.getInteger("a"), 2);
    EXPECT_EQ(e.getText("a"), "2.5");
    EXPECT_EQ(e.getNumber(1), -7.0);
    EXPECT_EQ(e.getText("b"), "-7");
    EXPECT_EQ(e.getText("c"), "12kg");
    EXPECT_EQ(e.getNumber("c"), 12.0);

    // Nothing was set for d. The try form reports that through its code and a zero value, where
    // getInteger below throws.
    tarvenix::Result<double> unset = e.tryGetNumber("d");
    EXPECT_FALSE(unset);
    EXPECT_EQ(unset.code, FC_VALUE_EMPTY);
    EXPECT_EQ(unset.value, 0.0);
    EXPECT_EQ(e.tryGetText(3).value, "");
    try {
        e.getInteger("d");
        FAIL() << "no exception";
    } catch (const tarvenix::Error& error) {
        EXPECT_EQ(error.code(), FC_VALUE_EMPTY);
    }
    struct Bad {
        const char* what;
        int32_t code;
        std::function<void()> read;
    };
    // A wrong name or id is a mistake in the call, not an empty value, so it throws from the try
    // forms as well. Id 4 is the first past a, b, c and d, which have 0 to 3.
    const Bad bad[] = {
        {"unknown name", FC_UNKNOWN_VAR, [&e] { e.getNumber("z"); }},
        {"variable id past the table", FC_BAD_VAR_ID, [&e] { e.tryGetText(4); }},
        {"negative variable id", FC_BAD_VAR_ID, [&e] { e.tryGetInteger(-1); }},
    };
    for (const Bad& b : bad) {
        try {
            b.read();
            ADD_FAILURE() << b.what << ": no exception";
        } catch (const tarvenix::Error& error) {
            EXPECT_EQ(error.code(), b.code) << b.what;
        }
    }
}

TEST_F(WrapperTest, AnExpressionGivesItsSlotBackWhenItGoes) {
    int32_t id = -1;
    {
        tarvenix::Expression e("x + 1");
        id = e.id();
        EXPECT_NE(FC_GetFreeExprID(), id);
    }
    EXPECT_EQ(FC_GetFreeExprID(), id);
    const char* source = nullptr;
    // The slot given back still exists in the engine: its source reads as an empty text and
    // calculating it gives an empty result, not FC_BAD_EXPR_ID.
    ASSERT_EQ(FC_GetSource(id, &source), FC_OK);
    EXPECT_STREQ(source, "");
    double value = 1.0;
    EXPECT_EQ(FC_CalcNumber(id, &value), FC_RESULT_EMPTY) << "the slot is no longer compiled";
}

// Temporaries made one after the other reuse one slot: neither the slots nor the memory grow.
TEST_F(WrapperTest, TemporariesInALoopHoldNoMemory) {
    auto temporaries = [](int n) {
        for (int i = 0; i < n; ++i) {
            tarvenix::Expression e("x + 1");
            e.set("x", i);
            EXPECT_EQ(e.integer(), i + 1);
        }
    };
    // A first short run lets the slot and whatever stays allocated come into being before the
    // counts are taken, so the thousand rounds after it must add nothing.
    temporaries(10);
    const int32_t free = FC_GetFreeExprID();
    tarvenix_test::Counts before = tarvenix_test::memoryCounts();
    temporaries(1000);
    EXPECT_EQ(FC_GetFreeExprID(), free);
    EXPECT_EQ(tarvenix_test::memoryCounts(), before);
}

TEST_F(WrapperTest, AMovedExpressionKeepsOneOwnerOfItsSlot) {
    std::vector<tarvenix::Expression> kept;
    for (int i = 0; i < 3; ++i) kept.emplace_back(std::to_string(i) + " * x");  // moves on growth
    for (int i = 0; i < 3; ++i) {
        kept[static_cast<std::size_t>(i)].set("x", 10);
        EXPECT_EQ(kept[static_cast<std::size_t>(i)].integer(), i * 10);
    }
    const int32_t first = kept[0].id();
    const int32_t last = kept[2].id();
    // The target held a slot of its own, which has to be released before it takes over the other;
    // without that, slot `first` would stay occupied.
    kept[0] = std::move(kept[2]);  // slot `first` goes back, `last` changes hands
    EXPECT_EQ(kept[0].id(), last);
    EXPECT_EQ(kept[0].integer(), 20);
    EXPECT_EQ(FC_GetFreeExprID(), first);
    // If the moved-from object still held the id, destroying it would clear the slot kept[0] now
    // uses, and the 20 below would be lost.
    kept.pop_back();  // the moved-from object owns nothing
    EXPECT_EQ(kept[0].integer(), 20);
    kept.clear();
    EXPECT_EQ(FC_GetFreeExprID(), std::min(first, last));
}

TEST(WrapperEngine, AnExpressionOutlivingItsEngineGoesQuietly) {
    // The optional stands outside the guard's block, so the expression can be destroyed at a
    // chosen moment after the engine has ended.
    std::optional<tarvenix::Expression> kept;
    {
        tarvenix::EngineGuard engine;
        kept.emplace("1");
    }
    kept.reset();
    EXPECT_EQ(FC_GetFreeExprID(), FC_NO_ENGINE) << "no engine was started again";
}

TEST(WrapperEngine, NestedGuardsShareOneEngine) {
    {
        tarvenix::EngineGuard outer;
        {
            tarvenix::EngineGuard inner;
            tarvenix::Expression e("7");
            EXPECT_EQ(e.integer(), 7);
        }
        // FC_GetFreeExprID serves as the probe for a running engine: it gives an id of 0 or more
        // while there is one, and FC_NO_ENGINE after the last guard has gone.
        EXPECT_GE(FC_GetFreeExprID(), 0) << "still running";
    }
    EXPECT_EQ(FC_GetFreeExprID(), FC_NO_ENGINE);
}

}  // namespace
