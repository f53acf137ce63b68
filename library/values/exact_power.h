// Exact power: squares and cubes from exact products, where those decide what the C library's
// pow gives. Inline, so that loops over many points can run it in vector lanes; every file that
// uses it is compiled with fused multiply-add contraction off, as each product must round on its
// own. Two forms: Dekker's products, for any processor, and fused products, one fused
// multiply-add giving each rest, for the code compiled for processors that have the instruction.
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

// With a fused multiply-add (rounded once), the rest of a product a*b is fma(a, b, -a*b): the
// rest is a real, and the operation gives it exactly wherever the exact product's lowest bit is
// not below the smallest subnormal, which holds for every square and every cube of magnitude
// 2^-969 or more (the margin below leaves lower powers undecided): a cube's last product, of
// reals in the binades 2^a and 2^b, is below 2^(a+b+2), so a+b is -970 or more, and its lowest
// bit 2^(a+b-104) no lower than 2^-1074. The cube's rest is its last product's rest plus the
// square's rest times x, summed by one more fused operation whose rounding is 2^-53 of the rest
// (or 2^-1075, far below the spacing 2^-1021 of the smallest powers decided).
template <int N>
inline ExactProduct fusedPowerProduct(double x) {
    static_assert(N == 2 || N == 3);
    double square = x * x;
    double squareRest = __builtin_fma(x, x, -square);
    if constexpr (N == 2) {
        return {square, squareRest};
    } else {
        double cube = square * x;
        double cubeRest = __builtin_fma(square, x, -cube);
        return {cube, __builtin_fma(squareRest, x, cubeRest)};
    }
}

// The fused decision measures a rest against a part of the spacing of the reals just below |v|:
// at a power of two that is the spacing of the binade below, half the one above, so that an
// exact power on either side of it is measured in the smaller spacing. Times kJustBelow, a
// power of two becomes the real just below it and every other real stays in its binade; the
// exponent bits of that are the binade's lowest power 2^k, whose spacing is 2^(k-52). (No square
// or cube of a real lies within half a spacing below a power of two, but the power itself; the
// smaller spacing keeps the argument free of that fact.) The part
// p (in [1/4, 1/2)) of it is 4p * 2^(k-54): the bits of 2^k less marginOffset(p), an offset
// made of the exponent 54 and the fraction of 4p. Below the binade 2^-969 the subtraction
// borrows into the sign bit, and the margin, negative or no number, decides nothing; in the
// binade 2^-969 it is a subnormal below the part, which errs on the safe side.
constexpr double kJustBelow = 1.0 - 0x1p-53;
constexpr uint64_t marginOffset(double part) {
    return (uint64_t{54} << 52) - (std::bit_cast<uint64_t>(4.0 * part) & 0x000fffffffffffff);
}
constexpr uint64_t kMarginOffset = marginOffset(kCloseToRounded);
constexpr uint64_t kMarginOffsetNearOne = marginOffset(kCloseToRoundedNearOne);

// The part of the spacing below |v| given by offset.
inline double marginBelow(double v, uint64_t offset) {
    constexpr uint64_t kExponent = 0x7ff0000000000000;
    uint64_t binade = std::bit_cast<uint64_t>(v * kJustBelow) & kExponent;
    return std::bit_cast<double>(binade - offset);
}

// A power from fused products as the real nearest it and the distance of the exact power from
// that real (beyond): a square's product is the nearest real already; a cube's product moved by
// its rest, rounded, is (the rest may pass half a spacing after two roundings), and beyond is
// the rest less the move, exact but for the rest's own rounding. The C library's pow rounds, once,
// an approximation of the exact power that errs by at most 0.011 of a spacing (its
// exponential) plus the part of its logarithm's error, 0.032 at the largest powers and 0.0021
// within [2^-64, 2^64] (see kCloseToRoundedNearOne); measured in the spacing below the real, the
// relative error is no larger, as the binade's lowest power is where it counts most. So where
// the exact power lies within 0.45 of that spacing of the real (0.48 near one), the
// approximation is nearer to it than to any midpoint between reals, and pow gives that real:
// also where the real is a power of two, the midpoint below being half a smaller spacing away.
struct NearestPower {
    double value;
    double beyond;
};
template <int N>
inline NearestPower fusedNearest(double x) {
    ExactProduct power = fusedPowerProduct<N>(x);
    if constexpr (N == 2) {
        return {power.value, power.error};
    } else {
        double value = power.value + power.error;
        return {value, power.error - (value - power.value)};
    }
}

// Whole exponents beyond 3, from fused products too: x^n as a pair h + l, by squaring and
// multiplying by x from the highest bit of n down, h the rounded product and l the rest, summed
// into one real only at the end (so that each step waits only for the product before it). A
// square of h + l is h*h, its exact rest and 2hl, the last two summed by one fused operation,
// with l*l left out; a product by x is h*x, its exact rest and l*x, summed the same way. With
// r the ratio |l/h|, a square makes it at most 2r + 2^-53 and a product r + 2^-53, so that
// after the bits of n it is below (n-1) * 2^-53 < 2^-47 for n up to 64 (kLargestWholeExponent);
// each step then adds to the relative error the rounding of the rest, 2^-53 r, and l*l, r^2,
// together below 2^-93, which a squaring doubles: below (n-1) * 2^-93 < 2^-87 in all, 2^-34 of
// a spacing, far inside the 0.0065 of a spacing the margins leave (0.45 against pow's 0.4565,
// 0.48 against 0.4869 near one). The last sum, made a pair again exactly (Fast2Sum, h being the
// larger), is the nearest real and the distance beyond it, as a square's product and rest are.
// Every partial power lies between x and x^n, so where |x^n| is 2^-969 or more and finite,
// every rest of a product is exact (a low part may be subnormal, whose rounding, 2^-1075, is
// 2^-54 of the smallest spacing decided). The low part starts as x - x: 0, or NaN for an
// infinity or NaN, which so stays undecided also where n is 1 and no operation follows.
inline NearestPower fusedWholeNearest(double x, int n) {
    double h = x;
    double l = x - x;
    for (int bit = std::bit_width(static_cast<unsigned>(n)) - 2; bit >= 0; --bit) {
        double square = h * h;
        l = __builtin_fma(h + h, l, __builtin_fma(h, h, -square));
        h = square;
        if (((n >> bit) & 1) != 0) {
            double product = h * x;
            l = __builtin_fma(l, x, __builtin_fma(h, x, -product));
            h = product;
        }
    }
    double value = h + l;
    return {value, l - (value - h)};
}

// The margin of a power of magnitude size: kMarginOffsetNearOne near one, else kMarginOffset.
inline double fusedMargin(double value) {
    double size = std::fabs(value);
    bool nearOne = (size >= kNearOneLow) & (size <= kNearOneHigh);
    return marginBelow(value, nearOne ? kMarginOffsetNearOne : kMarginOffset);
}

// power.value where the fused products decide it, else NaN, without a branch.
inline double decidedOrNaN(NearestPower power) {
    bool decided = std::fabs(power.beyond) < fusedMargin(power.value);
    uint64_t kept = -static_cast<uint64_t>(decided);  // all ones, or none
    uint64_t noNumber = std::bit_cast<uint64_t>(std::numeric_limits<double>::quiet_NaN());
    return std::bit_cast<double>((std::bit_cast<uint64_t>(power.value) & kept) |
                                 (noNumber & ~kept));
}

// x^N where the fused products decide it, else NaN, without a branch: the form for vector lanes
// of processors with the fused operation.
template <int N>
double fusedDecidedPower(double x) {
    return decidedOrNaN(fusedNearest<N>(x));
}

// x^n for a whole n from 1 to kLargestWholeExponent where the fused products decide it, else
// NaN, without a branch.
inline double fusedDecidedWhole(double x, int n) {
    return decidedOrNaN(fusedWholeNearest(x, n));
}

}  // namespace tarvenix
