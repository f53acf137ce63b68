// Step kinds: how the plan builder settles the kind of a step from its operands and the steps
// around it, each rule over the steps alone.
#include "execution/step_kinds.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstddef>

#include "builtins/operators.h"
#include "values/out_of_line.h"

namespace tarvenix {

namespace {

using Kind = StepKind;
using Step = PlanStep;
using Operand = PlanOperand;

// How many steps after a sine or cosine the plan looks for the other of the same operand: the
// two of a formula stand close together, and the look stays linear in the steps.
constexpr int32_t kPartnerReach = 32;

bool isFunction(const Step& step) {
    return step.kind == Kind::Function || step.kind == Kind::FunctionA;
}

// The plain comparison whose truth for less, equal, greater and not comparable is holds.
Kind comparisonOf(const bool (&holds)[4]) {
    struct Pattern {
        bool holds[4];
        Kind kind;
    };
    static const Pattern patterns[] = {
        {{true, false, false, false}, Kind::Less},
        {{true, true, false, false}, Kind::LessEqual},
        {{false, false, true, false}, Kind::Greater},
        {{false, true, true, false}, Kind::GreaterEqual},
        {{false, true, false, false}, Kind::Equal},
        {{true, false, true, true}, Kind::NotEqual},
    };
    for (const Pattern& p : patterns) {
        if (std::equal(p.holds, p.holds + 4, holds)) return p.kind;
    }
    return Kind::CompBinary;
}

// Signs 0 to kSettledSigns - 1 cover every sign of a comparison code and a few more.
constexpr int32_t kSettledSigns = 8;
struct Comparison {
    bool holds[4];
    Kind kind;
};
Kind workOutComparison(int32_t sign, bool (&holds)[4]) {
    for (int c = -1; c <= 2; ++c) holds[c + 1] = comparisonHolds(sign, c);
    return comparisonOf(holds);
}
std::array<Comparison, kSettledSigns> settleComparisons() {
    std::array<Comparison, kSettledSigns> settled{};
    for (int32_t sign = 0; sign < kSettledSigns; ++sign) {
        Comparison& c = settled[static_cast<std::size_t>(sign)];
        c.kind = workOutComparison(sign, c.holds);
    }
    return settled;
}

}  // namespace

// A sine and a cosine of the same operand (an input, a constant or the value of one step,
// which a calculation writes once) are computed together by the first of the two.
void pairSinesAndCosines(PlanStep* steps, int32_t count, RealFunction sine, RealFunction cosine) {
    for (int32_t i = 0; i < count; ++i) {
        Step& first = steps[i];
        if (!isFunction(first) || (first.function != sine && first.function != cosine)) {
            continue;
        }
        RealFunction wanted = first.function == sine ? cosine : sine;
        int32_t last = std::min(count, i + 1 + kPartnerReach);
        for (int32_t j = i + 1; j < last; ++j) {
            Step& second = steps[j];
            if (!isFunction(second) || second.function != wanted || second.a != first.a) {
                continue;
            }
            first.kind = first.function == sine ? Kind::SinCos : Kind::CosSin;
            first.partner = &second;
            second.kind = Kind::Held;
            break;
        }
    }
}

// The kind of one comparison by the sign of its code, with its truths in holds. Out of line,
// off the road of the arithmetic steps; the signs of the codes are worked out once.
TARVENIX_OUT_OF_LINE Kind comparisonOf(int32_t sign, bool (&holds)[4]) {
    if (sign >= 0 && sign < kSettledSigns) {
        static const std::array<Comparison, kSettledSigns> settled = settleComparisons();
        const Comparison& known = settled[static_cast<std::size_t>(sign)];
        std::copy(known.holds, known.holds + 4, holds);
        return known.kind;
    }
    return workOutComparison(sign, holds);
}

// a / v for a constant v (the caller knows it is one), a power of two whose reciprocal is
// normal: a times 1 / v, which is exact, so that the product is the same real as the quotient,
// rounded the same way (also to a subnormal, a zero or an infinity); a product in place of a
// division.
void scaleByReciprocal(PlanStep& step, PlanOperand& divisor) {
    double v = std::fabs(*divisor.value);
    int exponent = 0;
    if (!(v >= 0x1p-1021 && v <= 0x1p+1021) || std::frexp(v, &exponent) != 0.5) return;
    divisor.factor = 1.0 / *divisor.value;
    step.kind = Kind::Scale;
}

}  // namespace tarvenix
