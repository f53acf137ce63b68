// Plan walks: the operands of a call read the way its built-in reads them, for the plan
// builder's roads.
#include "execution/plan_builder.h"

namespace tarvenix {

namespace {

using Id = BuiltinId;
using Kind = StepKind;

}  // namespace

// The kind is set before the operands are taken, in argument order from v[1] up to the null reg
// that ends the list. A false from take or code stops the walk at once, so after a false return
// the step may have a new kind and only some of its operands.
bool NumericPlan::Builder::operands(BuiltinId id, const CodeWord* v, Step& step) {
    switch (id) {
        case Id::Add:
            return addOperands(v, step);
        case Id::Mult:
            return multOperands(v, step);
        case Id::Comp:
            return compOperands(v, step);
        case Id::If:
            return ifOperands(v, step);
        case Id::Pow:
            return fixedKind(Kind::Pow, v, 2, step);
        case Id::Mod:
            return fixedKind(Kind::Mod, v, 2, step);
        case Id::Log:
            // The second operand counts only if both are there; testing v[1] first keeps v[2] from
            // being read past the end of the list.
            return fixedKind(Kind::Log, v, v[1].reg != nullptr && v[2].reg != nullptr ? 2 : 1,
                             step);
        case Id::Not:
            return fixedKind(Kind::Not, v, 1, step);
        case Id::And:
            return allKind(Kind::And, v, false, step);
        case Id::Or:
            return allKind(Kind::Or, v, false, step);
        case Id::Max:
            return allKind(Kind::Max, v, true, step);
        case Id::Min:
            return allKind(Kind::Min, v, true, step);
        case Id::Comma: {
            step.kind = Kind::Copy;
            // Only the last argument becomes an operand: of three, v[3]. With none the answer is
            // false, since v[0] is not an argument.
            int n = argumentCount(v);
            return n != 0 && take(v[n].reg, 0);
        }
        default:
            break;
    }
    // Ids without a case of their own can only be functions of one operand; without such a
    // function the step is left untouched.
    RealFunction function = realFunctionOf(id);
    if (function == nullptr) return false;
    setFunction(step, id, function);
    return fixed(v, 1);
}

bool NumericPlan::Builder::fixedKind(Kind kind, const CodeWord* v, int n, Step& step) {
    step.kind = kind;
    return fixed(v, n);
}

bool NumericPlan::Builder::allKind(Kind kind, const CodeWord* v, bool needsOne, Step& step) {
    step.kind = kind;
    return all(v, needsOne);
}

// Arguments after the nth are not looked at.
bool NumericPlan::Builder::fixed(const CodeWord* v, int n) {
    for (int i = 1; i <= n; ++i) {
        if (!take(v[i].reg, 0)) return false;
    }
    return true;
}

bool NumericPlan::Builder::all(const CodeWord* v, bool needsOne) {
    int i = 1;
    for (; v[i].reg != nullptr; ++i) {
        if (!take(v[i].reg, 0)) return false;
    }
    // The index stops one past the last operand, so 1 means there was none: Max and Min then fail,
    // while And and Or accept an empty list.
    return !needsOne || i > 1;
}

bool NumericPlan::Builder::addOperands(const CodeWord* v, Step& step) {
    step.kind = Kind::Add;
    const CodeWord* p = v + 1;
    int32_t sign = 0;
    // The leading sign is optional. A sign holds until the next code replaces it, so a, minus, b,
    // c takes a with 0 and both b and c with 1.
    if (code(p->reg, sign)) ++p;
    for (; p->reg != nullptr; ++p) {
        if (!take(p->reg, sign == kMinusSign ? 1 : 0)) return false;
        if (p[1].reg != nullptr && p[1].reg->type() == OperatorCode) {
            ++p;
            if (!code(p->reg, sign)) return false;
        }
    }
    return true;
}

bool NumericPlan::Builder::multOperands(const CodeWord* v, Step& step) {
    step.kind = Kind::Mult;
    if (!take(v[1].reg, 0)) return false;
    // Goes by pairs of code and operand: a * b / c takes a and b with 0 and c with 1. A code with
    // no operand after it ends the walk and is ignored.
    for (const CodeWord* p = v + 2; p[0].reg != nullptr && p[1].reg != nullptr; p += 2) {
        int32_t sign = 0;
        if (!code(p[0].reg, sign)) return false;
        if (!take(p[1].reg, sign == kDivideSign ? 1 : 0)) return false;
    }
    return true;
}

bool NumericPlan::Builder::compOperands(const CodeWord* v, Step& step) {
    step.kind = Kind::Comp;
    if (v[1].reg == nullptr || v[2].reg == nullptr || v[3].reg == nullptr) {
        return true;  // no relation at all: the chain holds
    }
    if (!take(v[1].reg, 0)) return false;
    // Neighbouring relations share an operand, hence the step of two: a < b < c takes a once, then
    // b and c, each with the code to its left. That code is passed on whole, not reduced to 0 or 1
    // as in sums and products.
    for (const CodeWord* p = v + 1; p[0].reg && p[1].reg && p[2].reg; p += 2) {
        int32_t sign = 0;
        if (!code(p[1].reg, sign)) return false;
        if (!take(p[2].reg, sign)) return false;
    }
    return true;
}

bool NumericPlan::Builder::ifOperands(const CodeWord* v, Step& step) {
    step.kind = Kind::If;
    int n = argumentCount(v);
    for (int i = 1; i <= n; ++i) {
        if (!take(v[i].reg, 0)) return false;
    }
    // An odd count leaves a last argument outside the pairs: 3 arguments have a default, 2 have
    // none, and a single one is itself the default.
    step.hasDefault = n >= 1 && (n - 1) % 2 == 0;
    return true;
}

}  // namespace tarvenix
