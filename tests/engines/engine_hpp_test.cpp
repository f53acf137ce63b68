// The C++ layer over the engine interface: formulas release their slots, compile errors carry
// their place, host functions are lambdas, and nothing is added to what the C functions do.
#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <cstring>
#include <functional>
#include <limits>
#include <stdexcept>
#include <string>
#include <type_traits>
#include <utility>
#include <vector>

#include "tarvenix_engine.hpp"

namespace {

TEST(EngineHppTest, FormulasGiveTheirSlotsBack) {
    tarvenix::Engine engine;
    std::string before;
    {
        tarvenix::Formula first(engine, "1");
        before = engine.memoryReport();
    }
    // Id 0 in each round shows that the destructor gave the slot back; a slot kept even once would
    // push the next formula to id 1.
    for (int k = 0; k < 20000; ++k) {
        tarvenix::Formula temporary(engine, "x * 2 + \"[x]\"");
        ASSERT_EQ(temporary.id(), 0);
    }
    tarvenix::Formula kept(engine, "1");
    EXPECT_EQ(kept.id(), 0);
    // The move hands slot 0 over. The emptied source must not release it when it is destroyed, or
    // the slot would be freed under the formula that now owns it.
    tarvenix::Formula moved = std::move(kept);
    tarvenix::Formula next(engine, "2");
    EXPECT_EQ(next.id(), 1);  // the moved formula still holds slot 0
    EXPECT_EQ(moved.number(), 1.0);
    EXPECT_EQ(engine.memoryReport().empty(), false);
}

TEST(EngineHppTest, ACompileErrorCarriesMessageOffsetAndLength) {
    tarvenix::Engine engine;
    const std::string source = "a + 2x";
    try {
        tarvenix::Formula formula(engine, source);
        FAIL() << "compiled";
    } catch (const tarvenix::Error& error) {
        EXPECT_STREQ(error.what(), "Syntax error in token '2'");
        EXPECT_EQ(error.code(), TVX_COMPILE_FAILED);
        // The place covers only the token '2' at offset 4, not the x that follows it.
        EXPECT_EQ(error.offset(), 4);
        EXPECT_EQ(error.length(), 1);
    }
    tarvenix::Formula after(engine, "3");
    EXPECT_EQ(after.id(), 0);  // the failed formula gave its slot back
}

TEST(EngineHppTest, ValuesAndCalculations) {
    tarvenix::Engine engine;
    tarvenix::Formula f(engine, "a & \" \" & b * c");
    f.set("a", std::string("total"));
    f.set("b", 2.5);
    // Names ignore case, so this sets c; 2.5 * 4 is then joined to the text as "10", without
    // decimals.
    f.set("C", 4);
    EXPECT_EQ(f.text(), "total 10");
    EXPECT_EQ(f.variableCount(), 3);
    // A built-in without its argument compiles and fails when calculated, so the constructor
    // stands outside the try.
    tarvenix::Formula g(engine, "abs()");
    try {
        g.number();
        FAIL() << "no error";
    } catch (const tarvenix::Error& error) {
        EXPECT_EQ(error.code(), TVX_RESULT_EMPTY);
        EXPECT_STREQ(error.what(), "Missing function argument");
    }
    EXPECT_THROW(f.set("nosuch", 1.0), tarvenix::Error);
}

TEST(EngineHppTest, HostFunctionsAreLambdasAndExceptionsBecomeErrors) {
    tarvenix::Engine engine;
    // Captured by reference, so it must live as long as any formula that calls "scaled" is
    // calculated.
    int calls = 0;
    engine.defineFunction("scaled", 1, 2,
                          [&calls](const tarvenix::Arguments& args, tarvenix::FunctionResult& r) {
                              ++calls;
                              // args holds only what the formula passed, so the size is checked
                              // before the second is read. In the formula below, scaled(base) is 4
                              // * 10 = 40 and scaled(1, 2) is 2, together 42.
                              double factor = args.size() > 1 ? args[1].real() : 10;
                              r.setReal(args[0].real() * factor);
                          });
    engine.defineFunction(
        "shout", 1, 1, [](const tarvenix::Arguments& args, tarvenix::FunctionResult& r) {
            std::string text(args[0].text());
            // std::toupper takes values of unsigned char or EOF; a byte above 127 is negative
            // where char is signed, and passing it unchanged would be undefined behaviour.
            for (char& c : text) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
            r.setText(text + "!");
        });
    engine.defineFunction("boom", 0, 0, [](const tarvenix::Arguments&, tarvenix::FunctionResult&) {
        throw std::runtime_error("it went boom");
    });
    // An int carries no text, so unlike the runtime_error above, whose what() becomes the message,
    // this one ends in the general message checked below.
    engine.defineFunction("odd", 0, 0,
                          [](const tarvenix::Arguments&, tarvenix::FunctionResult&) { throw 7; });
    engine.defineConstant("base", 4.0);
    engine.defineConstant("word", "hi");
    EXPECT_EQ(tarvenix::Formula(engine, "scaled(base) + scaled(1, 2)").number(), 42.0);
    EXPECT_EQ(calls, 2);
    EXPECT_EQ(tarvenix::Formula(engine, "shout(word)").text(), "HI!");
    try {
        tarvenix::Formula(engine, "1 + boom()").number();
        FAIL() << "no error";
    } catch (const tarvenix::Error& error) {
        EXPECT_STREQ(error.what(), "it went boom");
    }
    EXPECT_THROW(tarvenix::Formula(engine, "odd()").number(), tarvenix::Error);
    // Read from the engine, as the temporary formula is already gone.
    EXPECT_EQ(engine.lastMessage(), "Host function failed");
    try {
        engine.defineFunction("sin", 0, 0,
                              [](const tarvenix::Arguments&, tarvenix::FunctionResult&) {});
        FAIL() << "sin was defined";
    } catch (const tarvenix::Error& error) {
        EXPECT_EQ(error.code(), TVX_NAME_TAKEN);
        EXPECT_STREQ(error.what(), "the name 'sin' is taken by a built-in function");
    }
    // For a host function the number of arguments is checked at compile time: the constructor
    // alone throws, with no calculation.
    EXPECT_THROW(tarvenix::Formula(engine, "scaled()"), tarvenix::Error);
}

TEST(EngineHppTest, DeclaredNames) {
    tarvenix::Engine engine;
    // Set before the formulas are compiled, since it is the compile that refuses an undeclared
    // name.
    engine.setDeclaredNamesOnly(true);
    engine.declareVariable("x");
    EXPECT_NO_THROW(tarvenix::Formula(engine, "x * 2"));
    try {
        tarvenix::Formula(engine, "x * y");
        FAIL() << "compiled";
    } catch (const tarvenix::Error& error) {
        EXPECT_STREQ(error.what(), "Undeclared name 'y'");
        EXPECT_EQ(error.offset(), 4);
    }
}

// Whether bind accepts a double of the given value category.
template <typename Place, typename = void>
struct Bindable : std::false_type {};
// Chosen only where the call to bind is well-formed for the category of Place; otherwise void_t
// drops it and the primary template answers false. The operand of decltype is not evaluated, so no
// formula is needed.
template <typename Place>
struct Bindable<Place, std::void_t<decltype(std::declval<tarvenix::Formula&>().bind(
                           "x", std::declval<Place>()))>> : std::true_type {};
static_assert(Bindable<double&>::value && Bindable<const double&>::value);
static_assert(!Bindable<double>::value && !Bindable<double&&>::value,
              "a temporary would leave the binding pointing nowhere");

TEST(EngineHppTest, ABoundVariableReadsItsPlaceUntilItsBindingEnds) {
    tarvenix::Engine engine;
    tarvenix::Formula f(engine, "x * 2 + y");
    f.set("y", 10.0);
    double x = 1.0;
    f.bind("x", x);
    // 1 * 2 + 10. Nothing has been calculated between bind and this call, so the place is read by
    // the calculation itself.
    EXPECT_EQ(f.number(), 12.0);
    x = 3.0;
    EXPECT_EQ(f.number(), 16.0);  // read again, with no set
    f.set("x", 100.0);
    x = 7.0;
    // 100 * 2 + 10; had the binding survived the set, x = 7 would give 24.
    EXPECT_EQ(f.number(), 210.0);  // the set ended the binding

    double other = 2.0;
    f.bind("X", x);
    f.bind("x", other);  // another bind moves it
    x = 50.0;
    // 2 * 2 + 10 from the new place; the old one, now 50, would give 110. "X" and "x" are one
    // variable, so the second bind replaces the first.
    EXPECT_EQ(f.number(), 14.0);
    f.unbind("x");
    other = 9.0;
    EXPECT_EQ(f.number(), 14.0);  // keeps the value read last

    f.bind("x", x);
    std::vector<double> xs{1.0, 2.0};
    std::vector<double> out(2);
    // With y still 10 the two points give 12 and 14; x is left at 2, the last value of its column.
    EXPECT_EQ(f.calculateBulk({{"x", xs}}, out), 0);
    x = 1000.0;
    EXPECT_EQ(f.number(), 14.0);  // a column ended the binding; the last point stays

    try {
        f.bind("z", x);
        FAIL() << "bound a name the formula has not";
    } catch (const tarvenix::Error& error) {
        EXPECT_EQ(error.code(), TVX_UNKNOWN_VAR);
    }
}

// Points where the roads part: negative, zero, equal inputs, NaN, and enough of them to be shared
// by several threads.
struct BulkPoints {
    std::vector<double> xs;
    std::vector<double> ys;
    // n must be at least 8, because the constructor writes to xs[3] and ys[7] at its end.
    explicit BulkPoints(int32_t n) {
        for (int32_t i = 0; i < n; ++i) {
            xs.push_back((i % 97) * 0.37 - 12.0);
            // Every fifth point has y equal to x, where x < y is false. Otherwise y falls from 6.5
            // while x climbs from -12, so that both outcomes of the comparison occur.
            ys.push_back(i % 5 == 0 ? xs.back() : (i % 89) * -0.21 + 6.5);
        }
        xs[3] = 0.0;
        ys[7] = std::numeric_limits<double>::quiet_NaN();
    }
};

// The setters and the calculation at every point of a formula of its own, in order; NaN for an
// empty or error result. Returns the number of those.
int32_t pointByPoint(tarvenix::Engine& engine, const char* source, const BulkPoints& points,
                     double z, std::vector<double>& out) {
    // Each source must use x, y and z, since set throws on a name the formula has not; in the text
    // case the "[x]" inside the quotes is what makes x a variable. out must already have room for
    // all points.
    tarvenix::Formula f(engine, source);
    f.set("z", z);
    int32_t empty = 0;
    for (std::size_t i = 0; i < points.xs.size(); ++i) {
        f.set("x", points.xs[i]);
        f.set("y", points.ys[i]);
        // The C function is called directly because number() would throw on an empty result, which
        // here is to be counted.
        if (TVX_CalcNumber(engine.handle(), f.id(), &out[i]) != TVX_OK) {
            out[i] = std::numeric_limits<double>::quiet_NaN();
            ++empty;
        }
    }
    return empty;
}

TEST(EngineHppTest, BulkByNamesIsPointByPointToTheBit) {
    struct Case {
        const char* source;
        int32_t threads;
        bool someEmpty;
    };
    const Case cases[] = {
        {"sqrt(x*x + y*y) - z + x + y", 1, false},
        {"sqrt(x*x + y*y) - z + x + y", 4, false},
        {"if(x < y, x * z) + y", 1, true},  // no true condition: an empty point
        {"if(x < y, x * z) + y", 3, true},
        {"exp(-x*x/2) / (y - z)", 2, false},
        {"a := x * z, a + y", 4, false},  // a local: the calling thread, point by point
        {"\"[x]\" & y & z", 2, false},    // a text result: no plan, point by point
    };
    const int32_t n = 20000;
    BulkPoints points(n);
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.source) + " on " + std::to_string(c.threads) + " threads");
        // A new engine for each case, so that no value or plan of an earlier one can help.
        tarvenix::Engine engine;
        std::vector<double> expected(n);
        int32_t expectedEmpty = pointByPoint(engine, c.source, points, 0.5, expected);
        // Makes sure the case tests what it is there for: with no empty point, the comparison of
        // the counts would show little.
        EXPECT_EQ(expectedEmpty > 0, c.someEmpty);

        tarvenix::Formula f(engine, c.source);
        f.set("Z", 0.5);  // no column: kept at every point
        // No point may keep this filler, so a point left out by a thread shows up in the
        // comparison.
        std::vector<double> out(n, -1.0);
        EXPECT_EQ(f.calculateBulk({{"x", points.xs}, {"y", points.ys}}, out, c.threads),
                  expectedEmpty);
        // Bytes are compared because == would call two equal NaNs different and would take 0.0 and
        // -0.0 for the same.
        EXPECT_EQ(std::memcmp(out.data(), expected.data(), n * sizeof(double)), 0);

        // The pointer form, and the variables as after the last point.
        std::vector<double> again(n, -1.0);
        // The columns come in the other order here, y before x: they are matched by name, not by
        // place in the list.
        std::vector<tarvenix::Column> columns{{"y", points.ys.data(), points.ys.size()},
                                              {"x", points.xs}};
        EXPECT_EQ(f.calculateBulk(columns, again.data(), n, c.threads), expectedEmpty);
        EXPECT_EQ(std::memcmp(again.data(), expected.data(), n * sizeof(double)), 0);
        double last = 0.0;
        // Calculates once more with no set in between, so it equals the last expected result only
        // if the bulk call left x and y at the last point. The C call again allows for an empty
        // one.
        if (TVX_CalcNumber(engine.handle(), f.id(), &last) != TVX_OK) {
            last = std::numeric_limits<double>::quiet_NaN();
        }
        EXPECT_EQ(std::memcmp(&last, &expected[n - 1], sizeof last), 0);
    }
}

TEST(EngineHppTest, BulkReadsTheBoundPlaceOfAVariableWithoutAColumn) {
    tarvenix::Engine engine;
    tarvenix::Formula f(engine, "x * scale");
    double scale = 2.0;
    f.bind("scale", scale);
    double xs[] = {1.0, 2.0, 3.0};
    double out[3] = {};
    EXPECT_EQ(f.calculateBulk({{"x", xs}}, out, 3, 2), 0);
    EXPECT_EQ(out[2], 6.0);
    scale = -1.0;
    std::array<double, 3> more{4.0, 5.0, 6.0};
    // The binding outlives a bulk calculation that has no column for it, and the place is read
    // anew: 4 * -1 is -4, where the old scale would give 8.
    EXPECT_EQ(f.calculateBulk({{"x", more}}, out, 3), 0);
    EXPECT_EQ(out[0], -4.0);
    EXPECT_EQ(out[2], -6.0);
}

// A refused bulk calculation throws the code and leaves the results as they were.
TEST(EngineHppTest, RefusedBulkCalculationsThrowTheirCode) {
    tarvenix::Engine engine;
    tarvenix::Formula f(engine, "x + y");
    std::vector<double> xs{1.0, 2.0, 3.0};
    std::vector<double> shorter{1.0, 2.0};
    std::vector<double> out(3, 42.0);
    struct Case {
        const char* what;
        std::function<void()> call;
        int32_t code;
    };
    const Case cases[] = {
        {"unknown name",
         [&] {
             // The column for x is valid, so the unknown "w" is the only reason to refuse, and it
             // refuses the whole call.
             f.calculateBulk({{"x", xs}, {"w", xs}}, out);
         },
         TVX_UNKNOWN_VAR},
        {"n below zero", [&] { f.calculateBulk({}, out.data(), -1); }, TVX_BAD_ARGUMENT},
        {"n below zero, a column",
         [&] {
             f.calculateBulk({{"x", xs}}, out.data(), -3);
         },
         TVX_BAD_ARGUMENT},
        {"a column too short",
         [&] {
             f.calculateBulk({{"x", xs}, {"y", shorter}}, out);
         },
         TVX_BAD_ARGUMENT},
        {"a column too long",
         [&] {
             // A column must have exactly n values: three for two points are refused, although
             // there would be enough to read.
             f.calculateBulk({{"x", xs}}, out.data(), 2);
         },
         TVX_BAD_ARGUMENT},
        {"a null column",
         [&] {
             f.calculateBulk({{"x", nullptr, 3}}, out);
         },
         TVX_BAD_ARGUMENT},
        {"one variable twice",
         [&] {
             // Two spellings of one variable count as a duplicate, because names ignore case.
             f.calculateBulk({{"x", xs}, {"X", xs}}, out);
         },
         TVX_BAD_ARGUMENT},
        {"results over a column",
         [&] {
             // The column has the right length, so only the shared memory is at fault: results
             // written there would overwrite inputs.
             f.calculateBulk({{"x", out}}, out);
         },
         TVX_BAD_ARGUMENT},
        {"results over a column's end",
         [&] {
             // The column is elements 0 and 1 of out and the results would go to 1 and 2, so
             // sharing element 1 alone is enough for a refusal.
             f.calculateBulk({{"x", out.data(), 2}}, out.data() + 1, 2);
         },
         TVX_BAD_ARGUMENT},
        {"no place for results",
         [&] {
             f.calculateBulk({{"x", xs}}, nullptr, 3);
         },
         TVX_BAD_ARGUMENT},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        try {
            c.call();
            ADD_FAILURE() << "not refused";
        } catch (const tarvenix::Error& error) {
            EXPECT_EQ(error.code(), c.code);
        }
        // Checked after each case, so a call that wrote some results before it refused would be
        // caught.
        EXPECT_EQ(out, std::vector<double>(3, 42.0));
    }
    EXPECT_EQ(f.calculateBulk({}, out.data(), 0), 0);  // no points, nothing done
    // The refusals left the formula usable: the last point is 3 + 3 = 6.
    EXPECT_EQ(f.calculateBulk({{"x", xs}, {"y", xs}}, out), 0);
    EXPECT_EQ(out[2], 6.0);
}

}  // namespace
