// Logical exclusive or and the bit operations on 32-bit integers.
#include "builtins/bits.h"

#include <cstdint>

namespace tarvenix {

namespace {

// Bits are worked on unsigned, where shifts into bit 31 and complements are defined; the
// conversions between the two widths are modular.
uint32_t bitsOf(const Datum& value) {
    return static_cast<uint32_t>(value.asInteger());
}
void setBits(Datum& to, uint32_t bits) {
    to.setInteger(static_cast<int32_t>(bits));
}

// Bit numbers wrap at 32: bit 32 is bit 0 and bit -1 is bit 31.
uint32_t maskOf(const Datum& bitNumber) {
    return 1u << (bitsOf(bitNumber) & 31u);
}

// Folds every argument into start with combine; the first empty argument is passed through.
template <typename Combine>
void foldBits(CodeWord* v, uint32_t start, Combine combine) {
    uint32_t bits = start;
    for (int i = 1; v[i].reg != nullptr; ++i) {
        if (v[i].reg->isEmpty()) {
            result(v).assign(*v[i].reg);
            return;
        }
        bits = combine(bits, bitsOf(*v[i].reg));
    }
    setBits(result(v), bits);
}

}  // namespace

// Any empty argument gives the plain empty value, whatever its message.
void builtinXor(CodeWord* v, CallContext&) {
    int32_t parity = 0;
    for (int i = 1; v[i].reg != nullptr; ++i) {
        if (v[i].reg->isEmpty()) {
            result(v).clear();
            return;
        }
        parity ^= v[i].reg->asLogical();
    }
    result(v).setInteger(parity);
}

void builtinBit(CodeWord* v, CallContext&) {
    if (!requireValue(v, 1) || !requireValue(v, 2)) return;
    result(v).setInteger((bitsOf(*v[1].reg) & maskOf(*v[2].reg)) != 0 ? 1 : 0);
}

// SetBit(b, v, on): the bit number comes first; without a value it gives the mask alone, and an
// on that is present but false (an empty one included) clears the bit.
void builtinSetBit(CodeWord* v, CallContext&) {
    if (!requireValue(v, 1)) return;
    uint32_t mask = maskOf(*v[1].reg);
    if (argument(v, 2) == nullptr) return setBits(result(v), mask);
    if (!requireValue(v, 2)) return;
    uint32_t bits = bitsOf(*v[2].reg);
    Datum* on = argument(v, 3);
    setBits(result(v), on == nullptr || on->asLogical() ? bits | mask : bits & ~mask);
}

void builtinOrBit(CodeWord* v, CallContext&) {
    foldBits(v, 0u, [](uint32_t bits, uint32_t next) { return bits | next; });
}

void builtinAndBit(CodeWord* v, CallContext&) {
    foldBits(v, ~0u, [](uint32_t bits, uint32_t next) { return bits & next; });
}

// Only the first two arguments count; fewer than two give the plain empty value, not the
// missing-argument error.
void builtinXorBit(CodeWord* v, CallContext&) {
    if (argument(v, 2) == nullptr) return result(v).clear();
    if (!requireValue(v, 1) || !requireValue(v, 2)) return;
    setBits(result(v), bitsOf(*v[1].reg) ^ bitsOf(*v[2].reg));
}

void builtinNotBit(CodeWord* v, CallContext&) {
    if (!requireValue(v, 1)) return;
    setBits(result(v), ~bitsOf(*v[1].reg));
}

}  // namespace tarvenix
