// Runtime math: the squares and cubes that need no call of pow.
#include "values/runtime_math.h"

#include <cmath>

#include "values/exact_power.h"

namespace tarvenix {

#if !defined(__MINGW32__)
double runtimeSmallPower(double x, double y) {
    double power = y == 2.0 ? decidedPower<2>(x) : decidedPower<3>(x);
    return std::isnan(power) ? std::pow(x, y) : power;
}
#endif

}  // namespace tarvenix
