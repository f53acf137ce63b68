// Logical exclusive or and the bit operations through formulas.
#include <vector>

#include "support/formula_fixture.h"

namespace {

using tarvenix_test::FormulaTest;
using tarvenix_test::textOf;

using Case = tarvenix_test::FormulaCase;
using tarvenix_test::expectTexts;

// Calculates formulas that call the logical and bit functions and compares each result text with
// the expected one through expectTexts. Results are signed 32-bit integers, so a set bit 31 shows
// as a negative number. The call year("abc") supplies an argument that is empty with an error;
// placed beside a plain empty one, it shows which argument decides the outcome.
class BitFunctions : public FormulaTest {};

// Any empty argument, an error included, gives the plain empty value.
TEST_F(BitFunctions, ExclusiveOrCountsTrueArguments) {
    // The result is 1 for an odd number of true arguments: three give 1, two give 0. A negative
    // number counts as false, while "0.5" and 2.5 are both true and cancel out.
    expectTexts({
        {"xor(1, 1, 1)", "1"},
        {"xor(1, 1)", "0"},
        {"xor(1, 0)", "1"},
        {"xor(-1, 0)", "0"},
        {"xor(\"0.5\", 2.5)", "0"},
        {"xor()", "0"},
        {"xor(1, empty)", "<empty>"},
        {"xor(1, year(\"abc\"))", "<empty>"},
    });
}

// Bit numbers wrap at 32, so bit -1 is bit 31.
TEST_F(BitFunctions, BitReadsOneBit) {
    // Arguments are checked from the left, so an empty first one decides the result even when the
    // second is missing.
    expectTexts({
        {"Bit(5, 0)", "1"},
        {"Bit(5, 1)", "0"},
        {"Bit(5, 32)", "1"},
        {"Bit(-1, 31)", "1"},
        {"Bit(0x80000000, -1)", "1"},
        {"Bit(0x7FFFFFFF, 31)", "0"},
        {"Bit(5)", "<error: Missing function argument>"},
        {"Bit(empty)", "<empty>"},
        {"Bit(year(\"abc\"), empty)", "<error: Invalid date or time>"},
        {"Bit(5, empty)", "<empty>"},
    });
}

// SetBit(b, v, on): the bit number comes first.
TEST_F(BitFunctions, SetBitSetsOrClearsOneBit) {
    // Without further arguments the value is 0 and the bit is set: SetBit(3) is 8. Clearing bit 2
    // of 7 leaves 3, and an empty or non-numeric switch clears as well.
    expectTexts({
        {"SetBit(3)", "8"},
        {"SetBit(31)", "-2147483648"},
        {"SetBit(-1)", "-2147483648"},
        {"SetBit(33, 0)", "2"},
        {"SetBit(1, 4)", "6"},
        {"SetBit(0, 5, 1)", "5"},
        {"SetBit(2, 7, 0)", "3"},
        {"SetBit(2, 7, empty)", "3"},
        {"SetBit(2, 7, \"yes\")", "3"},
        {"SetBit(31, -1, 0)", "2147483647"},
        {"SetBit(31, 0, 1)", "-2147483648"},
        {"SetBit()", "<error: Missing function argument>"},
        {"SetBit(empty, 4)", "<empty>"},
        {"SetBit(1, empty)", "<empty>"},
        {"SetBit(1, year(\"abc\"))", "<error: Invalid date or time>"},
    });
}

TEST_F(BitFunctions, OrAndFoldEveryArgument) {
    // The folds start from 0 and from -1, all bits set, which are also the results without
    // arguments. Fractions are cut first, so 1.9 and 2 give 3. The first empty argument ends the
    // fold with its own error, if it has one.
    expectTexts({
        {"OrBit(1, 2, 4)", "7"},
        {"OrBit(1.9, 2)", "3"},
        {"OrBit(0x80000000, 1)", "-2147483647"},
        {"OrBit()", "0"},
        {"OrBit(1, year(\"abc\"), empty)", "<error: Invalid date or time>"},
        {"AndBit(7, 14)", "6"},
        {"AndBit(7, 14, 4)", "4"},
        {"AndBit()", "-1"},
        {"AndBit(-1)", "-1"},
        {"AndBit(7, empty)", "<empty>"},
    });
}

// XorBit takes its first two arguments only; fewer than two give the plain empty value.
TEST_F(BitFunctions, XorBitAndNotBit) {
    // 6 and 3 differ in bits 0 and 2, giving 5; folding in the third argument would give 4.
    // NotBit(v) equals -v - 1, so 5 gives -6.
    expectTexts({
        {"XorBit(6, 3)", "5"},
        {"XorBit(6, 3, 1)", "5"},
        {"XorBit(-1, 0x80000000)", "2147483647"},
        {"XorBit(6)", "<empty>"},
        {"XorBit()", "<empty>"},
        {"XorBit(year(\"abc\"))", "<empty>"},
        {"XorBit(empty, year(\"abc\"))", "<empty>"},
        {"XorBit(6, year(\"abc\"))", "<error: Invalid date or time>"},
        {"NotBit(5)", "-6"},
        {"NotBit(0)", "-1"},
        {"NotBit(0x7FFFFFFF)", "-2147483648"},
        {"NotBit()", "<error: Missing function argument>"},
        {"NotBit(year(\"abc\"))", "<error: Invalid date or time>"},
    });
}

}  // namespace
