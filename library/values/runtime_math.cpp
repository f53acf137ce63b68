// Runtime math: the squares and cubes that need no call of pow.
#include "values/runtime_math.h"

#include <bit>
#include <cmath>
#include <cstdint>

namespace tarvenix {

#if !defined(__MINGW32__)
namespace {

// A product as the rounded real and the exact rest, so that value + error is a * b to the bit
// (Dekker's product: each half has at most 26 bits, so the partial products are exact). It holds
// while no partial product overflows or leaves the normal range, which the caller's range
// ensures.
struct ExactProduct {
    double value;
    double error;
};

ExactProduct exactProduct(double a, double b) {
    constexpr double kSplit = 134217729.0;  // 2^27 + 1
    double ta = kSplit * a;
    double aHigh = ta - (ta - a);
    double aLow = a - aHigh;
    double tb = kSplit * b;
    double bHigh = tb - (tb - b);
    double bLow = b - bHigh;
    double value = a * b;
    double error = ((aHigh * bHigh - value) + aHigh * bLow + aLow * bHigh) + aLow * bLow;
    return {value, error};
}

// Where the product's halves stay normal and finite.
constexpr double kSmallest = 0x1p-900;
constexpr double kLargest = 0x1p+1000;

// The spacing of the reals next to v, a normal real other than a power of two (where the spacing
// below is half the one above): 0 for a power of two, which then takes the C library's pow.
double spacingAt(double v) {
    constexpr uint64_t kExponent = 0x7ff0000000000000;
    constexpr uint64_t kFraction = 0x000fffffffffffff;
    uint64_t bits = std::bit_cast<uint64_t>(v);
    if ((bits & kFraction) == 0) return 0.0;
    return std::bit_cast<double>((bits & kExponent) - (uint64_t{52} << 52));
}

// A rounded power whose exact power lies within this part of a spacing of it is the power
// rounded to nearest, and every other real is at least 0.55 of a spacing away from the exact
// power. The C library's pow is proven within 0.54 of a spacing of the exact power (GNU's and
// the others that share its code; a correctly rounded pow within 0.5), so it gives that same
// real.
constexpr double kCloseToRounded = 0.45;

}  // namespace

// The square and cube as products with the exact rest of each: the cube's rest is its last
// product's plus the square's rest times x, whose own rounding is 2^-104 of the power and far
// inside the margin.
double runtimeSmallPower(double x, double y) {
    ExactProduct power = exactProduct(x, x);
    double rest = power.error;
    if (y == 3.0) {
        ExactProduct cube = exactProduct(power.value, x);
        rest = cube.error + power.error * x;
        power = cube;
    }
    double size = std::fabs(power.value);
    if (size >= kSmallest && size <= kLargest &&
        std::fabs(rest) < spacingAt(size) * kCloseToRounded) {
        return power.value;
    }
    return std::pow(x, y);
}
#endif

}  // namespace tarvenix
