// Plan steps: the kinds of a numeric plan's steps, one row each with what every road needs to
// know of it, and the step and its operands as the roads (the step runner, the machine code, the
// bulk plan) read them.
#pragma once

#include <array>
#include <cmath>
#include <cstddef>
#include <cstdint>

namespace tarvenix {

class Datum;
class NumericPlan;

// The columns of a row, after its kind's name:
// - reads: the fields of the step it reads: none, a, a and b, a to c, or all operands (a fold);
//   a kind of the last step's value reads that value in place of the field it names.
// - calls: whether the step runner calls a function for it (a math function, the rule of a
//   comparison sign, or the copy of a register with its flag); a plan of leaf kinds alone runs in
//   a leaf function, which keeps what it holds in the registers it was called with.
// - flow: whether the next step follows (Next), the step may decline the calculation, an if
//   that finds no value (MayStop), or it ends the steps (Stop).
// - machine: the machine code writes its instructions (Inline), calls its stepByCall (Call),
//   writes them where it can and calls otherwise (InlineOrCall), or ends the code (End).
// - bulk: the bulk plan runs it as its own (Own) or as its base kind (AsBase), or not at all
//   (None: the end, which the bulk plan reads as the result row).
// - base: the kind it is a form of: the kind itself, or the kind it takes the last step's value
//   in or copies the constant flag of, or the fold whose plain form of two operands it is.
// - last: the operand that is the last step's value, which the steps keep in hand (OnA, OnB,
//   OnC); Flagged for the kinds that copy the chosen register with its constant flag; No.
// - alone: a plan of this one step that gives the result runs it without dispatch (One).
// - nan: its result is never a NaN (Never: comparisons and truths); it copies, decides, calls a
//   function with its arguments in their places or subtracts or divides one operand by another,
//   so that which NaN it gives does not depend on the order of its operands (Passes); or it
//   adds or multiplies operands, where two NaNs of different bits could meet (Meets).
// The kinds of a last step's value come after their base, each named for it with a suffix.
// clang-format off
#define TARVENIX_STEP_KINDS(X)                                                                     \
    /* kind         reads calls  flow     machine       bulk    base         last     alone nan */ \
    /* the fold of opAdd from 0 over o, each added or subtracted by its sign */                    \
    X(Add,          All,  Leaf,  Next,    Inline,       Own,    Add,         No,      Many, Meets) \
    /* (0+a) */                                                                                    \
    X(Add1,         A,    Leaf,  Next,    Inline,       Own,    Add1,        No,      Many, Meets) \
    /* (0-a) */                                                                                    \
    X(Negate,       A,    Leaf,  Next,    Inline,       Own,    Negate,      No,      Many, Meets) \
    X(NegateA,      A,    Leaf,  Next,    Inline,       AsBase, Negate,      OnA,     Many, Meets) \
    /* (0+a)+b */                                                                                  \
    X(AddPP,        AB,   Leaf,  Next,    Inline,       Own,    AddPP,       No,      One,  Meets) \
    /* (0+a)-b */                                                                                  \
    X(AddPM,        AB,   Leaf,  Next,    Inline,       Own,    AddPM,       No,      One,  Passes)\
    /* (0-a)+b */                                                                                  \
    X(AddMP,        AB,   Leaf,  Next,    Inline,       Own,    AddMP,       No,      Many, Meets) \
    /* (0-a)-b */                                                                                  \
    X(AddMM,        AB,   Leaf,  Next,    Inline,       Own,    AddMM,       No,      Many, Passes)\
    /* the fold over three operands, the common a+b-c; ((0+a)+b)+c; ((0+a)+b)-c */                 \
    X(Add3,         ABC,  Leaf,  Next,    Inline,       Own,    Add3,        No,      Many, Meets) \
    X(Sum3,         ABC,  Leaf,  Next,    Inline,       Own,    Sum3,        No,      Many, Meets) \
    X(SumMinus,     ABC,  Leaf,  Next,    Inline,       Own,    SumMinus,    No,      Many, Meets) \
    /* a+b: AddPP where a or b is a constant that makes the 0+ exact; a-b: AddPM where a is a */   \
    /* constant other than -0 or b one other than +0 */                                            \
    X(Plus,         AB,   Leaf,  Next,    Inline,       Own,    Plus,        No,      One,  Meets) \
    X(Minus,        AB,   Leaf,  Next,    Inline,       Own,    Minus,       No,      One,  Passes)\
    /* the fold of opMult over o: multiplied, or divided by its sign; b*a, the order of */         \
    /* opMult; a/b */                                                                              \
    X(Mult,         All,  Leaf,  Next,    Inline,       Own,    Mult,        No,      Many, Meets) \
    X(Multiply,     AB,   Leaf,  Next,    Inline,       Own,    Multiply,    No,      One,  Meets) \
    X(Divide,       AB,   Leaf,  Next,    Inline,       Own,    Divide,      No,      One,  Passes)\
    X(AddPPA,       AB,   Leaf,  Next,    Inline,       AsBase, AddPP,       OnA,     Many, Meets) \
    X(AddPMA,       AB,   Leaf,  Next,    Inline,       AsBase, AddPM,       OnA,     Many, Passes)\
    X(PlusA,        AB,   Leaf,  Next,    Inline,       AsBase, Plus,        OnA,     Many, Meets) \
    X(MinusA,       AB,   Leaf,  Next,    Inline,       AsBase, Minus,       OnA,     Many, Passes)\
    X(MultiplyA,    AB,   Leaf,  Next,    Inline,       AsBase, Multiply,    OnA,     Many, Meets) \
    X(DivideA,      AB,   Leaf,  Next,    Inline,       AsBase, Divide,      OnA,     Many, Passes)\
    X(AddPPB,       AB,   Leaf,  Next,    Inline,       AsBase, AddPP,       OnB,     Many, Meets) \
    X(AddPMB,       AB,   Leaf,  Next,    Inline,       AsBase, AddPM,       OnB,     Many, Passes)\
    X(PlusB,        AB,   Leaf,  Next,    Inline,       AsBase, Plus,        OnB,     Many, Meets) \
    X(MinusB,       AB,   Leaf,  Next,    Inline,       AsBase, Minus,       OnB,     Many, Passes)\
    X(MultiplyB,    AB,   Leaf,  Next,    Inline,       AsBase, Multiply,    OnB,     Many, Meets) \
    X(DivideB,      AB,   Leaf,  Next,    Inline,       AsBase, Divide,      OnB,     Many, Passes)\
    /* a * the factor of b: a/b for a power of two b, by its exact reciprocal */                   \
    X(Scale,        AB,   Leaf,  Next,    Inline,       Own,    Scale,       No,      Many, Meets) \
    X(ScaleA,       AB,   Leaf,  Next,    Inline,       AsBase, Scale,       OnA,     Many, Meets) \
    /* the fold over three */                                                                      \
    X(Mult3,        ABC,  Leaf,  Next,    Inline,       Own,    Mult3,       No,      Many, Meets) \
    /* a*a */                                                                                      \
    X(Square,       A,    Leaf,  Next,    Inline,       Own,    Square,      No,      One,  Meets) \
    X(Sum3C,        ABC,  Leaf,  Next,    Inline,       AsBase, Sum3,        OnC,     Many, Meets) \
    X(SumMinusC,    ABC,  Leaf,  Next,    Inline,       AsBase, SumMinus,    OnC,     Many, Meets) \
    X(Mult3C,       ABC,  Leaf,  Next,    Inline,       AsBase, Mult3,       OnC,     Many, Meets) \
    /* runtimePow(a, b), by the function of a square or cube of a constant exponent where it */  \
    /* has one; std::fmod(a, b); log a; log a / log b */                                          \
    X(Pow,          AB,   Calls, Next,    InlineOrCall, Own,    Pow,         No,      Many, Passes)\
    X(Mod,          AB,   Calls, Next,    Call,         Own,    Mod,         No,      Many, Passes)\
    X(Log,          A,    Calls, Next,    Call,         Own,    Log,         No,      Many, Passes)\
    X(LogBase,      AB,   Calls, Next,    Call,         Own,    Log,         No,      Many, Passes)\
    /* function(a): the real functions but the two that are one exact machine operation */         \
    X(Function,     A,    Calls, Next,    Inline,       Own,    Function,    No,      Many, Passes)\
    X(Sqrt,         A,    Leaf,  Next,    Inline,       Own,    Sqrt,        No,      Many, Passes)\
    X(Abs,          A,    Leaf,  Next,    Inline,       Own,    Abs,         No,      Many, Passes)\
    X(FunctionA,    A,    Calls, Next,    Inline,       AsBase, Function,    OnA,     Many, Passes)\
    X(SqrtA,        A,    Leaf,  Next,    Inline,       AsBase, Sqrt,        OnA,     Many, Passes)\
    X(AbsA,         A,    Leaf,  Next,    Inline,       AsBase, Abs,         OnA,     Many, Passes)\
    /* sin a as its value and cos a as the value of its partner, a later step; cos a and sin */    \
    /* a; the value its partner has given it already */                                            \
    X(SinCos,       A,    Calls, Next,    InlineOrCall, Own,    SinCos,      No,      Many, Passes)\
    X(CosSin,       A,    Calls, Next,    InlineOrCall, Own,    CosSin,      No,      Many, Passes)\
    X(Held,         None, Leaf,  Next,    Inline,       Own,    Held,        No,      Many, Passes)\
    /* the chain of opComp over o, each sign on the operand to its right; one comparison with */   \
    /* a sign outside the six plain ones; the six, as compare() and the sign decide */             \
    X(Comp,         All,  Calls, Next,    Call,         Own,    Comp,        No,      Many, Never) \
    X(CompBinary,   AB,   Calls, Next,    Call,         Own,    CompBinary,  No,      Many, Never) \
    X(Less,         AB,   Leaf,  Next,    Inline,       Own,    Less,        No,      Many, Never) \
    X(LessEqual,    AB,   Leaf,  Next,    Inline,       Own,    LessEqual,   No,      Many, Never) \
    X(Greater,      AB,   Leaf,  Next,    Inline,       Own,    Greater,     No,      Many, Never) \
    X(GreaterEqual, AB,   Leaf,  Next,    Inline,       Own,    GreaterEqual,No,      Many, Never) \
    X(Equal,        AB,   Leaf,  Next,    Inline,       Own,    Equal,       No,      Many, Never) \
    X(NotEqual,     AB,   Leaf,  Next,    Inline,       Own,    NotEqual,    No,      Many, Never) \
    /* truth of a, inverted; the folds of opAnd and opOr over o, then over a and b */              \
    X(Not,          A,    Leaf,  Next,    Inline,       Own,    Not,         No,      Many, Never) \
    X(And,          All,  Leaf,  Next,    Inline,       Own,    And,         No,      Many, Never) \
    X(Or,           All,  Leaf,  Next,    Inline,       Own,    Or,          No,      Many, Never) \
    X(And2,         AB,   Leaf,  Next,    Inline,       Own,    And,         No,      Many, Never) \
    X(Or2,          AB,   Leaf,  Next,    Inline,       Own,    Or,          No,      Many, Never) \
    X(And2B,        AB,   Leaf,  Next,    Inline,       AsBase, And2,        OnB,     Many, Never) \
    X(Or2B,         AB,   Leaf,  Next,    Inline,       AsBase, Or2,         OnB,     Many, Never) \
    /* the first value whose condition holds, else the default, else no number; if(a, b, c) */     \
    X(If,           All,  Leaf,  MayStop, Call,         Own,    If,          No,      Many, Passes)\
    X(IfElse,       ABC,  Leaf,  Next,    Inline,       Own,    IfElse,      No,      Many, Passes)\
    X(IfElseC,      ABC,  Leaf,  Next,    Inline,       AsBase, IfElse,      OnC,     Many, Passes)\
    /* the folds of builtinMax and builtinMin over o, then over a and b */                         \
    X(Max,          All,  Leaf,  Next,    Inline,       Own,    Max,         No,      Many, Passes)\
    X(Min,          All,  Leaf,  Next,    Inline,       Own,    Min,         No,      Many, Passes)\
    X(Max2,         AB,   Leaf,  Next,    Inline,       Own,    Max,         No,      Many, Passes)\
    X(Min2,         AB,   Leaf,  Next,    Inline,       Own,    Min,         No,      Many, Passes)\
    /* (b*a)+c: a product and the sum that takes it; sqrt(a*a+b*b) and sqrt(a*a+b*b+c*c): the */   \
    /* squares, their sum and the root in one step */                                              \
    X(MultiplyAdd,  ABC,  Leaf,  Next,    Inline,       Own,    MultiplyAdd, No,      One,  Meets) \
    X(Hypot,        AB,   Leaf,  Next,    Inline,       Own,    Hypot,       No,      One,  Meets) \
    X(Hypot3,       ABC,  Leaf,  Next,    Inline,       Own,    Hypot3,      No,      Many, Meets) \
    /* a: a comma list's last */                                                                   \
    X(Copy,         A,    Leaf,  Next,    Inline,       Own,    Copy,        No,      Many, Passes)\
    /* If, IfElse and Copy where a value they may choose is a constant: the chosen register is */  \
    /* copied into the result register too, which carries its constant flag as the pseudocode's */ \
    /* copy does */                                                                                \
    X(IfFlagged,    All,  Calls, MayStop, Call,         AsBase, If,          Flagged, Many, Passes)\
    X(IfElseFlagged,ABC,  Calls, Next,    Call,         AsBase, IfElse,      Flagged, Many, Passes)\
    X(CopyFlagged,  A,    Calls, Next,    Call,         AsBase, Copy,        Flagged, Many, Passes)\
    /* after the last step: the result is final, as a or as the last step's value in hand */       \
    X(End,          A,    Leaf,  Stop,    End,          None,   End,         No,      Many, Passes)\
    X(EndOnLast,    None, Leaf,  Stop,    End,          None,   EndOnLast,   No,      Many, Passes)
// clang-format on

enum class StepKind : uint8_t {
#define TARVENIX_STEP_KIND(name, ...) name,
    TARVENIX_STEP_KINDS(TARVENIX_STEP_KIND)
#undef TARVENIX_STEP_KIND
};

enum class StepReads : uint8_t { None, A, AB, ABC, All };
enum class StepCalls : uint8_t { Leaf, Calls };
enum class StepFlow : uint8_t { Next, MayStop, Stop };
enum class MachineForm : uint8_t { Inline, Call, InlineOrCall, End };
enum class BulkForm : uint8_t { Own, AsBase, None };
enum class LastValue : uint8_t { No, OnA, OnB, OnC, Flagged };
enum class StepAlone : uint8_t { Many, One };
enum class StepNaN : uint8_t { Never, Passes, Meets };

// A row of the table, for the code that asks about a kind it has in hand.
struct StepRow {
    const char* name;  // in listings
    StepReads reads;
    StepCalls calls;
    StepFlow flow;
    MachineForm machine;
    BulkForm bulk;
    StepKind base;
    LastValue last;
    StepAlone alone;
    StepNaN nan;
};

inline constexpr StepRow kStepRows[] = {
#define TARVENIX_STEP_ROW(name, reads, calls, flow, machine, bulk, base, last, alone, nan)       \
    {#name,          StepReads::reads, StepCalls::calls, StepFlow::flow,   MachineForm::machine, \
     BulkForm::bulk, StepKind::base,   LastValue::last,  StepAlone::alone, StepNaN::nan},
    TARVENIX_STEP_KINDS(TARVENIX_STEP_ROW)
#undef TARVENIX_STEP_ROW
};
inline constexpr std::size_t kStepKindCount = std::size(kStepRows);

constexpr const StepRow& stepRow(StepKind kind) {
    return kStepRows[static_cast<std::size_t>(kind)];
}
// Whether the step runner calls a function for the kind.
constexpr bool callsOut(StepKind kind) {
    return stepRow(kind).calls == StepCalls::Calls;
}
// Whether the machine code calls a function for it: the runner's calls and its own stepByCall.
constexpr bool machineCodeCalls(StepKind kind) {
    return callsOut(kind) || stepRow(kind).machine == MachineForm::Call;
}
// Whether the step may decline the calculation.
constexpr bool mayDecline(StepKind kind) {
    return stepRow(kind).flow == StepFlow::MayStop;
}
constexpr bool endsSteps(StepKind kind) {
    return stepRow(kind).flow == StepFlow::Stop;
}
// Whether a road reads the step's operands once the plan is built: the folds (all of them), the
// kinds of three (their signs and factors), the flagged kinds (the registers they copy) and the
// scalings (the factor). The plan keeps no operands of the other kinds, which read a, b and c.
constexpr bool keepsOperands(StepKind kind) {
    const StepRow& row = stepRow(kind);
    return row.reads == StepReads::All || row.reads == StepReads::ABC ||
           row.last == LastValue::Flagged || row.base == StepKind::Scale;
}
// The kind the bulk plan runs a step of kind as.
constexpr StepKind bulkKindOf(StepKind kind) {
    return stepRow(kind).bulk == BulkForm::AsBase ? stepRow(kind).base : kind;
}

// A value and what the step does with it: the minus sign of Add, the division of Mult, the
// comparison sign of the Comp operand on its right. Steps and operands are made in the builder's
// scratch and then copied into the plan's block, where keep() moves each of their pointers into
// the plan with its part: a pointer field added to either needs its move there. Only the kinds
// of keepsOperands keep theirs.
struct PlanOperand {
    const double* value;  // a constant, an input or the value of an earlier step
    int32_t sign;
    int32_t number;  // its register
    // Add: 1 or -1 by the sign, as x - v is x + -v to the bit, and v * -1 is -v.
    double factor;
};

struct PlanStep {
    // With labels as values, the address of the kind's code, filled in by the first run: a
    // step then jumps to the next without the table of labels.
    const void* code = nullptr;
    StepKind kind;
    bool hasDefault = false;     // If: an unpaired last argument
    bool holds[4] = {};          // CompBinary: the truth for each comparison -1 to 2
    int32_t count = 0;           // its operands
    int32_t first = 0;           // its first operand in the plan's operands
    mutable double value = 0.0;  // its result, which later steps read here
    // The first two operands, where there are as many; for End the result.
    const double* a = nullptr;
    const double* b = nullptr;
    const double* c = nullptr;              // the third: the default of IfElse
    const PlanOperand* operands = nullptr;  // all of them, in the plan's operands
    double (*function)(double) = nullptr;   // Function; Pow: runtimePowerOf its exponent
    const PlanStep* partner = nullptr;      // SinCos and CosSin: the step of the other value
    Datum* target = nullptr;                // the flagged kinds: the result register
};

// The register of a variable record and the value the steps read it as.
struct PlanInput {
    Datum* reg;
    mutable double value;
};

// The rules of a value that every road applies lane by lane as the built-ins do.
// asLogical of a number read as its exact real.
inline bool truthOf(double x) {
    return x > 0.0;
}
// builtinMin of two: the second when it is smaller or either is a NaN, which is the first only
// where it is not above the second.
inline double minOfTwo(double a, double b) {
    return a <= b ? a : b;
}
// compare() of two numbers, each read as its exact real.
inline int compareNumbers(double a, double b) {
    if (std::isnan(a) || std::isnan(b)) return 2;
    return a < b ? -1 : (a > b ? 1 : 0);
}

// What the machine code calls for the kinds it does not write out (machine Call or
// InlineOrCall): the step's value, given the last step's value x, or a NaN where an if declines;
// null for the other kinds.
using StepCall = double (*)(const PlanStep* step, double x, const NumericPlan* plan) noexcept;
StepCall stepCallOf(StepKind kind);

}  // namespace tarvenix
