// The choices if and switch and the step count through formulas.
#include <vector>

#include "support/formula_fixture.h"

namespace {

using tarvenix_test::FormulaTest;
using tarvenix_test::textOf;

using Case = tarvenix_test::FormulaCase;
using tarvenix_test::expectTexts;

class ChoiceFunctions : public FormulaTest {};

// Conditions are read as truth values without checks: an empty or negative one is false.
TEST_F(ChoiceFunctions, IfTakesTheFirstTrueCondition) {
    expectTexts({
        {"if(1, \"a\", \"b\")", "a"},
        {"if(0, \"a\", \"b\")", "b"},
        {"if(0, \"a\", 1, \"b\", \"c\")", "b"},
        {"if(0, \"a\", 0, \"b\", \"c\")", "c"},
        {"if(0, \"a\", 0, \"b\")", "<empty>"},
        {"if(empty, \"a\", \"b\")", "b"},
        {"if(-1, \"a\", \"b\")", "b"},
        {"if(\"0.5\", \"a\", \"b\")", "a"},
        {"if(1, \"a\" & 1, \"b\")", "a1"},
        {"if(1, year(\"abc\"), 2)", "<error: Invalid date or time>"},
        {"if(\"x\")", "x"},
        {"if()", "<empty>"},
        {"if(1, x := 1, y := 2), x & y", "12"},
    });
}

// Cases match by compare: numbers by value, texts exactly, a number and a text by the number's
// text; an empty selector or case never matches.
TEST_F(ChoiceFunctions, SwitchTakesTheFirstEqualCase) {
    expectTexts({
        {"switch(2, 1, \"one\", 2, \"two\", \"other\")", "two"},
        {"switch(3, 1, \"one\", 2, \"two\", \"other\")", "other"},
        {"switch(3, 1, \"one\", 2, \"two\")", "<empty>"},
        {"switch(2.0, 2, \"two\")", "two"},
        {"switch(5, \"5\", \"five\")", "five"},
        {"switch(\"A\", \"a\", 1, 0)", "0"},
        {"switch(empty, empty, 1, 0)", "0"},
        {"switch(2, 1, \"one\", 2)", "2"},
        {"switch(1, 1, year(\"abc\"))", "<error: Invalid date or time>"},
        {"switch(1)", "<empty>"},
        {"switch()", "<empty>"},
    });
}

// Thresholds are counted up to the first one above the value, even if later ones are lower.
TEST_F(ChoiceFunctions, StepsCountsThresholdsReached) {
    expectTexts({
        {"steps(5, 1, 3, 7)", "2"},
        {"steps(0, 1, 3)", "0"},
        {"steps(9, 1, 3)", "2"},
        {"steps(3, 1, 3)", "2"},
        {"steps(5, 1, 9, 2)", "1"},
        {"steps(empty, 0, 1)", "1"},
        {"steps(5)", "0"},
        {"steps()", "0"},
    });
}

}  // namespace
