// Plan builder: the class that makes a numeric plan's steps of a compiled slot's calls, with
// the roads of the calls in plan_builder.cpp and the walks that read a call's operands the way
// its built-in reads them in plan_walks.cpp.
#pragma once

#include <cstddef>
#include <cstdint>

#include "builtins/builtin.h"
#include "builtins/numeric.h"
#include "execution/compiled_expression.h"
#include "execution/numeric_plan.h"
#include "execution/plan_step.h"
#include "values/out_of_line.h"

namespace tarvenix {

// The walk of an operator whose calls take a code between operands: sums, products and
// comparison chains; None for any other built-in.
enum class Walk : uint8_t { None, Add, Mult, Comp };

class NumericPlan::Builder {
  public:
    Builder(ExprSlot& slot, NumericPlan& plan, PlanScratch& scratch)
        : slot_(slot), plan_(plan), scratch_(scratch) {}

    // Makes the plan's steps of the slot's calls; false when the slot does not qualify.
    bool build();

  private:
    static constexpr int32_t kMinusSign = 1;   // token index of "-" in the Add group
    static constexpr int32_t kDivideSign = 1;  // token index of "/" in the Mult group

    // What the plan knows of a register before a step reads it.
    enum class Known : uint8_t {
        Unseen,  // not looked at yet: a constant or not, as the register says
        // anything that is no number for sure: register 0, texts, codes, unwritten temporaries
        Unusable,
        Number,          // a numeric constant: its value is fixed
        Input,           // an input variable: a number whenever the plan runs
        Written,         // the result of an earlier step
        WrittenFlagged,  // the result of an earlier step that copies a constant with its flag
    };

    // The plan's parts and the marks of the registers in the scratch. Every call takes at least
    // four words of the pseudocode and every operand one, which bounds the steps and operands;
    // the steps check the bounds all the same.
    void allocate();

    // The parts of a plan: in the scratch while building, then in the plan's block.
    struct Parts {
        double* values;
        Step* steps;
        Operand* operands;
        Input* inputs;
    };
    // Where a value the steps read goes with its part (a constant, a step's value or an input's),
    // each part shifted as a whole; the parts lie in the scratch in that order, the operands
    // between the steps and the inputs.
    class Move {
      public:
        Move(const Parts& from, const Parts& to, std::size_t inputs)
            : begin_(address(from.values)),
              bytes_(address(from.inputs + inputs) - begin_),
              steps_(address(from.steps)),
              operands_(address(from.operands)),
              values_(address(to.values) - address(from.values)),
              stepValues_(address(to.steps) - address(from.steps)),
              inputs_(address(to.inputs) - address(from.inputs)) {}
        const double* operator()(const double* value) const {
            const std::uintptr_t at = address(value);
            if (at - begin_ >= bytes_) return value;  // null, or a place outside the plan
            const std::uintptr_t by = at < steps_      ? values_
                                      : at < operands_ ? stepValues_
                                                       : inputs_;
            return reinterpret_cast<const double*>(at + by);
        }

      private:
        static std::uintptr_t address(const void* p) { return reinterpret_cast<std::uintptr_t>(p); }
        std::uintptr_t begin_;
        std::uintptr_t bytes_;
        std::uintptr_t steps_;
        std::uintptr_t operands_;
        // the shifts, modulo 2^64
        std::uintptr_t values_;
        std::uintptr_t stepValues_;
        std::uintptr_t inputs_;
    };
    // The plan moved out of the scratch into its block, each part as long as the build found it;
    // may throw std::bad_alloc.
    void keep();

    // Registers 0 and 1 and every register but a numeric constant hold no number for sure
    // until the variables and the steps mark theirs.
    bool numericConstant(int32_t r) const;

    // The mark of register r, found from the register itself the first time it is asked for.
    Known knownAt(int32_t r);

    // The next n elements of the block; the parts are laid out largest alignment first.
    template <typename T>
    static T* carve(std::byte*& at, std::size_t n);

    bool appendEnd();

    int32_t numberOf(const Datum* reg) const;

    // A sign argument: a constant operator code, whose token index signIndex would read.
    bool code(const Datum* reg, int32_t& sign) const;

    // The next operand, read where the steps find its register; false for a register that is
    // absent or holds no number for sure, and when the operands would pass the block's bound.
    bool take(const Datum* reg, int32_t sign);

    // The runner, once no more steps are added.
    void finish();

    // A constant whose bits differ from those of value.
    bool constantOtherThan(const Operand& o, double value) const;

    // (0+a)+b is a+b unless a and b are both -0, and (0+a)-b is a-b unless a is -0 and b +0.
    Kind additionOf(const Operand& a, const Operand& b) const;

    // The kind of a two-operand step with its signs settled.
    void specialise(Step& step, const Operand& a, const Operand& b);
    // scaleByReciprocal where the divisor is a constant.
    void scaleByConstant(Step& step, Operand& divisor) const;

    // Register r now holds the value of step, the last step counted; false where the pseudocode
    // would clear a constant flag that a flagged step copied into r before, which the plan does
    // not write.
    bool written(int32_t r, const Step& step);

    // sqrt(a*a+b*b) and sqrt(a*a+b*b+c*c), with the root's step about to be counted: the
    // squares, their sum and the root become one step of the first square's place, writing
    // register r. No other call reads the squares or the sum, as each call's result goes to the
    // one call that takes it; their registers are marked unusable all the same, so that a plan
    // would decline a call that read one. A square is never -0, so 0+a*a is a*a to the bit.
    bool fuseRoot(int32_t r);

    // A sum of a product, the step just before, and another operand (the addend), with the sum
    // about to be counted: the product's step becomes (b*a)+addend, writing register r. As with
    // the roots, no other call reads the product. a+b is b+a to the bit but for a NaN's bits.
    bool fuseProductSum(const Step& sum, int32_t r);

    // The last count steps, the first of them now root, as one step writing register r.
    bool fused(int32_t r, Step& root, int32_t count);

    bool addStep(BuiltinId id, const CodeWord* v);

    // Any other call, as its built-in reads it, writing result register r. Out of line, so that
    // the calls of the roads above keep addStep small.
    TARVENIX_OUT_OF_LINE bool addGeneral(BuiltinId id, const CodeWord* v, int32_t r);

    // A step of a real function of one argument; sines and cosines are noted for pairing.
    void setFunction(Step& step, BuiltinId id, RealFunction function);

    // A real function of one argument, reg, as the step the general road would make of it,
    // writing result register r.
    bool addFunction(BuiltinId id, RealFunction function, const Datum* reg, int32_t r);

    // A call of binaryWalk as the step the general road would make of it, writing result
    // register r: the operands the walks take, the first without a sign and the second with the
    // minus or division of the code between them or, for opComp, that code, and the kinds of two
    // operands.
    template <Walk W>
    bool addBinary(const CodeWord* v, int32_t r);

    // A call of ternaryWalk as the step the general road would make of it, writing result
    // register r: the second and third operands signed by the minus or division of the code on
    // their left.
    template <Walk W>
    bool addTernary(const CodeWord* v, int32_t r);

    // A call of plainKindOf as the step the general road would make of it, writing result
    // register r: its n arguments as operands without a sign, and the kinds that take the last
    // step's value.
    bool addPlain(Kind kind, const CodeWord* v, int32_t n, int32_t r);

    // A choosing step that may copy a constant: it copies the chosen register into result
    // register r as well.
    void flag(Step& step, int32_t r);

    // Comma and if copy the chosen value with its constant flag, which the listing shows on the
    // result register afterwards: where a value they may choose is a constant, their steps copy
    // the chosen register as well.
    bool copiesUnflagged(const Step& step, const CodeWord* v) const;

    // A constant, or the result of a step that may have copied one with its flag.
    bool carriesFlag(const Datum* reg) const;

    // The walks of the calls: the shapes of addStep's roads (plan_builder.cpp) and the operands
    // of the general road (plan_walks.cpp).
    // The walk (Add, Mult or Comp) of a call of opAdd, opMult or opComp with two operands around
    // a code, the shape of nearly every arithmetic call and comparison, which addBinary takes in
    // one go; None for any other call. A first argument of opAdd that is a code would be a unary
    // sign, which the walk of the general road reads.
    // The walk of the operators whose calls take a code between operands: sums, products and,
    // with comparisons, the comparison chains; None for any other built-in.
    static Walk walkOf(BuiltinId id, bool comparisons);

    static Walk binaryWalk(BuiltinId id, const CodeWord* v);

    // The walk (Add or Mult) of a call of opAdd or opMult with three operands, a code between
    // each two, such as a+b-c and a*b/c; None for any other call.
    static Walk ternaryWalk(BuiltinId id, const CodeWord* v);

    // The kind the general road gives a call of log or opNot with one argument, of opAnd, opOr,
    // max, min, opPow, mod or log with two, or of if with a condition, a value and a default,
    // with n its operands, none signed; End for any other call. An if whose value or default is
    // a constant is left to the general road, which declines it.
    static Kind plainKindOf(BuiltinId id, const CodeWord* v, int32_t& n);

    // The operands of one call, read the way its built-in reads them; false for any call whose
    // built-in could give something other than a number here.
    bool operands(BuiltinId id, const CodeWord* v, Step& step);

    bool fixedKind(Kind kind, const CodeWord* v, int n, Step& step);

    bool allKind(Kind kind, const CodeWord* v, bool needsOne, Step& step);

    // The first n arguments, each present and a number; further ones are ignored.
    bool fixed(const CodeWord* v, int n);

    // Every argument; max and min need at least one, else they give the plain empty value.
    bool all(const CodeWord* v, bool needsOne);

    // opAdd's walk: a leading code is a unary sign, and a code after an operand signs the next.
    bool addOperands(const CodeWord* v, Step& step);

    // opMult's walk: the first operand, then pairs of a code and an operand while both are there.
    bool multOperands(const CodeWord* v, Step& step);

    // opComp's walk: operand, code, operand, code, ...; each operand but the first carries the
    // sign of the code on its left.
    bool compOperands(const CodeWord* v, Step& step);

    // builtinIf's walk: pairs of a condition and a value, then an unpaired default if there is one.
    bool ifOperands(const CodeWord* v, Step& step);

    ExprSlot& slot_;
    NumericPlan& plan_;
    PlanScratch& scratch_;
    Known* known_ = nullptr;     // by register number, in the scratch
    int32_t constantCount_ = 0;  // the constants in the values, in the order first read
    // By register number, in the block, for a readable register: where the steps read it, the
    // value of the step that wrote it last, an input's value or a constant's place in the values.
    const double** current_ = nullptr;
    std::size_t stepCapacity_ = 0;
    std::size_t operandCapacity_ = 0;
    const double* final_ = nullptr;  // where the result is read once every step has run
    // The functions of sin and cos, once a step calls them.
    RealFunction sine_ = nullptr;
    RealFunction cosine_ = nullptr;
    bool callsOut_ = false;  // whether a step calls a function
    // The registers of the last steps counted, the latest last; -1 where none.
    static constexpr int kRecent = 4;
    int32_t recent_[kRecent] = {-1, -1, -1, -1};
};

// The marks of the registers and the operands, which both files of the builder read.
inline bool NumericPlan::Builder::numericConstant(int32_t r) const {
    const Datum& d = slot_.registers[r];
    return r >= 2 && d.constant() && (d.type() == Real || d.type() == Integer);
}

inline NumericPlan::Builder::Known NumericPlan::Builder::knownAt(int32_t r) {
    if (known_[r] != Known::Unseen) return known_[r];
    if (!numericConstant(r)) return known_[r] = Known::Unusable;
    double* value = new (&plan_.values_[constantCount_++]) double(slot_.registers[r].asReal());
    new (&current_[r]) const double*(value);
    return known_[r] = Known::Number;
}

inline int32_t NumericPlan::Builder::numberOf(const Datum* reg) const {
    return static_cast<int32_t>(reg - slot_.registers);
}

inline bool NumericPlan::Builder::code(const Datum* reg, int32_t& sign) const {
    if (reg == nullptr || !reg->constant() || reg->type() != OperatorCode) return false;
    sign = reg->integer() % 100;  // signIndex of an operator code
    return true;
}

inline bool NumericPlan::Builder::take(const Datum* reg, int32_t sign) {
    if (reg == nullptr) return false;
    int32_t r = numberOf(reg);
    if (knownAt(r) == Known::Unusable) return false;
    if (static_cast<std::size_t>(plan_.operandCount_) >= operandCapacity_) return false;
    new (&plan_.operands_[plan_.operandCount_++])
        Operand{current_[r], sign, r, sign == 1 ? -1.0 : 1.0};
    return true;
}

}  // namespace tarvenix
