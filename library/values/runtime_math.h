// Runtime math: the sine, cosine, tangent, exponential, logarithm and power of the C runtime.
#pragma once

#include <cmath>
#include <cstdint>

#if defined(__MINGW32__)
// MinGW's own math library answers these with x87 code: sin, cos and tan reduce the argument by
// a 66-bit pi, so that near a multiple of pi most bits of the result are wrong (the sine of pi
// comes out as 1.2246063538223773e-16 for 1.2246467991473532e-16), and pow loses up to a
// quarter of the bits of a large power (1.0000001 to the 1e7th). The C runtime DLL's functions
// are accurate to the last bit or so; they are reached through its import table, as the names
// of <cmath> lead to MinGW's. The other functions of <cmath> are the runtime's already.
#if defined(__i386__)
#define TARVENIX_RUNTIME_IMPORT(name) "__imp__" #name
#else
#define TARVENIX_RUNTIME_IMPORT(name) "__imp_" #name
#endif
extern "C" double (*tarvenixRuntimeSin)(double) __asm__(TARVENIX_RUNTIME_IMPORT(sin));
extern "C" double (*tarvenixRuntimeCos)(double) __asm__(TARVENIX_RUNTIME_IMPORT(cos));
extern "C" double (*tarvenixRuntimeTan)(double) __asm__(TARVENIX_RUNTIME_IMPORT(tan));
extern "C" double (*tarvenixRuntimeExp)(double) __asm__(TARVENIX_RUNTIME_IMPORT(exp));
extern "C" double (*tarvenixRuntimeLog)(double) __asm__(TARVENIX_RUNTIME_IMPORT(log));
extern "C" double (*tarvenixRuntimePow)(double, double) __asm__(TARVENIX_RUNTIME_IMPORT(pow));
#undef TARVENIX_RUNTIME_IMPORT
#endif

namespace tarvenix {

// Whether runtimePow answers whole powers from exact products where they decide it: where
// the C library's pow is GNU's, whose error bound that rests on.
#if defined(__GLIBC__)
inline constexpr bool kPowerFromProducts = true;
#else
inline constexpr bool kPowerFromProducts = false;
#endif

// The whole exponents whose powers runtimeSmallPower answers: up to 64, where the error of the
// fused form's double-double power stays far inside its margin (exact_power.h).
inline constexpr int kLargestWholeExponent = 64;
inline bool decidedWholeExponent(double y) {
    return y >= 1.0 && y <= kLargestWholeExponent && static_cast<double>(static_cast<int>(y)) == y;
}

#if defined(__MINGW32__)
inline double runtimeSin(double x) {
    return tarvenixRuntimeSin(x);
}
inline double runtimeCos(double x) {
    return tarvenixRuntimeCos(x);
}
inline double runtimeTan(double x) {
    return tarvenixRuntimeTan(x);
}
inline double runtimeExp(double x) {
    return tarvenixRuntimeExp(x);
}
inline double runtimeLog(double x) {
    return tarvenixRuntimeLog(x);
}
inline double runtimePow(double x, double y) {
    return tarvenixRuntimePow(x, y);
}
#else
inline double runtimeSin(double x) {
    return std::sin(x);
}
inline double runtimeCos(double x) {
    return std::cos(x);
}
inline double runtimeTan(double x) {
    return std::tan(x);
}
inline double runtimeExp(double x) {
    return std::exp(x);
}
inline double runtimeLog(double x) {
    return std::log(x);
}
// x^y for a whole y from 1 to 64 (decidedWholeExponent): the power that its products decide,
// squares and cubes by either form, the others by the fused one, where they decide what pow
// gives (exact_power.h), else pow's.
double runtimeSmallPower(double x, double y);
inline double runtimePow(double x, double y) {
    if constexpr (kPowerFromProducts) {
        if (decidedWholeExponent(y)) return runtimeSmallPower(x, y);
    }
    return std::pow(x, y);
}
#endif

// Whether the processor has fused multiply-add instructions that the system lets run (GCC's
// test of the feature asks both), for the code that takes them where they are.
bool fusedMultiplyAdd();

// The two forms of the decision of runtimeSmallPower: from Dekker's products, on any processor,
// and from fused products, on one with fused multiply-add, which the first use chooses where
// it can. Every road (the steps, the machine code, the bulk plan's lanes) follows the form in
// use. usePowerForm sets one for the whole process, for the tests that reach each: the fused
// only where the processor has it (false otherwise, changing nothing).
enum class PowerForm : uint8_t { Products, Fused };
PowerForm powerForm();
bool usePowerForm(PowerForm form);

// x^2 or x^3 (y 2 or 3) as runtimeSmallPower gives it, as a function of x alone in the form in
// use when asked, for the steps that know their exponent; null for another y, and where
// runtimePow calls pow.
using PowerOfX = double (*)(double x);
PowerOfX runtimePowerOf(double y);

// The C library's pow itself, through a call the compiler cannot turn into a product where it
// knows the exponent to be 2: for the powers the products leave undecided.
double runtimeLibraryPow(double x, double y);

// The logarithm of x to a base, as the built-in log with a base computes it.
inline double runtimeLogBase(double x, double base) {
    return runtimeLog(x) / runtimeLog(base);
}

// runtimeSin and runtimeCos of x, in one call where the C library computes both by the same
// code as each alone (GNU's sincos); elsewhere the two calls.
inline void runtimeSinCos(double x, double& sine, double& cosine) {
#if defined(__GLIBC__)
    ::sincos(x, &sine, &cosine);
#else
    sine = runtimeSin(x);
    cosine = runtimeCos(x);
#endif
}

}  // namespace tarvenix
