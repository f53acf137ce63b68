// Sweep formulas: ExprTk's own benchmark expressions in the language (explicit products, no
// clamp), each with its original text and the same formula in C++ as it reads (std::pow for ^).
#pragma once

#include <algorithm>
#include <cmath>

namespace bench {

// ExprTk's sweep: x and y each from -100 to +100 in steps of 0.0111, the variables themselves
// the loop counters, 18,019 values each and 324.7 million points in all.
constexpr double kSweepLow = -100.0;
constexpr double kSweepHigh = +100.0;
// The step keeps x and y off zero, where x / y or pi / y would divide by it: the values on either
// side are -100 + 9009 * 0.0111 = -0.0001 and, one step on, 0.011. It also sets the cost, since
// the points grow with the square of the steps: half the step means about four times the
// calculations. The counters are built by repeated addition and 0.0111 has no exact binary form,
// so computing low + i * delta instead could visit slightly different points and change the sums.
// sweepPoints() counts with this same step and follows a change here.
constexpr double kSweepDelta = 0.0111;

// One line per expression: label, the text for Tarvenix, ExprTk's own text, and C++.
// clang-format off
#define TARVENIX_BENCH_SWEEP(X)                                                                 \
    X("e01", "(y + x)", "(y + x)", y + x)                                                        \
    X("e02", "2 * (y + x)", "2 * (y + x)", 2 * (y + x))                                          \
    X("e03", "(2 * y + 2 * x)", "(2 * y + 2 * x)", 2 * y + 2 * x)                                \
    X("e04", "((1.23 * x^2) / y) - 123.123", "((1.23 * x^2) / y) - 123.123",                     \
      ((1.23 * std::pow(x, 2)) / y) - 123.123)                                                   \
    X("e05", "(y + x / y) * (x - y / x)", "(y + x / y) * (x - y / x)",                           \
      (y + x / y) * (x - y / x))                                                                 \
    X("e06", "x / ((x + y) + (x - y)) / y", "x / ((x + y) + (x - y)) / y",                       \
      x / ((x + y) + (x - y)) / y)                                                               \
    X("e07", "1 - ((x * y) + (y / x)) - 3", "1 - ((x * y) + (y / x)) - 3",                       \
      1 - ((x * y) + (y / x)) - 3)                                                               \
    X("e08", "(5.5 + x) + (2 * x - 2 / 3 * y) * (x / 3 + y / 4) + (y + 7.7)",                    \
      "(5.5 + x) + (2 * x - 2 / 3 * y) * (x / 3 + y / 4) + (y + 7.7)",                           \
      (5.5 + x) + (2 * x - 2.0 / 3 * y) * (x / 3 + y / 4) + (y + 7.7))                           \
    X("e09", "1.1*x^1 + 2.2*y^2 - 3.3*x^3 + 4.4*y^15 - 5.5*x^23 + 6.6*y^55",                     \
      "1.1x^1 + 2.2y^2 - 3.3x^3 + 4.4y^15 - 5.5x^23 + 6.6y^55",                                  \
      1.1 * std::pow(x, 1) + 2.2 * std::pow(y, 2) - 3.3 * std::pow(x, 3) +                       \
          4.4 * std::pow(y, 15) - 5.5 * std::pow(x, 23) + 6.6 * std::pow(y, 55))                 \
    X("e10", "sin(2 * x) + cos(pi / y)", "sin(2 * x) + cos(pi / y)",                             \
      std::sin(2 * x) + std::cos(kPi / y))                                                       \
    X("e11", "1 - sin(2 * x) + cos(pi / y)", "1 - sin(2 * x) + cos(pi / y)",                     \
      1 - std::sin(2 * x) + std::cos(kPi / y))                                                   \
    X("e12", "sqrt(111.111 - sin(2 * x) + cos(pi / y) / 333.333)",                               \
      "sqrt(111.111 - sin(2 * x) + cos(pi / y) / 333.333)",                                      \
      std::sqrt(111.111 - std::sin(2 * x) + std::cos(kPi / y) / 333.333))                        \
    X("e13", "(x^2 / sin(2 * pi / y)) - x / 2", "(x^2 / sin(2 * pi / y)) - x / 2",               \
      (std::pow(x, 2) / std::sin(2 * kPi / y)) - x / 2)                                          \
    X("e14", "x + (cos(y - sin(2 / x * pi)) - sin(x - cos(2 * y / pi))) - y",                    \
      "x + (cos(y - sin(2 / x * pi)) - sin(x - cos(2 * y / pi))) - y",                           \
      x + (std::cos(y - std::sin(2 / x * kPi)) - std::sin(x - std::cos(2 * y / kPi))) - y)       \
    X("e15", "max(-1.0, min(sin(2 * pi * x) + cos(y / 2 * pi), 1.0))",                           \
      "clamp(-1.0, sin(2 * pi * x) + cos(y / 2 * pi), +1.0)",                                    \
      std::max(-1.0, std::min(std::sin(2 * kPi * x) + std::cos(y / 2 * kPi), 1.0)))              \
    X("e16", "max(3.33, min(sqrt(1 - sin(2 * x) + cos(pi / y) / 3), 1.11))",                     \
      "max(3.33, min(sqrt(1 - sin(2 * x) + cos(pi / y) / 3), 1.11))",                            \
      std::max(3.33, std::min(std::sqrt(1 - std::sin(2 * x) + std::cos(kPi / y) / 3), 1.11)))    \
    X("e17", "if((y + (x * 2.2)) <= (x + y + 1.1), x - y, x * y) + 2 * pi / x",                  \
      "if((y + (x * 2.2)) <= (x + y + 1.1), x - y, x * y) + 2 * pi / x",                         \
      ((y + (x * 2.2)) <= (x + y + 1.1) ? x - y : x * y) + 2 * kPi / x)
// clang-format on

constexpr double kPi = 3.141592653589793;

}  // namespace bench
