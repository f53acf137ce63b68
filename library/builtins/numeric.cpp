// Numeric functions: arithmetic, rounding, trigonometry, logarithms, random, divisors, max and min.
#include "builtins/numeric.h"

#include <cmath>
#include <cstdint>

#include "builtins/engine_services.h"
#include "values/runtime_math.h"

namespace tarvenix {

namespace {

// Scales a draw to 0..1; multiplied in, and a draw of the largest number gives the upper end.
constexpr double kRandomScale = 1.0 / RandomGenerator::kMax;

// The checked first argument through a real function; NaN and infinities are ordinary results.
template <typename Function>
void applyReal(CodeWord* v, Function function) {
    const Datum* x = v[1].reg;
    if ((x == nullptr || x->isEmpty()) && !requireValue(v, 1)) return;
    result(v).setReal(function(v[1].reg->asReal()));
}

double signOf(double x) {
    if (x > 0.0) return 1.0;
    if (x == 0.0) return 0.0;
    return -1.0;
}

// Nearest whole number, halves upward. Adding 0.5 before the floor would round inexactly: it
// turns 0.49999999999999994 into 1 and moves odd whole numbers above 2^52 to the next even one.
// Comparing the distance to the floor with 0.5 decides without such a rounding.
double roundHalfUp(double x) {
    double whole = std::floor(x);
    if (x - whole >= 0.5) whole += 1.0;
    return whole + 0.0;  // -0.0 comes out as 0.0, as from the floor of x + 0.5
}

// The magnitude of a 32-bit integer, which for the least one does not fit a 32-bit integer.
uint32_t magnitude(int32_t n) {
    return n < 0 ? 0u - static_cast<uint32_t>(n) : static_cast<uint32_t>(n);
}

// The least d from 2 up to the square root of n that divides n, else n itself (0 gives 0, 1 gives
// 1). Even numbers are settled first, so only odd candidates remain; d * d stays below 2^33.
uint32_t smallestDivisor(uint32_t n) {
    if (n >= 4 && n % 2 == 0) return 2;
    for (uint64_t d = 3; d * d <= n; d += 2) {
        if (n % d == 0) return static_cast<uint32_t>(d);
    }
    return n;
}

// The largest prime at or below n, or n itself for 0 and 1.
uint32_t primeAtOrBelow(uint32_t n) {
    while (n > 0 && smallestDivisor(n) < n) --n;
    return n;
}

// The running value of max or min over the non-empty arguments; takes(candidate, running) says
// when a candidate replaces it. No non-empty argument gives the plain empty value.
template <typename Takes>
void selectReal(CodeWord* v, Takes takes) {
    bool found = false;
    double running = 0.0;
    for (int i = 1; v[i].reg != nullptr; ++i) {
        if (v[i].reg->isEmpty()) continue;
        double candidate = v[i].reg->asReal();
        if (!found || takes(candidate, running)) running = candidate;
        found = true;
    }
    if (found) {
        result(v).setReal(running);
    } else {
        result(v).clear();
    }
}

}  // namespace

void builtinMod(CodeWord* v, CallContext&) {
    if (!requireValue(v, 1) || !requireValue(v, 2)) return;
    result(v).setReal(std::fmod(v[1].reg->asReal(), v[2].reg->asReal()));
}

// One line each, a table of the real functions and the math functions behind them; the numeric
// plan of a slot calls the same functions through realFunctionOf.
namespace {

// clang-format off
double absOf(double x) { return std::fabs(x); }
double sqrtOf(double x) { return std::sqrt(x); }
double sinOf(double x) { return runtimeSin(x); }
double cosOf(double x) { return runtimeCos(x); }
double tanOf(double x) { return runtimeTan(x); }
double asinOf(double x) { return std::asin(x); }
double acosOf(double x) { return std::acos(x); }
double atanOf(double x) { return std::atan(x); }
double sinhOf(double x) { return std::sinh(x); }
double coshOf(double x) { return std::cosh(x); }
double tanhOf(double x) { return std::tanh(x); }
double expOf(double x) { return runtimeExp(x); }
double ceilOf(double x) { return std::ceil(x); }
double floorOf(double x) { return std::floor(x); }

}  // namespace

void builtinAbs(CodeWord* v, CallContext&) { applyReal(v, absOf); }
void builtinSign(CodeWord* v, CallContext&) { applyReal(v, signOf); }
void builtinSqrt(CodeWord* v, CallContext&) { applyReal(v, sqrtOf); }
void builtinSin(CodeWord* v, CallContext&) { applyReal(v, sinOf); }
void builtinCos(CodeWord* v, CallContext&) { applyReal(v, cosOf); }
void builtinTg(CodeWord* v, CallContext&) { applyReal(v, tanOf); }
void builtinArcsin(CodeWord* v, CallContext&) { applyReal(v, asinOf); }
void builtinArccos(CodeWord* v, CallContext&) { applyReal(v, acosOf); }
void builtinArctg(CodeWord* v, CallContext&) { applyReal(v, atanOf); }
void builtinSh(CodeWord* v, CallContext&) { applyReal(v, sinhOf); }
void builtinCh(CodeWord* v, CallContext&) { applyReal(v, coshOf); }
void builtinTh(CodeWord* v, CallContext&) { applyReal(v, tanhOf); }
void builtinExp(CodeWord* v, CallContext&) { applyReal(v, expOf); }
void builtinRound(CodeWord* v, CallContext&) { applyReal(v, roundHalfUp); }
void builtinUpround(CodeWord* v, CallContext&) { applyReal(v, ceilOf); }
void builtinDnround(CodeWord* v, CallContext&) { applyReal(v, floorOf); }
// clang-format on

RealFunction realFunctionOf(BuiltinId id) {
    switch (id) {
        case BuiltinId::Abs:
            return absOf;
        case BuiltinId::Sign:
            return signOf;
        case BuiltinId::Sqrt:
            return sqrtOf;
        case BuiltinId::Sin:
            return sinOf;
        case BuiltinId::Cos:
            return cosOf;
        case BuiltinId::Tg:
            return tanOf;
        case BuiltinId::Arcsin:
            return asinOf;
        case BuiltinId::Arccos:
            return acosOf;
        case BuiltinId::Arctg:
            return atanOf;
        case BuiltinId::Sh:
            return sinhOf;
        case BuiltinId::Ch:
            return coshOf;
        case BuiltinId::Th:
            return tanhOf;
        case BuiltinId::Exp:
            return expOf;
        case BuiltinId::Round:
            return roundHalfUp;
        case BuiltinId::Upround:
            return ceilOf;
        case BuiltinId::Dnround:
            return floorOf;
        default:
            return nullptr;
    }
}

// Only the first argument is checked: a base that is present counts whatever it holds, so an
// empty base is 0.0 and divides by the logarithm of zero.
void builtinLog(CodeWord* v, CallContext&) {
    if (!requireValue(v, 1)) return;
    double logarithm = runtimeLog(v[1].reg->asReal());
    Datum* base = argument(v, 2);
    if (base != nullptr) logarithm /= runtimeLog(base->asReal());
    result(v).setReal(logarithm);
}

void builtinRand(CodeWord* v, CallContext& context) {
    Datum* first = argument(v, 1);
    Datum* second = argument(v, 2);
    double lo = second != nullptr ? first->asReal() : 0.0;
    double hi = second != nullptr ? second->asReal() : first != nullptr ? first->asReal() : 1.0;
    double drawn = context.random.next();
    result(v).setReal(drawn * (hi - lo) * kRandomScale + lo);
}

// No empty pass-through: an empty argument reads as 0.
void builtinMinDiv(CodeWord* v, CallContext&) {
    if (!requirePresent(v, 1)) return;
    uint32_t divisor = smallestDivisor(magnitude(v[1].reg->asInteger()));
    result(v).setInteger(static_cast<int32_t>(divisor));
}

// The magnitude 2^31 walks down to the prime 2^31 - 1, so the result always fits.
void builtinDnSimple(CodeWord* v, CallContext&) {
    if (!requirePresent(v, 1)) return;
    uint32_t prime = primeAtOrBelow(magnitude(v[1].reg->asInteger()));
    result(v).setInteger(static_cast<int32_t>(prime));
}

void builtinMax(CodeWord* v, CallContext&) {
    selectReal(v, [](double candidate, double running) { return candidate > running; });
}

// A NaN on either side is taken, so once the running value is NaN the next argument replaces it.
void builtinMin(CodeWord* v, CallContext&) {
    selectReal(v, [](double candidate, double running) {
        return candidate < running || std::isnan(candidate) || std::isnan(running);
    });
}

}  // namespace tarvenix
