// The power of the formulas: squares and cubes answered by products, Dekker's or fused, are the
// C library's pow to the bit.
#include "values/runtime_math.h"

#include <gtest/gtest.h>
#include <math.h>

#include <bit>
#include <cmath>
#include <cstdint>
#include <limits>
#include <random>
#include <string>
#include <tuple>
#include <vector>

namespace tarvenix {
namespace {

struct Range {
    const char* name;
    double low;
    double high;
};

// The C library's pow itself: through a place the compiler cannot see into, since it would
// turn pow(x, 2) with a known 2 into x * x.
double (*volatile libraryPow)(double, double) = ::pow;

// Each form of the decision in use for a test, the chosen one again after it.
class WithPowerForm {
  protected:
    bool use(PowerForm form) {
        chosen_ = powerForm();
        used_ = usePowerForm(form);
        return used_;
    }
    ~WithPowerForm() {
        if (used_) usePowerForm(chosen_);
    }

  private:
    PowerForm chosen_ = PowerForm::Products;
    bool used_ = false;
};

std::string formName(PowerForm form) {
    return form == PowerForm::Fused ? "Fused" : "Products";
}

// Both signs of every range, drawn uniformly, with the exponents 2 and 3 and whole ones beyond,
// which the fused form decides.
class RuntimePower : public testing::TestWithParam<std::tuple<Range, PowerForm>>,
                     protected WithPowerForm {};

TEST_P(RuntimePower, SquaresAndCubesArePowToTheBit) {
    const Range& range = std::get<0>(GetParam());
    if (!use(std::get<1>(GetParam()))) GTEST_SKIP() << "no fused multiply-add here";
    std::mt19937_64 random(2026);
    std::uniform_real_distribution<double> draw(range.low, range.high);
    int64_t differing = 0;
    double first = 0.0;
    double firstExponent = 0.0;
    for (int i = 0; i < 200000; ++i) {
        double x = (i & 1) != 0 ? -draw(random) : draw(random);
        for (double y : {2.0, 3.0, 4.0, 23.0, 64.0}) {
            if (std::bit_cast<uint64_t>(runtimePow(x, y)) !=
                std::bit_cast<uint64_t>(libraryPow(x, y))) {
                if (differing++ == 0) {
                    first = x;
                    firstExponent = y;
                }
            }
        }
    }
    EXPECT_EQ(differing, 0) << "first at x = " << first << " ^ " << firstExponent;
}

INSTANTIATE_TEST_SUITE_P(
    Ranges, RuntimePower,
    testing::Combine(testing::Values(Range{"unit", 0.5, 1.5}, Range{"wide", 1.0, 1e6},
                                     Range{"small", 1e-12, 1e-3},
                                     Range{"nearOverflow", 1e100, 1.7e102},
                                     Range{"nearUnderflow", 1e-110, 1e-100},
                                     Range{"squaresAtTheLowestMargin", 0x1p-485, 0x1p-484},
                                     Range{"cubesAtTheLowestMargin", 0x1p-324, 0x1p-322},
                                     Range{"squaresNearTheLargest", 0x1p511, 0x1.fffffffffffffp511},
                                     Range{"cubesNearTheLargest", 0x1p340, 0x1.965fea53d6e3cp341}),
                     testing::Values(PowerForm::Products, PowerForm::Fused)),
    [](const testing::TestParamInfo<std::tuple<Range, PowerForm>>& info) {
        return std::string(std::get<0>(info.param).name) + formName(std::get<1>(info.param));
    });

// Where a product cannot decide (out of range, no number, zero, a power of two) the result is
// still pow's, sign of zero and infinity included, and a NaN's payload and sign.
class RuntimePowerEdges : public testing::TestWithParam<PowerForm>, protected WithPowerForm {};

TEST_P(RuntimePowerEdges, ValuesOutsideTheProductsRangeArePows) {
    if (!use(GetParam())) GTEST_SKIP() << "no fused multiply-add here";
    const double inf = std::numeric_limits<double>::infinity();
    const std::vector<double> xs = {0.0,
                                    -0.0,
                                    2.0,
                                    -0.5,
                                    1e200,
                                    -1e200,
                                    1e-200,
                                    1e-320,
                                    -1e-320,
                                    4e-103,
                                    1e103,
                                    inf,
                                    -inf,
                                    std::ldexp(1.0, 511),
                                    std::nan(""),
                                    std::bit_cast<double>(uint64_t{0xFFF8000000000000}),
                                    std::bit_cast<double>(uint64_t{0x7FF80000DEADBEEF}),
                                    std::bit_cast<double>(uint64_t{0xFFFC000000000123})};
    for (double x : xs) {
        for (double y : {1.0, 2.0, 3.0, 4.0, 23.0, 64.0}) {
            EXPECT_EQ(std::bit_cast<uint64_t>(runtimePow(x, y)),
                      std::bit_cast<uint64_t>(libraryPow(x, y)))
                << x << " ^ " << y;
        }
    }
}

INSTANTIATE_TEST_SUITE_P(Forms, RuntimePowerEdges,
                         testing::Values(PowerForm::Products, PowerForm::Fused),
                         [](const testing::TestParamInfo<PowerForm>& info) {
                             return formName(info.param);
                         });

}  // namespace
}  // namespace tarvenix
