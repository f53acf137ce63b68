// The C++ layer: engine guard, expressions by name and id, results as values, exceptions and
// result objects.
#include <gtest/gtest.h>

#include <string>

#include "tarvenix.hpp"

namespace {

class WrapperTest : public ::testing::Test {
protected:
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
        temporary = "overwritten";
    }
    EXPECT_EQ(e.text(), "hello!");
    e.set("s", "again");
    EXPECT_EQ(e.text(), "again!");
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
    EXPECT_THROW(e.number(), tarvenix::Error) << "x is empty";
    EXPECT_THROW(tarvenix::Expression(-1, "1"), tarvenix::Error);
}

TEST_F(WrapperTest, ResultObjectsTellEmptyFromError) {
    tarvenix::Expression empty("x");
    tarvenix::Result<double> r = empty.tryNumber();
    EXPECT_FALSE(r);
    EXPECT_EQ(r.code, FC_RESULT_EMPTY);
    EXPECT_EQ(r.message, "");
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

TEST(WrapperEngine, NestedGuardsShareOneEngine) {
    {
        tarvenix::EngineGuard outer;
        {
            tarvenix::EngineGuard inner;
            tarvenix::Expression e("7");
            EXPECT_EQ(e.integer(), 7);
        }
        EXPECT_GE(FC_GetFreeExprID(), 0) << "still running";
    }
    EXPECT_EQ(FC_GetFreeExprID(), FC_NO_ENGINE);
}

}  // namespace
