// Built-in call convention: the argument vector of a call node, and the argument checks shared by
// every built-in.
#pragma once

#include <cstdint>

#include "values/datum.h"
#include "values/messages.h"

namespace tarvenix {

union CodeWord;
struct CallContext;

// A built-in gets its node's argument vector: v[0] the result register, v[1], v[2], ... the
// argument registers in source order, ended by a null entry. It only sets the result register.
// The context is what it reaches of the engine it runs for (engine_services.h).
using BuiltinCall = void (*)(CodeWord* v, CallContext& context);

// Which built-in a callee is: the functions of the built-in table in its order, the routines of
// the ten operator groups, and a host function of an engine, which is none of them.
enum class BuiltinId : uint8_t {
    Bool,
    Int,
    Real,
    String,
    Time,
    Date,
    DateTime,
    IsEmpty,
    IsNumber,
    IsTime,
    Mod,
    Abs,
    Sign,
    Sqrt,
    Sin,
    Cos,
    Tg,
    Arcsin,
    Arccos,
    Arctg,
    Sh,
    Ch,
    Th,
    Exp,
    Log,
    Rand,
    Round,
    Upround,
    Dnround,
    MinDiv,
    DnSimple,
    Xor,
    Bit,
    SetBit,
    OrBit,
    AndBit,
    XorBit,
    NotBit,
    If,
    Switch,
    Steps,
    Max,
    Min,
    Now,
    Year,
    Month,
    Day,
    Hours,
    Minutes,
    Seconds,
    WeekDay,
    YearDay,
    Len,
    Pos,
    Left,
    Right,
    Mid,
    Format,
    Comma,
    Assign,
    Or,
    And,
    Not,
    Comp,
    Con,
    Add,
    Mult,
    Pow,
    Host,
};

// What a call node calls: the routine, and which built-in it is, so that whoever reads the
// pseudocode tells the calls apart by the id. Each callee has one address for the process (an
// engine's host functions have theirs), which the tables and the listing know it by.
struct Callee {
    BuiltinCall call;
    BuiltinId id;
};
using Builtin = const Callee*;

// One machine word of pseudocode: a callee, the address of the next node, or a register.
union CodeWord {
    Builtin callback;
    CodeWord* next;
    Datum* reg;
};

inline Datum& result(CodeWord* v) {
    return *v[0].reg;
}

// Argument i (from 1), or null when the vector ends before it.
inline Datum* argument(CodeWord* v, int i) {
    for (int k = 1; k <= i; ++k) {
        if (v[k].reg == nullptr) return nullptr;
    }
    return v[i].reg;
}

inline int argumentCount(const CodeWord* v) {
    int n = 0;
    while (v[n + 1].reg != nullptr) ++n;
    return n;
}

// Copies a value into a register that may outlive the source. Only a text borrowed from a
// constant lives as long as the registers and is borrowed; any other text is duplicated: an
// owned one is freed when its register is next set, and a host may free the text it lent to a
// variable once it sets the variable again.
inline void copyValue(Datum& to, const Datum& from) {
    if (from.type() == Text && (from.owned() || !from.constant())) {
        to.assignDeep(from);
    } else {
        to.assign(from);
    }
}

// The absence check: false, with "Missing function argument" as the result, when argument i is
// absent.
bool requirePresent(CodeWord* v, int i);

// The absence check, then the empty pass-through: false, with the result set, when argument i is
// absent or empty.
bool requireValue(CodeWord* v, int i);

}  // namespace tarvenix
