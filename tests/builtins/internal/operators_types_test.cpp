// Operator result types: which Datum type each operator group gives, seen inside the core.
#include <gtest/gtest.h>

#include <vector>

#include "support/formula_fixture.h"
#include "support/internal_formula.h"
#include "support/time_zone.h"

namespace tarvenix_test {
namespace {

using tarvenix::DatumType;

using tarvenix_test::expectTypes;
using tarvenix_test::TypeCase;

class OperatorTypeTest : public FormulaTest {};

TEST_F(OperatorTypeTest, ArithmeticGivesReals) {
    // Whole operands and logical ones give reals as well: true + true is the real 2. The text
    // hides this, as it shows no decimals.
    expectTypes({
        {"1 + 2", tarvenix::Real, "3"},
        {"-2", tarvenix::Real, "-2"},
        {"true + true", tarvenix::Real, "2"},
        {"2 * 3", tarvenix::Real, "6"},
        {"6 / 3", tarvenix::Real, "2"},
        {"2 ^ 2", tarvenix::Real, "4"},
        {"0 / 0", tarvenix::Real, "NAN"},
        {"-1 / 0", tarvenix::Real, "-INF"},
        {"x := 3, x + 1", tarvenix::Real, "4"},
    });
}

TEST_F(OperatorTypeTest, PassThroughKeepsTheEmptyType) {
    // The type is Empty in each row, so the text has to tell them apart: arithmetic keeps the
    // error's message, while "or" replaces it with the plain empty value.
    expectTypes({
        {"1 + empty", tarvenix::Empty, "empty"},
        {"2 * sqrt()", tarvenix::Empty, "Missing function argument"},
        {"not empty", tarvenix::Empty, "empty"},
        {"0 or sqrt()", tarvenix::Empty, "empty"},
    });
}

TEST_F(OperatorTypeTest, LogicalResultsAreIntegers) {
    // Comparing two empty values gives the integer 0, not Empty. In "1 and 0.5" the half counts as
    // true, so it is not cut to 0 first.
    expectTypes({
        {"1 < 2", tarvenix::Integer, "1"},
        {"empty = empty", tarvenix::Integer, "0"},
        {"1.5 or 0", tarvenix::Integer, "1"},
        {"1 and 0.5", tarvenix::Integer, "1"},
        {"not 0.0", tarvenix::Integer, "1"},
    });
}

TEST_F(OperatorTypeTest, MomentSumsAreDateTimes) {
    ScopedTimeZone zone(kUtc);
    // The difference of two dates is 86400 seconds, still typed as a moment, hence 1970/01/2.
    // Adding NaN makes the whole sum 0, not the unchanged date.
    expectTypes({
        {"date(\"2005/07/29\") + 86400", tarvenix::DateTime, "2005/07/30 00:00:00"},
        {"date(\"2005/07/30\") - date(\"2005/07/29\")", tarvenix::DateTime, "1970/01/2 00:00:00"},
        {"date(\"2005/07/29\") + 0/0", tarvenix::DateTime, "1970/01/1 00:00:00"},
        {"date(\"2005/07/29\") * 1", tarvenix::Real, "1.1226E+09"},
    });
}

TEST_F(OperatorTypeTest, ConGivesTextAndCommaAndAssignKeepTheType) {
    // Reading x in "x + 1" gives a real but leaves x itself an Integer.
    expectTypes({
        {"\"a\" & 1", tarvenix::Text, "a1"},
        {"1 & 2", tarvenix::Text, "12"},
        {"1, 2", tarvenix::Integer, "2"},
        {"1, 2.5", tarvenix::Real, "2.5"},
        {"x := 3, x + 1, x", tarvenix::Integer, "3"},
        {"x := 2.5", tarvenix::Real, "2.5"},
        {"s := \"a\" & 1, s", tarvenix::Text, "a1"},
    });
}

}  // namespace
}  // namespace tarvenix_test
