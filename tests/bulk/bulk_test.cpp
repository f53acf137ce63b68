// Bound variables and bulk calculation of the engine interface: each gives to the bit what the
// setters and TVX_CalcNumber give, on every road, with the codes of the other functions. The
// tests of bindings run with the plan's steps one by one and as machine code from the first
// calculation (a fault there, which the sanitizers do not see, shows as a wrong result), and
// with formulas that have no plan.
#include <gtest/gtest.h>

#include <bit>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <limits>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "tarvenix_engine.h"
#if defined(TARVENIX_BUILDING)
#include "execution/numeric_plan.h"
#endif

#if defined(__linux__)
#include <unistd.h>
#endif

namespace {

uint64_t bitsOf(double x) {
    uint64_t bits;
    std::memcpy(&bits, &x, sizeof bits);
    return bits;
}

const double kNaN = std::numeric_limits<double>::quiet_NaN();

// Formulas of every road: one step, many, functions of the C library, an if without a default,
// NaN results, squares and cubes of every size, and formulas without a plan (locals, texts,
// errors).
const char* const kFormulas[] = {
    "x+1",
    "2*x+1",
    "x*y+3*x-y/2",
    "(x+1)*(x-1)/(x*x+1)",
    "sin(x)^2+cos(x)^2",
    "sqrt(x*x+y*y)",
    "exp(-x*x/2)/sqrt(2*pi)",
    "if(x<0.7, x*2, y-x)",
    "abs(x-y)+max(x,y)-min(x,y)",
    "sqrt(x*x+y*y)*sin(x)+cos(y)/(1+x*x)-exp(-x/4)*abs(x-y)+max(x,y)*min(x,2*y)-log(1+x*y)"
    "+tg(x/3)^2+(x+1)*(y-1)/(x*y+2)-3*x^2+y^3/7+if(x<y, x, y)",
    "if(x<y, x)",
    "log(x-y)",
    "a := x*2, a + y",
    "\"v\" & x",
    "if(x<0, sqrt(), y)",
    "x^3-y^2",
    "(x*1e150)^2+(y*1e-110)^3+x^y",
};

// Points where the roads part: the harness's ranges, negative numbers, a zero, a NaN.
std::vector<double> column(int32_t n, double from, double to, int32_t seed) {
    std::vector<double> values(static_cast<std::size_t>(n));
    uint64_t state = 0x9E3779B97F4A7C15ull * static_cast<uint64_t>(seed + 1);
    for (double& v : values) {
        state = state * 6364136223846793005ull + 1442695040888963407ull;
        v = from + (to - from) * static_cast<double>(state >> 11) / 9007199254740992.0;
    }
    for (int32_t i = 0; i < n; i += 97)
        values[static_cast<std::size_t>(i)] = -values[static_cast<std::size_t>(i)];
    if (n > 10) {
        values[5] = 0.0;
        values[9] = kNaN;
    }
    return values;
}

class BulkTest : public ::testing::Test {
  protected:
    void SetUp() override {
        e_ = TVX_NewEngine();
        ASSERT_NE(e_, nullptr);
    }
    void TearDown() override { TVX_FreeEngine(e_); }

    // The columns of x and y by variable id of slot 0; a variable of another name gets none.
    std::vector<const double*> columnsOf(const std::vector<double>& xs,
                                         const std::vector<double>& ys) {
        std::vector<const double*> byId(static_cast<std::size_t>(TVX_GetTableSize(e_, 0)), nullptr);
        int32_t x = TVX_GetVarID(e_, 0, "x");
        int32_t y = TVX_GetVarID(e_, 0, "y");
        if (x >= 0) byId[static_cast<std::size_t>(x)] = xs.data();
        if (y >= 0) byId[static_cast<std::size_t>(y)] = ys.data();
        return byId;
    }

    // The setters and TVX_CalcNumber at every point, in order; NaN for an empty or error result.
    std::vector<double> pointByPoint(const std::vector<const double*>& columns, int32_t n,
                                     int32_t& empty) {
        std::vector<double> out(static_cast<std::size_t>(n));
        empty = 0;
        for (int32_t i = 0; i < n; ++i) {
            for (std::size_t k = 0; k < columns.size(); ++k) {
                if (columns[k] != nullptr)
                    TVX_SetVarNumber(e_, 0, static_cast<int32_t>(k), columns[k][i]);
            }
            if (TVX_CalcNumber(e_, 0, &out[static_cast<std::size_t>(i)]) != TVX_OK) {
                out[static_cast<std::size_t>(i)] = kNaN;
                ++empty;
            }
        }
        return out;
    }

    std::string lastMessage() {
        const char* message = nullptr;
        TVX_GetLastMessage(e_, &message);
        return message;
    }

    TVX_Engine* e_ = nullptr;
};

// TVX_CalcBulk and TVX_CalcBulkThreads against the setters and TVX_CalcNumber in order: the same
// bits, the same count of empty results, the same last message and variables afterwards.
TEST_F(BulkTest, BulkIsTheSettersAndCalcNumberInOrder) {
    const int32_t n = 20000;
    std::vector<double> xs = column(n, 0.5, 1.5, 1);
    std::vector<double> ys = column(n, 2.0, 2.5, 2);
    for (const char* formula : kFormulas) {
        ASSERT_EQ(TVX_Compile(e_, 0, formula), TVX_OK) << formula;
        std::vector<const double*> columns = columnsOf(xs, ys);
        int32_t expectedEmpty = 0;
        std::vector<double> expected = pointByPoint(columns, n, expectedEmpty);
        std::string expectedMessage = lastMessage();
        for (int32_t threads : {0, 1, 2, 8, 100}) {
            ASSERT_EQ(TVX_Compile(e_, 0, formula), TVX_OK) << formula;
            std::vector<double> out(static_cast<std::size_t>(n), -1.0);
            int32_t empty =
                threads == 0 ? TVX_CalcBulk(e_, 0, n, columns.data(), out.data())
                             : TVX_CalcBulkThreads(e_, 0, n, columns.data(), out.data(), threads);
            std::string trace =
                std::string(formula) + " on " + std::to_string(threads) + " threads";
            EXPECT_EQ(empty, expectedEmpty) << trace;
            int failures = 0;
            for (int32_t i = 0; i < n && failures < 3; ++i) {
                std::size_t at = static_cast<std::size_t>(i);
                if (bitsOf(out[at]) == bitsOf(expected[at])) continue;
                ++failures;
                ADD_FAILURE() << trace << " at " << i << ": " << out[at] << " against "
                              << expected[at];
            }
            EXPECT_EQ(lastMessage(), expectedMessage) << trace;
            for (std::size_t k = 0; k < columns.size(); ++k) {
                double value = 0.0;
                TVX_GetVarNumber(e_, 0, static_cast<int32_t>(k), &value);
                EXPECT_EQ(bitsOf(value), bitsOf(columns[k][n - 1])) << trace << " variable " << k;
            }
        }
    }
}

// Columns where every other point is a NaN, of either sign and with payloads, as data marks a
// missing value: the bulk roads on one and on several threads, and the bound road, give the bits
// that the pseudocode gives (a twin of the formula in a comma list, which has no plan). A
// constant on either side of an operation is read from a register in bulk, not from its row.
TEST_F(BulkTest, NaNPointsGiveThePseudocodesBitsOnEveryRoad) {
    const int32_t n = 3000;
    const uint64_t nans[] = {0x7FF8000000000000, 0xFFF8000000000000, 0x7FF80000DEADBEEF,
                             0xFFFC000000000123, 0x7FF4000000000001};
    std::vector<double> xs = column(n, -0.5, 2.5, 3);
    std::vector<double> ys = column(n, -1.0, 1.0, 4);
    for (int32_t i = 0; i < n; i += 2) {
        std::size_t at = static_cast<std::size_t>(i);
        xs[at] = std::bit_cast<double>(nans[(at / 2) % std::size(nans)]);
        if (i % 6 == 0) ys[at] = std::bit_cast<double>(nans[(at / 6 + 2) % std::size(nans)]);
    }
    for (const char* formula :
         {"2*x+1", "sqrt(x-1)", "-x", "x-y/3", "x*y+3*x-y/2", "if(x<0.7, x*2, y-x)",
          "sqrt(x*x+y*y)", "max(x, y)-min(x, 2)", "x-1", "1-x", "1+x", "3/x", "x/3", "x*3", "3*x+y",
          "x*y+1", "3+x*2"}) {
        ASSERT_EQ(TVX_Compile(e_, 1, (std::string("q := 0, (") + formula + ")").c_str()), TVX_OK);
        std::vector<double> expected(static_cast<std::size_t>(n));
        for (int32_t i = 0; i < n; ++i) {
            std::size_t at = static_cast<std::size_t>(i);
            TVX_SetVarNumber(e_, 1, TVX_GetVarID(e_, 1, "x"), xs[at]);
            TVX_SetVarNumber(e_, 1, TVX_GetVarID(e_, 1, "y"), ys[at]);
            ASSERT_EQ(TVX_CalcNumber(e_, 1, &expected[at]), TVX_OK) << formula;
        }
        ASSERT_EQ(TVX_Compile(e_, 0, formula), TVX_OK) << formula;
        std::vector<const double*> columns = columnsOf(xs, ys);
        for (int32_t threads : {1, 4}) {
            std::vector<double> out(static_cast<std::size_t>(n), -1.0);
            EXPECT_EQ(TVX_CalcBulkThreads(e_, 0, n, columns.data(), out.data(), threads), 0);
            int failures = 0;
            for (std::size_t at = 0; at < out.size() && failures < 3; ++at) {
                if (bitsOf(out[at]) == bitsOf(expected[at])) continue;
                ++failures;
                ADD_FAILURE() << formula << " on " << threads << " threads at " << at << ": "
                              << std::hex << bitsOf(out[at]) << " against " << bitsOf(expected[at]);
            }
        }
        double px = 0.0;
        double py = 0.0;
        int32_t y = TVX_GetVarID(e_, 0, "y");
        ASSERT_EQ(TVX_BindNumber(e_, 0, TVX_GetVarID(e_, 0, "x"), &px), TVX_OK);
        if (y >= 0) {
            ASSERT_EQ(TVX_BindNumber(e_, 0, y, &py), TVX_OK);
        }
        for (std::size_t at = 0; at < 40; ++at) {
            px = xs[at];
            py = ys[at];
            double bound = 0.0;
            ASSERT_EQ(TVX_CalcNumber(e_, 0, &bound), TVX_OK) << formula;
            EXPECT_EQ(bitsOf(bound), bitsOf(expected[at])) << formula << " bound, at " << at;
        }
    }
}

// How a plan of several steps runs them: one by one, or as machine code from the first
// calculation. Formulas without a plan run on the pseudocode's road under either.
enum class Road { Steps, MachineCode };

class BindingTest : public BulkTest, public ::testing::WithParamInterface<Road> {
  protected:
    void SetUp() override {
        calculationsBeforeMachineCode(GetParam() == Road::MachineCode ? 1 : 0);
        BulkTest::SetUp();
    }
    void TearDown() override {
        BulkTest::TearDown();
        calculationsBeforeMachineCode(kDefaultCalculations);
    }
    static constexpr int32_t kDefaultCalculations = 1000;
    // The setting is the core's; a build against the library alone (the Windows DLL's) runs
    // both roads as the library's own setting has it.
    static void calculationsBeforeMachineCode([[maybe_unused]] int32_t count) {
#if defined(TARVENIX_BUILDING)
        tarvenix::NumericPlan::setCalculationsBeforeMachineCode(count);
#endif
    }

    // What slot 1 gives for formula with x (and y, when it has one) set: its number, or NaN for
    // an empty or error result, and its text.
    struct Reference {
        double number;
        std::string text;
    };
    Reference referenceOf(const char* formula, double x, double y) {
        EXPECT_EQ(TVX_Compile(e_, 1, formula), TVX_OK) << formula;
        TVX_SetVarNumber(e_, 1, TVX_GetVarID(e_, 1, "x"), x);
        TVX_SetVarNumber(e_, 1, TVX_GetVarID(e_, 1, "y"), y);
        Reference reference{kNaN, ""};
        if (TVX_CalcNumber(e_, 1, &reference.number) != TVX_OK) reference.number = kNaN;
        const char* text = nullptr;
        TVX_CalcString(e_, 1, &text);
        reference.text = text;
        return reference;
    }

    // Slot 0 against the reference on every road of a calculation: TVX_CalcNumber,
    // TVX_CalcString and a bulk call of one point that sets nothing.
    void expectCalculates(const Reference& reference, const std::string& trace) {
        double number = -1.0;
        if (TVX_CalcNumber(e_, 0, &number) != TVX_OK) number = kNaN;
        EXPECT_EQ(bitsOf(number), bitsOf(reference.number)) << trace << ": " << number;
        const char* text = nullptr;
        TVX_CalcString(e_, 0, &text);
        EXPECT_EQ(std::string(text), reference.text) << trace;
        double bulk = -1.0;
        TVX_CalcBulk(e_, 0, 1, nullptr, &bulk);
        EXPECT_EQ(bitsOf(bulk), bitsOf(reference.number)) << trace << ": " << bulk;
    }

    double variable(const char* name) {
        double value = -1.0;
        TVX_GetVarNumber(e_, 0, TVX_GetVarID(e_, 0, name), &value);
        return value;
    }
};

// A bound variable reads its place at every calculation, on every road, and reads back from it;
// a setter, a bulk column, a null place, another place or a compile end or move the binding.
TEST_P(BindingTest, ABoundVariableReadsItsPlace) {
    for (const char* formula : kFormulas) {
        ASSERT_EQ(TVX_Compile(e_, 0, formula), TVX_OK) << formula;
        int32_t x = TVX_GetVarID(e_, 0, "x");
        int32_t y = TVX_GetVarID(e_, 0, "y");
        ASSERT_GE(x, 0) << formula;
        double px = 0.0;
        double py = 2.25;
        ASSERT_EQ(TVX_BindNumber(e_, 0, x, &px), TVX_OK) << formula;
        if (y >= 0) {
            ASSERT_EQ(TVX_BindNumber(e_, 0, y, &py), TVX_OK) << formula;
        }
        for (double value : {0.75, -0.5, 1.25, 0.0, 0.6}) {
            px = value;
            py = value + 2.0;
            double bound = 0.0;
            int32_t boundCode = TVX_CalcNumber(e_, 0, &bound);
            std::string boundMessage = lastMessage();
            double read = 0.0;
            TVX_GetVarNumber(e_, 0, x, &read);
            EXPECT_EQ(read, value) << formula;
            // The same point through the setters, in a slot of its own.
            ASSERT_EQ(TVX_Compile(e_, 1, formula), TVX_OK);
            TVX_SetVarNumber(e_, 1, TVX_GetVarID(e_, 1, "x"), px);
            if (y >= 0) TVX_SetVarNumber(e_, 1, TVX_GetVarID(e_, 1, "y"), py);
            double set = 0.0;
            int32_t setCode = TVX_CalcNumber(e_, 1, &set);
            EXPECT_EQ(boundCode, setCode) << formula << " at " << value;
            EXPECT_EQ(bitsOf(bound), bitsOf(set)) << formula << " at " << value;
            EXPECT_EQ(boundMessage, lastMessage()) << formula << " at " << value;
            const char* text = nullptr;
            int32_t boundText = TVX_CalcString(e_, 0, &text);
            std::string boundString = text;
            EXPECT_EQ(TVX_CalcString(e_, 1, &text), boundText) << formula;
            EXPECT_EQ(boundString, text) << formula;
        }
        // A setter ends the binding: the variable keeps the set value as its place changes.
        ASSERT_EQ(TVX_SetVarNumber(e_, 0, x, 0.8), TVX_OK);
        px = 100.0;
        double read = 0.0;
        TVX_GetVarNumber(e_, 0, x, &read);
        EXPECT_EQ(read, 0.8) << formula;
        // Bound again, and ended with a null place: the value read last stays.
        ASSERT_EQ(TVX_BindNumber(e_, 0, x, &px), TVX_OK);
        ASSERT_EQ(TVX_BindNumber(e_, 0, x, nullptr), TVX_OK);
        px = 7.0;
        TVX_GetVarNumber(e_, 0, x, &read);
        EXPECT_EQ(read, 100.0) << formula;
        // A compile ends every binding.
        ASSERT_EQ(TVX_BindNumber(e_, 0, x, &px), TVX_OK);
        ASSERT_EQ(TVX_Compile(e_, 0, formula), TVX_OK);
        px = 9.0;
        TVX_GetVarNumber(e_, 0, x, &read);
        EXPECT_NE(read, 9.0) << formula;
    }
}

// A released slot keeps no binding: calculating, reading and compiling it again after the
// places have gone touches none of them; nor does a compile that replaces the compiled form.
TEST_P(BindingTest, AReleasedSlotKeepsNoBinding) {
    for (const char* formula : {"x*2", "x*2+sqrt(x)-1", "a := x*2, a"}) {
        Reference reference = referenceOf(formula, 4.0, 0.0);
        ASSERT_EQ(TVX_Compile(e_, 0, formula), TVX_OK);
        auto place = std::make_unique<double>(3.0);
        ASSERT_EQ(TVX_BindNumber(e_, 0, 0, place.get()), TVX_OK);
        double number = 0.0;
        for (int i = 0; i < 3; ++i) ASSERT_EQ(TVX_CalcNumber(e_, 0, &number), TVX_OK);
        ASSERT_EQ(TVX_FreeExpr(e_, 0), TVX_OK);
        place.reset();  // the host's place goes with the slot
        EXPECT_EQ(TVX_CalcNumber(e_, 0, &number), TVX_RESULT_EMPTY) << formula;
        EXPECT_EQ(TVX_GetVarNumber(e_, 0, 0, &number), TVX_BAD_VAR_ID) << formula;
        EXPECT_EQ(TVX_BindNumber(e_, 0, 0, &number), TVX_BAD_VAR_ID) << formula;
        EXPECT_EQ(TVX_CalcBulk(e_, 0, 1, nullptr, &number), 1) << formula;
        ASSERT_EQ(TVX_Compile(e_, 0, formula), TVX_OK);
        ASSERT_EQ(TVX_SetVarNumber(e_, 0, 0, 4.0), TVX_OK);
        expectCalculates(reference, formula);
        place = std::make_unique<double>(5.0);
        ASSERT_EQ(TVX_BindNumber(e_, 0, 0, place.get()), TVX_OK);
        place.reset();
        ASSERT_EQ(TVX_Compile(e_, 0, formula), TVX_OK);
        ASSERT_EQ(TVX_SetVarNumber(e_, 0, 0, 4.0), TVX_OK);
        expectCalculates(reference, std::string(formula) + " compiled again");
    }
}

// A bulk calculation leaves a bound variable without a column bound, reading its place, and a
// column ends the binding of its variable as its setter does.
TEST_P(BindingTest, BulkColumnsAndBindings) {
    ASSERT_EQ(TVX_Compile(e_, 0, "x*10+y"), TVX_OK);
    int32_t x = TVX_GetVarID(e_, 0, "x");
    int32_t y = TVX_GetVarID(e_, 0, "y");
    double px = 2.0;
    double py = 0.5;
    ASSERT_EQ(TVX_BindNumber(e_, 0, x, &px), TVX_OK);
    ASSERT_EQ(TVX_BindNumber(e_, 0, y, &py), TVX_OK);
    const double ys[] = {1.0, 2.0, 3.0};
    std::vector<const double*> columns(2, nullptr);
    columns[static_cast<std::size_t>(y)] = ys;
    double out[3] = {};
    ASSERT_EQ(TVX_CalcBulk(e_, 0, 3, columns.data(), out), 0);
    EXPECT_EQ(out[0], 21.0);
    EXPECT_EQ(out[2], 23.0);
    px = 3.0;
    py = 100.0;  // y is no longer bound: it keeps its last column value
    double number = 0.0;
    ASSERT_EQ(TVX_CalcNumber(e_, 0, &number), TVX_OK);
    EXPECT_EQ(number, 33.0);
    ASSERT_EQ(TVX_CalcBulk(e_, 0, 1, nullptr, out), 0);
    EXPECT_EQ(out[0], 33.0);
}

// A compile that fails with a syntax error keeps the slot's compiled form, and ends its bindings
// all the same: each variable keeps the value its place held, and the place, changed and then
// freed (as the host may once the compile has returned), is not read again.
TEST_P(BindingTest, ACompileThatKeepsTheCompiledFormEndsItsBindings) {
    const char* const formulas[] = {
        "x*2+1", "x*2+sqrt(x)-1", "x*y+3*x-y/2", "x", "a := x*2, a+1", "\"[x]\" & 1", "x & y",
    };
    for (const char* formula : formulas) {
        Reference reference = referenceOf(formula, 3.0, 0.5);
        ASSERT_EQ(TVX_Compile(e_, 0, formula), TVX_OK) << formula;
        auto px = std::make_unique<double>(3.0);
        auto py = std::make_unique<double>(0.5);
        ASSERT_EQ(TVX_BindNumber(e_, 0, TVX_GetVarID(e_, 0, "x"), px.get()), TVX_OK);
        int32_t y = TVX_GetVarID(e_, 0, "y");
        if (y >= 0) {
            ASSERT_EQ(TVX_BindNumber(e_, 0, y, py.get()), TVX_OK);
        }
        for (int i = 0; i < 5; ++i) expectCalculates(reference, std::string(formula) + ", bound");
        ASSERT_EQ(TVX_Compile(e_, 0, "x*2x"), TVX_COMPILE_FAILED);
        EXPECT_EQ(lastMessage(), "Syntax error in token '2'");
        *px = 100.0;
        *py = 100.0;
        expectCalculates(reference, std::string(formula) + ", places changed");
        EXPECT_EQ(variable("x"), 3.0) << formula;
        px.reset();  // freed: the sanitizers see a read of it
        py.reset();
        auto reused = std::make_unique<double>(100.0);
        expectCalculates(reference, std::string(formula) + ", places freed");
        EXPECT_EQ(TVX_BindNumber(e_, 0, TVX_GetVarID(e_, 0, "x"), nullptr), TVX_OK);
        expectCalculates(reference, std::string(formula) + ", nothing bound");
    }
}

// Ending a binding reads the place a last time, and the variable keeps that value, on every road
// and whatever the host called last; the place is not read again. Ended by a null place and by a
// compile that keeps the compiled form.
TEST_P(BindingTest, AnEndedBindingKeepsTheValueItsPlaceHeldLast) {
    const char* const formulas[] = {
        "x", "x+1", "x*2+1", "x*2+sqrt(x)-1", "\"[x]\"", "x & 1", "a := x, a+1",
    };
    // What the host calls last while bound, before the binding ends.
    using Call = void (*)(TVX_Engine*);
    struct LastCall {
        const char* what;
        Call call;
    };
    const LastCall lastCalls[] = {
        {"TVX_CalcNumber",
         [](TVX_Engine* e) {
             double r;
             TVX_CalcNumber(e, 0, &r);
         }},
        {"TVX_CalcString",
         [](TVX_Engine* e) {
             const char* t;
             TVX_CalcString(e, 0, &t);
         }},
        {"TVX_GetVarNumber",
         [](TVX_Engine* e) {
             double r;
             TVX_GetVarNumber(e, 0, 0, &r);
         }},
        {"TVX_CalcBulk",
         [](TVX_Engine* e) {
             double r;
             TVX_CalcBulk(e, 0, 1, nullptr, &r);
         }},
        {"nothing", [](TVX_Engine*) {}},
    };
    for (const char* formula : formulas) {
        for (const LastCall& last : lastCalls) {
            for (bool byCompile : {false, true}) {
                // The place holds 5 at the calculation, then 5 or 6 when the binding ends.
                for (double atEnd : {5.0, 6.0}) {
                    std::string trace =
                        std::string(formula) + ", " + last.what + " last, ended by " +
                        (byCompile ? "a compile" : "a null place") + " at " + std::to_string(atEnd);
                    Reference reference = referenceOf(formula, atEnd, 0.0);
                    ASSERT_EQ(TVX_Compile(e_, 0, formula), TVX_OK) << formula;
                    ASSERT_EQ(TVX_GetVarID(e_, 0, "x"), 0) << formula;
                    double place = 1.0;
                    ASSERT_EQ(TVX_BindNumber(e_, 0, 0, &place), TVX_OK);
                    place = 5.0;
                    double number = 0.0;
                    TVX_CalcNumber(e_, 0, &number);
                    last.call(e_);
                    place = atEnd;
                    if (byCompile) {
                        ASSERT_EQ(TVX_Compile(e_, 0, "x*2x"), TVX_COMPILE_FAILED);
                    } else {
                        ASSERT_EQ(TVX_BindNumber(e_, 0, 0, nullptr), TVX_OK);
                    }
                    place = 100.0;
                    EXPECT_EQ(variable("x"), atEnd) << trace;
                    expectCalculates(reference, trace);
                }
            }
        }
    }
}

// Binding and ending a binding cost a constant each, however many variables are bound: 16,000
// variables bound, some ended and bound again in another order, each read at its place, then
// all ended by the columns of a bulk call.
TEST_P(BindingTest, ManyBindingsAreEachReadAtTheirPlace) {
    constexpr int32_t kVariables = 16000;
    std::string formula = "v0";
    for (int32_t k = 1; k < kVariables; ++k) formula += "+v" + std::to_string(k);
    ASSERT_EQ(TVX_Compile(e_, 0, formula.c_str()), TVX_OK);
    ASSERT_EQ(TVX_GetTableSize(e_, 0), kVariables);
    // The variables take their ids in the order of the formula.
    for (int32_t k : {0, 1, 777, kVariables - 1}) {
        ASSERT_EQ(TVX_GetVarID(e_, 0, ("v" + std::to_string(k)).c_str()), k);
    }
    std::vector<double> places(kVariables);
    double sum = 0.0;  // of whole numbers, exact in any order
    for (int32_t k = 0; k < kVariables; ++k) {
        places[static_cast<std::size_t>(k)] = k;
        sum += k;
        ASSERT_EQ(TVX_BindNumber(e_, 0, k, &places[static_cast<std::size_t>(k)]), TVX_OK);
    }
    double number = 0.0;
    ASSERT_EQ(TVX_CalcNumber(e_, 0, &number), TVX_OK);
    EXPECT_EQ(number, sum);
    // Every third variable ends its binding, keeping its value, then every sixth is bound again.
    for (int32_t k = 0; k < kVariables; k += 3) {
        ASSERT_EQ(TVX_BindNumber(e_, 0, k, nullptr), TVX_OK);
    }
    for (int32_t k = kVariables - 1; k >= 0; --k) {
        if (k % 6 == 0) {
            ASSERT_EQ(TVX_BindNumber(e_, 0, k, &places[static_cast<std::size_t>(k)]), TVX_OK);
        }
    }
    double expected = 0.0;
    for (int32_t k = 0; k < kVariables; ++k) {
        double& place = places[static_cast<std::size_t>(k)];
        place += 1.0;
        bool bound = k % 3 != 0 || k % 6 == 0;
        expected += bound ? place : place - 1.0;
    }
    ASSERT_EQ(TVX_CalcNumber(e_, 0, &number), TVX_OK);
    EXPECT_EQ(number, expected);
    // A bulk call with a column for every variable ends every binding.
    std::vector<double> values(2 * static_cast<std::size_t>(kVariables), 2.0);
    std::vector<const double*> columns(kVariables);
    for (int32_t k = 0; k < kVariables; ++k)
        columns[static_cast<std::size_t>(k)] = &values[2 * static_cast<std::size_t>(k)];
    double out[2] = {};
    ASSERT_EQ(TVX_CalcBulk(e_, 0, 2, columns.data(), out), 0);
    EXPECT_EQ(out[1], 2.0 * kVariables);
    for (double& place : places) place = 1000.0;
    ASSERT_EQ(TVX_CalcNumber(e_, 0, &number), TVX_OK);
    EXPECT_EQ(number, 2.0 * kVariables);
}

// The results' place at every alignment of a double, on one thread and on several: every point
// gets its result and no place beside them is written (the first block of a run ends where the
// place is aligned for vectors). Formulas of one step, whose blocks are the longest, and of
// several, over points that end in a block of their own and in the middle of one.
TEST_F(BulkTest, ResultsLandAtEveryAlignmentOfTheirPlace) {
    const double kGuard = -7.0;
    for (int32_t n : {9000, 8195, 5}) {
        std::vector<double> xs = column(n, 0.5, 1.5, 5);
        std::vector<double> ys = column(n, 2.0, 2.5, 6);
        for (const char* formula : {"x+1", "2*x+1", "x*y+3*x-y/2", "if(x<y, x)"}) {
            ASSERT_EQ(TVX_Compile(e_, 0, formula), TVX_OK) << formula;
            std::vector<const double*> columns = columnsOf(xs, ys);
            int32_t expectedEmpty = 0;
            std::vector<double> expected = pointByPoint(columns, n, expectedEmpty);
            for (int32_t threads : {1, 3}) {
                for (std::size_t offset = 0; offset < 8; ++offset) {
                    std::vector<double> place(static_cast<std::size_t>(n) + 16, kGuard);
                    double* out = place.data() + offset + 1;
                    EXPECT_EQ(TVX_CalcBulkThreads(e_, 0, n, columns.data(), out, threads),
                              expectedEmpty);
                    std::string trace = std::string(formula) + ", " + std::to_string(n) +
                                        " points at offset " + std::to_string(offset) + " on " +
                                        std::to_string(threads) + " threads";
                    EXPECT_EQ(out[-1], kGuard) << trace;
                    EXPECT_EQ(out[n], kGuard) << trace;
                    int failures = 0;
                    for (int32_t i = 0; i < n && failures < 3; ++i) {
                        if (bitsOf(out[i]) == bitsOf(expected[static_cast<std::size_t>(i)]))
                            continue;
                        ++failures;
                        ADD_FAILURE() << trace << " at " << i << ": " << out[i];
                    }
                }
            }
        }
    }
}

// The codes of the other functions, and nothing done where a call is refused.
TEST_F(BulkTest, BadArgumentsGiveCodes) {
    ASSERT_EQ(TVX_Compile(e_, 0, "x*2"), TVX_OK);
    ASSERT_EQ(TVX_Compile(e_, 2, "2x"), TVX_COMPILE_FAILED);
    double place = 1.0;
    const double xs[] = {1.0};
    const double* columns[] = {xs};
    double out[1] = {-1.0};
    struct Case {
        const char* what;
        int32_t code;
        int32_t expected;
    };
    const Case cases[] = {
        {"bind, no engine", TVX_BindNumber(nullptr, 0, 0, &place), TVX_NO_ENGINE},
        {"bind, bad id", TVX_BindNumber(e_, 9, 0, &place), TVX_BAD_EXPR_ID},
        {"bind, negative id", TVX_BindNumber(e_, -1, 0, &place), TVX_BAD_EXPR_ID},
        {"bind, bad variable", TVX_BindNumber(e_, 0, 1, &place), TVX_BAD_VAR_ID},
        {"bind, negative variable", TVX_BindNumber(e_, 0, -1, &place), TVX_BAD_VAR_ID},
        {"bind, slot not compiled", TVX_BindNumber(e_, 2, 0, &place), TVX_BAD_VAR_ID},
        {"bulk, no engine", TVX_CalcBulk(nullptr, 0, 1, columns, out), TVX_NO_ENGINE},
        {"bulk, bad id", TVX_CalcBulk(e_, 9, 1, columns, out), TVX_BAD_EXPR_ID},
        {"bulk, negative count", TVX_CalcBulk(e_, 0, -1, columns, out), TVX_BAD_ARGUMENT},
        {"bulk, no results", TVX_CalcBulk(e_, 0, 1, columns, nullptr), TVX_BAD_ARGUMENT},
        {"bulk, no points", TVX_CalcBulk(e_, 0, 0, columns, nullptr), 0},
        {"threads, no engine", TVX_CalcBulkThreads(nullptr, 0, 1, columns, out, 2), TVX_NO_ENGINE},
        {"threads, negative count", TVX_CalcBulkThreads(e_, 0, -5, columns, out, 2),
         TVX_BAD_ARGUMENT},
    };
    for (const Case& c : cases) EXPECT_EQ(c.code, c.expected) << c.what;
    EXPECT_EQ(out[0], -1.0);
    // A slot not compiled calculates at every point as TVX_CalcNumber does: an empty result.
    EXPECT_EQ(TVX_CalcBulk(e_, 2, 1, nullptr, out), 1);
    EXPECT_TRUE(std::isnan(out[0]));
}

// Engines of their own calculate in bulk at once, each on threads of its own.
TEST_F(BulkTest, EnginesCalculateInBulkAtOnce) {
    const int32_t n = 50000;
    std::vector<double> xs = column(n, 0.5, 1.5, 3);
    std::vector<double> ys = column(n, 2.0, 2.5, 4);
    const char* formula = kFormulas[9];
    ASSERT_EQ(TVX_Compile(e_, 0, formula), TVX_OK);
    std::vector<const double*> columns = columnsOf(xs, ys);
    std::vector<double> expected(static_cast<std::size_t>(n));
    TVX_CalcBulk(e_, 0, n, columns.data(), expected.data());
    std::vector<std::vector<double>> outs(4, std::vector<double>(static_cast<std::size_t>(n)));
    std::vector<std::thread> hosts;
    for (std::size_t h = 0; h < outs.size(); ++h) {
        hosts.emplace_back([&, h] {
            TVX_Engine* own = TVX_NewEngine();
            TVX_Compile(own, 0, formula);
            for (int round = 0; round < 3; ++round) {
                TVX_CalcBulkThreads(own, 0, n, columns.data(), outs[h].data(), 3);
            }
            TVX_FreeEngine(own);
        });
    }
    for (std::thread& host : hosts) host.join();
    for (const std::vector<double>& out : outs) {
        EXPECT_EQ(std::memcmp(out.data(), expected.data(), out.size() * sizeof(double)), 0);
    }
}

// The resident size of the process in bytes, or -1 where the system does not tell it.
int64_t residentBytes() {
#if defined(__linux__)
    std::FILE* statm = std::fopen("/proc/self/statm", "r");
    if (statm == nullptr) return -1;
    long long size = 0, resident = -1;
    int read = std::fscanf(statm, "%lld %lld", &size, &resident);
    std::fclose(statm);
    return read == 2 ? resident * sysconf(_SC_PAGESIZE) : -1;
#else
    return -1;
#endif
}

// A long sum of products, and the resident bytes that compiling it took.
class LongFormulaBulkTest : public BulkTest {
  protected:
    static constexpr int32_t kTerms = 20000;  // 138 KB of text, a slot of some 13 MB
    void SetUp() override {
        BulkTest::SetUp();
        for (int32_t i = 0; i < kTerms; ++i) {
            if (i > 0) formula_ += '+';
            formula_.append(std::to_string(i % 97 + 2)).append("*x*y");
        }
        before_ = residentBytes();
        if (before_ < 0) GTEST_SKIP() << "no resident size on this system";
        ASSERT_EQ(TVX_Compile(e_, 0, formula_.c_str()), TVX_OK);
        slotBytes_ = residentBytes() - before_;
    }
    // What a bulk call of n points on threads raises the resident size by, its results checked
    // against TVX_CalcNumber at the first and last points.
    int64_t bulkRaise(int32_t n, int32_t threads) {
        std::vector<double> xs = column(n, 0.5, 1.5, 5);
        std::vector<double> ys = column(n, 2.0, 2.5, 6);
        std::vector<const double*> columns = columnsOf(xs, ys);
        std::vector<double> out(static_cast<std::size_t>(n));
        const int64_t start = residentBytes();
        EXPECT_EQ(TVX_CalcBulkThreads(e_, 0, n, columns.data(), out.data(), threads), 0);
        const int64_t raise = residentBytes() - start;
        for (int32_t i : {0, n - 1}) {
            TVX_SetVarNumber(e_, 0, 0, xs[static_cast<std::size_t>(i)]);
            TVX_SetVarNumber(e_, 0, 1, ys[static_cast<std::size_t>(i)]);
            double expected = 0.0;
            EXPECT_EQ(TVX_CalcNumber(e_, 0, &expected), TVX_OK);
            EXPECT_EQ(bitsOf(out[static_cast<std::size_t>(i)]), bitsOf(expected)) << "point " << i;
        }
        return raise;
    }
    std::string formula_;
    int64_t before_ = 0;
    int64_t slotBytes_ = 0;
};

// A bulk call of a few points over a long formula takes memory for those points only, a small
// share of what the slot itself takes, not a block of 256 points for every step.
TEST_F(LongFormulaBulkTest, AFewPointsTakeASmallShareOfTheSlot) {
    const int64_t raise = bulkRaise(3, 1);
    EXPECT_LT(raise, slotBytes_ / 3) << "slot " << slotBytes_ << " bytes";
}

// Eight threads over many points of a long formula, each in blocks of a bounded scratch, take
// together less than twice what the slot takes.
TEST_F(LongFormulaBulkTest, ThreadsOverManyPointsTakeABoundedScratch) {
    const int64_t raise = bulkRaise(16384, 8);
    EXPECT_LT(raise, 2 * slotBytes_) << "slot " << slotBytes_ << " bytes";
}

INSTANTIATE_TEST_SUITE_P(Roads, BindingTest, ::testing::Values(Road::Steps, Road::MachineCode),
                         [](const ::testing::TestParamInfo<Road>& info) {
                             return info.param == Road::Steps ? "Steps" : "MachineCode";
                         });

}  // namespace
