// The C++ layer over the engine interface: formulas release their slots, compile errors carry
// their place, host functions are lambdas, and nothing is added to what the C functions do.
#include <gtest/gtest.h>

#include <stdexcept>
#include <string>
#include <utility>

#include "tarvenix_engine.hpp"

namespace {

TEST(EngineHppTest, FormulasGiveTheirSlotsBack) {
    tvx::Engine engine;
    std::string before;
    {
        tvx::Formula first(engine, "1");
        before = engine.memoryReport();
    }
    for (int k = 0; k < 20000; ++k) {
        tvx::Formula temporary(engine, "x * 2 + \"[x]\"");
        ASSERT_EQ(temporary.id(), 0);
    }
    tvx::Formula kept(engine, "1");
    EXPECT_EQ(kept.id(), 0);
    tvx::Formula moved = std::move(kept);
    tvx::Formula next(engine, "2");
    EXPECT_EQ(next.id(), 1);  // the moved formula still holds slot 0
    EXPECT_EQ(moved.number(), 1.0);
    EXPECT_EQ(engine.memoryReport().empty(), false);
}

TEST(EngineHppTest, ACompileErrorCarriesMessageOffsetAndLength) {
    tvx::Engine engine;
    const std::string source = "a + 2x";
    try {
        tvx::Formula formula(engine, source);
        FAIL() << "compiled";
    } catch (const tvx::CompileError& error) {
        EXPECT_STREQ(error.what(), "Syntax error in token '2'");
        EXPECT_EQ(error.code(), TVX_COMPILE_FAILED);
        EXPECT_EQ(error.offset(), 4);
        EXPECT_EQ(error.length(), 1);
    }
    tvx::Formula after(engine, "3");
    EXPECT_EQ(after.id(), 0);  // the failed formula gave its slot back
}

TEST(EngineHppTest, ValuesAndCalculations) {
    tvx::Engine engine;
    tvx::Formula f(engine, "a & \" \" & b * c");
    f.set("a", std::string("total"));
    f.set("b", 2.5);
    f.set("C", 4);
    EXPECT_EQ(f.text(), "total 10");
    EXPECT_EQ(f.variableCount(), 3);
    tvx::Formula g(engine, "abs()");
    try {
        g.number();
        FAIL() << "no error";
    } catch (const tvx::Error& error) {
        EXPECT_EQ(error.code(), TVX_RESULT_EMPTY);
        EXPECT_STREQ(error.what(), "Missing function argument");
    }
    EXPECT_THROW(f.set("nosuch", 1.0), tvx::Error);
}

TEST(EngineHppTest, HostFunctionsAreLambdasAndExceptionsBecomeErrors) {
    tvx::Engine engine;
    int calls = 0;
    engine.defineFunction("scaled", 1, 2, [&calls](const tvx::Arguments& args, tvx::Result& r) {
        ++calls;
        double factor = args.size() > 1 ? args[1].real() : 10;
        r.setReal(args[0].real() * factor);
    });
    engine.defineFunction("shout", 1, 1, [](const tvx::Arguments& args, tvx::Result& r) {
        std::string text(args[0].text());
        for (char& c : text) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
        r.setText(text + "!");
    });
    engine.defineFunction("boom", 0, 0, [](const tvx::Arguments&, tvx::Result&) {
        throw std::runtime_error("it went boom");
    });
    engine.defineFunction("odd", 0, 0, [](const tvx::Arguments&, tvx::Result&) { throw 7; });
    engine.defineConstant("base", 4.0);
    engine.defineConstant("word", "hi");
    EXPECT_EQ(tvx::Formula(engine, "scaled(base) + scaled(1, 2)").number(), 42.0);
    EXPECT_EQ(calls, 2);
    EXPECT_EQ(tvx::Formula(engine, "shout(word)").text(), "HI!");
    try {
        tvx::Formula(engine, "1 + boom()").number();
        FAIL() << "no error";
    } catch (const tvx::Error& error) {
        EXPECT_STREQ(error.what(), "it went boom");
    }
    EXPECT_THROW(tvx::Formula(engine, "odd()").number(), tvx::Error);
    EXPECT_EQ(engine.lastMessage(), "Host function failed");
    try {
        engine.defineFunction("sin", 0, 0, [](const tvx::Arguments&, tvx::Result&) {});
        FAIL() << "sin was defined";
    } catch (const tvx::Error& error) {
        EXPECT_EQ(error.code(), TVX_NAME_TAKEN);
    }
    EXPECT_THROW(tvx::Formula(engine, "scaled()"), tvx::CompileError);
}

TEST(EngineHppTest, DeclaredNames) {
    tvx::Engine engine;
    engine.setDeclaredNamesOnly(true);
    engine.declareVariable("x");
    EXPECT_NO_THROW(tvx::Formula(engine, "x * 2"));
    try {
        tvx::Formula(engine, "x * y");
        FAIL() << "compiled";
    } catch (const tvx::CompileError& error) {
        EXPECT_STREQ(error.what(), "Undeclared name 'y'");
        EXPECT_EQ(error.offset(), 4);
    }
}

}  // namespace
