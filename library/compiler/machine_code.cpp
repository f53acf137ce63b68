// Machine code: a numeric plan's steps written out as x86-64 instructions (SSE2, the baseline of
// every such processor), one after another, so that a calculation runs them without a jump per
// step.
#include <algorithm>
#include <bit>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <memory>
#include <new>
#include <unordered_map>
#include <vector>

#include "compiler/executable_memory.h"
#include "compiler/numeric_plan.h"
#include "values/runtime_math.h"

#if defined(__GLIBC__)
#include <math.h>
#endif

namespace tarvenix {

namespace {

// The registers the code uses: xmm0 holds the last step's value (the steps' x), xmm1 and xmm2
// are scratch, xmm3 to xmm15 keep the values of recent steps for the steps that read them;
// rbx holds the steps, r12 the plan, rax an operand's place or a function.
using Xmm = uint8_t;
constexpr Xmm X0 = 0, X1 = 1, X2 = 2;
constexpr Xmm kFirstKept = 3, kRegisters = 16;
enum Base : uint8_t { Rax = 0, Rbx = 3 };

// The scalar operations, by their prefix and opcode after 0F.
struct Operation {
    uint8_t prefix;
    uint8_t opcode;
};
constexpr Operation kLoad{0xF2, 0x10};   // movsd xmm, m64
constexpr Operation kStore{0xF2, 0x11};  // movsd m64, xmm
constexpr Operation kAdd{0xF2, 0x58};
constexpr Operation kMultiply{0xF2, 0x59};
constexpr Operation kSubtract{0xF2, 0x5C};
constexpr Operation kDivide{0xF2, 0x5E};
constexpr Operation kRoot{0xF2, 0x51};
constexpr Operation kMax{0xF2, 0x5F};
constexpr Operation kCompare{0xF2, 0xC2};  // cmpsd, with a predicate byte
constexpr Operation kCopy{0x66, 0x28};     // movapd
constexpr Operation kAnd{0x66, 0x54};
constexpr Operation kAndNot{0x66, 0x55};
constexpr Operation kOr{0x66, 0x56};
constexpr Operation kXor{0x66, 0x57};
constexpr Operation kUnorderedCompare{0x66, 0x2E};  // ucomisd

// cmpsd predicates.
constexpr uint8_t kEqual = 0, kLess = 1, kLessEqual = 2, kNotEqual = 4, kNotLess = 5;

// Where an operand is read: a register that keeps an earlier step's value, a constant of the
// plan (which no calculation changes) in the code's own table, an earlier step's value field, or
// through a field of the step, which holds the place of an input (a binding changes it).
struct Place {
    enum Where : uint8_t { Register, Constant, StepValue, Field } where;
    Xmm reg = 0;
    std::size_t constant = 0;  // its entry in the table
    int32_t disp = 0;          // from rbx: the value, or the field
};

// The bytes of the code, in a growing buffer, followed by the table of constants, 16 bytes an
// entry for the packed operations; positions count from the block's start, where the code
// starts.
class Emitter {
public:
    // Entry 0 clears the sign, entry 1 is 1.0.
    static constexpr std::size_t kSignMask = 0, kOne = 1;
    Emitter() {
        constant(std::bit_cast<double>(uint64_t{0x7fffffffffffffff}));
        constant(1.0);
    }
    // The entry of a constant, one for each value (by its bits).
    std::size_t constant(double value) {
        uint64_t bits = std::bit_cast<uint64_t>(value);
        auto [found, added] = entries_.try_emplace(bits, table_.size());
        if (added) table_.push_back(bits);
        return found->second;
    }
    // The code with the table after it, each reference to an entry resolved.
    std::vector<uint8_t> finish() {
        std::vector<uint8_t> block = bytes_;
        block.resize((block.size() + 15) / 16 * 16);
        const std::size_t tableAt = block.size();
        for (uint64_t bits : table_) {
            for (int half = 0; half < 2; ++half) append(block, &bits, sizeof bits);
        }
        for (const Reference& r : references_) {
            put(block, r.at, static_cast<uint32_t>(tableAt + 16 * r.entry - r.end));
        }
        return block;
    }
    std::size_t position() const { return bytes_.size(); }
    void reserve(std::size_t bytes) { bytes_.reserve(bytes); }
    void raw(std::initializer_list<uint8_t> bytes) {
        for (uint8_t byte : bytes) bytes_.push_back(byte);
    }
    void u32(uint32_t value) { append(bytes_, &value, sizeof value); }
    void u64(uint64_t value) { append(bytes_, &value, sizeof value); }

    // op xmm, place; predicate for kCompare
    void operation(Operation op, Xmm reg, const Place& place, int predicate = -1) {
        switch (place.where) {
            case Place::Register: registers(op, reg, place.reg); break;
            case Place::Constant: table(op, reg, place.constant, predicate >= 0 ? 1 : 0); break;
            case Place::StepValue: memory(op, reg, Rbx, place.disp); break;
            case Place::Field:
                loadPlace(place.disp);
                memory(op, reg, Rax, 0);
                break;
        }
        if (predicate >= 0) raw({static_cast<uint8_t>(predicate)});
    }
    void registers(Operation op, Xmm reg, Xmm from, int predicate = -1) {
        if (op.opcode == kLoad.opcode) op = kCopy;  // a register is copied whole
        opcode(op, reg, from);
        raw({static_cast<uint8_t>(0xC0 | (reg & 7) << 3 | (from & 7))});
        if (predicate >= 0) raw({static_cast<uint8_t>(predicate)});
    }
    void memory(Operation op, Xmm reg, Base base, int32_t disp) {
        opcode(op, reg, 0);
        raw({static_cast<uint8_t>(0x80 | (reg & 7) << 3 | base)});
        u32(static_cast<uint32_t>(disp));
    }
    // op xmm, [rip + entry of the table]; trailing bytes of the instruction after it
    void table(Operation op, Xmm reg, std::size_t entry, std::size_t trailing = 0) {
        opcode(op, reg, 0);
        raw({static_cast<uint8_t>((reg & 7) << 3 | 5)});
        references_.push_back({position(), position() + 4 + trailing, entry});
        u32(0);
    }
    // mov rax, [rbx + disp]
    void loadPlace(int32_t disp) {
        raw({0x48, 0x8B, 0x83});
        u32(static_cast<uint32_t>(disp));
    }
    // mov rax, function; call rax
    void callAddress(const void* function) {
        raw({0x48, 0xB8});
        u64(reinterpret_cast<uint64_t>(function));
        callRax();
    }
    void callRax() { raw({0xFF, 0xD0}); }
    // jp to a place given later by resolve; returns the place of its displacement.
    std::size_t jumpIfUnordered() {
        raw({0x0F, 0x8A});
        std::size_t at = position();
        u32(0);
        return at;
    }
    void resolve(std::size_t at, std::size_t target) {
        put(bytes_, at, static_cast<uint32_t>(target - (at + 4)));
    }

private:
    // The prefix, a REX byte for registers 8 to 15, 0F and the opcode.
    void opcode(Operation op, Xmm reg, Xmm rm) {
        raw({op.prefix});
        if (reg >= 8 || rm >= 8) {
            raw({static_cast<uint8_t>(0x40 | (reg >= 8 ? 4 : 0) | (rm >= 8 ? 1 : 0))});
        }
        raw({0x0F, op.opcode});
    }
    static void append(std::vector<uint8_t>& to, const void* data, std::size_t size) {
        std::size_t at = to.size();
        to.resize(at + size);
        std::memcpy(to.data() + at, data, size);
    }
    static void put(std::vector<uint8_t>& to, std::size_t at, uint32_t value) {
        std::memcpy(to.data() + at, &value, sizeof value);
    }
    // A reference to an entry: its displacement at, counted from the instruction's end.
    struct Reference {
        std::size_t at;
        std::size_t end;
        std::size_t entry;
    };
    std::vector<uint8_t> bytes_;
    std::vector<uint64_t> table_;
    std::unordered_map<uint64_t, std::size_t> entries_;  // by the bits of a constant
    std::vector<Reference> references_;
};

}  // namespace

// Writes each step as the instructions that compute what its case of runSteps computes, in the
// same order of the same IEEE operations, so that every value is the same to the bit; the kinds
// that loop or call the C library's functions call their stepByCall. Every step's value is
// stored in its field, as the steps store it, for the calls that read it there.
class NumericPlan::Translator {
public:
    explicit Translator(const NumericPlan& plan)
        : plan_(plan), kept_(static_cast<std::size_t>(plan.stepCount_), 0) {
        out_.reserve(static_cast<std::size_t>(plan.stepCount_ + plan.operandCount_) * kBytesPerStep);
    }

    // False where a step has no translation.
    bool write() {
        prologue();
        for (int32_t i = 0; i < plan_.stepCount_; ++i) {
            index_ = i;
            const Step& step = plan_.steps_[i];
            if (step.kind == Kind::End || step.kind == Kind::EndOnLast) {
                step_ = &step;
                if (step.kind == Kind::End) load(X0, a());
                break;
            }
            step_ = &step;
            if (!inline_(step) && !call(step)) return false;
            out_.memory(kStore, X0, Rbx, valueOf(i));
            keep(i);
        }
        for (std::size_t jump : exits_) out_.resolve(jump, out_.position());
        epilogue();
        return !unprepared_;
    }
    std::vector<uint8_t> code() { return out_.finish(); }

private:
    int32_t at() const { return index_ * static_cast<int32_t>(sizeof(Step)); }
    static int32_t valueOf(int32_t i) {
        return i * static_cast<int32_t>(sizeof(Step)) + static_cast<int32_t>(offsetof(Step, value));
    }
    // Where an operand is read, given the field of a step or an operand that holds its place.
    Place placeOf(const double* const& field) const {
        const auto* steps = reinterpret_cast<const std::byte*>(plan_.steps_);
        const auto* p = reinterpret_cast<const std::byte*>(field);
        const std::size_t stepBytes = static_cast<std::size_t>(index_) * sizeof(Step);
        if (p >= steps && p < steps + stepBytes &&
            static_cast<std::size_t>(p - steps) % sizeof(Step) == offsetof(Step, value)) {
            int32_t j = static_cast<int32_t>(static_cast<std::size_t>(p - steps) / sizeof(Step));
            Xmm reg = kept_[static_cast<std::size_t>(j)];
            if (reg != 0) return {Place::Register, reg};
            return {Place::StepValue, 0, 0, valueOf(j)};
        }
        const auto* constants = reinterpret_cast<const std::byte*>(plan_.values_);
        if (p >= constants && p < steps) return {Place::Constant, 0, out_.constant(*field)};
        const auto* at = reinterpret_cast<const std::byte*>(&field);
        return {Place::Field, 0, 0, static_cast<int32_t>(at - steps)};
    }
    Place a() const { return placeOf(step_->a); }
    Place b() const { return placeOf(step_->b); }
    Place c() const { return placeOf(step_->c); }
    Place operand(int32_t i) const { return placeOf(step_->operands[i].value); }
    Place constant(double value) const { return {Place::Constant, 0, out_.constant(value)}; }
    void load(Xmm reg, const Place& place) { out_.operation(kLoad, reg, place); }
    void with(Operation op, Xmm reg, const Place& place) { out_.operation(op, reg, place); }
    void reg(Operation op, Xmm to, Xmm from) { out_.registers(op, to, from); }
    void zero(Xmm r) { reg(kXor, r, r); }
    // The value of step i kept in the next register, which the step it kept before loses.
    void keep(int32_t i) {
        Xmm r = next_;
        next_ = next_ + 1 < kRegisters ? next_ + 1 : kFirstKept;
        if (holder_[r] >= 0) kept_[static_cast<std::size_t>(holder_[r])] = 0;
        holder_[r] = i;
        kept_[static_cast<std::size_t>(i)] = r;
        reg(kCopy, r, X0);
    }
    // Every call goes through these: the prologue of a plan that callsOut found none in has not
    // kept the runner's arguments nor aligned the stack, so a call there fails the translation.
    void callAddress(const void* function) {
        unprepared_ |= !calls_;
        out_.callAddress(function);
    }
    void callRax() {
        unprepared_ |= !calls_;
        out_.callRax();
    }
    // A call keeps none of the registers.
    void forgetRegisters() {
        for (int32_t& step : holder_) {
            if (step >= 0) kept_[static_cast<std::size_t>(step)] = 0;
            step = -1;
        }
    }

    // The code is the plan's runner: rdi the plan, rsi the output, edx the id, rcx otherwise.
    // A plan without calls keeps them where they are and needs rbx alone; one with calls keeps
    // them on the stack and the plan in r12, and five pushes leave the stack aligned for the
    // calls.
    void prologue() {
        calls_ = callsOut();
        out_.raw({0x53});  // push rbx
        if (calls_) {
            out_.raw({0x41, 0x54, 0x56, 0x52, 0x51});  // push r12, rsi, rdx, rcx
            out_.raw({0x49, 0x89, 0xFC});              // mov r12, rdi
        }
        out_.raw({0x48, 0xBB});  // mov rbx, the steps
        out_.u64(reinterpret_cast<uint64_t>(plan_.steps_));
        zero(X0);
    }
    // deliver: the result into the output (when not null) and 0, or for a NaN what otherwise
    // gives, called last.
    void epilogue() {
        if (calls_) out_.raw({0x59, 0x5A, 0x5E, 0x41, 0x5C});  // pop rcx, rdx, rsi, r12
        out_.raw({0x5B});                          // pop rbx
        out_.raw({0x66, 0x0F, 0x2E, 0xC0});        // ucomisd xmm0, xmm0
        out_.raw({0x7A, 0x0C});                    // jp declined
        out_.raw({0x48, 0x85, 0xF6, 0x74, 0x04});  // test rsi, rsi; je +4
        out_.raw({0xF2, 0x0F, 0x11, 0x06});        // movsd [rsi], xmm0
        out_.raw({0x31, 0xC0, 0xC3});              // xor eax, eax; ret
        out_.raw({0x89, 0xD7, 0xFF, 0xE1});        // declined: mov edi, edx; jmp rcx
    }
    // Whether any step is written as a call.
    bool callsOut() const {
        for (int32_t i = 0; i < plan_.stepCount_; ++i) {
            switch (plan_.steps_[i].kind) {
                case Kind::Pow: case Kind::Mod: case Kind::Log: case Kind::LogBase:
                case Kind::Function: case Kind::FunctionA: case Kind::SinCos: case Kind::CosSin:
                case Kind::Comp: case Kind::CompBinary: case Kind::If: case Kind::IfFlagged:
                case Kind::IfElseFlagged: case Kind::CopyFlagged:
                    return true;
                default: break;
            }
        }
        return false;
    }

    // x := 0 + first
    void fromZero(Operation op, const Place& first) {
        zero(X0);
        with(op, X0, first);
    }
    // A comparison's truth as 1.0 or 0.0.
    void truthOne(Xmm r) { out_.table(kAnd, r, Emitter::kOne); }
    // xmm := mask of truthOf(value), 0 < value
    void truthMask(Xmm r, const Place& value) {
        zero(r);
        out_.operation(kCompare, r, value, kLess);
    }
    // x *= the factor of operand i, which no calculation changes.
    void timesFactor(Xmm r, int32_t i) { with(kMultiply, r, constant(step_->operands[i].factor)); }
    // x := xmm1, where a step's value is worked out beside x.
    void takeX1() { reg(kCopy, X0, X1); }

    // The kinds the code computes itself; false for the others.
    bool inline_(const Step& step) {
        switch (step.kind) {
            case Kind::Add1: fromZero(kAdd, a()); return true;
            case Kind::Negate: fromZero(kSubtract, a()); return true;
            case Kind::NegateA: zero(X1); reg(kSubtract, X1, X0); takeX1(); return true;
            case Kind::AddPP: fromZero(kAdd, a()); with(kAdd, X0, b()); return true;
            case Kind::AddPM: fromZero(kAdd, a()); with(kSubtract, X0, b()); return true;
            case Kind::AddMP: fromZero(kSubtract, a()); with(kAdd, X0, b()); return true;
            case Kind::AddMM: fromZero(kSubtract, a()); with(kSubtract, X0, b()); return true;
            case Kind::Sum3: return sumOfThree(kAdd);
            case Kind::SumMinus: return sumOfThree(kSubtract);
            case Kind::Sum3C: return sumAndX(kAdd);
            case Kind::SumMinusC: return sumAndX(kSubtract);
            case Kind::Plus: load(X0, a()); with(kAdd, X0, b()); return true;
            case Kind::Minus: load(X0, a()); with(kSubtract, X0, b()); return true;
            case Kind::Multiply: load(X0, b()); with(kMultiply, X0, a()); return true;
            case Kind::Divide: load(X0, a()); with(kDivide, X0, b()); return true;
            case Kind::AddPPA: return zeroPlusX(kAdd);
            case Kind::AddPMA: return zeroPlusX(kSubtract);
            case Kind::PlusA: with(kAdd, X0, b()); return true;
            case Kind::MinusA: with(kSubtract, X0, b()); return true;
            case Kind::MultiplyA: with(kMultiply, X0, b()); return true;
            case Kind::DivideA: with(kDivide, X0, b()); return true;
            case Kind::AddPPB: return aThenX(kAdd, true);
            case Kind::AddPMB: return aThenX(kSubtract, true);
            case Kind::PlusB: with(kAdd, X0, a()); return true;
            case Kind::MinusB: return aThenX(kSubtract, false);
            case Kind::MultiplyB: with(kMultiply, X0, a()); return true;
            case Kind::DivideB: return aThenX(kDivide, false);
            case Kind::Scale: load(X0, a()); timesFactor(X0, 1); return true;
            case Kind::ScaleA: timesFactor(X0, 1); return true;
            case Kind::Add: return foldAdd();
            case Kind::Add3: return foldAdd();
            case Kind::Mult: return foldMult();
            case Kind::Mult3: return foldMult();
            case Kind::Max: return foldExtreme(true);
            case Kind::Min: return foldExtreme(false);
            case Kind::And: return foldTruth(kAnd);
            case Kind::Or: return foldTruth(kOr);
            case Kind::Square: load(X0, a()); reg(kMultiply, X0, X0); return true;
            case Kind::Sqrt: load(X0, a()); reg(kRoot, X0, X0); return true;
            case Kind::SqrtA: reg(kRoot, X0, X0); return true;
            case Kind::Abs: load(X0, a()); out_.table(kAnd, X0, Emitter::kSignMask); return true;
            case Kind::AbsA: out_.table(kAnd, X0, Emitter::kSignMask); return true;
            case Kind::Pow: return smallPower();
            case Kind::SinCos: return sineAndCosine(true);
            case Kind::CosSin: return sineAndCosine(false);
            case Kind::Function: load(X0, a()); return callFunction();
            case Kind::FunctionA: return callFunction();
            case Kind::Held: out_.memory(kLoad, X0, Rbx, valueOf(index_)); return true;
            case Kind::Less: return comparison(a(), b(), kLess);
            case Kind::LessEqual: return comparison(a(), b(), kLessEqual);
            case Kind::Greater: return comparison(b(), a(), kLess);
            case Kind::GreaterEqual: return comparison(b(), a(), kLessEqual);
            case Kind::Equal: return comparison(a(), b(), kEqual);
            case Kind::NotEqual: return comparison(a(), b(), kNotEqual);
            case Kind::Not:
                zero(X0);
                out_.operation(kCompare, X0, a(), kNotLess);
                truthOne(X0);
                return true;
            case Kind::And2: return truthOfTwo(kAnd, false);
            case Kind::Or2: return truthOfTwo(kOr, false);
            case Kind::And2B: return truthOfTwo(kAnd, true);
            case Kind::Or2B: return truthOfTwo(kOr, true);
            case Kind::IfElse: return chooseByMask();
            case Kind::Max2: load(X0, b()); with(kMax, X0, a()); return true;
            case Kind::Min2: return smallerOfTwo();
            case Kind::MultiplyAdd:
                load(X0, b());
                with(kMultiply, X0, a());
                with(kAdd, X0, c());
                return true;
            case Kind::Hypot: return rootOfSquares(false);
            case Kind::Hypot3: return rootOfSquares(true);
            case Kind::Copy: load(X0, a()); return true;
            default: return false;
        }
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
        out_.operation(kCompare, X0, second, predicate);
        truthOne(X0);
        return true;
    }
    // truthOf(a) op truthOf(b), or truthOf(a) op truthOf(x)
    bool truthOfTwo(Operation op, bool withX) {
        truthMask(X2, a());
        zero(X1);
        if (withX) {
            out_.registers(kCompare, X1, X0, kLess);
        } else {
            out_.operation(kCompare, X1, b(), kLess);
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
        reg(kCopy, X1, X0);
        out_.registers(kCompare, X1, X2, kLessEqual);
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
    // A square or a cube: runtimePow calls runtimeSmallPower for these, which the code calls
    // at once; other powers call stepByCall.
    bool smallPower() {
#if defined(__MINGW32__)
        return false;
#else
        Place exponent = b();
        if (!kPowerFromProducts || exponent.where != Place::Constant) return false;
        if (*step_->b != 2.0 && *step_->b != 3.0) return false;
        load(X0, a());
        load(X1, exponent);
        callAddress(reinterpret_cast<const void*>(&runtimeSmallPower));
        forgetRegisters();
        return true;
#endif
    }
    // sincos of a into this step's value and its partner's, as the plan pairs them only where
    // sincos gives what sin and cos give; sine first for SinCos, cosine first for CosSin.
    bool sineAndCosine(bool sineFirst) {
#if defined(__GLIBC__)
        int32_t partner = static_cast<int32_t>(step_->partner - plan_.steps_);
        int32_t sine = sineFirst ? valueOf(index_) : valueOf(partner);
        int32_t cosine = sineFirst ? valueOf(partner) : valueOf(index_);
        load(X0, a());
        out_.raw({0x48, 0x8D, 0xBB});  // lea rdi, [rbx + the sine's value]
        out_.u32(static_cast<uint32_t>(sine));
        out_.raw({0x48, 0x8D, 0xB3});  // lea rsi, [rbx + the cosine's value]
        out_.u32(static_cast<uint32_t>(cosine));
        void (*both)(double, double*, double*) = &::sincos;
        callAddress(reinterpret_cast<const void*>(both));
        forgetRegisters();
        out_.memory(kLoad, X0, Rbx, valueOf(index_));
        return true;
#else
        (void)sineFirst;
        return false;
#endif
    }
    // x := function(x), the step's own function
    bool callFunction() {
        out_.loadPlace(at() + static_cast<int32_t>(offsetof(Step, function)));
        callRax();
        forgetRegisters();
        return true;
    }
    // x := stepByCall(step, x, plan); an if that declines ends the code with its NaN.
    bool call(const Step& step) {
        StepCall function = stepCall(step.kind);
        if (function == nullptr) return false;
        out_.raw({0x48, 0x8D, 0xBB});  // lea rdi, [rbx + the step]
        out_.u32(static_cast<uint32_t>(at()));
        out_.raw({0x4C, 0x89, 0xE6});  // mov rsi, r12
        callAddress(reinterpret_cast<const void*>(function));
        forgetRegisters();
        if (step.kind == Kind::If || step.kind == Kind::IfFlagged) {
            reg(kUnorderedCompare, X0, X0);
            exits_.push_back(out_.jumpIfUnordered());
        }
        return true;
    }

    // About what a step or an operand takes, so that the code's buffer grows once at most.
    static constexpr std::size_t kBytesPerStep = 32;

    const NumericPlan& plan_;
    mutable Emitter out_;
    int32_t index_ = 0;             // the step being written
    const Step* step_ = nullptr;
    std::vector<Xmm> kept_;         // by step: the register that keeps its value, or 0
    int32_t holder_[kRegisters] = {-1, -1, -1, -1, -1, -1, -1, -1,
                                   -1, -1, -1, -1, -1, -1, -1, -1};  // by register: its step
    Xmm next_ = kFirstKept;
    bool calls_ = false;              // some step is a call
    bool unprepared_ = false;         // a call was written where calls_ is false
    std::vector<std::size_t> exits_;  // the jumps to the end
};

// Translates once per build; a plan that cannot be translated runs its steps one by one.
bool NumericPlan::translate() const {
    // The code reaches every field of the steps and operands at a 32-bit offset from the first
    // step, which a plan's storage below this size ensures.
    constexpr std::size_t kLargestStorage = std::size_t{1} << 30;
    if (!kExecutableMemory || steps_ == nullptr || storageBytes_ > kLargestStorage) return false;
    try {
        Translator translator(*this);
        if (!translator.write()) return false;
        const std::vector<uint8_t> bytes = translator.code();
        auto block = std::make_unique<ExecutableMemory>(bytes.size());
        if (block->data() == nullptr) return false;
        std::memcpy(block->data(), bytes.data(), bytes.size());
        if (!block->seal()) return false;
        machine_ = std::move(block);
    } catch (...) {
        return false;  // no memory for the translation: the steps run as they are
    }
    machineCode_ = reinterpret_cast<Runner>(machine_->data());
    stepsRunner_ = stepRunner_;
    if (runner_ == stepRunner_) runner_ = machineCode_;
    stepRunner_ = machineCode_;
    return true;
}

void NumericPlan::dropMachineCode() {
    untilTranslated_ = 0;
    if (machineCode_ == nullptr) return;
    if (runner_ == machineCode_) runner_ = stepsRunner_;
    stepRunner_ = stepsRunner_;
    machineCode_ = nullptr;
    machine_.reset();
}

}  // namespace tarvenix
