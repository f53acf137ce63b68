// Squares and cubes on every road: the steps, the machine code and the bulk plan's blocks give the
// C library's pow to the bit, under each form of the decision (Dekker's products and fused
// products), at the points where pow and the product differ, next to powers of two, near the
// limits of the range and for NaNs, infinities and zeros.
#include <gtest/gtest.h>

#include <bit>
#include <cmath>
#include <cstdint>
#include <limits>
#include <random>
#include <string>
#include <vector>

#include "api/engine.h"
#include "execution/bulk_plan.h"
#include "execution/numeric_plan.h"
#include "performance/plan/plan_formulas.h"
#include "tarvenix.h"
#include "values/exact_power.h"
#include "values/runtime_math.h"

namespace {

using tarvenix::BulkIsa;
using tarvenix::NumericPlan;
using tarvenix::PowerForm;

// The C library's pow itself, which the library calls for the powers it does not decide (on
// Windows the C runtime's, not MinGW's own).
double libraryPow(double x, double y) {
    return tarvenix::runtimeLibraryPow(x, y);
}

// Draws in [1, 2) where pow(s, 2) is not s*s, or pow(s, 3) not (s*s)*s, found by search (about
// 51 squares and many more cubes in 65,536), and a share of the others, of which about one in
// ten lies near the middle between two reals, where the decision passes the power on to pow.
std::vector<double> searchedPoints() {
    std::mt19937_64 random(65536);
    std::uniform_real_distribution<double> draw(1.0, 2.0);
    std::vector<double> points;
    for (int i = 0; i < 65536; ++i) {
        double s = draw(random);
        bool differs = libraryPow(s, 2.0) != s * s || libraryPow(s, 3.0) != (s * s) * s;
        if (differs || i % 32 == 0) points.push_back(s);
    }
    return points;
}

// Powers of two and their neighbours, up to the limits: the powers of exponent n that leave the
// normal range or just stay in it, where the margin of the fused form ends (powers of 2^-969),
// where they overflow, and NaNs of several bits, infinities, zeros.
std::vector<double> edgePoints(int n) {
    const double inf = std::numeric_limits<double>::infinity();
    std::vector<double> centres = {1.0 / 3.0};
    for (double limit : {1024.0, -969.0, -1022.0, -1074.0}) {
        centres.push_back(std::exp2(limit / n));
    }
    for (int k :
         {-1074, -1000, -700, -600, -537, -485, -484, -483, -358, -341, -340, -300, -64, -32,
          -1,    0,     1,    31,   32,   300,  340,  341,  342,  500,  511,  512,  1023}) {
        centres.push_back(std::ldexp(1.0, k));
    }
    std::vector<double> points = {0.0,
                                  -0.0,
                                  inf,
                                  -inf,
                                  std::nan(""),
                                  tarvenix_test::kMinusNaN,
                                  tarvenix_test::kPayloadNaN,
                                  tarvenix_test::kMinusPayloadNaN,
                                  tarvenix_test::kSignallingNaN};
    for (double c : centres) {
        double v = c;
        for (int i = 0; i < 4; ++i) v = std::nextafter(v, 0.0);
        for (int i = 0; i < 9; ++i, v = std::nextafter(v, inf)) {
            points.push_back(v);
            points.push_back(-v);
        }
    }
    return points;
}

// Draws where pow(s, n) is not the real nearest the exact power, found by search, a share of
// the others, and the edges, for an exponent n beyond 3 (of both signs, from 1 to 100).
std::vector<double> wholePoints(int n) {
    std::mt19937_64 random(static_cast<uint64_t>(n));
    std::uniform_real_distribution<double> draw(1.0, 100.0);
    std::vector<double> points = edgePoints(n);
    for (int i = 0; i < 65536; ++i) {
        double s = (i & 1) != 0 ? -draw(random) : draw(random);
        if (libraryPow(s, n) != tarvenix::fusedWholeNearest(s, n).value || i % 32 == 0) {
            points.push_back(s);
        }
    }
    return points;
}

std::vector<double> allPoints() {
    std::vector<double> points = searchedPoints();
    for (double s : searchedPoints()) points.push_back(-s);
    for (double v : edgePoints(2)) points.push_back(v);
    for (double v : edgePoints(3)) points.push_back(v);
    return points;
}

const char* formName(PowerForm form) {
    return form == PowerForm::Fused ? "fused products" : "Dekker's products";
}

// One form of the decision in use for the test, the chosen one again after it.
class ExactPowers : public testing::TestWithParam<PowerForm> {
  protected:
    void SetUp() override {
        chosen_ = tarvenix::powerForm();
        if (!tarvenix::usePowerForm(GetParam())) GTEST_SKIP() << "no fused multiply-add here";
        ASSERT_EQ(FC_Start(), FC_OK);
    }
    void TearDown() override {
        FC_Finish();
        NumericPlan::setCalculationsBeforeMachineCode(kDefaultCalculations);
        tarvenix::usePowerForm(chosen_);
    }
    static constexpr int32_t kDefaultCalculations = 1000;
    PowerForm chosen_ = PowerForm::Products;

    tarvenix::ExprSlot& slot() { return tarvenix::engine->slots.at(0); }

    // formula over x alone, at every point, against what expected gives, each road in turn.
    template <typename Expected>
    void expectEveryRoad(const char* formula, Expected expected,
                         const std::vector<double>& points = allPoints()) {
        for (bool machineCode : {false, true}) {
            NumericPlan::setCalculationsBeforeMachineCode(machineCode ? 1 : 0);
            ASSERT_EQ(FC_Compile(0, formula), FC_OK) << formula;
            ASSERT_NE(slot().plan, nullptr) << formula;
            const int32_t x = FC_GetVarID(0, "x");
            std::string road = std::string(formula) + " on the " +
                               (machineCode ? "machine code" : "steps") + " with " +
                               formName(GetParam());
            int failures = 0;
            for (double v : points) {
                FC_SetVarNumber(0, x, v);
                double result = 0.0;
                FC_CalcNumber(0, &result);
                if (std::bit_cast<uint64_t>(result) == std::bit_cast<uint64_t>(expected(v))) {
                    continue;
                }
                if (++failures > 5) break;
                ADD_FAILURE() << road << " at x = " << v << " (" << std::hexfloat << v
                              << std::defaultfloat << "): " << result << " against " << expected(v);
            }
            if (machineCode && tarvenix::kExecutableMemory) {
                EXPECT_TRUE(slot().plan->runsMachineCode()) << road;
            }
        }
        expectEveryInstructionSet(formula, points, expected);
    }

    template <typename Expected>
    void expectEveryInstructionSet(const char* formula, const std::vector<double>& points,
                                   Expected expected) {
        ASSERT_EQ(FC_Compile(0, formula), FC_OK) << formula;
        const tarvenix::BulkPlan* bulk = slot().plan->bulkPlan();
        ASSERT_NE(bulk, nullptr) << formula;
        const int32_t n = static_cast<int32_t>(points.size());
        std::vector<const double*> columns = {points.data()};
        std::vector<double> unchanged = {0.0};
        for (BulkIsa isa : {BulkIsa::Portable, BulkIsa::Avx2, BulkIsa::Avx512}) {
            if (!tarvenix::bulkIsaAvailable(isa)) continue;
            std::vector<double> out(points.size(), 12345.0);
            tarvenix::BulkScratch scratch;
            bulk->run(columns.data(), unchanged.data(), 0, n, out.data(), scratch, isa);
            int failures = 0;
            for (std::size_t i = 0; i < points.size() && failures < 5; ++i) {
                double want = expected(points[i]);
                // A NaN the plan does not vouch for is left to the pseudocode, which gives
                // pow's.
                if (NumericPlan::isNoNumber(out[i]) && std::isnan(want)) continue;
                if (std::bit_cast<uint64_t>(out[i]) == std::bit_cast<uint64_t>(want)) continue;
                ++failures;
                ADD_FAILURE() << formula << " in blocks of instruction set "
                              << static_cast<int>(isa) << " with " << formName(GetParam())
                              << " at x = " << points[i] << " (" << std::hexfloat << points[i]
                              << std::defaultfloat << "): " << out[i] << " against " << want;
            }
        }
    }
};

TEST_P(ExactPowers, SquaresAreThoseOfPowOnEveryRoad) {
    expectEveryRoad("x^2", [](double x) { return libraryPow(x, 2.0); });
}

TEST_P(ExactPowers, CubesAreThoseOfPowOnEveryRoad) {
    expectEveryRoad("x^3", [](double x) { return libraryPow(x, 3.0); });
}

// Whole exponents beyond 3 are decided by the fused form alone, from a double-double power;
// exponents beyond its largest go to pow.
TEST_P(ExactPowers, WholePowersAreThoseOfPowOnEveryRoad) {
    for (int n : {1, 4, 15, 23, 55, 64, 65}) {
        std::string formula = "x^" + std::to_string(n);
        const double y = n;
        expectEveryRoad(
            formula.c_str(), [y](double x) { return libraryPow(x, y); }, wholePoints(n));
    }
}

// The pow the decision passes a power on to changes no value the code keeps in its registers
// for the steps after it: the sums of values of steps before and after the power, at the points
// where pow is called, are the pseudocode's.
TEST_P(ExactPowers, TheCallOfPowKeepsTheValuesOfTheOtherSteps) {
    for (const char* formula : {"(x+1)+x^2*(x+2)+(x+1)*(x+3)", "(x-1)*x^3+(x-1)/(x+2)-x^2"}) {
        for (bool machineCode : {false, true}) {
            NumericPlan::setCalculationsBeforeMachineCode(machineCode ? 1 : 0);
            ASSERT_EQ(FC_Compile(0, formula), FC_OK) << formula;
            const int32_t x = FC_GetVarID(0, "x");
            int failures = 0;
            for (double v : searchedPoints()) {
                FC_SetVarNumber(0, x, v);
                double result = 0.0;
                FC_CalcNumber(0, &result);
                tarvenix::Datum pseudocode;
                tarvenix::execute(slot(), tarvenix::engine->context, pseudocode,
                                  tarvenix::engine->lastMessage);
                if (std::bit_cast<uint64_t>(result) ==
                    std::bit_cast<uint64_t>(pseudocode.asReal())) {
                    continue;
                }
                if (++failures > 5) break;
                ADD_FAILURE() << formula << (machineCode ? " on the machine code" : " on the steps")
                              << " with " << formName(GetParam()) << " at x = " << v << ": "
                              << result << " against " << pseudocode.asReal();
            }
        }
    }
}

INSTANTIATE_TEST_SUITE_P(Forms, ExactPowers, testing::Values(PowerForm::Products, PowerForm::Fused),
                         [](const testing::TestParamInfo<PowerForm>& info) {
                             return info.param == PowerForm::Fused ? "Fused" : "Products";
                         });

}  // namespace
