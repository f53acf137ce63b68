// The calculation's fast road on both faces: what it finds by id after compiles, releases and
// messages of every kind, where its plans decline to, engines that go while others live, and
// the plans of one step that TVX_CalcNumber computes where it stands.
#include <gtest/gtest.h>

#include <bit>
#include <cstdint>
#include <limits>
#include <string>
#include <utility>
#include <vector>

#include "engines/faces.h"
#include "performance/plan/plan_formulas.h"

namespace {

using tarvenix_test::OwnFace;
using tarvenix_test::ProcessFace;
using tarvenix_test::textOr;

template <typename Face>
class CalculationRoadTest : public ::testing::Test {
  protected:
    std::string lastMessage() {
        const char* text = nullptr;
        face_.lastMessage(&text);
        return textOr(text);
    }
    // Sets x (and y where the formula has it) and calculates slot id as a number.
    int32_t calculate(int32_t id, double x, double y, double* result) {
        int32_t vx = face_.varId(id, "x");
        int32_t vy = face_.varId(id, "y");
        if (vx >= 0) face_.setNumber(id, vx, x);
        if (vy >= 0) face_.setNumber(id, vy, y);
        return face_.calcNumber(id, result);
    }

    Face face_;
};

using Faces = ::testing::Types<ProcessFace, OwnFace>;
TYPED_TEST_SUITE(CalculationRoadTest, Faces);

// One id through formulas with and without a plan, a failed compile and an emptied slot: each
// calculation gives what the id's formula of the moment gives, never a plan of an earlier one.
TYPED_TEST(CalculationRoadTest, AnIdCalculatesTheFormulaItHoldsNow) {
    struct Step {
        const char* formula;  // compiled first, or null to calculate what is there
        int32_t compileCode;
        double x;
        int32_t code;
        double result;
    };
    const double kUnset = -12345.0;  // every calculation here stores over it
    const std::vector<Step> steps = {
        {"x+1", FC_OK, 2.0, FC_OK, 3.0},
        {nullptr, 0, 5.0, FC_OK, 6.0},
        {"x*2", FC_OK, 2.0, FC_OK, 4.0},                       // another formula with a plan
        {"len(\"abc\") + x", FC_OK, 2.0, FC_OK, 5.0},          // one without
        {"x-1", FC_OK, 2.0, FC_OK, 1.0},                       // a plan again
        {"x+", FC_COMPILE_FAILED, 2.0, FC_RESULT_EMPTY, 0.0},  // a failed compile
        {"3*x", FC_OK, 2.0, FC_OK, 6.0},
        {"", FC_COMPILE_FAILED, 2.0, FC_RESULT_EMPTY, 0.0},  // an empty one
        {"x/4", FC_OK, 2.0, FC_OK, 0.5},
    };
    for (int32_t id : {0, 7, 1023, 1024, 5000}) {
        for (const Step& step : steps) {
            std::string trace = std::string(step.formula != nullptr ? step.formula : "(again)") +
                                " in slot " + std::to_string(id);
            if (step.formula != nullptr) {
                ASSERT_EQ(this->face_.compile(id, step.formula), step.compileCode) << trace;
            }
            double result = kUnset;
            EXPECT_EQ(this->calculate(id, step.x, 0.0, &result), step.code) << trace;
            EXPECT_EQ(result, step.result) << trace;
        }
    }
}

// A message left by any road goes with the next calculation, also where that is a plan's, which
// takes its fast road again after it; and a plan that declines empties it as well.
TYPED_TEST(CalculationRoadTest, EveryMessageGoesWithTheNextCalculation) {
    auto& face = this->face_;
    ASSERT_EQ(face.compile(0, "x+1"), FC_OK);
    ASSERT_EQ(face.compile(1, "if(x<1, x*2+y)"), FC_OK);  // declines from x = 1 on
    ASSERT_EQ(face.compile(3, "sqrt()"), FC_OK);          // empty, with a message
    struct Maker {
        const char* name;
        int32_t (*make)(TypeParam& face);
    };
    const Maker makers[] = {
        {"a failed compile of another slot", [](TypeParam& f) { return f.compile(2, "(1+"); }},
        {"a failed compile of the plan's own slot, compiled again",
         [](TypeParam& f) {
             f.compile(0, "x+");
             return f.compile(0, "x+1") == FC_OK ? f.compile(2, "nosuch(1)") : -100;
         }},
        {"a number with a message",
         [](TypeParam& f) {
             double r = 0;
             return f.calcNumber(3, &r);
         }},
        {"an integer with a message",
         [](TypeParam& f) {
             int32_t r = 0;
             return f.calcInteger(3, &r);
         }},
        {"a text with a message",
         [](TypeParam& f) {
             const char* r = nullptr;
             return f.calcString(3, &r);
         }},
    };
    for (const Maker& maker : makers) {
        for (int32_t id : {0, 1}) {
            maker.make(face);
            ASSERT_NE(this->lastMessage(), "") << maker.name;
            double result = 0.0;
            int32_t code = this->calculate(id, 1.5, 1.0, &result);
            EXPECT_EQ(code, id == 0 ? FC_OK : FC_RESULT_EMPTY) << maker.name << ", slot " << id;
            if (id == 0) {
                EXPECT_EQ(result, 2.5) << maker.name;
            }
            EXPECT_EQ(this->lastMessage(), "") << maker.name << ", slot " << id;
            EXPECT_EQ(this->calculate(0, 2.0, 0.0, &result), FC_OK) << maker.name;
            EXPECT_EQ(result, 3.0) << maker.name;
        }
    }
}

// Without the process-wide engine its ids have no road, whatever they held; a new engine starts
// with no slots.
TEST(ProcessRoadTest, AFinishedEngineLeavesNoRoadBehind) {
    ASSERT_EQ(FC_Start(), FC_OK);
    ASSERT_EQ(FC_Compile(0, "x+1"), FC_OK);
    ASSERT_EQ(FC_Compile(1, "len(\"ab\") + x"), FC_OK);
    double result = 0.0;
    ASSERT_EQ(FC_SetVarNumber(0, 0, 1.0), FC_OK);
    ASSERT_EQ(FC_CalcNumber(0, &result), FC_OK);
    ASSERT_EQ(FC_Finish(), FC_OK);
    for (int32_t id : {0, 1, 2}) {
        EXPECT_EQ(FC_SetVarNumber(id, 0, 1.0), FC_NO_ENGINE) << id;
        EXPECT_EQ(FC_SetVarInteger(id, 0, 1), FC_NO_ENGINE) << id;
        EXPECT_EQ(FC_CalcNumber(id, &result), FC_NO_ENGINE) << id;
        EXPECT_EQ(FC_CalcInteger(id, nullptr), FC_NO_ENGINE) << id;
    }
    ASSERT_EQ(FC_Start(), FC_OK);
    for (int32_t id : {0, 1}) {
        EXPECT_EQ(FC_SetVarNumber(id, 0, 1.0), FC_BAD_EXPR_ID) << id;
        EXPECT_EQ(FC_CalcNumber(id, &result), FC_BAD_EXPR_ID) << id;
    }
    ASSERT_EQ(FC_Compile(0, "x*3"), FC_OK);
    EXPECT_EQ(FC_SetVarNumber(0, 0, 2.0), FC_OK);
    EXPECT_EQ(FC_CalcNumber(0, &result), FC_OK);
    EXPECT_EQ(result, 6.0);
    EXPECT_EQ(FC_Finish(), FC_OK);
}

// A declined calculation goes to the engine of its plan: engines with the same id, one plan
// declining where the other's gives its result, on the steps and again as machine code (after
// the library's thousand calculations), also after another engine has gone.
TEST(OwnRoadTest, ADeclinedCalculationStaysInItsOwnEngine) {
    constexpr int kCalculations = 1100;  // past the count at which a plan gets its machine code
    const char* formulas[] = {"if(x<1, x*2+y)", "if(x<2, x*3+y)", "if(x<3, x*4+y)"};
    std::vector<TVX_Engine*> engines;
    for (const char* formula : formulas) {
        engines.push_back(TVX_NewEngine());
        ASSERT_EQ(TVX_Compile(engines.back(), 0, formula), TVX_OK) << formula;
    }
    // x = 1.5 and y = 1: the first declines (empty), the others give 4.5+1 and 6+1.
    auto check = [&](std::size_t k, int calculations) {
        for (int n = 0; n < calculations; ++n) {
            TVX_SetVarNumber(engines[k], 0, 0, 1.5);
            TVX_SetVarNumber(engines[k], 0, 1, 1.0);
            double result = -1.0;
            int32_t code = TVX_CalcNumber(engines[k], 0, &result);
            if (k == 0) {
                ASSERT_EQ(code, TVX_RESULT_EMPTY) << formulas[k] << ", calculation " << n;
            } else {
                ASSERT_EQ(code, TVX_OK) << formulas[k] << ", calculation " << n;
                ASSERT_EQ(result, k == 1 ? 5.5 : 7.0) << formulas[k] << ", calculation " << n;
            }
        }
    };
    for (std::size_t k = 0; k < engines.size(); ++k) check(k, kCalculations);
    TVX_FreeEngine(engines[1]);
    check(0, 10);
    check(2, 10);
    TVX_FreeEngine(engines[2]);
    check(0, 10);
    TVX_FreeEngine(engines[0]);
}

// A declined calculation ends the place of a compile message as any calculation does.
TEST(OwnRoadTest, ADeclinedCalculationEndsTheErrorPosition) {
    OwnFace own;
    ASSERT_EQ(own.compile(0, "if(x<1, x*2+y)"), TVX_OK);
    ASSERT_EQ(own.compile(1, "1 + (2"), TVX_COMPILE_FAILED);
    int32_t offset = -1, length = -1;
    ASSERT_EQ(TVX_GetErrorPosition(own.engine(), &offset, &length), TVX_OK);
    ASSERT_EQ(own.setNumber(0, 0, 1.5), TVX_OK);
    double result = 0.0;
    EXPECT_EQ(own.calcNumber(0, &result), TVX_RESULT_EMPTY);
    EXPECT_EQ(TVX_GetErrorPosition(own.engine(), &offset, &length), TVX_NOT_AN_ERROR);
    EXPECT_EQ(offset, 0);
    EXPECT_EQ(length, 0);
}

// A callback that calculates a slot of its own engine with a plan is refused as for any other
// slot; once the calculation that called it is over, that slot's road is open again.
struct Inner {
    TVX_Engine* own;
    int32_t code;
};

void FC_CALL calculateInner(void* user, int32_t, const TVX_Value* const*, TVX_Value* r) {
    Inner& inner = *static_cast<Inner*>(user);
    double number = 0.0;
    inner.code = TVX_CalcNumber(inner.own, 1, &number);
    TVX_SetReal(r, 10.0);
}

TEST(OwnRoadTest, ACallbackFindsTheRoadOfItsOwnEngineClosed) {
    OwnFace own;
    Inner inner{own.engine(), 0};
    ASSERT_EQ(TVX_DefineFunction(own.engine(), "inner", 0, 0, calculateInner, &inner), TVX_OK);
    ASSERT_EQ(own.compile(1, "x+1"), TVX_OK);
    ASSERT_EQ(own.compile(0, "inner() + 1"), TVX_OK);
    ASSERT_EQ(own.setNumber(1, 0, 2.0), TVX_OK);
    double result = 0.0;
    ASSERT_EQ(own.calcNumber(1, &result), TVX_OK);  // the plan's road, open
    ASSERT_EQ(own.calcNumber(0, &result), TVX_OK);
    EXPECT_EQ(result, 11.0);
    EXPECT_EQ(inner.code, TVX_ENGINE_BUSY);
    ASSERT_EQ(own.calcNumber(1, &result), TVX_OK);
    EXPECT_EQ(result, 3.0);
}

// Formulas of one step, those that TVX_CalcNumber computes where it stands (a sum, a product
// and a sum, each with its NaN results vouched for) among others, give the bits the pseudocode
// gives (TVX_CalcValue runs it), inputs set or bound, NaNs of every sign and payload included.
TEST(OwnRoadTest, PlansOfOneStepGiveThePseudocodesBits) {
    const double inf = std::numeric_limits<double>::infinity();
    const double values[] = {0.0,
                             -0.0,
                             1.0,
                             -1.0,
                             2.5,
                             0.1,
                             -0.1,  // where 2.5*x+0.25 with one rounding would not be 0
                             1.0 / 3.0,
                             0.7,
                             1e308,
                             -1e308,
                             5e-324,
                             -5e-324,
                             inf,
                             -inf,
                             std::numeric_limits<double>::quiet_NaN(),
                             tarvenix_test::kMinusNaN,
                             tarvenix_test::kPayloadNaN,
                             tarvenix_test::kMinusPayloadNaN,
                             tarvenix_test::kSignallingNaN};
    std::vector<std::pair<double, double>> points;
    for (std::size_t i = 0; i < std::size(values); ++i) {
        points.push_back({values[i], values[(i * 7 + 3) % std::size(values)]});
    }
    auto bits = [](double v) { return std::bit_cast<uint64_t>(v); };
    for (const char* formula : {"x+1", "1+x", "x+x", "x+y", "x+0.5", "2*x+1", "x*y-0.1", "0.5+y*x",
                                "2.5*x+0.25", "-2*x+y", "x-1", "x*y"}) {
        for (bool bound : {false, true}) {
            OwnFace own;
            ASSERT_EQ(own.compile(0, formula), TVX_OK) << formula;
            int32_t vx = own.varId(0, "x");
            int32_t vy = own.varId(0, "y");
            double x = 0.0, y = 0.0;
            for (auto [var, place] : {std::pair{vx, &x}, std::pair{vy, &y}}) {
                if (bound && var >= 0) {
                    ASSERT_EQ(TVX_BindNumber(own.engine(), 0, var, place), TVX_OK) << formula;
                }
            }
            for (auto [px, py] : points) {
                x = px;
                y = py;
                if (!bound && vx >= 0) own.setNumber(0, vx, x);
                if (!bound && vy >= 0) own.setNumber(0, vy, y);
                std::string trace = std::string(formula) + (bound ? " bound" : " set") +
                                    " at x=" + std::to_string(x) + " y=" + std::to_string(y);
                double number = -7.0;
                int32_t code = own.calcNumber(0, &number);
                EXPECT_EQ(own.calcNumber(0, nullptr), code) << trace;
                const TVX_Value* value = nullptr;
                ASSERT_EQ(TVX_CalcValue(own.engine(), 0, &value), code) << trace;
                EXPECT_EQ(bits(number), bits(TVX_ValueReal(value))) << trace;
            }
        }
    }
}

}  // namespace
