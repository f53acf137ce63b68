// Harness formulas: the ten formulas of the side-by-side comparison, each spelled for every engine,
// with x drawn from [0.5, 1.5) and y from [2, 2.5) for every calculation.
#pragma once

#include <cmath>
#include <cstddef>
#include <cstdint>
#include <vector>

namespace bench {

// One line per formula: label, then the text for Tarvenix, muparser and fparser, then the same
// formula as C++ over the doubles x and y, as the formula reads (std::pow for ^).
// clang-format off
#define TARVENIX_BENCH_HARNESS(X)                                                               \
    X("plus1",   "x+1", "x+1", "x+1", x + 1)                                                     \
    X("affine",  "2*x+1", "2*x+1", "2*x+1", 2 * x + 1)                                           \
    X("linear",  "x*y+3*x-y/2", "x*y+3*x-y/2", "x*y+3*x-y/2", x * y + 3 * x - y / 2)             \
    X("ratio",   "(x+1)*(x-1)/(x*x+1)", "(x+1)*(x-1)/(x*x+1)", "(x+1)*(x-1)/(x*x+1)",            \
      (x + 1) * (x - 1) / (x * x + 1))                                                           \
    X("trig",    "sin(x)^2+cos(x)^2", "sin(x)^2+cos(x)^2", "sin(x)^2+cos(x)^2",                  \
      std::pow(std::sin(x), 2) + std::pow(std::cos(x), 2))                                       \
    X("hypot",   "sqrt(x*x+y*y)", "sqrt(x*x+y*y)", "sqrt(x*x+y*y)", std::sqrt(x * x + y * y))    \
    X("gauss",   "exp(-x*x/2)/sqrt(2*pi)", "exp(-x*x/2)/sqrt(2*_pi)",                            \
      "exp(-x*x/2)/sqrt(2*3.141592653589793)",                                                   \
      std::exp(-(x * x / 2)) / std::sqrt(2 * 3.141592653589793))                                 \
    X("if",      "if(x<0.7, x*2, y-x)", "(x<0.7 ? x*2 : y-x)", "if(x<0.7, x*2, y-x)",            \
      x < 0.7 ? x * 2 : y - x)                                                                   \
    X("absmax",  "abs(x-y)+max(x,y)-min(x,y)", "abs(x-y)+max(x,y)-min(x,y)",                     \
      "abs(x-y)+max(x,y)-min(x,y)",                                                              \
      std::fabs(x - y) + (y > x ? y : x) - (x <= y ? x : y))                                     \
    X("long47",                                                                                  \
      "sqrt(x*x+y*y)*sin(x)+cos(y)/(1+x*x)-exp(-x/4)*abs(x-y)+max(x,y)*min(x,2*y)-log(1+x*y)"    \
      "+tg(x/3)^2+(x+1)*(y-1)/(x*y+2)-3*x^2+y^3/7+if(x<y, x, y)",                                \
      "sqrt(x*x+y*y)*sin(x)+cos(y)/(1+x*x)-exp(-x/4)*abs(x-y)+max(x,y)*min(x,2*y)-ln(1+x*y)"     \
      "+tan(x/3)^2+(x+1)*(y-1)/(x*y+2)-3*x^2+y^3/7+(x<y ? x : y)",                               \
      "sqrt(x*x+y*y)*sin(x)+cos(y)/(1+x*x)-exp(-x/4)*abs(x-y)+max(x,y)*min(x,2*y)-log(1+x*y)"    \
      "+tan(x/3)^2+(x+1)*(y-1)/(x*y+2)-3*x^2+y^3/7+if(x<y, x, y)",                               \
      std::sqrt(x * x + y * y) * std::sin(x) + std::cos(y) / (1 + x * x) -                       \
          std::exp(-(x / 4)) * std::fabs(x - y) + (y > x ? y : x) * (x <= 2 * y ? x : 2 * y) -   \
          std::log(1 + x * y) + std::pow(std::tan(x / 3), 2) + (x + 1) * (y - 1) / (x * y + 2) - \
          3 * std::pow(x, 2) + std::pow(y, 3) / 7 + (x < y ? x : y))
// clang-format on

// The points of the bulk benchmarks, and the input table of the calculation benchmarks, which
// the calculations cycle through.
constexpr std::size_t kBulkPoints = 1000000;

// x in [0.5, 1.5), y in [2, 2.5), drawn once.
struct HarnessPoints {
    std::vector<double> x;
    std::vector<double> y;
};

inline const HarnessPoints& harnessPoints() {
    static const HarnessPoints points = [] {
        HarnessPoints made;
        made.x.resize(kBulkPoints);
        made.y.resize(kBulkPoints);
        uint64_t state = 0x243F6A8885A308D3ull;
        auto unit = [&state] {
            state = state * 6364136223846793005ull + 1442695040888963407ull;
            return static_cast<double>(state >> 11) / 9007199254740992.0;
        };
        for (std::size_t i = 0; i < kBulkPoints; ++i) {
            made.x[i] = 0.5 + unit();
            made.y[i] = 2.0 + 0.5 * unit();
        }
        return made;
    }();
    return points;
}

}  // namespace bench
