// Benchmark formulas: one table of formulas from tiny to long, each spelled for every engine.
#pragma once

#include <cmath>
#include <cstddef>
#include <cstdint>
#include <vector>

namespace bench {

// One line per formula: label, then the text for Tarvenix, muparser and fparser, then the same
// formula as C++ over the doubles x, y and z. Every engine evaluates it in the same order.
// clang-format off
#define TARVENIX_BENCH_FORMULAS(X)                                                              \
    X("sum",        "x+1",                   "x+1",                      "x+1",                    \
      x + 1)                                                                                    \
    X("linear",     "x*y+3*x-y/2",           "x*y+3*x-y/2",              "x*y+3*x-y/2",            \
      x * y + 3 * x - y / 2)                                                                    \
    X("ratio",      "(x+y)*(x-y)/(1+z*z)",   "(x+y)*(x-y)/(1+z*z)",      "(x+y)*(x-y)/(1+z*z)",    \
      (x + y) * (x - y) / (1 + z * z))                                                          \
    X("trig",       "sin(x)^2+cos(x)^2",     "sin(x)^2+cos(x)^2",        "sin(x)^2+cos(x)^2",      \
      std::pow(std::sin(x), 2) + std::pow(std::cos(x), 2))                                      \
    X("norm",       "sqrt(x*x+y*y+z*z)",     "sqrt(x*x+y*y+z*z)",        "sqrt(x*x+y*y+z*z)",      \
      std::sqrt(x * x + y * y + z * z))                                                         \
    X("gauss",      "exp(-x*x/2)/2.506628274631", "exp(-x*x/2)/2.506628274631",                   \
      "exp(-x*x/2)/2.506628274631",                                                             \
      std::exp(-(x * x / 2)) / 2.506628274631)                                                  \
    X("cubic",      "x^3-2*x^2+x-5",         "x^3-2*x^2+x-5",            "x^3-2*x^2+x-5",          \
      std::pow(x, 3) - 2 * std::pow(x, 2) + x - 5)                                              \
    X("if",         "if(x<y, x*2, y*3)+1",   "(x<y ? x*2 : y*3)+1",      "if(x<y, x*2, y*3)+1",    \
      (x < y ? x * 2 : y * 3) + 1)                                                              \
    X("logabs",     "log(x)+abs(y-z)*2",     "ln(x)+abs(y-z)*2",         "log(x)+abs(y-z)*2",      \
      std::log(x) + std::fabs(y - z) * 2)                                                       \
    X("maxmin",     "max(x,y)-min(y,z)",     "max(x,y)-min(y,z)",        "max(x,y)-min(y,z)",      \
      (y > x ? y : x) - (z < y ? z : y))                                                        \
    X("logic",      "x<y and y<z",           "x<y && y<z",               "x<y & y<z",              \
      (x < y && y < z) ? 1.0 : 0.0)                                                             \
    X("long40",                                                                                 \
      "((x+1)*(y-2)+(z*3-x/4))*((y+5)/(z+6)-(x-7)*(y+8))+(x*y-z)/(x+y+z+9)"                     \
      "-((x-y)*(z-x)+(y*z)/(x+10))*2+x*y*z-(x+y)/(z+11)-x/z",                                   \
      "((x+1)*(y-2)+(z*3-x/4))*((y+5)/(z+6)-(x-7)*(y+8))+(x*y-z)/(x+y+z+9)"                     \
      "-((x-y)*(z-x)+(y*z)/(x+10))*2+x*y*z-(x+y)/(z+11)-x/z",                                   \
      "((x+1)*(y-2)+(z*3-x/4))*((y+5)/(z+6)-(x-7)*(y+8))+(x*y-z)/(x+y+z+9)"                     \
      "-((x-y)*(z-x)+(y*z)/(x+10))*2+x*y*z-(x+y)/(z+11)-x/z",                                   \
      ((x + 1) * (y - 2) + (z * 3 - x / 4)) * ((y + 5) / (z + 6) - (x - 7) * (y + 8)) +        \
          (x * y - z) / (x + y + z + 9) - ((x - y) * (z - x) + (y * z) / (x + 10)) * 2 +       \
          x * y * z - (x + y) / (z + 11) - x / z)
// clang-format on

// A native formula: the C++ lambda of a table line.
#define TARVENIX_BENCH_NATIVE(expression)        \
    [](double x, double y, double z) -> double { \
        (void)x;                                 \
        (void)y;                                 \
        (void)z;                                 \
        return (expression);                     \
    }

using NativeFunction = double (*)(double, double, double);

struct Formula {
    const char* label;
    const char* tarvenix;
    const char* muparser;
    const char* fparser;
    NativeFunction native;  // for the start-up check; the timed native is inlined
};

#define TARVENIX_BENCH_ENTRY(label, tarvenix, muparser, fparser, expression) \
    Formula{label, tarvenix, muparser, fparser, TARVENIX_BENCH_NATIVE(expression)},

inline const std::vector<Formula>& formulas() {
    static const std::vector<Formula> table{TARVENIX_BENCH_FORMULAS(TARVENIX_BENCH_ENTRY)};
    return table;
}

// The inputs cycle through a fixed table, so every calculation gets new values and no engine
// can keep a result: x in 0.5..2.5 (log needs it positive), y in -3..3, z in 0.5..4.
struct Input {
    double value[3];  // x, y, z
};

constexpr std::size_t kInputCount = 1024;  // a power of two: the index is masked

inline const std::vector<Input>& inputs() {
    static const std::vector<Input> table = [] {
        std::vector<Input> made(kInputCount);
        uint64_t state = 0x9E3779B97F4A7C15ull;
        auto draw = [&state](double lo, double hi) {
            state = state * 6364136223846793005ull + 1442695040888963407ull;
            double unit = static_cast<double>(state >> 11) / 9007199254740992.0;
            return lo + (hi - lo) * unit;
        };
        for (Input& in : made) {
            in.value[0] = draw(0.5, 2.5);
            in.value[1] = draw(-3.0, 3.0);
            in.value[2] = draw(0.5, 4.0);
        }
        return made;
    }();
    return table;
}

}  // namespace bench
