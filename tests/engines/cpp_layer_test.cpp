// One C++ layer for both engines: Expression (the process-wide engine) and Formula (an engine of
// its own) have the same methods, codes and exception; refusals say what happened; the names of
// the engine layer's first release still work.
#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include "tarvenix.hpp"
#include "tarvenix_engine.hpp"

namespace {

// What one script of calls gives, the same on either engine.
struct Script {
    std::string source;
    // The listing from its last "RET" on. It is compared between the two engines, not with a fixed
    // text.
    std::string listingEnd;
    int32_t variables = 0;
    std::optional<int32_t> found;
    std::string nameOfFirst;
    double number = 0;
    int32_t integer = 0;
    std::string text;
    double variableRead = 0;
    int32_t emptyCode = 0;
    std::string emptyMessage;
    int32_t emptyVariableCode = 0;
    int32_t recompiledCode = 0;
    std::string recompiledMessage;
};

// The order of calls matters: everything up to the read of "rate" belongs to the formula f came
// with, then f is compiled twice more, first to a formula with an empty result and then to one
// that fails. F needs only the methods used here, which is how the test shows that both classes
// have them.
template <typename F>
Script run(F& f) {
    Script s;
    f.set("Rate", 0.5);
    // By id here, by name in the lines around it. With net = 7 and Rate = 0.5 the source gives 7 *
    // (1 + 0.5) = 10.5 after the label.
    f.set(f.findVariable("net").value(), 7);
    f.set("label", "sum");
    s.source = f.source();
    std::string listing = f.listing();
    // substr throws std::out_of_range if the listing has no "RET", so such a listing fails the
    // test here.
    s.listingEnd = listing.substr(listing.rfind("RET"));
    s.variables = f.variableCount();
    s.found = f.findVariable("NET");
    s.nameOfFirst = f.variableName(0);
    s.number = f.tryNumber().value;
    s.integer = f.integer();
    s.text = f.text();
    s.variableRead = f.getNumber("rate");
    // This compiles although sqrt has no argument; the fault shows only when it is calculated. The
    // new variable x is left without a value, so reading it gives a code of its own.
    f.compile("sqrt() + x");
    s.emptyCode = f.tryNumber().code;
    s.emptyMessage = f.tryNumber().message;
    s.emptyVariableCode = f.tryGetNumber("x").code;
    try {
        // If this did not throw, recompiledCode would stay 0 and the caller's check would fail.
        f.compile("1 +");
    } catch (const tarvenix::Error& error) {
        s.recompiledCode = error.code();
        s.recompiledMessage = error.what();
    }
    return s;
}

const char kSource[] = "label & \" \" & (net * (1 + rate))";

TEST(CppLayer, ExpressionAndFormulaAnswerTheSameScriptAlike) {
    // Declared ahead of the expression, so it is destroyed after it: the process-wide engine has
    // to be there for the expression's whole life.
    tarvenix::EngineGuard guard;
    tarvenix::Engine engine;
    tarvenix::Expression expression(kSource);
    tarvenix::Formula formula(engine, kSource);
    Script a = run(expression);
    Script b = run(formula);
    for (const Script* s : {&a, &b}) {
        EXPECT_EQ(s->source, kSource);
        EXPECT_EQ(s->variables, 3);
        // Ids follow the first appearance in the source, label 0, net 1, rate 2, and the search
        // for "NET" ignores case.
        EXPECT_EQ(s->found, std::optional<int32_t>(1));
        EXPECT_EQ(s->nameOfFirst, "label");
        EXPECT_EQ(s->text, "sum 10.5");
        EXPECT_EQ(s->number, 0.0);  // "sum 10.5" begins with no number
        EXPECT_EQ(s->variableRead, 0.5);
        EXPECT_EQ(s->emptyCode, TVX_RESULT_EMPTY);
        EXPECT_EQ(s->emptyMessage, "Missing function argument");
        EXPECT_EQ(s->emptyVariableCode, TVX_VALUE_EMPTY);
        EXPECT_EQ(s->recompiledCode, TVX_COMPILE_FAILED);
        EXPECT_EQ(s->recompiledMessage, "A term expected after operation sign '+'");
    }
    EXPECT_EQ(a.listingEnd, b.listingEnd);
    // Only required to be alike on both engines; the value itself is not fixed here.
    EXPECT_EQ(a.integer, b.integer);
}

TEST(CppLayer, OneErrorCarriesCodeMessageKindPlaceAndHint) {
    tarvenix::EngineGuard guard;
    tarvenix::Engine engine;
    try {
        tarvenix::Formula formula(engine, "2 * tan(x)");
        FAIL() << "compiled";
    } catch (const tarvenix::Error& error) {
        EXPECT_EQ(error.code(), TVX_COMPILE_FAILED);
        EXPECT_STREQ(error.what(), "Unknown function 'tan'");
        EXPECT_EQ(error.kind(), TVX_MSG_UNKNOWN_FUNCTION);
        EXPECT_TRUE(error.hasPosition());
        // The place is that of the name alone: in "2 * tan(x)" the t is at offset 4, counted from
        // 0, and "tan" is 3 long.
        EXPECT_EQ(error.offset(), 4);
        EXPECT_EQ(error.length(), 3);
        EXPECT_EQ(error.hint(), "The tangent is tg(x)");
    }
    // The FC_ interface tells the message alone.
    try {
        tarvenix::Expression expression("2 * tan(x)");
        FAIL() << "compiled";
    } catch (const tarvenix::Error& error) {
        EXPECT_EQ(error.code(), FC_COMPILE_FAILED);
        EXPECT_STREQ(error.what(), "Unknown function 'tan'");
        EXPECT_FALSE(error.hasPosition());
        EXPECT_EQ(error.kind(), 0);
    }
    // The formula compiles, so the error comes from number() and not from the constructor.
    tarvenix::Formula date(engine, "year(\"abc\")");
    try {
        date.number();
        FAIL() << "no error";
    } catch (const tarvenix::Error& error) {
        EXPECT_EQ(error.code(), TVX_RESULT_EMPTY);
        EXPECT_EQ(error.kind(), TVX_MSG_INVALID_DATE_OR_TIME);
        EXPECT_STREQ(error.what(), "Invalid date or time");
    }
    // x has no value, so the result is empty without any message of the engine; the layer then
    // supplies its own words and the kind stays TVX_MSG_NONE.
    tarvenix::Formula empty(engine, "x");
    try {
        empty.text();
        FAIL() << "no error";
    } catch (const tarvenix::Error& error) {
        EXPECT_STREQ(error.what(), "Empty result");
        EXPECT_EQ(error.kind(), TVX_MSG_NONE);
    }
    try {
        empty.variableName(5);
        FAIL() << "no error";
    } catch (const tarvenix::Error& error) {
        EXPECT_EQ(error.code(), TVX_BAD_VAR_ID);
        EXPECT_STREQ(error.what(), "the variable id names no variable of the expression");
    }
}

// Serves only to be defined: no formula here calls it.
void FC_CALL nothing(const tarvenix::Arguments&, tarvenix::FunctionResult& r) {
    r.setEmpty();
}

// The flag chooses between defineFunction and defineConstant; minArgs and maxArgs count only for a
// function.
struct RefusalCase {
    bool function;
    const char* name;
    int32_t minArgs;
    int32_t maxArgs;
    int32_t code;
    const char* message;
};

TEST(CppLayer, ARefusedDefinitionSaysWhatHoldsTheName) {
    tarvenix::Engine engine;
    // Both names must be defined before the table runs, since its rows on "net" and "rate" expect
    // them to be taken. The messages repeat a name as the caller wrote it, so "SIN" is refused as
    // 'SIN' although the built-in it meets is sin.
    engine.defineFunction("net", 1, 1, nothing);
    engine.defineConstant("rate", 0.2);
    const RefusalCase cases[] = {
        {true, "sin", 1, 1, TVX_NAME_TAKEN, "the name 'sin' is taken by a built-in function"},
        {true, "SIN", 1, 1, TVX_NAME_TAKEN, "the name 'SIN' is taken by a built-in function"},
        {false, "pi", 0, 0, TVX_NAME_TAKEN, "the name 'pi' is taken by a built-in constant"},
        {true, "rate", 0, 0, TVX_NAME_TAKEN,
         "the name 'rate' is taken by a constant the host defined"},
        {false, "rate", 0, 0, TVX_NAME_TAKEN,
         "the name 'rate' is taken by a constant the host defined"},
        {false, "net", 0, 0, TVX_NAME_TAKEN, "the name 'net' is taken by a host function"},
        {true, "and", 0, 0, TVX_NAME_TAKEN, "the name 'and' is an operator of the language"},
        {false, "NOT", 0, 0, TVX_NAME_TAKEN, "the name 'NOT' is an operator of the language"},
        {true, "2x", 0, 0, TVX_BAD_DEFINITION,
         "the name '2x' is no plain name of letters, digits and underscores"},
        {false, "a b", 0, 0, TVX_BAD_DEFINITION,
         "the name 'a b' is no plain name of letters, digits and underscores"},
        {true, "f", 2, 1, TVX_BAD_DEFINITION,
         "the function 'f' has no range of arguments from 2 to 1"},
    };
    for (const RefusalCase& c : cases) {
        try {
            if (c.function) {
                engine.defineFunction(c.name, c.minArgs, c.maxArgs, nothing);
            } else {
                engine.defineConstant(c.name, 1.0);
            }
            // ADD_FAILURE lets the remaining rows run, where FAIL would leave the test at the
            // first one.
            ADD_FAILURE() << c.name << " was defined";
        } catch (const tarvenix::Error& error) {
            EXPECT_EQ(error.code(), c.code) << c.name;
            EXPECT_STREQ(error.what(), c.message);
        }
    }
    // A host function's own name may be defined again.
    EXPECT_NO_THROW(engine.defineFunction("net", 1, 2, nothing));
}

TEST(CppLayer, TheEngineListsItsBuiltInsAndVersion) {
    tarvenix::Engine engine;
    std::vector<tarvenix::Builtin> builtins = engine.builtins();
    // The count and the two end entries fix the list and its order, so a built-in added or removed
    // needs a change here.
    ASSERT_EQ(builtins.size(), 66u);
    EXPECT_EQ(builtins.front().name, "bool");
    EXPECT_TRUE(builtins.front().function);
    EXPECT_EQ(builtins.back().name, "SecWeek");
    EXPECT_FALSE(builtins.back().function);
    EXPECT_EQ(tarvenix::Engine::version(), TARVENIX_VERSION);
    // The constructor throws, so no formula is left to ask; the kind and the hint below are read
    // from the engine, which keeps them after the failure.
    EXPECT_THROW(tarvenix::Formula(engine, "sqr(4)"), tarvenix::Error);
    EXPECT_EQ(engine.messageKind(), TVX_MSG_UNKNOWN_FUNCTION);
    EXPECT_EQ(engine.errorHint(), "Did you mean 'sqrt'?");
}

// The old names compile, with a warning that names the new ones, and mean the same classes.
#if defined(__GNUC__)
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wdeprecated-declarations"
#endif
TEST(CppLayer, TheEngineLayersFormerNamesStillServe) {
    tvx::Engine engine;
    tvx::Formula square(engine, "k * k");
    square.set("k", 3);
    EXPECT_EQ(square.number(), 9.0);
    try {
        tvx::Formula broken(engine, "k +");
        FAIL() << "compiled";
    } catch (const tvx::CompileError& error) {
        // The place is the operator that lacks its term, the '+' at offset 2, and not the end of
        // the text.
        EXPECT_EQ(error.offset(), 2);
    }
    engine.defineFunction("twice", 1, 1, [](const tvx::Arguments& args, tvx::Result& r) {
        r.setReal(2 * args[0].real());
    });
    EXPECT_EQ(tvx::Formula(engine, "twice(4)").number(), 8.0);
    // The same type, not a derived one, so a handler for either name catches what the other
    // throws.
    static_assert(std::is_same_v<tvx::Error, tarvenix::Error>);
}
#if defined(__GNUC__)
#pragma GCC diagnostic pop
#endif

}  // namespace
