// Runtime math: the squares and cubes that need no call of pow, and the call of pow for the rest.
#include "values/runtime_math.h"

#include <math.h>

#include <atomic>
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

// Where GCC or Clang build for x86-64, the code for processors with fused multiply-add
// instructions is compiled beside the rest (their target attribute), and chosen at run time.
#if (defined(__GNUC__) || defined(__clang__)) && defined(__x86_64__)
#define TARVENIX_FUSED_POWERS 1
#else
#define TARVENIX_FUSED_POWERS 0
#endif

using SmallPower = double (*)(double x, double y);

double productsSmallPower(double x, double y) {
    if (y == 2.0) return smallPower<2>(x, y);
    if (y == 3.0) return smallPower<3>(x, y);
    return libraryPow(x, y);
}

#if TARVENIX_FUSED_POWERS
// x^y as fusedDecidedPower and fusedDecidedWhole decide it, by branches: the nearest real where
// the exact power lies within 0.45 of a spacing of it, or within 0.48 near one, else pow.
__attribute__((target("fma"), always_inline)) inline double fusedDecision(NearestPower power,
                                                                          double x, double y) {
    double beyond = std::fabs(power.beyond);
    double size = std::fabs(power.value);
    if (beyond < marginBelow(power.value, kMarginOffset)) return power.value;
    if (size >= kNearOneLow && size <= kNearOneHigh &&
        beyond < marginBelow(power.value, kMarginOffsetNearOne)) {
        return power.value;
    }
    return libraryPow(x, y);
}

__attribute__((target("fma"))) double fusedSmallPowerOf(double x, double y) {
    if (y == 2.0) return fusedDecision(fusedNearest<2>(x), x, y);
    if (y == 3.0) return fusedDecision(fusedNearest<3>(x), x, y);
    return fusedDecision(fusedWholeNearest(x, static_cast<int>(y)), x, y);
}
#endif

double productsSquare(double x) {
    return smallPower<2>(x, 2.0);
}
double productsCube(double x) {
    return smallPower<3>(x, 3.0);
}
#if TARVENIX_FUSED_POWERS
__attribute__((target("fma"))) double fusedSquare(double x) {
    return fusedDecision(fusedNearest<2>(x), x, 2.0);
}
__attribute__((target("fma"))) double fusedCube(double x) {
    return fusedDecision(fusedNearest<3>(x), x, 3.0);
}
#endif

// The form for this processor, chosen by the first call, which every later one then reaches
// directly.
double chooseSmallPower(double x, double y);
std::atomic<SmallPower> smallPowerOf{&chooseSmallPower};

SmallPower formOf(PowerForm form) {
#if TARVENIX_FUSED_POWERS
    if (form == PowerForm::Fused) return &fusedSmallPowerOf;
#else
    (void)form;
#endif
    return &productsSmallPower;
}

SmallPower chosenSmallPower() {
    SmallPower chosen = smallPowerOf.load(std::memory_order_relaxed);
    if (chosen != &chooseSmallPower) return chosen;
    chosen = formOf(fusedMultiplyAdd() ? PowerForm::Fused : PowerForm::Products);
    smallPowerOf.store(chosen, std::memory_order_relaxed);
    return chosen;
}

double chooseSmallPower(double x, double y) {
    return chosenSmallPower()(x, y);
}

}  // namespace

double runtimeSmallPower(double x, double y) {
    return smallPowerOf.load(std::memory_order_relaxed)(x, y);
}

PowerForm powerForm() {
    return chosenSmallPower() == formOf(PowerForm::Products) ? PowerForm::Products
                                                             : PowerForm::Fused;
}

PowerOfX runtimePowerOf(double y) {
    if (y != 2.0 && y != 3.0) return nullptr;
#if TARVENIX_FUSED_POWERS
    if (powerForm() == PowerForm::Fused) return y == 2.0 ? &fusedSquare : &fusedCube;
#endif
    return y == 2.0 ? &productsSquare : &productsCube;
}

bool usePowerForm(PowerForm form) {
    if (form == PowerForm::Fused && (!TARVENIX_FUSED_POWERS || !fusedMultiplyAdd())) return false;
    smallPowerOf.store(formOf(form), std::memory_order_relaxed);
    return true;
}

double runtimeLibraryPow(double x, double y) {
    return libraryPow(x, y);
}
#else
double runtimeLibraryPow(double x, double y) {
    return runtimePow(x, y);
}

PowerForm powerForm() {
    return PowerForm::Products;
}

PowerOfX runtimePowerOf(double) {
    return nullptr;
}

bool usePowerForm(PowerForm form) {
    return form == PowerForm::Products;
}
#endif

bool fusedMultiplyAdd() {
#if (defined(__GNUC__) || defined(__clang__)) && defined(__x86_64__)
    __builtin_cpu_init();  // the processor's features, also before the constructors have run
    return __builtin_cpu_supports("fma");
#else
    return false;
#endif
}

}  // namespace tarvenix
