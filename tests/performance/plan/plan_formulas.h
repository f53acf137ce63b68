// Formulas of every kind of step of the numeric plan, with codes, defaults, ignored extra
// arguments and constants of both types, and the NaNs hosts give, which the tests of each fast
// road calculate.
#pragma once

#include <bit>
#include <cstdint>

namespace tarvenix_test {

// NaNs of a sign and payload of their own, as hosts give them: a road must keep their bits as
// the pseudocode does.
inline const double kMinusNaN = std::bit_cast<double>(uint64_t{0xFFF8000000000000});
inline const double kPayloadNaN = std::bit_cast<double>(uint64_t{0x7FF80000DEADBEEF});
inline const double kMinusPayloadNaN = std::bit_cast<double>(uint64_t{0xFFFC000000000123});
inline const double kSignallingNaN = std::bit_cast<double>(uint64_t{0x7FF4000000000001});

// clang-format off
inline const char* const kPlanFormulas[] = {
    "x+1", "-x", "-x+y-z+2", "x-y-z", "x*y", "x/y*z/2", "x^y", "x^2", "2^x", "x^0.5",
    "abs(x)", "sign(x)", "sqrt(x)", "sin(x)", "cos(x)", "tg(x)", "arcsin(x)", "arccos(x)",
    "arctg(x)", "sh(x)", "ch(x)", "th(x)", "exp(x)", "round(x)", "upround(x)", "dnround(x)",
    "log(x)", "log(x, y)", "mod(x, y)", "pow_free := 1, 0", "x<y", "x<=y", "x>y", "x>=y",
    "x=y", "x<>y", "1 < x <= 10", "x < y < z", "x = y <> z", "not x", "x and y", "x or y",
    "x and y and z", "x or y or z", "not x or y and z", "if(x<y, x, y)", "if(x, 1, 2)",
    "if(x, y)", "if(x<0, 1, y<0, 2, 3)", "if(x<0, 1, y<0, 2)", "max(x, y, z)",
    "min(x, y, z)", "max(x)", "min(y, x)", "(x, y, z)", "x*2+1", "pi*x", "true+x",
    "x + (y < z) * 3", "sin(x)^2+cos(x)^2", "if(x<y, x*2, y*3)+1", "x", "5", "2.5",
    "((x+1)*(y-2)+(z*3-x/4))*((y+5)/(z+6)-(x-7)*(y+8))+(x*y-z)/(x+y+z+9)",
    "sqrt(x*x+y*y+z*z)", "exp(-x*x/2)/2.506628274631", "max(x,y)-min(y,z)",
    "sin(1, 2)", "x^y^z", "-x-y", "-x+y", "x-y", "0-x", "x/y", "y*x", "x*0", "x/2", "2/x",
    "y<x", "y>=x", "x<>1", "sqrt(x)+abs(y)", "abs(-x)", "sqrt(x*y)", "-x-y-z", "x+y-z", "-x+y+z",
    "x+0", "0+x", "x-0", "1+x", "x+1-y", "2-x", "x-2", "0.5-x+y", "x+y+0", "-x+0", "(x-y)+0",
    "(x*y)-0", "x*y+z", "x/y-z", "log(x, 2)", "mod(x, 0)", "max(x, y, 0)", "min(x, 0)",
    "x<y or y<z", "x<y and y<z", "not (x < y)", "if(x, y, x<z, z, y)", "1 <= x < y",
    "+x", "-(x*y)", "x*y/z", "x/y/z", "x*y*z", "x/y*z", "2/x*y", "-x*y", "x*-y",
    "x+y+z", "(x+y)+z", "0+x+y",
    // An operand that is the result of the step just before, on either side, after steps of
    // every sort, and the same result read again further on.
    "x*z+y", "y+x*z", "x*z-y", "y-x*z", "x*z+1", "1+x*z", "x*z-1", "2-x*z", "-0+x*z",
    "x*z+0", "x*z-0", "(x+y)*z", "z*(x+y)", "(x+y)/z", "z/(x+y)", "(x-y)*(x-y)",
    "(x+y)*(x+y)", "sin(x)*y", "y/sin(x)", "x^2-y", "y-x^2", "if(x<y, x, y)-z",
    "z-if(x, y, z)", "max(x, y)*2", "min(x, y, z)/y", "(x<y)+z", "abs(x)-y", "sqrt(x)/y",
    "mod(x, y)+z", "log(x, y)*z", "-x*y+z", "(x, y)*z", "x/(y*z)/(x+y)", "(x*y+z)*(x-z)",
    "if(x, y)+z", "((x+1)*2-3)/4+5", "x*z+x", "x+x*z", "x*z-(z*0)", "x*z-(y-y)",
    // An operand multiplied by itself, alone and among other steps, and the functions and
    // the sum of three that read the step just before.
    "x*x", "x*x+y", "y-x*x", "-x*x", "(x+y)*z*z", "sqrt(x-y)", "abs(x*y)", "exp(x-y)",
    "sin(x*y)+1", "x+y+z*z", "x+y+abs(z)", "1+x+sqrt(y)", "x+y*z+z", "sqrt(abs(x))",
    "abs(sqrt(x))", "exp(sin(x))", "arctg(x/y)*z", "abs(x)+abs(y)", "sqrt(x)*sqrt(y)",
    // Sums of three by their signs, the last term the step just before or not.
    "x+y-2", "x+y-z*2", "x*y+z-x/y", "-x+y-z*2", "x-y-z*2", "0+x-y", "x+0-y", "x+y-0",
    // Unary signs and the logical operators of two, on the step just before or not.
    "-sqrt(x)", "-(x+y)*z", "+(x*y)", "x and y<z", "x or y*z", "x<y and z", "x>y or z",
    // One comparison of each sign with constants on either side, on the step just before
    // or not, and the calls next to two operands around a code: a unary sign, a chain, two
    // constants.
    "x<1", "1<x", "x<=0", "0>=x", "x>-0", "-0<x", "x=0", "0<>x", "x*y<z", "z>x*y",
    "x-y>=z", "x*y=x*y", "x/y<>y/x", "(x<y)=(y<z)", "x<y=z", "x*x<y*y", "-x<y", "x<-y",
    "x-1<y+1", "x<true", "1<2", "2*3", "1+2", "1-1", "1/x", "x/0", "true*x", "pi-x",
    // Real functions of one argument: a constant, the step just before, a pair of sine and
    // cosine, and an ignored second argument.
    "sqrt(2)", "sin(pi)", "abs(x<y)", "cos(x)*sin(x)", "sin(sin(x))", "round(x)+dnround(y)",
    "sqrt(x, y)", "sign(x-y)", "th(1e300)", "upround(-x)",
    // The root of a sum of two or three squares, alone, among other steps, and the shapes near
    // it that are no such root.
    "sqrt(x*x+y*y)", "sqrt(x*x+y*y)*2", "1+sqrt(x*x+y*y)", "sqrt(x*x+y*y+z*z)+x",
    "sqrt(x*x+z*z)-sqrt(y*y+x*x)", "sqrt(x*x+y*y)+x*x", "sqrt(x*x-y*y)", "sqrt(x*y+y*y)",
    "sqrt((x*x)+(y*y))", "sqrt(-x*x+y*y)", "sqrt(x*x+y*y-z*z)", "sqrt(x*x+y*y+1)",
    "sqrt(1+x*x)", "sqrt(x*x+x*x)", "sqrt(sqrt(x*x+y*y)*sqrt(x*x+y*y)+z*z)",
    // A product and the sum that takes it, with the product on either side and of every kind,
    // and the sums that are no such sum.
    "2*x+1", "1+2*x", "x*y+1", "1+x*y", "x*x+1", "x*y+z*2+1", "(2*x+1)*(3*y+2)", "x*2-1",
    "1-x*2", "x*y+z", "-0+x*2", "x*2+-0", "x/2+1", "(x*2+1)*2+1", "2*x+1 < y", "x*y*z+1",
    "sqrt(2*x+1)", "sin(x)*2+1", "(x+1)*2+3",
    // The benchmark's formulas of several steps, whose commonest pairs of steps the step runner
    // runs as one: a product beside a product or a scaled operand, a scaled operand and the sum
    // of three that takes it, a sum beside a difference, a product of three after a product and
    // its sum, a comparison or a difference before a choice, max beside min, a root before the
    // division that takes it.
    "x*y+3*x-y/2", "(x+1)*(x-1)/(x*x+1)", "if(x<0.7, x*2, y-x)", "abs(x-y)+max(x,y)-min(x,y)",
    "exp(-x*x/2)/sqrt(2*pi)", "x*y-y/2", "max(x,y)*min(x,z)-y",
};
// clang-format on

}  // namespace tarvenix_test
