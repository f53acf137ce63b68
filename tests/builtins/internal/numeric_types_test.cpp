// Result types of the numeric, logical, bit and choice functions, which the public header hides.
#include "support/formula_fixture.h"
#include "support/internal_formula.h"

namespace {

using namespace tarvenix;
using tarvenix_test::evaluate;
using tarvenix_test::FormulaTest;

using tarvenix_test::expectTypes;
using tarvenix_test::TypeCase;

class NumericResultTypes : public FormulaTest {};

// Reals also for whole values and where the signature letter says otherwise (sign); integers
// for the divisor, logical and bit functions; choices keep the type of the chosen argument.
TEST_F(NumericResultTypes, EachFunctionGivesItsType) {
    const TypeCase cases[] = {
        {"sign(5)", Real, "1"},
        {"abs(-2)", Real, "2"},
        {"mod(7, 3)", Real, "1"},
        {"sqrt(4)", Real, "2"},
        {"round(2)", Real, "2"},
        {"upround(1.2)", Real, "2"},
        {"dnround(1.8)", Real, "1"},
        {"log(8, 2)", Real, "3"},
        {"rand(5, 5)", Real, "5"},
        {"max(2)", Real, "2"},
        {"min(3, 1)", Real, "1"},
        {"max()", Empty, "empty"},
        {"MinDiv(91)", Integer, "7"},
        {"dnSimple(100)", Integer, "97"},
        {"xor(1, 0)", Integer, "1"},
        {"xor(1, empty)", Empty, "empty"},
        {"Bit(5, 0)", Integer, "1"},
        {"SetBit(3)", Integer, "8"},
        {"OrBit()", Integer, "0"},
        {"AndBit(7, 14)", Integer, "6"},
        {"XorBit(6, 3)", Integer, "5"},
        {"XorBit(6)", Empty, "empty"},
        {"NotBit(0)", Integer, "-1"},
        {"steps(5, 1)", Integer, "1"},
        {"if(1, 2.5)", Real, "2.5"},
        {"if(0, 1, 7)", Integer, "7"},
        {"if(1, \"a\")", Text, "a"},
        {"if(0, 1)", Empty, "empty"},
        {"switch(1, 1, 7)", Integer, "7"},
        {"switch(2, 1, 7, 2.5)", Real, "2.5"},
    };
    expectTypes(cases);
}

}  // namespace
