// Machine code: a numeric plan's steps written out as x86-64 instructions (SSE2, the baseline of
// every such processor), their operations as bytes and the rest with Xbyak's assembler, one after
// another, so that a calculation runs them without a jump per step; in the calling convention of
// the system, System V or Win64.
#include <algorithm>
#include <array>
#include <bit>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <deque>
#include <memory>
#include <string>
#include <unordered_map>
#include <vector>

#include "execution/executable_memory.h"
#include "execution/numeric_plan.h"
#include "values/exact_power.h"
#include "values/runtime_math.h"

#if defined(__x86_64__)
#define TARVENIX_MACHINE_CODE 1
// Xbyak's own buffers are never used (the code is written into ordinary memory), and <windows.h>,
// which it includes on Windows, is to define no min and max.
#define XBYAK_DONT_USE_MMAP_ALLOCATOR
#ifndef NOMINMAX
#define NOMINMAX
#endif
#include <xbyak/xbyak.h>
#else
#define TARVENIX_MACHINE_CODE 0
#endif

#if defined(__GLIBC__)
#include <math.h>
#endif

namespace tarvenix {

#if TARVENIX_MACHINE_CODE

namespace {

// The calling convention: Win64 passes the runner's arguments in rcx, rdx, r8 and r9, a call's
// reals by their position among all its arguments, wants 32 bytes of the caller's stack for the
// callee (its shadow space) and keeps rbx, rsi, rdi, r12 to r15 and xmm6 to xmm15 across a call;
// System V passes them in rdi, rsi, rdx and rcx, reals in xmm0 on, and keeps no xmm register.
#if defined(_WIN64)
constexpr bool kWin64 = true;
#else
constexpr bool kWin64 = false;
#endif
constexpr int kShadowSpace = kWin64 ? 32 : 0;

// The registers the code uses: xmm0 holds the last step's value (the steps' x), xmm1 and xmm2
// are scratch, xmm3 to xmm15 keep the values of recent steps for the steps that read them
// (from xmm6 on, in Win64, saved by the code first); rbx holds the steps, r12 the plan, rax an
// operand's place.
constexpr int X0 = 0, X1 = 1, X2 = 2;
constexpr int kFirstKept = 3, kRegisters = 16;
constexpr int kFirstPreserved = kWin64 ? 6 : kRegisters;  // kept across a call

// The table of constants is read by packed operations, which need it aligned to 16 bytes.
constexpr std::size_t kTableAlignment = 16;

// cmpsd predicates.
constexpr uint8_t kEqual = 0, kLess = 1, kLessEqual = 2, kNotEqual = 4, kNotLess = 5;

// Where an operand is read: a register that keeps an earlier step's value, a constant of the
// plan (which no calculation changes) in the code's own table, an earlier step's value field, or
// through a field of the step, which holds the place of an input (a binding changes it).
struct Place {
    enum Where : uint8_t { Register, Constant, StepValue, Field } where;
    int reg = 0;
    std::size_t constant = 0;  // its entry in the table
    int32_t disp = 0;          // from rbx: the value, or the field
};

// Xbyak writes into ordinary memory, from which the code is copied into a code space: it is never
// made executable where it is written.
// Aligned as the table of constants is, which is all that the code needs of where it is written
// (Xbyak aligns to a page by default, which takes more work of the heap).
struct OrdinaryMemory : Xbyak::Allocator {
    uint8_t* alloc(std::size_t size) override {
        return static_cast<uint8_t*>(Xbyak::AlignedMalloc(size, kTableAlignment));
    }
    void free(uint8_t* p) override { Xbyak::AlignedFree(p); }
    bool useProtect() const override { return false; }
};
struct WithOrdinaryMemory {
    OrdinaryMemory memory;
};

// The assembler, with the table of constants that follows the code, 16 bytes an entry for the
// packed operations, each read relative to the instruction that reads it, so that the code runs
// wherever its bytes are copied.
// The instructions of the steps are the SSE2 operations of a register and a register or memory,
// each its prefix, 0F and its code, which the emitter writes as their bytes (as the assembler
// writes them), since they are nearly all of the code and the assembler's general form of an
// instruction costs ten times what the bytes do.
struct Operation {
    uint8_t prefix;  // F2 for the scalar ones, 66 for the packed ones
    uint8_t code;
};

class Emitter : public CodeTail::Writer, private WithOrdinaryMemory, public Xbyak::CodeGenerator {
  public:
    // Entry 0 clears the sign, entry 1 is 1.0.
    static constexpr std::size_t kSignMask = 0, kOne = 1;

    explicit Emitter(std::size_t reserve)
        : Xbyak::CodeGenerator(reserve, Xbyak::AutoGrow, &memory) {
        fixedConstants();
    }
    // Empty again for the next code, keeping the buffers.
    void restart() {
        reset();
        references_.clear();
        table_.clear();
        entries_.clear();
        tableAt_ = 0;
        fixedConstants();
    }
    // The entry of a constant, one for each value (by its bits).
    std::size_t constant(double value) {
        uint64_t bits = std::bit_cast<uint64_t>(value);
        auto [found, added] = entries_.try_emplace(bits, table_.size());
        if (added) table_.push_back(bits);
        return found->second;
    }
    // The table after the code, aligned for the packed reads, each reference to an entry
    // resolved.
    void finish() {
        align(kTableAlignment);
        tableAt_ = getSize();
        for (uint64_t bits : table_) {
            dq(bits);
            dq(bits);
        }
        for (const Reference& r : references_) {
            rewrite(r.at, static_cast<uint32_t>(tableAt_ + 16 * r.entry - r.end), 4);
        }
        ready();
    }
    std::size_t tableAt() const { return tableAt_; }

    // Jumps on a condition (its code: kParity, kEqual, kNotEqual) written as their bytes, so that
    // the code needs none of the assembler's labels: a short one to a place ahead, given its
    // place by land; a short one back to a place written before; a near one ahead (landNear).
    static constexpr uint8_t kParity = 0xA, kEqual = 0x4, kNotEqual = 0x5;
    std::size_t jumpAhead(uint8_t condition) {
        put(0x70 + condition);
        put(0);
        return getSize();
    }
    void land(std::size_t jumpEnd) { rewrite(jumpEnd - 1, getSize() - jumpEnd, 1); }
    void jumpBack(uint8_t condition, std::size_t to) {
        put(0x70 + condition);
        put(static_cast<int>(to - (getSize() + 1)));
    }
    std::size_t jumpNearAhead(uint8_t condition) {
        put(0x0F);
        put(0x80 + condition);
        word(0);
        return getSize();
    }
    void landNear(std::size_t jumpEnd) {
        rewrite(jumpEnd - 4, static_cast<uint32_t>(getSize() - jumpEnd), 4);
    }

    // An operand at its place for an instruction the assembler writes, given as what takes it.
    template <typename Emit>
    void at(const Place& place, Emit emit) {
        switch (place.where) {
            case Place::Register:
                emit(Xbyak::Xmm(place.reg));
                break;
            case Place::Constant:
                emit(ptr[rip]);
                refer(place.constant, 0);
                break;
            case Place::StepValue:
                emit(ptr[rbx + place.disp]);
                break;
            case Place::Field:
                mov(rax, ptr[rbx + place.disp]);
                emit(ptr[rax]);
                break;
        }
    }
    // op xmm, place; trailing bytes (cmpsd's predicate) come after the operand's.
    void operation(Operation op, int reg, const Place& place, int trailing = -1) {
        switch (place.where) {
            case Place::Register:
                instruction(op, reg, place.reg >> 3);
                put(0xC0 | (reg & 7) << 3 | (place.reg & 7));
                break;
            case Place::Constant:
                instruction(op, reg, 0);
                put((reg & 7) << 3 | kRipRelative);
                word(0);
                if (trailing >= 0) put(trailing);
                refer(place.constant, trailing >= 0 ? 1 : 0);
                return;
            case Place::StepValue:
                instruction(op, reg, 0);
                fromSteps(reg, place.disp);
                break;
            case Place::Field:
                put(kRexW);
                put(kMoveLoad);
                fromSteps(kRax, place.disp);
                instruction(op, reg, 0);
                put((reg & 7) << 3 | kRax);
                break;
        }
        if (trailing >= 0) put(trailing);
    }
    // op xmm, xmm
    void operation(Operation op, int to, int from) {
        operation(op, to, Place{Place::Register, from});
    }
    // op xmm, entry of the table
    void operation(Operation op, int reg, std::size_t entry) {
        operation(op, reg, Place{Place::Constant, 0, entry});
    }
    // cmpsd xmm, place or xmm, predicate
    void compare(int reg, const Place& place, uint8_t predicate) {
        operation(kCompare, reg, place, predicate);
    }
    void compare(int to, int from, uint8_t predicate) {
        operation(kCompare, to, Place{Place::Register, from}, predicate);
    }
    // xmm := place: a register is copied whole, memory read as a scalar.
    void load(int reg, const Place& place) {
        operation(place.where == Place::Register ? kCopy : kLoad, reg, place);
    }
    // The step value at disp from rbx := xmm.
    void store(int reg, int32_t disp) {
        instruction(kStore, reg, 0);
        fromSteps(reg, disp);
    }

    static constexpr Operation kAdd{0xF2, 0x58}, kSubtract{0xF2, 0x5C}, kMultiply{0xF2, 0x59},
        kDivide{0xF2, 0x5E}, kRoot{0xF2, 0x51}, kMax{0xF2, 0x5F}, kAnd{0x66, 0x54},
        kAndNot{0x66, 0x55}, kOr{0x66, 0x56}, kXor{0x66, 0x57}, kCopy{0x66, 0x28},
        kLoad{0xF2, 0x10}, kStore{0xF2, 0x11}, kCompare{0xF2, 0xC2}, kCompareFlags{0x66, 0x2E};

  private:
    // A byte of the code, as the assembler's db writes it but inline, its buffer growing only in
    // db; and four of a displacement, lowest first.
    void put(int byte) {
        if (size_ < maxSize_) [[likely]] {
            top_[size_++] = static_cast<uint8_t>(byte);
        } else {
            db(byte);
        }
    }
    void word(uint32_t bytes) {
        for (int k = 0; k < 4; ++k) put(static_cast<int>(bytes >> (8 * k) & 0xFF));
    }
    void fixedConstants() {
        constant(std::bit_cast<double>(uint64_t{0x7fffffffffffffff}));
        constant(1.0);
    }
    static constexpr uint8_t kRexW = 0x48, kMoveLoad = 0x8B, kRipRelative = 5, kRax = 0, kRbx = 3;
    // The prefix, a REX byte where the register (r) or the other operand's register (b) is one
    // of the upper eight, 0F and the code.
    void instruction(Operation op, int reg, int b) {
        put(op.prefix);
        if (reg >= 8 || b != 0) put(0x40 | (reg >> 3) << 2 | b);
        put(0x0F);
        put(op.code);
    }
    // The ModRM byte and displacement of [rbx + disp] for register reg, the displacement of the
    // fewest bytes (none for 0, as rbx needs none).
    void fromSteps(int reg, int32_t disp) {
        const int r = (reg & 7) << 3;
        if (disp == 0) {
            put(r | kRbx);
        } else if (disp >= -128 && disp <= 127) {
            put(0x40 | r | kRbx);
            put(disp);
        } else {
            put(0x80 | r | kRbx);
            word(static_cast<uint32_t>(disp));
        }
    }
    // The instruction just written reads entry of the table: the displacement that it ends in
    // (but for its trailing bytes) counts from its end.
    void refer(std::size_t entry, std::size_t trailing) {
        const std::size_t end = getSize();
        references_.push_back({end - trailing - 4, end, entry});
    }
    struct Reference {
        std::size_t at;
        std::size_t end;
        std::size_t entry;
    };
    std::vector<Reference> references_;
    std::size_t tableAt_ = 0;
    std::vector<uint64_t> table_;
    std::unordered_map<uint64_t, std::size_t> entries_;  // by the bits of a constant
};

using Kind = StepKind;
using Step = PlanStep;

}  // namespace

// Writes each step as the instructions that compute what its case of runSteps computes, in the
// same order of the same IEEE operations, so that every value is the same to the bit; the kinds
// that loop or call the C library's functions call their stepByCall. It reads the plan as the
// other roads do, through what the plan shows of its steps. Every step's value is
// stored in its field, as the steps store it, for the calls that read it there.
class Translator {
  public:
    // Writes into out, an emitter that holds no code.
    Translator(const NumericPlan& plan, Emitter& out)
        : plan_(plan), out_(out), kept_(static_cast<std::size_t>(plan.stepCount()), 0) {
        stepAt_.reserve(static_cast<std::size_t>(plan.stepCount()));
    }
    // About what a plan's code takes, so that an emitter's buffer grows once at most.
    static std::size_t bytesOf(const NumericPlan& plan) {
        return static_cast<std::size_t>(plan.stepCount() + plan.operandCount()) * kBytesPerStep;
    }

    // False where a step has no translation.
    bool write() {
        prologue();
        for (int32_t i = 0; i < plan_.stepCount(); ++i) {
            index_ = i;
            const Step& step = plan_.steps()[i];
            step_ = &step;
            stepAt_.push_back(out_.getSize());
            if (endsSteps(step.kind)) {
                if (step.kind == Kind::End) load(X0, a());
                break;
            }
            if (!inline_(step) && !call(step)) return false;
            out_.store(X0, valueOf(i));
            keep(i);
        }
        for (std::size_t jump : toExit_) out_.landNear(jump);
        epilogueAt_ = out_.getSize();
        epilogue();
        coldPowers();
        out_.finish();
        return !unprepared_;
    }
    const uint8_t* code() const { return out_.getCode(); }
    std::size_t size() const { return out_.getSize(); }

    // The code's bytes by part: the prologue, each step with its kind, the epilogue and the
    // table of constants, each part on a line of its own in hexadecimal.
    std::string listing(const uint8_t* bytes) const {
        std::string text = kWin64 ? "x86-64 Win64, " : "x86-64 System V, ";
        text += std::to_string(size()) + " bytes\n";
        std::size_t from = 0;
        auto part = [&](const std::string& name, std::size_t to) {
            text += name + ":";
            for (; from < to; ++from) {
                char hex[4];
                std::snprintf(hex, sizeof hex, " %02x", bytes[from]);
                text += hex;
            }
            text += "\n";
        };
        for (std::size_t i = 0; i < stepAt_.size(); ++i) {
            if (i == 0) part("prologue", stepAt_[0]);
            const std::size_t to = i + 1 < stepAt_.size() ? stepAt_[i + 1] : epilogueAt_;
            const char* kind = stepRow(plan_.steps()[i].kind).name;
            part(std::to_string(i) + " " + kind, to);
        }
        part("epilogue", out_.tableAt());
        part("constants", size());
        return text;
    }

  private:
    using CG = Xbyak::CodeGenerator;
    // A fused power's call of runtimeSmallPower: its operands' places, the registers it keeps,
    // and where it goes from and back to.
    struct ColdPower {
        Place base;
        Place exponent;
        std::vector<int> live;
        int value = 0, beyond = 0, scratch = 0;  // the registers of decide
        Xbyak::Label call;
        Xbyak::Label back;
    };

    int32_t at() const { return index_ * static_cast<int32_t>(sizeof(Step)); }
    static int32_t valueOf(int32_t i) {
        return i * static_cast<int32_t>(sizeof(Step)) + static_cast<int32_t>(offsetof(Step, value));
    }
    static Place stepValue(int32_t i) { return {Place::StepValue, 0, 0, valueOf(i)}; }
    // Where an operand is read, given the field of a step or an operand that holds its place.
    Place placeOf(const double* const& field) {
        const auto* steps = reinterpret_cast<const std::byte*>(plan_.steps());
        const auto* p = reinterpret_cast<const std::byte*>(field);
        const std::size_t stepBytes = static_cast<std::size_t>(index_) * sizeof(Step);
        if (p >= steps && p < steps + stepBytes &&
            static_cast<std::size_t>(p - steps) % sizeof(Step) == offsetof(Step, value)) {
            int32_t j = static_cast<int32_t>(static_cast<std::size_t>(p - steps) / sizeof(Step));
            int reg = kept_[static_cast<std::size_t>(j)];
            if (reg != 0) return {Place::Register, reg};
            return stepValue(j);
        }
        const auto* constants = reinterpret_cast<const std::byte*>(plan_.constants());
        if (p >= constants && p < steps) return {Place::Constant, 0, out_.constant(*field)};
        const auto* at = reinterpret_cast<const std::byte*>(&field);
        return {Place::Field, 0, 0, static_cast<int32_t>(at - steps)};
    }
    Place a() { return placeOf(step_->a); }
    Place b() { return placeOf(step_->b); }
    Place c() { return placeOf(step_->c); }
    Place operand(int32_t i) { return placeOf(step_->operands[i].value); }
    Place constant(double value) { return {Place::Constant, 0, out_.constant(value)}; }
    void load(int reg, const Place& place) { out_.load(reg, place); }
    void with(Operation op, int reg, const Place& place) { out_.operation(op, reg, place); }
    void reg(Operation op, int to, int from) { out_.operation(op, to, from); }
    void copy(int to, int from) { reg(Emitter::kCopy, to, from); }
    void zero(int r) { reg(Emitter::kXor, r, r); }
    // The value of step i kept in the next register, which the step it kept before loses.
    void keep(int32_t i) {
        int r = next_;
        next_ = next_ + 1 < kRegisters ? next_ + 1 : kFirstKept;
        if (holder_[r] >= 0) kept_[static_cast<std::size_t>(holder_[r])] = 0;
        holder_[r] = i;
        kept_[static_cast<std::size_t>(i)] = static_cast<uint8_t>(r);
        copy(r, X0);
    }
    // Every call goes through these: the prologue of a plan that callsOut found none in has not
    // kept the runner's arguments nor made room on the stack, so a call there fails the
    // translation. A call keeps none of the registers but those the convention preserves.
    template <typename Target>
    void callOut(const Target& target) {
        unprepared_ |= !calls_;
        out_.call(target);
        for (int r = 0; r < kFirstPreserved; ++r) {
            if (holder_[r] >= 0) kept_[static_cast<std::size_t>(holder_[r])] = 0;
            holder_[r] = -1;
        }
    }
    void callAddress(const void* function) {
        out_.mov(out_.rax, reinterpret_cast<uint64_t>(function));
        callOut(out_.rax);
    }

    // The registers xmm6 to xmm15 that Win64 has the code keep, those that keep step values:
    // the first of every step but the last.
    int savedXmm() const {
        if (!kWin64) return 0;
        const int highest = std::min(kRegisters - 1, kFirstKept + plan_.stepCount() - 2);
        return std::max(0, highest - kFirstPreserved + 1);
    }
    // The stack the code takes below its pushes: the callees' shadow space where it calls, then
    // the saved registers.
    int shadow() const { return calls_ ? kShadowSpace : 0; }
    int frame() const { return shadow() + 16 * savedXmm(); }
    Xbyak::Address saved(int k) { return out_.ptr[out_.rsp + shadow() + 16 * k]; }

    // The code is the plan's runner, called with the plan and the output. A plan without calls
    // keeps them where they are and needs rbx alone; one with calls keeps the output on the
    // stack and the plan in r12, and three pushes leave the stack aligned for the calls and the
    // saved registers.
    void prologue() {
        calls_ = callsOut();
        out_.push(out_.rbx);
        if (calls_) {
            out_.push(out_.r12);
            for (const Xbyak::Reg64& r : kept()) out_.push(r);
            out_.mov(out_.r12, kWin64 ? out_.rcx : out_.rdi);
        }
        if (frame() > 0) out_.sub(out_.rsp, frame());
        for (int k = 0; k < savedXmm(); ++k) {
            out_.movaps(saved(k), Xbyak::Xmm(kFirstPreserved + k));
        }
        out_.mov(out_.rbx, reinterpret_cast<uint64_t>(plan_.steps()));
        zero(X0);
    }
    // The runner's argument a call may change: the output.
    std::array<Xbyak::Reg64, 1> kept() const {
        if (kWin64) return {out_.rdx};
        return {out_.rsi};
    }
    // deliver: the result into the output (when not null) and 0, or what the plan's declined
    // gives, jumped to last with the plan and the output: for kNoNumber (an if that declined),
    // and for any NaN where the plan does not vouch for its NaN results.
    void epilogue() {
        for (int k = 0; k < savedXmm(); ++k) {
            out_.movaps(Xbyak::Xmm(kFirstPreserved + k), saved(k));
        }
        if (frame() > 0) out_.add(out_.rsp, frame());
        if (calls_) {
            std::array<Xbyak::Reg64, 1> arguments = kept();
            for (auto r = arguments.rbegin(); r != arguments.rend(); ++r) out_.pop(*r);
            out_.pop(out_.r12);
        }
        out_.pop(out_.rbx);
        const Xbyak::Reg64& output = kWin64 ? out_.rdx : out_.rsi;
        out_.ucomisd(out_.xmm0, out_.xmm0);
        const std::size_t toDeclined = out_.jumpAhead(Emitter::kParity);
        const std::size_t number = out_.getSize();
        out_.test(output, output);
        const std::size_t toDone = out_.jumpAhead(Emitter::kEqual);
        out_.movsd(out_.ptr[output], out_.xmm0);
        out_.land(toDone);
        out_.xor_(out_.eax, out_.eax);
        out_.ret();
        out_.land(toDeclined);
        if (plan_.nanResults()) {
            compareWithNoNumber();
            out_.jumpBack(Emitter::kNotEqual, number);
        }
        // declined(plan, output), the output where it came
        const PlanEntry& entry = plan_;
        out_.mov(kWin64 ? out_.rcx : out_.rdi, reinterpret_cast<uint64_t>(&entry));
        out_.mov(out_.rax, reinterpret_cast<uint64_t>(&NumericPlan::declined));
        out_.jmp(out_.rax);
    }
    // Whether any step is written as a call: the powers the code decides itself call only out
    // of the way, keeping what they need.
    bool callsOut() const {
        for (int32_t i = 0; i < plan_.stepCount(); ++i) {
            const Step& step = plan_.steps()[i];
            if (machineCodeCalls(step.kind) && !(fused_ && wholeExponent(step))) return true;
        }
        return false;
    }
    // Whether the step is a power of a constant whole exponent that runtimeSmallPower answers;
    // of 2 or 3, which the code may decide itself.
    bool wholeExponent(const Step& step) const {
        const auto* p = reinterpret_cast<const std::byte*>(step.b);
        const auto* constants = reinterpret_cast<const std::byte*>(plan_.constants());
        const auto* steps = reinterpret_cast<const std::byte*>(plan_.steps());
        if (!kPowerFromProducts || step.kind != Kind::Pow || p < constants || p >= steps) {
            return false;
        }
        return decidedWholeExponent(*step.b);
    }
    bool smallExponent(const Step& step) const {
        return wholeExponent(step) && (*step.b == 2.0 || *step.b == 3.0);
    }

    // x := 0 + first
    void fromZero(Operation op, const Place& first) {
        zero(X0);
        with(op, X0, first);
    }
    // A comparison's truth as 1.0 or 0.0.
    void truthOne(int r) { out_.operation(kAnd, r, Emitter::kOne); }
    // |x|
    void clearSign() { out_.operation(kAnd, X0, Emitter::kSignMask); }
    // xmm := mask of truthOf(value), 0 < value
    void truthMask(int r, const Place& value) {
        zero(r);
        out_.compare(r, value, kLess);
    }
    // x *= the factor of operand i, which no calculation changes.
    void timesFactor(int r, int32_t i) { with(kMultiply, r, constant(step_->operands[i].factor)); }
    // x := xmm1, where a step's value is worked out beside x.
    void takeX1() { copy(X0, X1); }

    // The kinds the code computes itself; false for the others.
    bool inline_(const Step& step) {
        switch (step.kind) {
            case Kind::Add1:
                fromZero(kAdd, a());
                return true;
            case Kind::Negate:
                fromZero(kSubtract, a());
                return true;
            case Kind::NegateA:
                zero(X1);
                reg(kSubtract, X1, X0);
                takeX1();
                return true;
            case Kind::AddPP:
                fromZero(kAdd, a());
                with(kAdd, X0, b());
                return true;
            case Kind::AddPM:
                fromZero(kAdd, a());
                with(kSubtract, X0, b());
                return true;
            case Kind::AddMP:
                fromZero(kSubtract, a());
                with(kAdd, X0, b());
                return true;
            case Kind::AddMM:
                fromZero(kSubtract, a());
                with(kSubtract, X0, b());
                return true;
            case Kind::Sum3:
                return sumOfThree(kAdd);
            case Kind::SumMinus:
                return sumOfThree(kSubtract);
            case Kind::Sum3C:
                return sumAndX(kAdd);
            case Kind::SumMinusC:
                return sumAndX(kSubtract);
            case Kind::Plus:
                load(X0, a());
                with(kAdd, X0, b());
                return true;
            case Kind::Minus:
                load(X0, a());
                with(kSubtract, X0, b());
                return true;
            case Kind::Multiply:
                load(X0, b());
                with(kMultiply, X0, a());
                return true;
            case Kind::Divide:
                load(X0, a());
                with(kDivide, X0, b());
                return true;
            case Kind::AddPPA:
                return zeroPlusX(kAdd);
            case Kind::AddPMA:
                return zeroPlusX(kSubtract);
            case Kind::PlusA:
                with(kAdd, X0, b());
                return true;
            case Kind::MinusA:
                with(kSubtract, X0, b());
                return true;
            case Kind::MultiplyA:
                with(kMultiply, X0, b());
                return true;
            case Kind::DivideA:
                with(kDivide, X0, b());
                return true;
            case Kind::AddPPB:
                return aThenX(kAdd, true);
            case Kind::AddPMB:
                return aThenX(kSubtract, true);
            case Kind::PlusB:
                with(kAdd, X0, a());
                return true;
            case Kind::MinusB:
                return aThenX(kSubtract, false);
            case Kind::MultiplyB:
                with(kMultiply, X0, a());
                return true;
            case Kind::DivideB:
                return aThenX(kDivide, false);
            case Kind::Scale:
                load(X0, a());
                timesFactor(X0, 1);
                return true;
            case Kind::ScaleA:
                timesFactor(X0, 1);
                return true;
            case Kind::Add:
                return foldAdd();
            case Kind::Add3:
                return foldAdd();
            case Kind::Mult:
                return foldMult();
            case Kind::Mult3:
            case Kind::Mult3C:
                return foldMult();
            case Kind::Max:
                return foldExtreme(true);
            case Kind::Min:
                return foldExtreme(false);
            case Kind::And:
                return foldTruth(kAnd);
            case Kind::Or:
                return foldTruth(kOr);
            case Kind::Square:
                load(X0, a());
                reg(kMultiply, X0, X0);
                return true;
            case Kind::Sqrt:
                load(X0, a());
                reg(kRoot, X0, X0);
                return true;
            case Kind::SqrtA:
                reg(kRoot, X0, X0);
                return true;
            case Kind::Abs:
                load(X0, a());
                clearSign();
                return true;
            case Kind::AbsA:
                clearSign();
                return true;
            case Kind::Pow:
                return smallPower();
            case Kind::SinCos:
                return sineAndCosine(true);
            case Kind::CosSin:
                return sineAndCosine(false);
            case Kind::Function:
                load(X0, a());
                return callFunction();
            case Kind::FunctionA:
                return callFunction();
            case Kind::Held:
                load(X0, stepValue(index_));
                return true;
            case Kind::Less:
                return comparison(a(), b(), kLess);
            case Kind::LessEqual:
                return comparison(a(), b(), kLessEqual);
            case Kind::Greater:
                return comparison(b(), a(), kLess);
            case Kind::GreaterEqual:
                return comparison(b(), a(), kLessEqual);
            case Kind::Equal:
                return comparison(a(), b(), kEqual);
            case Kind::NotEqual:
                return comparison(a(), b(), kNotEqual);
            case Kind::Not:
                zero(X0);
                out_.compare(X0, a(), kNotLess);
                truthOne(X0);
                return true;
            case Kind::And2:
                return truthOfTwo(kAnd, false);
            case Kind::Or2:
                return truthOfTwo(kOr, false);
            case Kind::And2B:
                return truthOfTwo(kAnd, true);
            case Kind::Or2B:
                return truthOfTwo(kOr, true);
            case Kind::IfElse:
            case Kind::IfElseC:
                return chooseByMask();
            case Kind::Max2:
                load(X0, b());
                with(kMax, X0, a());
                return true;
            case Kind::Min2:
                return smallerOfTwo();
            case Kind::MultiplyAdd:
                load(X0, b());
                with(kMultiply, X0, a());
                with(kAdd, X0, c());
                return true;
            case Kind::Hypot:
                return rootOfSquares(false);
            case Kind::Hypot3:
                return rootOfSquares(true);
            case Kind::Copy:
                load(X0, a());
                return true;
                // The kinds the code calls, and the end, which write leaves to the epilogue.
#define TARVENIX_CALLED_Inline(name)
#define TARVENIX_CALLED_InlineOrCall(name)
#define TARVENIX_CALLED_Call(name) case Kind::name:
#define TARVENIX_CALLED_End(name) case Kind::name:
#define TARVENIX_CALLED(name, reads, calls, flow, machine, ...) TARVENIX_CALLED_##machine(name)
                TARVENIX_STEP_KINDS(TARVENIX_CALLED)
#undef TARVENIX_CALLED
#undef TARVENIX_CALLED_Inline
#undef TARVENIX_CALLED_InlineOrCall
#undef TARVENIX_CALLED_Call
#undef TARVENIX_CALLED_End
                return false;
        }
        return false;  // a value outside the kinds
    }

    // The folds, unrolled over their operands, whose count, signs and factors no calculation
    // changes. Add: x = 0, then x + v * factor for each; Add3 is the same over its three.
    bool foldAdd() {
        zero(X0);
        for (int32_t i = 0; i < step_->count; ++i) {
            load(X1, operand(i));
            timesFactor(X1, i);
            reg(kAdd, X0, X1);
        }
        return true;
    }
    // Mult: the first, then x / v or v * x by each sign.
    bool foldMult() {
        load(X0, operand(0));
        for (int32_t i = 1; i < step_->count; ++i) {
            if (step_->operands[i].sign != 0) {
                with(kDivide, X0, operand(i));
            } else {
                load(X1, operand(i));
                reg(kMultiply, X1, X0);
                takeX1();
            }
        }
        return true;
    }
    // Max: v where v > x; Min: x where x <= v, else v (so a NaN either side gives v).
    bool foldExtreme(bool largest) {
        load(X0, operand(0));
        for (int32_t i = 1; i < step_->count; ++i) {
            if (largest) {
                load(X1, operand(i));
                reg(kMax, X1, X0);
                takeX1();
            } else {
                load(X2, operand(i));
                smallerOfX0AndX2();
            }
        }
        return true;
    }
    // And: 1 where every operand's truth holds; Or: where one does.
    bool foldTruth(Operation op) {
        truthMask(X1, operand(0));
        for (int32_t i = 1; i < step_->count; ++i) {
            truthMask(X2, operand(i));
            reg(op, X1, X2);
        }
        truthOne(X1);
        takeX1();
        return true;
    }

    // ((0 + a) + b) op c
    bool sumOfThree(Operation op) {
        fromZero(kAdd, a());
        with(kAdd, X0, b());
        with(op, X0, c());
        return true;
    }
    // ((0 + a) + b) op x
    bool sumAndX(Operation op) {
        zero(X1);
        with(kAdd, X1, a());
        with(kAdd, X1, b());
        reg(op, X1, X0);
        takeX1();
        return true;
    }
    // (0 + x) op b
    bool zeroPlusX(Operation op) {
        zero(X1);
        reg(kAdd, X1, X0);
        with(op, X1, b());
        takeX1();
        return true;
    }
    // a op x, or (0 + a) op x
    bool aThenX(Operation op, bool fromZero) {
        if (fromZero) {
            zero(X1);
            with(kAdd, X1, a());
        } else {
            load(X1, a());
        }
        reg(op, X1, X0);
        takeX1();
        return true;
    }
    // first predicate second, as 1.0 or 0.0
    bool comparison(const Place& first, const Place& second, uint8_t predicate) {
        load(X0, first);
        out_.compare(X0, second, predicate);
        truthOne(X0);
        return true;
    }
    // truthOf(a) op truthOf(b), or truthOf(a) op truthOf(x)
    bool truthOfTwo(Operation op, bool withX) {
        truthMask(X2, a());
        zero(X1);
        if (withX) {
            out_.compare(X1, X0, kLess);
        } else {
            out_.compare(X1, b(), kLess);
        }
        reg(op, X1, X2);
        truthOne(X1);
        takeX1();
        return true;
    }
    // b where truthOf(a), else c, by masks
    bool chooseByMask() {
        truthMask(X1, a());
        load(X0, b());
        reg(kAnd, X0, X1);
        load(X2, c());
        reg(kAndNot, X1, X2);
        reg(kOr, X0, X1);
        return true;
    }
    // a where a <= b, else b (so b for a NaN on either side)
    bool smallerOfTwo() {
        load(X0, a());
        load(X2, b());
        smallerOfX0AndX2();
        return true;
    }
    void smallerOfX0AndX2() {
        copy(X1, X0);
        out_.compare(X1, X2, kLessEqual);
        reg(kAnd, X0, X1);
        reg(kAndNot, X1, X2);
        reg(kOr, X0, X1);
    }
    // sqrt(a*a + b*b), or sqrt((a*a + b*b) + c*c)
    bool rootOfSquares(bool three) {
        load(X0, a());
        reg(kMultiply, X0, X0);
        load(X1, b());
        reg(kMultiply, X1, X1);
        reg(kAdd, X0, X1);
        if (three) {
            load(X1, c());
            reg(kMultiply, X1, X1);
            reg(kAdd, X0, X1);
        }
        reg(kRoot, X0, X0);
        return true;
    }
    // A power of a constant whole exponent: runtimePow calls runtimeSmallPower for these, which
    // the code calls at once. A square or a cube, where the processor has fused multiply-add,
    // the code decides itself as runtimeSmallPower's fused form does, calling it, out of the
    // way, only for the powers its test leaves. Other powers call stepByCall.
    bool smallPower() {
        if (!wholeExponent(*step_)) return false;
        if (fused_ && smallExponent(*step_)) return fusedPower(*step_->b == 3.0);
        if (fused_) return wholePower(static_cast<int>(*step_->b));
        load(X0, a());
        load(X1, b());
        callAddress(smallPowerAddress());
        return true;
    }
    // runtimeSmallPower, which the builds whose pow is not GNU's (kPowerFromProducts false)
    // have not.
    static const void* smallPowerAddress() {
#if defined(__MINGW32__)
        return nullptr;
#else
        return reinterpret_cast<const void*>(&runtimeSmallPower);
#endif
    }
    // fusedNearest and the test of fusedSmallPower's first margin: the power in x0 where the
    // exact power lies within it, else a jump to the call. The square: x0 its product, x1 the
    // rest. The cube: x1 the square's product times a, x0 its rest, the square's rest (x2) times
    // a added by one more fused operation; then the nearest real (x2), the move (x1) and the
    // distance beyond it (x0).
    bool fusedPower(bool cube) {
        const Place base = a();
        auto fused = [&](auto emit) { out_.at(base, emit); };
        ColdPower& cold = coldPowers_.emplace_back();
        cold.base = base;
        cold.exponent = b();
        for (int r = kFirstKept; r < kFirstPreserved; ++r) {
            if (holder_[r] >= 0) cold.live.push_back(r);
        }
        load(X1, base);
        out_.vmulsd(out_.xmm0, out_.xmm1, out_.xmm1);
        if (!cube) {
            out_.vfmsub213sd(out_.xmm1, out_.xmm1, out_.xmm0);
            decide(X0, X1, X2, cold);
        } else {
            out_.vmovapd(out_.xmm2, out_.xmm0);
            out_.vfmsub231sd(out_.xmm2, out_.xmm1, out_.xmm1);
            out_.vmulsd(out_.xmm1, out_.xmm0, out_.xmm1);
            fused([&](const Xbyak::Operand& x) { out_.vfmsub132sd(out_.xmm0, out_.xmm1, x); });
            fused([&](const Xbyak::Operand& x) { out_.vfmadd231sd(out_.xmm0, out_.xmm2, x); });
            out_.vaddsd(out_.xmm2, out_.xmm1, out_.xmm0);
            out_.vsubsd(out_.xmm1, out_.xmm2, out_.xmm1);
            out_.vsubsd(out_.xmm0, out_.xmm0, out_.xmm1);
            decide(X2, X0, X1, cold);
            copy(X0, X2);
        }
        out_.L(cold.back);
        return true;
    }
    // Another whole exponent n: fusedWholeNearest's pair, h in x0 and l in x1, each square and
    // product in x2 with its rest in the register this step's value goes to next (spare, free
    // until then); then the nearest real (x2) and the distance beyond it (x1). Where a reads
    // that register, a is put in this step's value field first, which it reads from there.
    bool wholePower(int n) {
        const int spare = next_;
        Place base = a();
        if (base.where == Place::Register && base.reg == spare) {
            out_.movsd(out_.ptr[out_.rbx + valueOf(index_)], Xbyak::Xmm(spare));
            base = stepValue(index_);
        }
        ColdPower& cold = coldPowers_.emplace_back();
        cold.base = base;
        cold.exponent = b();
        for (int r = kFirstKept; r < kFirstPreserved; ++r) {
            if (holder_[r] >= 0) cold.live.push_back(r);
        }
        const Xbyak::Xmm rest(spare);
        auto byBase = [&](auto emit) { out_.at(base, emit); };
        load(X0, base);
        out_.vsubsd(out_.xmm1, out_.xmm0, out_.xmm0);
        for (int bit = std::bit_width(static_cast<unsigned>(n)) - 2; bit >= 0; --bit) {
            out_.vmulsd(out_.xmm2, out_.xmm0, out_.xmm0);
            out_.vmovapd(rest, out_.xmm2);
            out_.vfmsub231sd(rest, out_.xmm0, out_.xmm0);
            out_.vaddsd(out_.xmm0, out_.xmm0, out_.xmm0);
            out_.vfmadd213sd(out_.xmm1, out_.xmm0, rest);
            out_.vmovapd(out_.xmm0, out_.xmm2);
            if (((n >> bit) & 1) != 0) {
                byBase([&](const Xbyak::Operand& x) { out_.vmulsd(out_.xmm2, out_.xmm0, x); });
                out_.vmovapd(rest, out_.xmm2);
                byBase([&](const Xbyak::Operand& x) { out_.vfmsub231sd(rest, out_.xmm0, x); });
                byBase([&](const Xbyak::Operand& x) { out_.vfmadd132sd(out_.xmm1, rest, x); });
                out_.vmovapd(out_.xmm0, out_.xmm2);
            }
        }
        out_.vaddsd(out_.xmm2, out_.xmm0, out_.xmm1);
        out_.vsubsd(out_.xmm0, out_.xmm2, out_.xmm0);
        out_.vsubsd(out_.xmm1, out_.xmm1, out_.xmm0);
        decide(X2, X1, X0, cold);
        copy(X0, X2);
        out_.L(cold.back);
        return true;
    }
    // To the call, unless |beyond| < marginBelow(value, kMarginOffset), scratch taking the
    // margin.
    void decide(int value, int beyond, int scratch, ColdPower& cold) {
        cold.value = value;
        cold.beyond = beyond;
        cold.scratch = scratch;
        vex(&CG::vmulsd, scratch, value, out_.constant(kJustBelow));
        vex(&CG::vandpd, scratch, scratch, out_.constant(std::bit_cast<double>(kExponentBits)));
        vex(&CG::vpsubq, scratch, scratch, out_.constant(std::bit_cast<double>(kMarginOffset)));
        vex(&CG::vandpd, beyond, beyond, Emitter::kSignMask);
        reg(Emitter::kCompareFlags, scratch, beyond);
        out_.jbe(cold.call, Xbyak::CodeGenerator::T_NEAR);
    }
    // to := from op the entry of the table, in the three operands of the VEX forms
    template <typename VexOperation>
    void vex(VexOperation op, int to, int from, std::size_t entry) {
        out_.at(Place{Place::Constant, 0, entry},
                [&](const Xbyak::Operand& x) { (out_.*op)(Xbyak::Xmm(to), Xbyak::Xmm(from), x); });
    }
    // The calls of runtimeSmallPower the fused powers jump to, after the epilogue: each keeps
    // the registers the convention does not preserve that hold step values at its step, and in
    // a plan without other calls the runner's output (whose push takes 8 bytes more to keep the
    // stack aligned), with the callee's shadow space below them, so that the step's
    // code goes on as though the power were decided.
    void coldPowers() {
        const std::array<Xbyak::Reg64, 1> arguments = kept();
        for (ColdPower& cold : coldPowers_) {
            const int room =
                16 * static_cast<int>(cold.live.size()) + kShadowSpace + (calls_ ? 0 : 8);
            out_.L(cold.call);
            nearOne(cold);
            if (!calls_) {
                for (const Xbyak::Reg64& r : arguments) out_.push(r);
            }
            if (room > 0) out_.sub(out_.rsp, room);
            for (std::size_t k = 0; k < cold.live.size(); ++k) {
                out_.movaps(coldSaved(k), Xbyak::Xmm(cold.live[k]));
            }
            load(X0, cold.base);
            load(X1, cold.exponent);
            out_.mov(out_.rax, reinterpret_cast<uint64_t>(smallPowerAddress()));
            out_.call(out_.rax);
            for (std::size_t k = 0; k < cold.live.size(); ++k) {
                out_.movaps(Xbyak::Xmm(cold.live[k]), coldSaved(k));
            }
            if (room > 0) out_.add(out_.rsp, room);
            if (!calls_) {
                for (auto r = arguments.rbegin(); r != arguments.rend(); ++r) out_.pop(*r);
            }
            out_.jmp(cold.back, Xbyak::CodeGenerator::T_NEAR);
        }
    }
    // fusedSmallPowerOf's second margin, before the call: the power where it lies within
    // [2^-64, 2^64] and its exact power within kMarginOffsetNearOne's part of a spacing.
    void nearOne(const ColdPower& cold) {
        Xbyak::Label undecided;
        const int size = cold.scratch;
        vex(&CG::vandpd, size, cold.value, Emitter::kSignMask);
        out_.operation(Emitter::kCompareFlags, size, out_.constant(kNearOneHigh));
        out_.ja(undecided, Xbyak::CodeGenerator::T_NEAR);
        out_.operation(Emitter::kCompareFlags, size, out_.constant(kNearOneLow));
        out_.jb(undecided, Xbyak::CodeGenerator::T_NEAR);
        vex(&CG::vmulsd, size, cold.value, out_.constant(kJustBelow));
        vex(&CG::vandpd, size, size, out_.constant(std::bit_cast<double>(kExponentBits)));
        vex(&CG::vpsubq, size, size, out_.constant(std::bit_cast<double>(kMarginOffsetNearOne)));
        reg(Emitter::kCompareFlags, size, cold.beyond);
        out_.jbe(undecided, Xbyak::CodeGenerator::T_NEAR);
        if (cold.value != X0) copy(X0, cold.value);
        out_.jmp(cold.back, Xbyak::CodeGenerator::T_NEAR);
        out_.L(undecided);
    }
    Xbyak::Address coldSaved(std::size_t k) {
        return out_.ptr[out_.rsp + kShadowSpace + 16 * static_cast<int>(k)];
    }
    // sincos of a into this step's value and its partner's, as the plan pairs them only where
    // sincos gives what sin and cos give; sine first for SinCos, cosine first for CosSin.
    bool sineAndCosine(bool sineFirst) {
#if defined(__GLIBC__)
        int32_t partner = static_cast<int32_t>(step_->partner - plan_.steps());
        int32_t sine = sineFirst ? valueOf(index_) : valueOf(partner);
        int32_t cosine = sineFirst ? valueOf(partner) : valueOf(index_);
        load(X0, a());
        out_.lea(out_.rdi, out_.ptr[out_.rbx + sine]);
        out_.lea(out_.rsi, out_.ptr[out_.rbx + cosine]);
        void (*both)(double, double*, double*) = &::sincos;
        callAddress(reinterpret_cast<const void*>(both));
        load(X0, stepValue(index_));
        return true;
#else
        (void)sineFirst;
        return false;
#endif
    }
    // x := function(x), the step's own function
    bool callFunction() {
        callOut(out_.qword[out_.rbx + at() + static_cast<int32_t>(offsetof(Step, function))]);
        return true;
    }
    // The flags of x0's bits against kNoNumber's; rax and r11 are free where it is written.
    void compareWithNoNumber() {
        out_.movq(out_.rax, out_.xmm0);
        out_.mov(out_.r11, NumericPlan::kNoNumberBits);
        out_.cmp(out_.rax, out_.r11);
    }
    // x := stepByCall(step, x, plan), x the second argument; an if that declines ends the code
    // with its kNoNumber (a chosen NaN goes on, the epilogue deciding about it).
    bool call(const Step& step) {
        StepCall function = stepCallOf(step.kind);
        if (function == nullptr) return false;
        if (kWin64) {
            out_.lea(out_.rcx, out_.ptr[out_.rbx + at()]);
            copy(X1, X0);
            out_.mov(out_.r8, out_.r12);
        } else {
            out_.lea(out_.rdi, out_.ptr[out_.rbx + at()]);
            out_.mov(out_.rsi, out_.r12);
        }
        callAddress(reinterpret_cast<const void*>(function));
        if (mayDecline(step.kind)) {
            compareWithNoNumber();
            toExit_.push_back(out_.jumpNearAhead(Emitter::kEqual));
        }
        return true;
    }

    // About what a step or an operand takes, so that the code's buffer grows once at most.
    static constexpr std::size_t kBytesPerStep = 32;

    static constexpr Operation kAdd = Emitter::kAdd;
    static constexpr Operation kSubtract = Emitter::kSubtract;
    static constexpr Operation kMultiply = Emitter::kMultiply;
    static constexpr Operation kDivide = Emitter::kDivide;
    static constexpr Operation kRoot = Emitter::kRoot;
    static constexpr Operation kMax = Emitter::kMax;
    static constexpr Operation kAnd = Emitter::kAnd;
    static constexpr Operation kAndNot = Emitter::kAndNot;
    static constexpr Operation kOr = Emitter::kOr;

    static constexpr uint64_t kExponentBits = 0x7ff0000000000000;

    const NumericPlan& plan_;
    Emitter& out_;
    const bool fused_ = powerForm() == PowerForm::Fused;
    std::deque<ColdPower> coldPowers_;
    int32_t index_ = 0;  // the step being written
    const Step* step_ = nullptr;
    std::vector<uint8_t> kept_;  // by step: the register that keeps its value, or 0
    int32_t holder_[kRegisters] = {-1, -1, -1, -1, -1, -1, -1, -1,
                                   -1, -1, -1, -1, -1, -1, -1, -1};  // by register: its step
    int next_ = kFirstKept;
    bool calls_ = false;               // some step is a call
    bool unprepared_ = false;          // a call was written where calls_ is false
    std::vector<std::size_t> toExit_;  // the jumps of the ifs that decline, to the epilogue
    std::vector<std::size_t> stepAt_;  // by step: where its code starts
    std::size_t epilogueAt_ = 0;
};

// The emitter of a translation: the one the owner keeps (tail), emptied, or a new one, which
// the owner keeps from then on where its buffer is not too large to keep (own holds it until
// then).
Emitter& emitterOf(CodeTail* tail, std::unique_ptr<Emitter>& own, std::size_t bytes) {
    if (tail != nullptr && tail->writer != nullptr) {
        Emitter& kept = static_cast<Emitter&>(*tail->writer);
        kept.restart();
        return kept;
    }
    own = std::make_unique<Emitter>(bytes);
    return *own;
}

// An owner keeps its emitter, and the buffer the assembler grew, where its last code is no
// larger than this: the code of a formula of a few hundred operations; a longer one's buffer
// goes with its translation.
constexpr std::size_t kKeptEmitterBytes = std::size_t{64} << 10;

void keepEmitter(CodeTail* tail, std::unique_ptr<Emitter>& own, const Emitter& used) {
    if (tail == nullptr) return;
    if (used.getSize() > kKeptEmitterBytes) {
        if (own == nullptr) tail->writer.reset();
    } else if (own != nullptr) {
        tail->writer = std::move(own);
    }
}

#endif  // TARVENIX_MACHINE_CODE

// Translates once per build; a plan that cannot be translated, or finds no space for its code,
// runs its steps one by one. The code is position-independent: it reaches the steps and the
// functions it calls at their absolute addresses, and its table of constants, which travels
// after it, relative to itself; so it may move (machineCodeMoved).
bool NumericPlan::translate() const {
#if TARVENIX_MACHINE_CODE
    // The code reaches every field of the steps and operands at a 32-bit offset from the first
    // step, which a plan's storage below this size ensures.
    constexpr std::size_t kLargestStorage = std::size_t{1} << 30;
    if (!kExecutableMemory || steps_ == nullptr || storageBytes_ > kLargestStorage) return false;
    // The code is called with the plan's entry and reads the plan at the same address.
    if (static_cast<const void*>(static_cast<const PlanEntry*>(this)) != this) return false;
    try {
        std::unique_ptr<Emitter> own;
        Emitter& out = emitterOf(codeTail_, own, Translator::bytesOf(*this));
        Translator translator(*this, out);
        const bool written = translator.write();
        auto code = written ? std::make_unique<MachineCode>(&machineCodeMoved, this) : nullptr;
        const bool placed = written && code->write(CodeSpace::shared(), codeTail_,
                                                   translator.code(), translator.size());
        keepEmitter(codeTail_, own, out);
        if (!placed) return false;
        machine_ = std::move(code);
    } catch (...) {
        return false;  // no memory for the translation: the steps run as they are
    }
    machineCode_ = reinterpret_cast<Runner>(machine_->entry());
    if (runner_ == stepRunner_) runner_ = machineCode_;
    stepRunner_ = machineCode_;
    return true;
#else
    return false;
#endif
}

void NumericPlan::machineCodeMoved(const void* plan, std::byte* entry) {
    const NumericPlan& moved = *static_cast<const NumericPlan*>(plan);
    const Runner code = reinterpret_cast<Runner>(entry);
    if (moved.runner_ == moved.machineCode_) moved.runner_ = code;
    if (moved.stepRunner_ == moved.machineCode_) moved.stepRunner_ = code;
    moved.machineCode_ = code;
}

std::string NumericPlan::machineCodeListing() const {
#if TARVENIX_MACHINE_CODE
    if (machineCode_ == nullptr) return {};
    // The code is written again to find where each part starts; the bytes listed are those that
    // run.
    Emitter out(Translator::bytesOf(*this));
    Translator translator(*this, out);
    translator.write();
    return translator.listing(reinterpret_cast<const uint8_t*>(machineCode_));
#else
    return {};
#endif
}

void NumericPlan::dropMachineCode() {
    untilTranslated_ = 0;
    machine_.reset();
    machineCode_ = nullptr;
    if (stepsRunner_ == nullptr) return;
    if (runner_ == stepRunner_) runner_ = stepsRunner_;
    stepRunner_ = stepsRunner_;
}

}  // namespace tarvenix
