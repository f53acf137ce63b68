// The power of the formulas: squares and cubes answered by products are the C library's pow to
// the bit.
#include "values/runtime_math.h"

#include <gtest/gtest.h>
#include <math.h>

#include <bit>
#include <cmath>
#include <cstdint>
#include <limits>
#include <random>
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

// Both signs of every range, drawn uniformly, with the exponents 2 and 3.
class RuntimePower : public testing::TestWithParam<Range> {};

TEST_P(RuntimePower, SquaresAndCubesArePowToTheBit) {
    std::mt19937_64 random(2026);
    std::uniform_real_distribution<double> draw(GetParam().low, GetParam().high);
    int64_t differing = 0;
    double first = 0.0;
    for (int i = 0; i < 200000; ++i) {
        double x = (i & 1) != 0 ? -draw(random) : draw(random);
        for (double y : {2.0, 3.0}) {
            if (std::bit_cast<uint64_t>(runtimePow(x, y)) !=
                std::bit_cast<uint64_t>(libraryPow(x, y))) {
                if (differing++ == 0) first = x;
            }
        }
    }
    EXPECT_EQ(differing, 0) << "first at x = " << first;
}

INSTANTIATE_TEST_SUITE_P(Ranges, RuntimePower,
                         testing::Values(Range{"unit", 0.5, 1.5}, Range{"wide", 1.0, 1e6},
                                         Range{"small", 1e-12, 1e-3},
                                         Range{"nearOverflow", 1e100, 1.7e102},
                                         Range{"nearUnderflow", 1e-110, 1e-100}),
                         [](const testing::TestParamInfo<Range>& info) { return info.param.name; });

// Where a product cannot decide (out of range, no number, zero, a power of two) the result is
// still pow's, sign of zero and infinity included.
TEST(RuntimePowerEdges, ValuesOutsideTheProductsRangeArePows) {
    const double inf = std::numeric_limits<double>::infinity();
    const std::vector<double> xs = {
        0.0,    -0.0,    2.0,    -0.5,  1e200, -1e200, 1e-200,
        1e-320, -1e-320, 4e-103, 1e103, inf,   -inf,   std::ldexp(1.0, 511)};
    for (double x : xs) {
        for (double y : {2.0, 3.0}) {
            EXPECT_EQ(std::bit_cast<uint64_t>(runtimePow(x, y)),
                      std::bit_cast<uint64_t>(libraryPow(x, y)))
                << x << " ^ " << y;
        }
    }
    EXPECT_TRUE(std::isnan(runtimePow(std::nan(""), 2.0)));
}

}  // namespace
}  // namespace tarvenix
