// Runtime math: the squares and cubes that need no call of pow, and the call of pow for the rest.
#include "values/runtime_math.h"

#include <math.h>

#include <cmath>

#include "values/exact_power.h"

namespace tarvenix {

#if !defined(__MINGW32__)
namespace {

// The C library's pow, reached through a place the compiler cannot see into: it would turn a pow
// whose exponent it knows to be 2 into a product, in every build of this file.
double (*volatile const libraryPow)(double, double) = ::pow;

// x^N as nearestIfDecided decides it, by branches, which one point at a time takes sooner than
// the masks: the product itself, or one spacing further where the exact power lies beyond half
// a spacing of it (a cube may, after two roundings), else pow.
template <int N>
double smallPower(double x, double y) {  // y is N
    ExactProduct power = powerProduct<N>(x);
    double size = std::fabs(power.value);
    if (size >= kSmallestDecidedPower && size <= kLargestDecidedPower) {
        double spacing = spacingAt(size);
        double margin = spacing * closeToRounded(size);
        if (std::fabs(power.error) < margin) return power.value;
        if constexpr (N == 3) {  // a square's rest is at most half a spacing
            double step = std::copysign(spacing, power.error);
            double moved = power.value + step;  // exact within the product's binade
            if (std::fabs(power.error - step) < margin && spacingAt(std::fabs(moved)) == spacing) {
                return moved;
            }
        }
    }
    return libraryPow(x, y);
}

}  // namespace

double runtimeSmallPower(double x, double y) {
    return y == 2.0 ? smallPower<2>(x, y) : smallPower<3>(x, y);
}

double runtimeLibraryPow(double x, double y) {
    return libraryPow(x, y);
}
#else
double runtimeLibraryPow(double x, double y) {
    return runtimePow(x, y);
}
#endif

}  // namespace tarvenix
