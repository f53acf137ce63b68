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
    // found no true condition) or it is a NaN: then the pseudocode has to run. The plan reads
    // the registers it was built over, which live as long as it does.
    bool calculate(double& result);

private:
    // A value and what the step does with it: the minus sign of Add, the division of Mult, the
    // comparison sign of the Comp operand on its right.
    struct Operand {
        const double* value;  // set once every step is in
        int32_t sign;
        int32_t number;       // its register
    };
    // The binary kinds are the common cases of two operands with their signs decided by the
    // build, so a step is a load of each operand, one operation and a store: AddPP is
    // (0+a)+b, AddPM (0+a)-b, AddMP (0-a)+b, AddMM (0-a)-b, as opAdd folds from 0; Add3 is
    // the same fold over three operands, the common a+b-c. Sqrt and Abs
    // are the functions that are one exact machine operation, done in place of the call.
    enum class Kind : uint8_t {
        Add, Mult, Pow, Function, Log, Mod, Comp, Not, And, Or, If, Max, Min, Copy,
        AddPP, AddPM, AddMP, AddMM, Add3, Multiply, Divide, CompBinary, Sqrt, Abs,
    };
    struct Step {
        Kind kind;
        bool hasDefault = false;          // If: an unpaired last argument
        bool holds[4] = {};               // CompBinary: the truth for each comparison -1 to 2
        int32_t count = 0;                // its operands
        int32_t first = 0;                // its first operand in operands_
        double* result = nullptr;         // the value the step sets
        const double* a = nullptr;        // the first two operands, where there are as many
        const double* b = nullptr;
        const Operand* operands = nullptr;     // all of them, in operands_
        double (*function)(double) = nullptr;  // Function
    };
    // An input register and the value the steps read it as.
    struct Input {
        const Datum* reg;
        double* value;
    };
    class Builder;

    static bool calculateGeneral(const Step& step, double& x);

    std::vector<Step> steps_;
    std::vector<Operand> operands_;
    std::vector<Input> inputs_;
    std::vector<double> values_;   // by register number: constants, inputs, results of steps;
                                   // sized once by the build, so pointers into it stay valid
    const double* final_ = nullptr;
};

}  // namespace tarvenix
