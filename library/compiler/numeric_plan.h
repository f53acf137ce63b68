// Numeric plan: the calls of a purely numeric slot as steps over plain reals, which give a number
// result without the registers whenever every input variable holds a number.
#pragma once

#include <cstdint>
#include <vector>

#include "values/datum.h"

namespace tarvenix {

struct ExprSlot;

// A slot qualifies when every call is one of the numeric operators or functions, each reading
// only numeric constants, input variables and results of earlier calls, and no call writes
// anything but its temporary (so no assignment). Every step computes exactly what its built-in
// computes, in the same order with the same math functions, so the real it gives is the real the
// pseudocode's result reads as, to the bit; a NaN result, whose bits may depend on how the
// compiler ordered operands, is left to the pseudocode. An integer result (a comparison, a
// logical operator, a chosen integer) is carried as its exact real.
class NumericPlan {
public:
    // The plan of a compiled slot, or null when the slot does not qualify.
    static NumericPlan* build(const ExprSlot& slot);

    // The result as asReal reads it; false, having changed nothing outside the plan, when an
    // input variable holds no number, the result would be empty (an if without a default that
    // found no true condition) or it is a NaN: then the pseudocode has to run.
    bool calculate(const Datum* registers, double& result);

private:
    // A value and what the step does with it: the minus sign of Add, the division of Mult, the
    // comparison sign of the Comp operand on its right.
    struct Operand {
        int32_t value;
        int32_t sign;
    };
    // The Binary kinds are Add, Mult and Comp of exactly two operands, the common case, with the
    // operands in the step itself.
    enum class Kind : uint8_t {
        Add, Mult, Pow, Function, Log, Mod, Comp, Not, And, Or, If, Max, Min, Copy,
        AddBinary, MultBinary, CompBinary,
    };
    struct Step {
        Kind kind;
        bool hasDefault = false;          // If: an unpaired last argument
        int32_t result = 0;               // the value the step sets
        int32_t first = 0;                // its first operand in operands_
        int32_t count = 0;                // its operands
        Operand a{0, 0}, b{0, 0};         // the first two operands, where there are as many
        double (*function)(double) = nullptr;  // Function
    };
    class Builder;

    std::vector<Step> steps_;
    std::vector<Operand> operands_;
    std::vector<int32_t> inputs_;  // the registers of the input variables
    std::vector<double> values_;   // by register number: constants, inputs, results of steps
    int32_t final_ = 0;
};

}  // namespace tarvenix
