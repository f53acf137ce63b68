// Operators: the built-ins of the ten operator groups.
#include "builtins/operators.h"

#include <cmath>
#include <cstdlib>
#include <cstring>
#include <new>
#include <vector>

#include "values/runtime_math.h"

namespace tarvenix {

namespace {

constexpr int32_t kMinusSign = 1;   // token index of "-" in the Add group
constexpr int32_t kDivideSign = 1;  // token index of "/" in the Mult group

// Which compare() results satisfy each comparison sign, by token index; columns: less, equal,
// greater, not comparable. Only "<>" holds for a pair that cannot be compared.
constexpr bool kRelationHolds[][4] = {
    {true, true, false, false},   // <=
    {false, true, true, false},   // >=
    {true, false, true, true},    // <>
    {true, false, false, false},  // <
    {false, false, true, false},  // >
    {false, true, false, false},  // =
};
constexpr int32_t kComparisonSigns = sizeof kRelationHolds / sizeof kRelationHolds[0];

// Most concatenations (templates above all) have few pieces; their copies stay on the stack.
constexpr int kInlinePieces = 16;

enum class Truth { False, Unknown, True };

bool isCode(const Datum* d) {
    return d != nullptr && d->type() == OperatorCode;
}

// asInteger of a sign argument, read directly when it is the operator code it always is.
int32_t signIndex(const Datum& code) {
    return code.type() == OperatorCode ? code.integer() % 100 : code.asInteger();
}

// requireValue for the first argument (or the second after a present first), its common case
// settled inline: a present operand that is not empty.
bool firstValue(CodeWord* v) {
    const Datum* d = v[1].reg;
    return (d != nullptr && !d->isEmpty()) || requireValue(v, 1);
}
bool secondValue(CodeWord* v) {
    const Datum* d = v[2].reg;
    return (d != nullptr && !d->isEmpty()) || requireValue(v, 2);
}

// compare() with the pairs of reals and integers settled inline, by the same rules.
int compareOperands(const Datum& a, const Datum& b) {
    DatumType ta = a.type();
    DatumType tb = b.type();
    if (ta == Integer && tb == Integer) {
        int64_t difference = int64_t(a.integer()) - int64_t(b.integer());
        return difference < 0 ? -1 : (difference > 0 ? 1 : 0);
    }
    if ((ta == Real || ta == Integer) && (tb == Real || tb == Integer)) {
        double x = a.asReal();
        double y = b.asReal();
        if (std::isnan(x) || std::isnan(y)) return 2;
        return x < y ? -1 : (x > y ? 1 : 0);
    }
    return compare(a, b);
}

bool relationHolds(const Datum& code, int comparison) {
    return comparisonHolds(signIndex(code), comparison);
}

// Unknown is the plain empty value whatever message the empty operand carried.
void setTruth(Datum& to, Truth truth) {
    if (truth == Truth::Unknown) {
        to.clear();
    } else {
        to.setInteger(truth == Truth::True ? 1 : 0);
    }
}

// The three-valued fold of Or (decisive 1) and And (decisive 0): a non-empty operand whose truth
// is `decisive` settles the result even beside empty ones; failing that, an empty one leaves it
// unknown.
Truth threeValued(CodeWord* v, int32_t decisive) {
    Truth settled = decisive != 0 ? Truth::True : Truth::False;
    Truth state = decisive != 0 ? Truth::False : Truth::True;
    for (CodeWord* p = v + 1; p->reg != nullptr; ++p) {
        if (p->reg->isEmpty()) {
            if (state != settled) state = Truth::Unknown;
        } else if (p->reg->asLogical() == decisive) {
            state = settled;
        }
    }
    return state;
}

// Whole seconds the way asInteger reads a real, so a sum beyond 32 bits or NaN wraps as every
// other real-to-integer conversion does; `scratch` is the result register about to be set.
int32_t wholeSeconds(Datum& scratch, double sum) {
    scratch.setReal(sum);
    return scratch.asInteger();
}

// Joins the texts of copies of the operands into one owned text, allocated once at its full
// length, once its length is known to be allowed: a text past the limit is never built. An
// operand that is the error of a refused text is the result, so that a text that went on
// doubling stays an error rather than becoming copies of that error's message. `pieces` holds n
// plain empty values to copy the operands into.
void concatenate(CodeWord* v, Datum* pieces, int n) {
    for (int i = 0; i < n; ++i) {
        if (v[i + 1].reg->isRefusedText()) return result(v).assign(*v[i + 1].reg);
    }
    // In 64 bits, as texts a host lends may be longer than the limit; the measuring stops past it.
    int64_t total = 0;
    for (int i = 0; i < n && total <= kLongestText; ++i) {
        pieces[i].assign(*v[i + 1].reg);
        total += static_cast<int64_t>(std::strlen(pieces[i].asText()));
    }
    if (const char* refusal = textRefusal(total)) return result(v).setError(refusal);
    char* text = static_cast<char*>(std::malloc(static_cast<std::size_t>(total) + 1));
    if (text == nullptr) throw std::bad_alloc();
    char* end = text;
    for (int i = 0; i < n; ++i) {
        const char* piece = pieces[i].asText();
        std::size_t length = std::strlen(piece);
        std::memcpy(end, piece, length);
        end += length;
    }
    *end = '\0';
    result(v).takeText(text, static_cast<std::size_t>(total));
}

}  // namespace

bool comparisonHolds(int32_t sign, int comparison) {
    if (sign < 0 || sign >= kComparisonSigns) return false;
    return kRelationHolds[sign][comparison + 1];
}

void opComma(CodeWord* v, CallContext&) {
    int n = argumentCount(v);
    if (n == 0) {
        result(v).setError(kMissingArgument);
        return;
    }
    copyValue(result(v), *v[n].reg);
}

// The target is written first so that the result reads the value as the target now holds it.
void opAssign(CodeWord* v, CallContext&) {
    if (!requirePresent(v, 1) || !requirePresent(v, 2)) return;
    Datum& target = *v[1].reg;
    copyValue(target, *v[2].reg);
    copyValue(result(v), target);
}

void opOr(CodeWord* v, CallContext&) {
    setTruth(result(v), threeValued(v, 1));
}

void opAnd(CodeWord* v, CallContext&) {
    setTruth(result(v), threeValued(v, 0));
}

void opNot(CodeWord* v, CallContext&) {
    if (!requireValue(v, 1)) return;
    result(v).setInteger(v[1].reg->asLogical() != 0 ? 0 : 1);
}

// Operands stand at the odd places, codes at the even ones; a false relation settles the chain,
// and compare() has no effects, so the rest is not looked at.
void opComp(CodeWord* v, CallContext&) {
    bool holds = true;
    for (CodeWord* p = v + 1; holds && p[0].reg && p[1].reg && p[2].reg; p += 2) {
        holds = relationHolds(*p[1].reg, compareOperands(*p[0].reg, *p[2].reg));
    }
    result(v).setInteger(holds ? 1 : 0);
}

void opCon(CodeWord* v, CallContext&) {
    int n = argumentCount(v);
    if (n <= kInlinePieces) {
        Datum pieces[kInlinePieces];
        concatenate(v, pieces, n);
    } else {
        std::vector<Datum> pieces(static_cast<std::size_t>(n));
        concatenate(v, pieces.data(), n);
    }
}

// A leading code is a unary sign; after that each operand may be followed by the sign of the next.
void opAdd(CodeWord* v, CallContext&) {
    CodeWord* p = v + 1;
    int32_t sign = 0;
    if (isCode(p->reg)) {
        sign = signIndex(*p->reg);
        ++p;
    }
    double sum = 0.0;
    bool timeSeen = false;
    for (; p->reg != nullptr; ++p) {
        const Datum& operand = *p->reg;
        double x;
        if (operand.type() == Real) {
            x = operand.real();
        } else if (operand.type() == Integer) {
            x = operand.integer();
        } else {
            if (operand.isEmpty()) {
                result(v).assign(operand);
                return;
            }
            x = operand.asReal();
            timeSeen = timeSeen || operand.isTime();
        }
        sum = sign == kMinusSign ? sum - x : sum + x;
        if (isCode(p[1].reg)) {
            ++p;
            sign = signIndex(*p->reg);
        }
    }
    if (timeSeen) {
        result(v).setDateTime(wholeSeconds(result(v), sum));
    } else {
        result(v).setReal(sum);
    }
}

void opMult(CodeWord* v, CallContext&) {
    if (!firstValue(v)) return;
    double running = v[1].reg->asReal();
    for (CodeWord* p = v + 2; p[0].reg != nullptr && p[1].reg != nullptr; p += 2) {
        const Datum& operand = *p[1].reg;
        if (operand.isEmpty()) {
            result(v).assign(operand);
            return;
        }
        double x = operand.asReal();
        running = signIndex(*p[0].reg) == kDivideSign ? running / x : x * running;
    }
    result(v).setReal(running);
}

void opPow(CodeWord* v, CallContext&) {
    if (!firstValue(v) || !secondValue(v)) return;
    result(v).setReal(runtimePow(v[1].reg->asReal(), v[2].reg->asReal()));
}

}  // namespace tarvenix
