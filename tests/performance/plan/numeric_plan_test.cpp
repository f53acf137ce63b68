// Numeric plan: FC_CalcNumber and FC_CalcInteger through the plan give, to the bit, what the
// pseudocode gives, for every kind of step, special inputs and many random formulas; each test
// runs the steps one by one and again as machine code from the first calculation.
#include "execution/numeric_plan.h"

#include <gtest/gtest.h>

#include <bit>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <initializer_list>
#include <limits>
#include <random>
#include <string>
#include <vector>

#include "api/engine.h"
#include "performance/plan/plan_formulas.h"
#include "tarvenix.h"
#include "values/datum.h"

namespace {

using tarvenix::Datum;

uint64_t bitsOf(double x) {
    uint64_t bits;
    std::memcpy(&bits, &x, sizeof bits);
    return bits;
}

// One input: a real, or an integer set with FC_SetVarInteger.
struct Input {
    double real;
    bool integer;
};

// How a plan of several steps runs them.
enum class Road { Steps, MachineCode };

class NumericPlanTest : public ::testing::TestWithParam<Road> {
  protected:
    void SetUp() override {
        tarvenix::NumericPlan::setCalculationsBeforeMachineCode(
            GetParam() == Road::MachineCode ? 1 : 0);
        ASSERT_EQ(FC_Start(), FC_OK);
    }
    void TearDown() override {
        FC_Finish();
        tarvenix::NumericPlan::setCalculationsBeforeMachineCode(kDefaultCalculations);
    }
    static constexpr int32_t kDefaultCalculations = 1000;

    tarvenix::ExprSlot& slot() { return tarvenix::engine->slots.at(id_); }

    void setInputs(const Input (&inputs)[3]) {
        const char* names[] = {"x", "y", "z"};
        for (int k = 0; k < 3; ++k) {
            int32_t var = FC_GetVarID(id_, names[k]);
            if (var < 0) continue;
            if (inputs[k].integer) {
                FC_SetVarInteger(id_, var, static_cast<int32_t>(inputs[k].real));
            } else {
                FC_SetVarNumber(id_, var, inputs[k].real);
            }
        }
    }

    // The exports (through the plan when it applies) against the executor run directly, with
    // the inputs as they are.
    void expectSameAsPseudocode(const std::string& trace) {
        double number = -1.0;
        int32_t integer = -1;
        int32_t numberCode = FC_CalcNumber(id_, &number);
        std::string listingAfterPlan = listing();
        int32_t integerCode = FC_CalcInteger(id_, &integer);
        const char* message = nullptr;
        int32_t messageCode = FC_GetLastMessage(&message);
        std::string lastMessage = message;
        Datum result;
        tarvenix::execute(slot(), tarvenix::engine->context, result, tarvenix::engine->lastMessage);
        FC_GetLastMessage(&message);
        int32_t expectedCode = result.isEmpty() ? FC_RESULT_EMPTY : FC_OK;
        EXPECT_EQ(numberCode, expectedCode) << trace;
        EXPECT_EQ(integerCode, expectedCode) << trace;
        EXPECT_EQ(bitsOf(number), bitsOf(result.asReal()))
            << trace << ": " << number << " against " << result.asReal();
        EXPECT_EQ(integer, result.asInteger()) << trace;
        EXPECT_EQ(lastMessage, message) << trace;
        EXPECT_EQ(messageCode, message[0] != '\0' ? FC_OK : FC_NOT_AN_ERROR) << trace;
        // The listing shows the constants a call copied into its result, as the pseudocode left
        // them.
        EXPECT_EQ(listingAfterPlan, listing()) << trace;
    }

    std::string listing() {
        const char* text = nullptr;
        FC_GetPseudocodeListing(id_, &text);
        return text != nullptr ? text : "";
    }

    void expectSame(const std::string& formula, const Input (&inputs)[3]) {
        setInputs(inputs);
        std::string trace = formula;
        trace += " at x=";
        trace += std::to_string(inputs[0].real);
        trace += " y=";
        trace += std::to_string(inputs[1].real);
        trace += " z=";
        trace += std::to_string(inputs[2].real);
        expectSameAsPseudocode(trace);
    }

    void expectSameEverywhere(const std::string& formula, const std::vector<Input>& values) {
        for (std::size_t a = 0; a < values.size(); ++a) {
            Input inputs[3] = {values[a], values[(a * 7 + 3) % values.size()],
                               values[(a * 13 + 5) % values.size()]};
            expectSame(formula, inputs);
        }
    }

    int32_t id_ = 0;  // the slot the formulas are compiled into
};

const double kInf = std::numeric_limits<double>::infinity();
const double kNaN = std::numeric_limits<double>::quiet_NaN();
using tarvenix_test::kMinusNaN;
using tarvenix_test::kMinusPayloadNaN;
using tarvenix_test::kPayloadNaN;
using tarvenix_test::kSignallingNaN;

std::vector<Input> specialInputs() {
    std::vector<Input> inputs;
    for (double x : {0.0,
                     -0.0,
                     1.0,
                     -1.0,
                     0.5,
                     -2.5,
                     2.5,
                     3.0,
                     1e300,
                     -1e300,
                     1e-310,
                     kInf,
                     -kInf,
                     kNaN,
                     kMinusNaN,
                     kPayloadNaN,
                     kMinusPayloadNaN,
                     kSignallingNaN,
                     tarvenix::NumericPlan::kNoNumber,
                     3.141592653589793,
                     1e10,
                     2147483647.0,
                     -2147483648.0,
                     4294967296.5,
                     2147483647.9,
                     2147483648.0,
                     -2147483648.9,
                     -2147483649.0,
                     -4294967297.5}) {
        inputs.push_back({x, false});
    }
    for (double n : {0.0, 1.0, -1.0, 2.0, 7.0, -3.0, 2147483647.0, -2147483648.0})
        inputs.push_back({n, true});
    return inputs;
}

// Every kind of step, with codes, defaults, ignored extra arguments and constants of both types.
TEST_P(NumericPlanTest, EveryStepGivesWhatThePseudocodeGives) {
    std::vector<Input> inputs = specialInputs();
    for (const char* formula : tarvenix_test::kPlanFormulas) {
        if (FC_Compile(0, formula) != FC_OK) continue;  // a formula the language refuses
        expectSameEverywhere(formula, inputs);
    }
}

// The plan is there for numeric formulas, also where an if or a comma list copies a constant,
// and absent where a call could give something else or writes a register of its own.
TEST_P(NumericPlanTest, OnlyNumericFormulasHaveAPlan) {
    for (const char* formula : {"x+1", "sin(x)^2+cos(x)^2", "if(x<y, x, y)", "x", "1 < x <= 10",
                                "if(x < y, 1, 2) + x", "(x, 2) + 1", "if(x, y, 3)"}) {
        ASSERT_EQ(FC_Compile(0, formula), FC_OK) << formula;
        EXPECT_NE(slot().plan, nullptr) << formula;
    }
    for (const char* formula : {"a := x, a + 1", "\"a\" & x", "len(x)", "x + \"1\"", "now() + x",
                                "x + empty", "sqrt()", "int(x)", "format(\"%d\", x)"}) {
        ASSERT_EQ(FC_Compile(0, formula), FC_OK) << formula;
        EXPECT_EQ(slot().plan, nullptr) << formula;
    }
}

// Two operands around a code, and the one argument of a real function, take the plan only when
// they hold numbers; a text or an empty constant, or a register the formula assigns, leaves the
// call to the pseudocode.
TEST_P(NumericPlanTest, TheCommonCallsHaveAPlanOnlyForNumbers) {
    for (const char* formula :
         {"x+y", "x-1", "2*x", "x/y", "x<y", "1<>x", "x>=1e300", "1<2", "true=x", "x*y<z*2", "-x-y",
          "x+y+z", "sqrt(x)", "sin(2)", "abs(x*y)", "exp(sin(x))", "sqrt(x, y)"}) {
        ASSERT_EQ(FC_Compile(0, formula), FC_OK) << formula;
        EXPECT_NE(slot().plan, nullptr) << formula;
    }
    for (const char* formula :
         {"\"a\" < x", "x < \"a\"", "x * \"2\"", "\"2\" / x", "x - \"1\"", "\"1\" + x", "empty < x",
          "x * empty", "x < empty", "\"a\" = \"a\"", "a := x, a < 1", "a := x, 2 * a",
          "sqrt(\"4\")", "abs(empty)", "sin(\"a\")", "exp(a := x)"}) {
        ASSERT_EQ(FC_Compile(0, formula), FC_OK) << formula;
        EXPECT_EQ(slot().plan, nullptr) << formula;
    }
}

// Each build looks at the registers afresh: a register that held a constant, an input or a
// result in the formula before is read as what it holds in the formula compiled now, and the
// table of input registers is that of the records, with a plan or without.
TEST_P(NumericPlanTest, ABuildReadsTheRegistersOfItsOwnFormula) {
    const char* const formulas[] = {
        "1+x", "x*y+z", "2*x<3",         "x<y", "z-y*2+x*4", "\"a\" & x & y", "x+y+z",
        "y/x", "7",     "a := 2, a + x", "x-y", "3<z",       "z*y*x",
    };
    std::vector<Input> inputs = specialInputs();
    for (const char* formula : formulas) {
        ASSERT_EQ(FC_Compile(id_, formula), FC_OK) << formula;
        bool numeric =
            std::strchr(formula, '"') == nullptr && std::strstr(formula, ":=") == nullptr;
        EXPECT_EQ(slot().plan != nullptr, numeric) << formula;
        const tarvenix::ExprSlot& compiled = slot();
        ASSERT_EQ(compiled.inputRegisters.size(),
                  static_cast<std::size_t>(compiled.variables.count()))
            << formula;
        for (int32_t k = 0; k < compiled.variables.count(); ++k) {
            int32_t number = compiled.variables.at(k).value.asInteger();
            EXPECT_EQ(compiled.inputRegisters[static_cast<std::size_t>(k)],
                      &compiled.registers[number])
                << formula << " variable " << k;
        }
        const char* names[] = {"x", "y", "z"};
        for (int k = 0; k < 3; ++k) {
            int32_t var = FC_GetVarID(id_, names[k]);
            if (var < 0) continue;
            double value = 0.0;
            ASSERT_EQ(FC_SetVarNumber(id_, var, 10.0 * (k + 1)), FC_OK) << formula;
            ASSERT_EQ(FC_GetVarNumber(id_, var, &value), FC_OK) << formula;
            EXPECT_EQ(value, 10.0 * (k + 1)) << formula << " " << names[k];
        }
        expectSameAsPseudocode(formula);
        expectSameEverywhere(formula, inputs);
    }
}

// Inputs that are no numbers leave the plan to the pseudocode, and so does an if without a true
// condition and a default: the results are still those of the pseudocode.
TEST_P(NumericPlanTest, NonNumericInputsAndEmptyResultsFallBack) {
    ASSERT_EQ(FC_Compile(0, "x*2+if(y, y)"), FC_OK);
    ASSERT_NE(slot().plan, nullptr);
    double number = 0.0;
    int32_t x = FC_GetVarID(0, "x");
    int32_t y = FC_GetVarID(0, "y");
    FC_SetVarNumber(0, y, 1.0);
    EXPECT_EQ(FC_CalcNumber(0, &number), FC_RESULT_EMPTY);  // x was never set
    FC_SetVarString(0, x, "2.5kg");
    EXPECT_EQ(FC_CalcNumber(0, &number), FC_OK);
    EXPECT_EQ(number, 6.0);
    FC_SetVarNumber(0, x, 1.5);
    FC_SetVarNumber(0, y, 0.0);
    EXPECT_EQ(FC_CalcNumber(0, &number), FC_RESULT_EMPTY);
    const char* message = nullptr;
    EXPECT_EQ(FC_GetLastMessage(&message), FC_NOT_AN_ERROR);
    FC_SetVarNumber(0, y, 1.0);
    EXPECT_EQ(FC_CalcNumber(0, &number), FC_OK);
    EXPECT_EQ(number, 4.0);
}

// A calculation through the plan leaves the listing as the pseudocode leaves it: a constant
// copied into a result register by comma or if shows there afterwards.
TEST_P(NumericPlanTest, TheListingAfterACalculationIsThatOfThePseudocode) {
    for (const char* formula :
         {"if(x > 0, 1, 2) + x", "(x, 2) + 1", "if(x, y) + 1", "max(x, 2) * 3", "x * 2 + 1"}) {
        std::string listings[2];
        for (int run = 0; run < 2; ++run) {
            ASSERT_EQ(FC_Compile(0, formula), FC_OK) << formula;
            FC_SetVarNumber(0, FC_GetVarID(0, "x"), 1.0);
            FC_SetVarNumber(0, FC_GetVarID(0, "y"), 4.0);
            double number = 0.0;
            const char* text = nullptr;
            if (run == 0) {
                FC_CalcNumber(0, &number);
            } else {
                FC_CalcString(0, &text);
            }
            ASSERT_EQ(FC_GetPseudocodeListing(0, &text), FC_OK);
            listings[run] = text;
        }
        EXPECT_EQ(listings[0], listings[1]) << formula;
    }
}

// A plan empties the last message as every calculation does.
TEST_P(NumericPlanTest, PlanEmptiesTheLastMessage) {
    ASSERT_EQ(FC_Compile(1, "sqrt()"), FC_OK);
    ASSERT_EQ(FC_Compile(0, "x+1"), FC_OK);
    FC_SetVarNumber(0, 0, 2.0);
    double number = 0.0;
    EXPECT_EQ(FC_CalcNumber(1, &number), FC_RESULT_EMPTY);
    const char* message = nullptr;
    EXPECT_EQ(FC_GetLastMessage(&message), FC_OK);
    EXPECT_EQ(FC_CalcNumber(0, &number), FC_OK);
    EXPECT_EQ(FC_GetLastMessage(&message), FC_NOT_AN_ERROR);
    EXPECT_STREQ(message, "");
}

// The plan keeps its own copy of the inputs: every road that changes an input, one after the
// other, leaves the plan giving what the pseudocode gives, and the register reading back what
// was set.
// A NaN result is the plan's own, with the pseudocode's bits, wherever no step of arithmetic
// may meet two NaNs: a NaN input of any sign and payload, a NaN made of numbers, a NaN chosen.
// Where two NaNs of different bits may meet the plan declines, and a result of the bits of
// kNoNumber is left to the pseudocode too.
TEST_P(NumericPlanTest, NaNResultsAreThePlansWhereTheyCannotMeet) {
    struct Case {
        const char* formula;
        double x, y;
        bool planGives;
    };
    const double noNumber = tarvenix::NumericPlan::kNoNumber;
    for (const Case& c : std::initializer_list<Case>{
             {"2*x+1", kPayloadNaN, 0.0, true},
             {"2*x+1", kMinusPayloadNaN, 0.0, true},
             {"2*x+1", kSignallingNaN, 0.0, true},
             {"sqrt(x-1)", 0.5, 0.0, true},
             {"sqrt(x-1)", kMinusNaN, 0.0, true},
             {"-x", kPayloadNaN, 0.0, true},
             {"x*x+1", kMinusPayloadNaN, 0.0, true},
             {"x-y", kPayloadNaN, kMinusPayloadNaN, true},
             {"x/y", kMinusPayloadNaN, kPayloadNaN, true},
             {"if(y<1, x, y)", kMinusPayloadNaN, 0.0, true},
             {"max(x, y)", kPayloadNaN, 2.0, true},
             {"sin(x)*3-y", kMinusNaN, kPayloadNaN, true},
             {"x*y", kPayloadNaN, kMinusPayloadNaN, false},
             {"2*x+y", kPayloadNaN, 1.0, false},
             {"2*x+1", noNumber, 0.0, false},
         }) {
        ASSERT_EQ(FC_Compile(id_, c.formula), FC_OK) << c.formula;
        ASSERT_NE(slot().plan, nullptr) << c.formula;
        for (int calculation = 0; calculation < 3; ++calculation) {  // the last by machine code
            setInputs({{c.x, false}, {c.y, false}, {0.0, false}});
            double planned = slot().plan->calculate();
            EXPECT_TRUE(std::isnan(planned)) << c.formula;
            EXPECT_EQ(!tarvenix::NumericPlan::isNoNumber(planned), c.planGives) << c.formula;
            expectSameAsPseudocode(c.formula);
        }
    }
}

TEST_P(NumericPlanTest, EveryRoadThatSetsAnInputReachesThePlan) {
    struct Setting {
        const char* what;
        int32_t (*set)(int32_t id, int32_t var);
        const char* readBack;  // FC_GetVarString afterwards, where it is fixed
    };
    using V = int32_t;
    const Setting settings[] = {
        {"a number", [](V id, V var) { return FC_SetVarNumber(id, var, 1.5); }, "1.5"},
        {"an integer", [](V id, V var) { return FC_SetVarInteger(id, var, 7); }, "7"},
        {"a numeric text", [](V id, V var) { return FC_SetVarString(id, var, "2.5"); }, "2.5"},
        {"a number after a text", [](V id, V var) { return FC_SetVarNumber(id, var, -0.0); }, "-0"},
        {"a text that is no number", [](V id, V var) { return FC_SetVarString(id, var, "abc"); },
         "abc"},
        {"an integer after a text", [](V id, V var) { return FC_SetVarInteger(id, var, -3); },
         "-3"},
        {"a text again", [](V id, V var) { return FC_SetVarString(id, var, "4"); }, "4"},
        // A syntax error keeps the compiled form and makes the register own its text.
        {"a failed compile",
         [](V id, V) { return FC_Compile(id, "2x") == FC_COMPILE_FAILED ? FC_OK : FC_BAD_EXPR_ID; },
         "4"},
        {"a number over an owned text", [](V id, V var) { return FC_SetVarNumber(id, var, 2.0); },
         "2"},
        {"a NaN", [](V id, V var) { return FC_SetVarNumber(id, var, kNaN); }, nullptr},
        {"an integer over a NaN", [](V id, V var) { return FC_SetVarInteger(id, var, 5); }, "5"},
    };
    ASSERT_EQ(FC_Compile(id_, "x*2+y"), FC_OK);
    ASSERT_NE(slot().plan, nullptr);
    int32_t x = FC_GetVarID(id_, "x");
    ASSERT_EQ(FC_SetVarNumber(id_, FC_GetVarID(id_, "y"), 0.25), FC_OK);
    for (const Setting& setting : settings) {
        EXPECT_EQ(setting.set(id_, x), FC_OK) << setting.what;
        expectSameAsPseudocode(setting.what);
        const char* text = nullptr;
        EXPECT_EQ(FC_GetVarString(id_, x, &text), FC_OK) << setting.what;
        if (setting.readBack != nullptr) {
            EXPECT_STREQ(text, setting.readBack) << setting.what;
        }
    }
}

// Without an output every road of the plan gives the code it gives with one: a plan of one
// step, of many, of steps that call out, after an input changed by text, and with a NaN or an
// empty result left to the pseudocode.
TEST_P(NumericPlanTest, ACalculationWithoutAnOutputGivesTheSameCode) {
    struct Case {
        const char* formula;
        const char* x;  // set as a text, or null for the number 2
        double y;
    };
    const Case cases[] = {
        {"x+1", nullptr, 1.0},          {"x*y+y", nullptr, 1.0},
        {"sin(x)+y", nullptr, 1.0},     {"x*y+y", "3", 1.0},
        {"x*y+y", "abc", 1.0},          {"x*y+y", nullptr, kNaN},
        {"if(x < y, y)", nullptr, 1.0}, {"if(x < y, y)", nullptr, 5.0},
        {"x+1", "1e999", 1.0},
    };
    for (const Case& c : cases) {
        ASSERT_EQ(FC_Compile(0, c.formula), FC_OK) << c.formula;
        ASSERT_NE(slot().plan, nullptr) << c.formula;
        for (bool withOutput : {true, false}) {
            int32_t x = FC_GetVarID(0, "x");
            if (c.x != nullptr) {
                FC_SetVarString(0, x, c.x);
            } else {
                FC_SetVarNumber(0, x, 2.0);
            }
            int32_t y = FC_GetVarID(0, "y");
            if (y >= 0) FC_SetVarNumber(0, y, c.y);
            double number = -1.0;
            int32_t code = FC_CalcNumber(0, withOutput ? &number : nullptr);
            Datum result;
            tarvenix::execute(slot(), tarvenix::engine->context, result,
                              tarvenix::engine->lastMessage);
            EXPECT_EQ(code, result.isEmpty() ? FC_RESULT_EMPTY : FC_OK) << c.formula;
            if (withOutput) {
                EXPECT_EQ(bitsOf(number), bitsOf(result.asReal())) << c.formula;
            }
        }
    }
}

// Slots of every id take the plan, also those the engine finds beyond its first ones, and the
// codes of the setters are those of a slot without a plan.
TEST_P(NumericPlanTest, EverySlotIdTakesThePlan) {
    std::vector<Input> inputs = specialInputs();
    for (int32_t id : {0, 1, 63, 64, 65, 1000, 1023, 1024, 5000}) {
        id_ = id;
        ASSERT_EQ(FC_Compile(id_, "x*y-1"), FC_OK) << id;
        ASSERT_NE(slot().plan, nullptr) << id;
        expectSameEverywhere("x*y-1 in slot " + std::to_string(id), inputs);
        FC_SetVarNumber(id_, 0, 2.5);
        FC_SetVarInteger(id_, 1, 4);
        double number = 0.0;
        EXPECT_EQ(FC_CalcNumber(id_, &number), FC_OK);
        EXPECT_EQ(number, 9.0) << id;
        EXPECT_EQ(FC_GetVarNumber(id_, 0, &number), FC_OK);
        EXPECT_EQ(number, 2.5) << id;
        for (int32_t var : {-1, 2, INT32_MIN, INT32_MAX}) {
            EXPECT_EQ(FC_SetVarNumber(id_, var, 1.0), FC_BAD_VAR_ID) << id << " " << var;
            EXPECT_EQ(FC_SetVarInteger(id_, var, 1), FC_BAD_VAR_ID) << id << " " << var;
        }
        EXPECT_EQ(FC_SetVarNumber(id_ + 1, 0, 1.0), FC_BAD_EXPR_ID) << id;
        EXPECT_EQ(FC_CalcNumber(id_ + 1, &number), FC_BAD_EXPR_ID) << id;
    }
    FC_Finish();
    double number = 0.0;
    EXPECT_EQ(FC_SetVarNumber(0, 0, 1.0), FC_NO_ENGINE);
    EXPECT_EQ(FC_SetVarInteger(0, 0, 1), FC_NO_ENGINE);
    EXPECT_EQ(FC_CalcNumber(0, &number), FC_NO_ENGINE);
    ASSERT_EQ(FC_Start(), FC_OK);
    EXPECT_EQ(FC_CalcNumber(0, &number), FC_BAD_EXPR_ID) << "a new engine knows no slot of the old";
}

// The calls of a fixed shape that the builder takes in one go (three operands of a sum or a
// product with the codes between them, the logical operators, max, min, powers, mod and log of
// one or two arguments, an if with a default) give the steps of the calls read one by one: each
// sign on the operand it belongs to, the step just before on either side, every comparison sign.
// A constant value or default of if is copied with its constant flag, which the listing shows
// afterwards; an operand that is no number still leaves the formula to the pseudocode.
TEST_P(NumericPlanTest, CallsOfAFixedShapeGiveWhatThePseudocodeGives) {
    const char* formulas[] = {
        "x+y+z",
        "x+y-z",
        "x-y+z",
        "x-y-z",
        "x+y-1",
        "1-x+y",
        "x+0-y",
        "0+x+y",
        "x-0+y",
        "x+y+z*y",
        "x+y-z*y",
        "x-y+z*y",
        "x*y+y-z",
        "x*y*z",
        "x*y/z",
        "x/y*z",
        "x/y/z",
        "2*x/3",
        "x/2/y",
        "(x+y)*z/y",
        "x*y*(z-x)",
        "x*x*y",
        "x <> y < z",
        "x >= y = z",
        "x <= 1 > y",
        "x and y",
        "x or y",
        "x and y<z",
        "x<y or z",
        "x<y and y<z",
        "(x or y) and z",
        "max(x, y)",
        "min(x, y)",
        "max(x, -x)",
        "min(-x, x)",
        "max(x, 0)",
        "min(0, x)",
        "max(x, y<z)",
        "min(x*y, z)",
        "max(x, y)-min(y, z)",
        "x^y",
        "(x+y)^z",
        "x^(y+z)",
        "mod(x, y)",
        "mod(x*y, z)",
        "log(x)",
        "log(x, y)",
        "log(x*y)",
        "log(x, y*z)",
        "not x",
        "not (x<y)",
        "not x*y",
        "if(x, y, z)",
        "if(x<y, y, z)",
        "if(x, y*z, z)",
        "if(x, y, z*x)",
        "if(x<y, x*2, y*3)+1",
        "if(x, y, 3)",
        "if(x, 3, y)",
        "if(x<y, 1, 2.5)*z",
        "if(x<y, 1, y<z, 2, 3)+x",
        "if(x<y, 7)+1",
        "if(x, 3, y, 4)",
        "(x, 2)*y",
        "(y, x)+(x, 3)",
        "if(x<y, 1, 2)+if(y<z, x, 3)",
        "x/0.25",
        "x/(-8)+y",
        "(x+y)/1024",
        "x/3",
        "y/4/z",
        "x/1e300",
        "x/0.1",
    };
    std::vector<Input> inputs = specialInputs();
    for (const char* formula : formulas) {
        ASSERT_EQ(FC_Compile(0, formula), FC_OK) << formula;
        EXPECT_NE(slot().plan, nullptr) << formula;
        expectSameEverywhere(formula, inputs);
    }
    for (const char* formula :
         {"x + y - \"a\"", "x * \"2\" / y", "x and \"a\"", "max(x, empty)", "x ^ \"2\"",
          "mod(empty, x)", "log(\"a\")", "not \"a\"", "a := x, a or y"}) {
        ASSERT_EQ(FC_Compile(0, formula), FC_OK) << formula;
        EXPECT_EQ(slot().plan, nullptr) << formula;
    }
}

// A sine and a cosine of the same operand, which the plan may compute in one call, give what
// the two calls of the pseudocode give: over arguments of every size, huge and tiny ones, those
// near the multiples of pi/2 and random bit patterns, for pairs in either order, of an input or
// of a step, with other sines and cosines around them.
TEST_P(NumericPlanTest, ASineAndACosineOfOneOperandGiveWhatThePseudocodeGives) {
    const char* formulas[] = {
        "sin(x)^2+cos(x)^2",           "sin(x)*cos(x)",        "cos(x)-sin(x)",
        "sin(x*y)+cos(x*y)",           "cos(x)+sin(y)+sin(x)", "sin(x)+sin(x)+cos(x)",
        "cos(x)/cos(x)-sin(y)*sin(x)", "sin(x)+cos(y)",        "cos(x+y)*2+sin(x+y)",
        "sin(2.5)+cos(x)+cos(2.5)",
    };
    std::vector<Input> inputs = specialInputs();
    std::mt19937_64 random(20260101);
    std::uniform_real_distribution<double> near(-1e-3, 1e-3);
    for (int k = -64; k <= 64; ++k)
        inputs.push_back({k * 1.5707963267948966 + near(random), false});
    for (int e = -1074; e <= 1023; e += 7) {
        inputs.push_back({std::ldexp(1.0 + near(random), e), false});
        inputs.push_back({-std::ldexp(1.0 + near(random), e), false});
    }
    std::uniform_real_distribution<double> band(0.8, 2.5);
    for (int i = 0; i < 300; ++i) inputs.push_back({band(random), false});
    for (int i = 0; i < 300; ++i) {
        uint64_t bits = random();
        double x;
        std::memcpy(&x, &bits, sizeof x);
        inputs.push_back({x, false});
    }
    for (double x : {0x1p-27, 0x1p-26, -0x1.fffffffffffffp-27, 0.855469, 2.426265, 1e22, 1e300,
                     0x1p1023, 105414350.0, 6381956970095103.0 * 0x1p797}) {
        inputs.push_back({x, false});
    }
    for (const char* formula : formulas) {
        ASSERT_EQ(FC_Compile(0, formula), FC_OK) << formula;
        ASSERT_NE(slot().plan, nullptr) << formula;
        expectSameEverywhere(formula, inputs);
        if (HasFailure()) return;
    }
}

// A slot compiled again builds its plan into the plan it had, whose block serves when it is
// large enough: every plan, after a shorter or a longer one, a formula without a plan or a
// failed compile, gives what the pseudocode gives, in a slot the quick tables know and in one
// beyond them.
TEST_P(NumericPlanTest, APlanBuiltAgainInTheSameSlotGivesWhatThePseudocodeGives) {
    const char* const formulas[] = {
        "x+1",
        "((x+1)*(y-2)+(z*3-x/4))*((y+5)/(z+6)-(x-7)*(y+8))+(x*y-z)/(x+y+z+9)",
        "x*y-z",
        "\"a\" & x",
        "sin(x)^2+cos(x)^2",
        "2x",  // a syntax error: the slot keeps the plan of the formula before
        "max(x,y)-min(y,z)",
        "if(x<y, x*2, y*3)+1",
        "if(x<y, x*2, y*3)+1",
        "x",
        "sqrt(x*x+y*y+z*z)",
    };
    std::vector<Input> inputs = specialInputs();
    for (int32_t id : {3, 2000}) {
        id_ = id;
        for (const char* formula : formulas) {
            FC_Compile(id_, formula);
            if (std::strchr(formula, '"') != nullptr) {
                EXPECT_EQ(slot().plan, nullptr) << formula;
                continue;
            }
            EXPECT_NE(slot().plan, nullptr) << formula;
            expectSameEverywhere(std::string(formula) + " in slot " + std::to_string(id), inputs);
        }
    }
}

// The setters write the registers without freeing a text while no input holds one: an input
// that got an owned text (a failed compile makes the register copy the text it borrowed) is
// set through the general road, which frees it, until a calculation has found every input a
// number again. The sanitizers see a text that is not freed.
TEST_P(NumericPlanTest, ATextOnAnInputIsFreedByTheNextSetter) {
    ASSERT_EQ(FC_Compile(0, "x*2+y"), FC_OK);
    ASSERT_NE(slot().plan, nullptr);
    int32_t x = FC_GetVarID(0, "x");
    int32_t y = FC_GetVarID(0, "y");
    for (int round = 0; round < 3; ++round) {
        FC_SetVarNumber(0, y, 1.5 + round);
        expectSameAsPseudocode("x never set");
        const std::string text = std::to_string(round) + ".5";
        ASSERT_EQ(FC_SetVarString(0, x, text.c_str()), FC_OK);
        expectSameAsPseudocode("x set to a text");
        ASSERT_EQ(FC_Compile(0, "2x"), FC_COMPILE_FAILED);
        ASSERT_TRUE(slot().registers[slot().variables.at(x).value.asInteger()].ownsText());
        expectSameAsPseudocode("x owns its text");
        FC_SetVarNumber(0, x, 0.25 * round);
        FC_SetVarInteger(0, y, round);
        expectSameAsPseudocode("x and y set to numbers again");
        FC_SetVarNumber(0, x, -1.0);
        expectSameAsPseudocode("x set once more");
    }
}

// Random formulas over every numeric operator and function, against the pseudocode. Written by
// appending, piece by piece, into one text.
void appendRandomFormula(std::mt19937& random, int depth, std::string& out) {
    auto pick = [&](int n) { return static_cast<int>(random() % static_cast<unsigned>(n)); };
    static const char* const leaves[] = {"x",     "y",   "z",     "2",  "0",   "1",
                                         "(0-3)", "0.5", "1e308", "pi", "true"};
    if (depth == 0 || pick(4) == 0) {
        out += leaves[pick(11)];
        return;
    }
    auto sub = [&] { appendRandomFormula(random, depth - 1, out); };
    static const char* const binary[] = {
        "+", "-", "*", "/", "^", "<", "<=", ">", ">=", "=", "<>", " and ", " or "};
    static const char* const unary[] = {"abs",    "sign",   "sqrt",    "sin",     "cos", "tg",
                                        "arcsin", "arccos", "arctg",   "sh",      "ch",  "th",
                                        "exp",    "round",  "upround", "dnround", "log"};
    switch (pick(7)) {
        case 0:
        case 1:
            out += "(";
            sub();
            out += binary[pick(13)];
            sub();
            out += ")";
            return;
        case 2:
            out += "(";
            sub();
            out += binary[pick(4)];  // "^" cannot be chained
            sub();
            out += binary[pick(4)];
            sub();
            out += ")";
            return;
        case 3:
            out += unary[pick(17)];
            out += "(";
            sub();
            out += ")";
            return;
        case 4:
            out += "if(";
            sub();
            out += ", ";
            sub();
            if (pick(2)) {
                out += ", ";
                sub();
            }
            out += ")";
            return;
        case 5:
            out += pick(2) ? "max(" : "min(";
            sub();
            out += ", ";
            sub();
            out += ")";
            return;
        default:
            out += pick(2) ? "mod(" : "log(";
            sub();
            out += ", ";
            sub();
            out += ")";
            return;
    }
}

TEST_P(NumericPlanTest, RandomFormulasGiveWhatThePseudocodeGives) {
    std::mt19937 random(20250101);
    std::vector<Input> inputs = specialInputs();
    std::uniform_real_distribution<double> wide(-10.0, 10.0);
    for (int i = 0; i < 40; ++i) inputs.push_back({wide(random), false});
    int planned = 0;
    for (int f = 0; f < 400; ++f) {
        std::string formula;
        appendRandomFormula(random, 4, formula);
        ASSERT_EQ(FC_Compile(0, formula.c_str()), FC_OK) << formula;
        if (slot().plan != nullptr) ++planned;
        expectSameEverywhere(formula, inputs);
        if (HasFailure()) return;
    }
    // Those whose if copies a constant run the pseudocode, which the comparison covers too.
    EXPECT_GT(planned, 200) << "most random formulas must go through the plan";
}

INSTANTIATE_TEST_SUITE_P(Roads, NumericPlanTest, testing::Values(Road::Steps, Road::MachineCode),
                         [](const testing::TestParamInfo<Road>& info) {
                             return info.param == Road::Steps ? "Steps" : "MachineCode";
                         });

}  // namespace
