// Exact power: squares and cubes from exact products, where those decide what the C library's
// pow gives. Inline, so that loops over many points can run it in vector lanes; every file that
// uses it is compiled with fused multiply-add contraction off, as each product must round on its
// own.
#pragma once

#include <bit>
#include <cmath>
#include <cstdint>
#include <limits>

namespace tarvenix {

// A product as the rounded real and the exact rest, so that value + error is a * b to the bit
// (Dekker's product: each half has at most 26 bits, so the partial products are exact). It holds
// while no partial product overflows or leaves the normal range, which the callers' range
// ensures.
struct ExactProduct {
    double value;
    double error;
};

inline ExactProduct exactProduct(double a, double b) {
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

// The spacing of the reals next to v, a normal real other than a power of two (where the spacing
// below is half the one above): 0 for a power of two, which the products then leave undecided.
inline double spacingAt(double v) {
    constexpr uint64_t kExponent = 0x7ff0000000000000;
    constexpr uint64_t kFraction = 0x000fffffffffffff;
    uint64_t bits = std::bit_cast<uint64_t>(v);
    uint64_t spacing = (bits & kExponent) - (uint64_t{52} << 52);
    uint64_t kept = -static_cast<uint64_t>((bits & kFraction) != 0);  // all ones, or none
    return std::bit_cast<double>(spacing & kept);
}

// The powers the products may decide: of a magnitude where no partial product leaves the
// normal range, and lying within a part of a spacing of a real that closeToRounded gives.
constexpr double kSmallestDecidedPower = 0x1p-900;
constexpr double kLargestDecidedPower = 0x1p+1000;
constexpr double kCloseToRounded = 0.45;
// The C library's pow errs by at most the error of its last exponential (0.511 of a spacing)
// plus the error of its logarithm (1.5 * 2^-68 relative) carried through y * log x into the
// result, |log P| * 1.5 * 2^-15 spacings for the power P: 0.54 in all, its bound, for the largest
// powers. For the powers within [2^-64, 2^64], where |log P| is at most 45, the second part stays
// below 0.0021, so pow errs by less than 0.5131, and 0.52 leaves room: an exact power within
// 0.48 of a spacing of a real is at least 0.52 away from every other real.
constexpr double kCloseToRoundedNearOne = 0.48;
constexpr double kNearOneLow = 0x1p-64;
constexpr double kNearOneHigh = 0x1p+64;

// The part of a spacing within which a power of magnitude size is decided, without a branch.
inline double closeToRounded(double size) {
    bool nearOne = (size >= kNearOneLow) & (size <= kNearOneHigh);
    return nearOne ? kCloseToRoundedNearOne : kCloseToRounded;
}

// The real nearest product + rest, where that decides what the C library's pow gives for the
// exact power product + rest, else NaN, without a branch (masks choose): the product moved by the
// whole number of spacings nearest the rest. Where the exact power lies within 0.45 of a spacing
// of that real (0.48 near 1), every other real is at least 0.55 (0.52) of a spacing away from
// it; the C library's pow is proven within 0.54 (0.52) of a spacing of the exact power (GNU's and
// the others that share its code; a correctly rounded pow within 0.5), so it gives that same
// real. Powers of magnitude outside [2^-900, 2^1000] and those next to a power of two, where the
// spacing changes, are left undecided.
inline double nearestIfDecided(double product, double rest) {
    constexpr double kRoundToWhole = 0x1.8p52;  // added and taken away: rounds to a whole number
    double size = std::fabs(product);
    double spacing = spacingAt(size);
    double spacings = rest / spacing;  // exact: the spacing is a power of two
    double whole = (spacings + kRoundToWhole) - kRoundToWhole;
    double beyond = spacings - whole;
    double value = product + whole * spacing;  // exact within the product's binade
    // Each test taken whole (& rather than &&), so that a loop of these has no branch.
    bool decided = (size >= kSmallestDecidedPower) & (size <= kLargestDecidedPower) &
                   (spacing != 0.0) & (spacingAt(std::fabs(value)) == spacing) &
                   (std::fabs(beyond) < closeToRounded(size));
    uint64_t kept = -static_cast<uint64_t>(decided);  // all ones, or none
    uint64_t noNumber = std::bit_cast<uint64_t>(std::numeric_limits<double>::quiet_NaN());
    return std::bit_cast<double>((std::bit_cast<uint64_t>(value) & kept) | (noNumber & ~kept));
}

// x^N for N 2 or 3 as a product and its distance from the exact power (the cube's is its last
// product's rest plus the square's rest times x, whose own rounding is 2^-104 of the power and
// far inside the margin).
template <int N>
ExactProduct powerProduct(double x) {
    static_assert(N == 2 || N == 3);
    ExactProduct square = exactProduct(x, x);
    if constexpr (N == 2) {
        return square;
    } else {
        ExactProduct cube = exactProduct(square.value, x);
        return {cube.value, cube.error + square.error * x};
    }
}

// x^N where the products decide it, else NaN, without a branch: the form for loops over many
// points in vector lanes.
template <int N>
double decidedPower(double x) {
    ExactProduct power = powerProduct<N>(x);
    return nearestIfDecided(power.value, power.error);
}

}  // namespace tarvenix
