// Numeric plan: the calls of a purely numeric slot as steps over plain reals, which give a number
// result without the registers whenever every input variable holds a number.
#include "compiler/numeric_plan.h"

#include <cmath>
#include <memory>

#include "builtins/choice.h"
#include "builtins/numeric.h"
#include "builtins/operators.h"
#include "compiler/compiled_expression.h"

namespace tarvenix {

namespace {

constexpr int32_t kMinusSign = 1;   // token index of "-" in the Add group
constexpr int32_t kDivideSign = 1;  // token index of "/" in the Mult group

// What the plan knows of a register before a step reads it.
enum class Known : uint8_t {
    Unusable,  // anything that is no number for sure: register 0, texts, codes, unwritten temporaries
    Number,    // a numeric constant: its value is fixed
    Input,     // an input variable: checked to be a number before every calculation
    Written,   // the result of an earlier step
};

// compare() of two numbers, each read as its exact real.
int compareNumbers(double a, double b) {
    if (std::isnan(a) || std::isnan(b)) return 2;
    return a < b ? -1 : (a > b ? 1 : 0);
}

// asLogical of a number read as its exact real.
bool truthOf(double x) { return x > 0.0; }

}  // namespace

class NumericPlan::Builder {
public:
    Builder(const ExprSlot& slot, NumericPlan& plan) : slot_(slot), plan_(plan) {}

    bool build() {
        if (!slot_.compiled()) return false;
        int32_t count = slot_.registerCount;
        known_.assign(static_cast<std::size_t>(count), Known::Unusable);
        plan_.values_.assign(static_cast<std::size_t>(count), 0.0);
        for (int32_t r = 2; r < count; ++r) {
            const Datum& d = slot_.registers[r];
            if (d.constant() && (d.type() == Real || d.type() == Integer)) {
                known_[r] = Known::Number;
                plan_.values_[r] = d.asReal();
            }
        }
        // Every call takes at least three words of the pseudocode and every operand one, so
        // these bounds spare the vectors their growth.
        std::size_t words = static_cast<std::size_t>(slot_.pseudocodeLength);
        plan_.steps_.reserve(words / 3);
        plan_.operands_.reserve(words);
        plan_.inputs_.reserve(static_cast<std::size_t>(slot_.variables.count()));
        for (int32_t k = 0; k < slot_.variables.count(); ++k) {
            int32_t r = slot_.variables.at(k).value.asInteger();
            if (r < 2 || r >= count || slot_.registers[r].constant()) return false;
            if (known_[r] == Known::Input) continue;
            known_[r] = Known::Input;
            plan_.inputs_.push_back({&slot_.registers[r], &plan_.values_[static_cast<std::size_t>(r)]});
        }
        const CodeWord* node = slot_.pseudocode;
        for (; node[0].callback != nullptr; node = node[1].next) {
            if (!addStep(node[0].callback, node + 2)) return false;
        }
        if (!readable(node[2].reg)) return false;
        plan_.final_ = valueOf(numberOf(node[2].reg));
        finish();
        return true;
    }

private:
    int32_t numberOf(const Datum* reg) const { return static_cast<int32_t>(reg - slot_.registers); }
    bool readable(const Datum* reg) const {
        return reg != nullptr && known_[numberOf(reg)] != Known::Unusable;
    }
    // A sign argument: a constant operator code, whose token index signIndex would read.
    bool code(const Datum* reg, int32_t& sign) const {
        if (reg == nullptr || !reg->constant() || reg->type() != OperatorCode) return false;
        sign = reg->asInteger();
        return true;
    }
    void operand(const Datum* reg, int32_t sign) { plan_.operands_.push_back({nullptr, sign, numberOf(reg)}); }
    double* valueOf(int32_t r) { return &plan_.values_[static_cast<std::size_t>(r)]; }

    // The operands as pointers into the values, once no more are added.
    void finish() {
        for (Operand& o : plan_.operands_) o.value = valueOf(o.number);
        for (Step& step : plan_.steps_) {
            step.operands = plan_.operands_.data() + step.first;
            if (step.count >= 1) step.a = step.operands[0].value;
            if (step.count >= 2) step.b = step.operands[1].value;
        }
    }

    // The kind of a two-operand Add, Mult or Comp with its signs settled.
    void specialise(Step& step, const Operand& a, const Operand& b) {
        if (step.kind == Kind::Add) {
            step.kind = a.sign != 0 ? (b.sign != 0 ? Kind::AddMM : Kind::AddMP)
                                    : (b.sign != 0 ? Kind::AddPM : Kind::AddPP);
        } else if (step.kind == Kind::Mult) {
            step.kind = b.sign != 0 ? Kind::Divide : Kind::Multiply;
        } else if (step.kind == Kind::Comp) {
            step.kind = Kind::CompBinary;
            for (int c = -1; c <= 2; ++c) step.holds[c + 1] = comparisonHolds(b.sign, c);
        }
    }

    bool addStep(Builtin callback, const CodeWord* v) {
        const Datum* target = v[0].reg;
        if (target == nullptr) return false;
        int32_t r = numberOf(target);
        if (r < 2 || known_[r] == Known::Number || known_[r] == Known::Input) return false;
        Step step;
        step.result = valueOf(r);
        std::vector<Operand>& all = plan_.operands_;
        step.first = static_cast<int32_t>(all.size());
        if (!operands(callback, v, step)) return false;
        if (!copiesUnflagged(step, v)) return false;
        step.count = static_cast<int32_t>(all.size()) - step.first;
        if (step.count == 2) specialise(step, all[all.size() - 2], all[all.size() - 1]);
        if (step.count == 3 && step.kind == Kind::Add) step.kind = Kind::Add3;
        plan_.steps_.push_back(step);
        known_[r] = Known::Written;
        return true;
    }

    // The operands of one call, read the way its built-in reads them; false for any call whose
    // built-in could give something other than a number here.
    bool operands(Builtin callback, const CodeWord* v, Step& step) {
        if (callback == opAdd) return addOperands(v, step);
        if (callback == opMult) return multOperands(v, step);
        if (callback == opComp) return compOperands(v, step);
        if (callback == builtinIf) return ifOperands(v, step);
        if (callback == opPow || callback == builtinMod) {
            step.kind = callback == opPow ? Kind::Pow : Kind::Mod;
            return fixed(v, 2);
        }
        if (callback == builtinLog) {
            step.kind = Kind::Log;
            return fixed(v, v[1].reg != nullptr && v[2].reg != nullptr ? 2 : 1);
        }
        if (callback == opNot) {
            step.kind = Kind::Not;
            return fixed(v, 1);
        }
        if (callback == opAnd || callback == opOr || callback == builtinMax || callback == builtinMin) {
            step.kind = callback == opAnd  ? Kind::And
                        : callback == opOr ? Kind::Or
                        : callback == builtinMax ? Kind::Max
                                                 : Kind::Min;
            return all(v, callback == builtinMax || callback == builtinMin);
        }
        if (callback == opComma) {
            step.kind = Kind::Copy;
            int n = argumentCount(v);
            if (n == 0 || !readable(v[n].reg)) return false;
            operand(v[n].reg, 0);
            return true;
        }
        RealFunction function = realFunctionOf(callback);
        if (function == nullptr) return false;
        step.kind = callback == builtinSqrt  ? Kind::Sqrt
                    : callback == builtinAbs ? Kind::Abs
                                             : Kind::Function;
        step.function = function;
        return fixed(v, 1);
    }

    // Comma and if copy the chosen value with its constant flag, which the listing shows on the
    // result register afterwards; the plan writes no registers, so it leaves such calls to the
    // pseudocode.
    bool copiesUnflagged(const Step& step, const CodeWord* v) const {
        if (step.kind != Kind::Copy && step.kind != Kind::If) return true;
        int n = argumentCount(v);
        for (int i = step.kind == Kind::Copy ? n : 2; i <= n; i += 2) {
            if (v[i].reg->constant()) return false;
        }
        if (step.kind == Kind::If && step.hasDefault && v[n].reg->constant()) return false;
        return true;
    }

    // The first n arguments, each present and a number; further ones are ignored.
    bool fixed(const CodeWord* v, int n) {
        for (int i = 1; i <= n; ++i) {
            if (!readable(v[i].reg)) return false;
            operand(v[i].reg, 0);
        }
        return true;
    }

    // Every argument; max and min need at least one, else they give the plain empty value.
    bool all(const CodeWord* v, bool needsOne) {
        int i = 1;
        for (; v[i].reg != nullptr; ++i) {
            if (!readable(v[i].reg)) return false;
            operand(v[i].reg, 0);
        }
        return !needsOne || i > 1;
    }

    // opAdd's walk: a leading code is a unary sign, and a code after an operand signs the next.
    bool addOperands(const CodeWord* v, Step& step) {
        step.kind = Kind::Add;
        const CodeWord* p = v + 1;
        int32_t sign = 0;
        if (code(p->reg, sign)) ++p;
        for (; p->reg != nullptr; ++p) {
            if (!readable(p->reg)) return false;
            operand(p->reg, sign == kMinusSign ? 1 : 0);
            if (p[1].reg != nullptr && p[1].reg->type() == OperatorCode) {
                ++p;
                if (!code(p->reg, sign)) return false;
            }
        }
        return true;
    }

    // opMult's walk: the first operand, then pairs of a code and an operand while both are there.
    bool multOperands(const CodeWord* v, Step& step) {
        step.kind = Kind::Mult;
        if (!readable(v[1].reg)) return false;
        operand(v[1].reg, 0);
        for (const CodeWord* p = v + 2; p[0].reg != nullptr && p[1].reg != nullptr; p += 2) {
            int32_t sign = 0;
            if (!code(p[0].reg, sign) || !readable(p[1].reg)) return false;
            operand(p[1].reg, sign == kDivideSign ? 1 : 0);
        }
        return true;
    }

    // opComp's walk: operand, code, operand, code, ...; each operand but the first carries the
    // sign of the code on its left.
    bool compOperands(const CodeWord* v, Step& step) {
        step.kind = Kind::Comp;
        if (v[1].reg == nullptr || v[2].reg == nullptr || v[3].reg == nullptr) {
            return true;  // no relation at all: the chain holds
        }
        if (!readable(v[1].reg)) return false;
        operand(v[1].reg, 0);
        for (const CodeWord* p = v + 1; p[0].reg && p[1].reg && p[2].reg; p += 2) {
            int32_t sign = 0;
            if (!code(p[1].reg, sign) || !readable(p[2].reg)) return false;
            operand(p[2].reg, sign);
        }
        return true;
    }

    // builtinIf's walk: pairs of a condition and a value, then an unpaired default if there is one.
    bool ifOperands(const CodeWord* v, Step& step) {
        step.kind = Kind::If;
        int n = argumentCount(v);
        for (int i = 1; i <= n; ++i) {
            if (!readable(v[i].reg)) return false;
            operand(v[i].reg, 0);
        }
        step.hasDefault = n >= 1 && (n - 1) % 2 == 0;
        return true;
    }

    const ExprSlot& slot_;
    NumericPlan& plan_;
    std::vector<Known> known_;
};

NumericPlan* NumericPlan::build(const ExprSlot& slot) {
    auto plan = std::make_unique<NumericPlan>();
    Builder builder(slot, *plan);
    if (!builder.build()) return nullptr;
    return plan.release();
}

#if defined(_MSC_VER)
#define TARVENIX_PLAN_OUT_OF_LINE __declspec(noinline)
#else
#define TARVENIX_PLAN_OUT_OF_LINE __attribute__((noinline))
#endif

// The steps over any number of operands, and the rare ones; false for an if that gives the
// plain empty value, which is no number.
TARVENIX_PLAN_OUT_OF_LINE bool NumericPlan::calculateGeneral(const Step& step, double& x) {
    const Operand* o = step.operands;
    const int32_t n = step.count;
    x = 0.0;
    switch (step.kind) {
        case Kind::Add:
            for (int32_t i = 0; i < n; ++i) x = o[i].sign != 0 ? x - *o[i].value : x + *o[i].value;
            break;
        case Kind::Mult:
            x = *o[0].value;
            for (int32_t i = 1; i < n; ++i) {
                double y = *o[i].value;
                x = o[i].sign != 0 ? x / y : y * x;
            }
            break;
        case Kind::Log:
            x = std::log(*step.a);
            if (n == 2) x /= std::log(*step.b);
            break;
        case Kind::Mod: x = std::fmod(*step.a, *step.b); break;
        case Kind::Comp: {
            bool holds = true;
            for (int32_t i = 1; holds && i < n; ++i) {
                holds = comparisonHolds(o[i].sign, compareNumbers(*o[i - 1].value, *o[i].value));
            }
            x = holds ? 1.0 : 0.0;
            break;
        }
        case Kind::Not: x = truthOf(*step.a) ? 0.0 : 1.0; break;
        case Kind::And:
        case Kind::Or: {
            bool decisive = step.kind == Kind::Or;  // the truth that settles the fold
            bool state = !decisive;
            for (int32_t i = 0; i < n; ++i) {
                if (truthOf(*o[i].value) == decisive) state = decisive;
            }
            x = state ? 1.0 : 0.0;
            break;
        }
        case Kind::If: {
            const double* chosen = nullptr;
            for (int32_t i = 0; i + 1 < n; i += 2) {
                if (truthOf(*o[i].value)) {
                    chosen = o[i + 1].value;
                    break;
                }
            }
            if (chosen == nullptr) {
                if (!step.hasDefault) return false;  // the plain empty value: no number
                chosen = o[n - 1].value;
            }
            x = *chosen;
            break;
        }
        case Kind::Max:
            x = *o[0].value;
            for (int32_t i = 1; i < n; ++i) {
                double candidate = *o[i].value;
                if (candidate > x) x = candidate;
            }
            break;
        case Kind::Min:
            x = *o[0].value;
            for (int32_t i = 1; i < n; ++i) {
                double candidate = *o[i].value;
                if (candidate < x || std::isnan(candidate) || std::isnan(x)) x = candidate;
            }
            break;
        default: break;  // the common kinds are calculate's own
    }
    return true;
}

bool NumericPlan::calculate(double& result) {
    for (const Input& input : inputs_) {
        if (input.reg->type() == Real) {
            *input.value = input.reg->real();
        } else if (input.reg->type() == Integer) {
            *input.value = input.reg->integer();
        } else {
            return false;
        }
    }
    // The common steps are here; the loops over many operands are apart, so that this loop
    // keeps its few values in registers.
    for (const Step& step : steps_) {
        double x;
        switch (step.kind) {
            case Kind::AddPP: x = (0.0 + *step.a) + *step.b; break;
            case Kind::AddPM: x = (0.0 + *step.a) - *step.b; break;
            case Kind::AddMP: x = (0.0 - *step.a) + *step.b; break;
            case Kind::AddMM: x = (0.0 - *step.a) - *step.b; break;
            case Kind::Add3: {
                const Operand* o = step.operands;
                x = o[0].sign != 0 ? 0.0 - *o[0].value : 0.0 + *o[0].value;
                x = o[1].sign != 0 ? x - *o[1].value : x + *o[1].value;
                x = o[2].sign != 0 ? x - *o[2].value : x + *o[2].value;
                break;
            }
            case Kind::Multiply: x = *step.b * *step.a; break;
            case Kind::Divide: x = *step.a / *step.b; break;
            case Kind::CompBinary: x = step.holds[compareNumbers(*step.a, *step.b) + 1] ? 1.0 : 0.0; break;
            case Kind::Pow: x = std::pow(*step.a, *step.b); break;
            case Kind::Function: x = step.function(*step.a); break;
            case Kind::Sqrt: x = std::sqrt(*step.a); break;
            case Kind::Abs: x = std::fabs(*step.a); break;
            case Kind::Copy: x = *step.a; break;
            default:
                if (!calculateGeneral(step, x)) return false;
                break;
        }
        *step.result = x;
    }
    // Which NaN an operation on two NaNs gives depends on how the compiler ordered its operands,
    // which may differ between a built-in and its step; a NaN never turns into a number but by a
    // rule that ignores its bits (a comparison, a truth, sign, a zero power). So every result
    // but a NaN is the pseudocode's to the bit, and a NaN is left to the pseudocode.
    if (std::isnan(*final_)) return false;
    result = *final_;
    return true;
}

}  // namespace tarvenix
