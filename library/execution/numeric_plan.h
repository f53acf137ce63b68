// Numeric plan: the calls of a purely numeric slot as steps over plain reals, which give a number
// result without the registers whenever every input variable holds a number.
#pragma once

#include <bit>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <limits>
#include <memory>
#include <string>
#include <vector>

#include "execution/plan_step.h"
#include "values/counters.h"
#include "values/datum.h"

namespace tarvenix {

struct ExprSlot;
class BulkPlan;
class CodeTail;
class MachineCode;

// A variable that reads a place of the host at every calculation: its variable record and the
// place.
struct Binding {
    int32_t var;
    const double* where;
};

// The room a plan is built in, with the marks of the registers, before its parts are copied
// into a block of their own of the size they took: the builder's bounds on the steps and
// operands of a call are several times what a formula takes. An engine keeps one for all its
// compiles, so that a compile allocates none.
class PlanScratch {
  public:
    // At least bytes of room, aligned for any part of a plan; may throw std::bad_alloc, and then
    // holds what it held.
    std::byte* room(std::size_t bytes) {
        used_ = bytes;
        if (bytes > bytes_) {
            block_.reset(new std::byte[bytes]);
            bytes_ = bytes;
        }
        return block_.get();
    }
    // After a build: a block larger than kKeptBytes of which the build used less than one part
    // in kIdleShare goes, so that one long formula does not hold it for every shorter one after.
    void trim() {
        if (bytes_ > kKeptBytes && bytes_ / kIdleShare > used_) {
            block_.reset();
            bytes_ = 0;
        }
        used_ = 0;
    }
    // A formula of a few thousand characters takes less than this; the share is the compile
    // workspace's for its tokens.
    static constexpr std::size_t kKeptBytes = std::size_t{64} << 10;
    static constexpr std::size_t kIdleShare = 8;

  private:
    std::unique_ptr<std::byte[]> block_;
    std::size_t bytes_ = 0;
    std::size_t used_ = 0;  // by the build under way
};

// What the calculation and setter exports reach by id: the runner of a slot's calculation, which
// stores its result itself, and the inputs the number setters write. A numeric plan is one; an
// id without a plan may have one whose runner takes the general road (settable never).
class PlanEntry {
  public:
    using Input = PlanInput;
    // Every runner ends in storing the result into the output (when not null) and 0, or in the
    // road that calculates what it declined, given the entry and the output alone, so that the
    // export that called it needs no frame.
    using Runner = int32_t (*)(const PlanEntry& entry, double* output);

    constexpr PlanEntry(Runner runner, int32_t id) : runner_(runner), id_(id) {}
    PlanEntry(const PlanEntry&) = delete;
    PlanEntry& operator=(const PlanEntry&) = delete;

    // Calculates into output as the runner does.
    int32_t calculateInto(double* output) const { return runner_(*this, output); }
    // The id of the slot the entry serves.
    int32_t id() const { return id_; }
    // Whether runner is the entry's runner now.
    bool runsWith(Runner runner) const { return runner_ == runner; }

    // Sets variable var (an index of the slot's variable records) in its register and in the
    // plan; false, having changed nothing, for an index the slot does not have and while the
    // setters are closed, which the general road serves.
    bool setReal(int32_t var, double value) const { return setNumber(var, value); }
    bool setInteger(int32_t var, int32_t value) const { return setNumber(var, value); }

  protected:
    // The setters' common road: the register takes the number, and the plan keeps it as a real.
    // While the setters are open every input register holds a number (the calculation that
    // opened them has read each as one, and any other change closes them), so no text is freed.
    template <typename T>
    bool setNumber(int32_t var, T value) const {
        if (!settable(var)) return false;
        Input& input = inputs_[static_cast<uint32_t>(var)];
        input.reg->replaceNumber(value);
        input.value = value;
        return true;
    }
    // Whether the setters may write the input of variable record var.
    bool settable(int32_t var) const { return static_cast<uint32_t>(var) < settableCount_; }

    // The fields the exports read come first: the runner, the open setters and the inputs.
    mutable Runner runner_;
    // The setters are open, settableCount_ being the count of variables, only while no input
    // register owns a text: a change of an input other than by a setter closes them (0), and a
    // calculation that has read every input as a number opens them again.
    mutable uint32_t settableCount_ = 0;
    int32_t id_;
    Input* inputs_ = nullptr;  // by variable record
};

// The meanings of the kinds whose plans of one step the calculation exports compute where they
// stand (NumericPlan::calculateHere): their steps compute the same, from here.
inline double plusOf(double a, double b) {
    return a + b;
}
inline double multiplyAddOf(double a, double b, double c) {
    return (b * a) + c;
}

// A slot qualifies when every call is one of the numeric operators or functions, each reading
// only numeric constants, input variables and results of earlier calls, and no call writes
// anything but its temporary (so no assignment). Every step computes exactly what its built-in
// computes, in the same order with the same math functions, so the real it gives is the real the
// pseudocode's result reads as, to the bit. An integer result (a comparison, a logical operator,
// a chosen integer) is carried as its exact real.
//
// A NaN result is the pseudocode's to the bit too, payload and sign, wherever no operation of
// the steps may meet two NaNs of different bits: one NaN operand comes out as it is (made quiet),
// a NaN made of numbers is the processor's default one, and a function gives what it gives for
// its arguments. Which of two NaNs an addition or a product gives depends on how the compiler
// ordered its operands, which may differ between a built-in and its step (or the machine code,
// or the vector lanes); so a plan where two values that may be NaN meet in one step of
// arithmetic leaves its NaN results to the pseudocode (see nanResults_). Comparisons, truths,
// choices and max/min copy or decide by rules that do not look at a NaN's bits; subtraction and
// division take the NaN of their left operand on every road, the order being fixed.
//
// The plan keeps its own copy of each input as a real. The number setters write it together with
// the register; any other change of an input register has to call inputsChanged, after which
// the next calculation reads every input from its register again.
class NumericPlan : public PlanEntry {
  public:
    using Kind = StepKind;
    using Step = PlanStep;
    using Operand = PlanOperand;

    // Makes this the plan of a compiled slot, built in scratch and then kept in a block of the
    // size it takes, the block of its last build when that is large enough and not more than
    // twice the size needed; false when the slot does not qualify, the plan then unusable until
    // it is built again.
    bool build(ExprSlot& slot, PlanScratch& scratch);
    // The pages that the plan's machine code shares with the code of the other plans of its owner
    // (an engine, which outlives them), or null for pages of its own; and the calculations of a
    // build before its machine code is written, 0 for never, -1 for the process-wide setting
    // (setCalculationsBeforeMachineCode), read by the next build.
    void setMachineCode(CodeTail* tail, int32_t calculationsBefore) {
        codeTail_ = tail;
        calculationsBefore_ = calculationsBefore;
    }

    NumericPlan();
    NumericPlan(const NumericPlan&) = delete;  // the steps point into the plan's own block
    NumericPlan& operator=(const NumericPlan&) = delete;
    ~NumericPlan();

    // The same steps over blocks of points, made on the first request after a build and kept
    // until the next; null when there is no memory for it or the plan is not built.
    const BulkPlan* bulkPlan() const;

    // Closes the setters too, as the register may now own a text: the next calculation that
    // finds every input a number opens them again.
    void inputsChanged() {
        runner_ = &reloadAndRun;
        settableCount_ = 0;
    }

    // Variable var (an index of the variable records) reads the host's place where from now on,
    // or its copy again when where is null; boundCount variables are bound after this one call.
    // The steps read a bound variable at its place, where they read the plan's copy of an input
    // otherwise. While one is bound, the setters stay closed, so that a setter of a bound
    // variable takes the general road, which ends its binding. Costs as many stores as the steps
    // have reads of var, however many others are bound. A plan must have been made ready for
    // bindings first.
    void bind(uint32_t var, const double* where, uint32_t boundCount);
    // Finds, once per build, every place of the steps that reads an input, by variable; may
    // throw, and then leaves the plan as it was.
    void prepareBindings();

    // The result as asReal reads it, NaN results included, or kNoNumber, having changed nothing
    // outside the plan, when the pseudocode has to run: an input variable holds no number, the
    // result would be empty (an if without a default that found no true condition) or it is a
    // NaN the plan cannot vouch for. The plan reads the registers it was built over, which live
    // as long as it does.
    double calculate() const {
        double& result = probeResult;
        result = kNoNumber;
        runner_(*this, &result);
        return result;
    }
    // "Run the pseudocode": a quiet NaN of a payload of its own, told from a NaN result by its
    // bits (isNoNumber). A result that has these very bits (a host's input carried through)
    // takes the pseudocode's road too, which gives the same bits: slower, never wrong. NaNs of
    // other bits need no second look, so a NaN result costs what a number does.
    static constexpr uint64_t kNoNumberBits = 0x7FFCDEC11ED00000u;
    static constexpr double kNoNumber = std::bit_cast<double>(kNoNumberBits);
    static bool isNoNumber(double x) {
        return std::isnan(x) && std::bit_cast<uint64_t>(x) == kNoNumberBits;
    }

    // What calculateInto gives where the plan declines, having stored nothing: the result of
    // otherwise(owner, id, output), the road of the plan's engine (owner) for slot id. Its
    // runners call it last, so that a caller with nothing to do after the plan needs no frame
    // of its own. Until it is set the plan declines with 1.
    using Otherwise = int32_t (*)(void* owner, int32_t id, double* output);
    void setDecline(void* owner, Otherwise otherwise, int32_t id) {
        owner_ = owner;
        otherwise_ = otherwise;
        id_ = id;
    }
    // The road where a runner of the plan declines, with the plan and the output: otherwise, or 1
    // for calculate; a runner itself, which the machine code jumps to.
    static int32_t declined(const PlanEntry& entry, double* output);

    // calculateInto, for the exports: a plan of one step of the commonest kinds, while its runner
    // is that step's own with the NaN results vouched for, is computed here, so that the export
    // reaches its result without a jump through the runner (a direct branch costs the processor
    // less than an indirect one); every other entry runs its runner.
    static int32_t calculateHere(const PlanEntry& entry, double* output) {
        if (entry.runsWith(&runOne<Kind::Plus, true>)) [[unlikely]]
            return calculateAlone<Kind::Plus>(entry, output);
        if (entry.runsWith(&runOne<Kind::MultiplyAdd, true>)) [[unlikely]]
            return calculateAlone<Kind::MultiplyAdd>(entry, output);
        return entry.calculateInto(output);
    }

    // How many calculations of a plan of several steps run its steps one by one before they are
    // written out as machine code, where the processor and the system allow it (0: never). A
    // process-wide setting, which the tests change to reach both roads; 1000 by default, so that
    // a formula calculated a few times pays no translation.
    static void setCalculationsBeforeMachineCode(int32_t count);
    // Gives back the space of the plan's machine code, which then runs its steps one by one: for
    // a plan that no slot uses until its next build.
    void dropMachineCode();
    // Whether the calculations now run the plan's machine code.
    bool runsMachineCode() const { return machineCode_ != nullptr; }
    // Where that code is (0 without), for the tests of where code goes.
    std::uintptr_t machineCodeAddress() const {
        return reinterpret_cast<std::uintptr_t>(machineCode_);
    }
    // What the machine code holds, for the tests: the calling convention and size, then the
    // bytes of the prologue, of each step after its index and kind, of the epilogue and of the
    // table of constants, a line each; empty while the steps run one by one.
    std::string machineCodeListing() const;

    // The register of each variable record, by index of the records, which a build that
    // qualified has checked.
    uint32_t inputCount() const { return variableCount_; }
    Datum* inputRegister(uint32_t var) const { return inputs_[var].reg; }

    // What the roads read of a built plan: the steps, ending in one of kind End or EndOnLast;
    // the count of its operands; the inputs by variable record; the numeric constants the steps
    // read, each once, whose part of the block comes right before the steps; the slot's
    // registers, which the flagged kinds copy from; the size of the block.
    const Step* steps() const { return steps_; }
    int32_t stepCount() const { return stepCount_; }
    int32_t operandCount() const { return operandCount_; }
    const Input* inputs() const { return inputs_; }
    const double* constants() const { return values_; }
    Datum* registers() const { return registers_; }
    std::size_t storageBytes() const { return storageBytes_; }
    // Whether the calculations give the plan's NaN results (see nanResults_).
    bool nanResults() const { return nanResults_; }

  private:
    class Builder;

    // Where calculate's runner stores: a declined calculation into it ends with 1, leaving
    // kNoNumber there, rather than in the engine's road.
    static inline constinit thread_local double probeResult TARVENIX_FAST_TLS = 0.0;

    // Every runner ends in deliver with the result, or in declined. A NaN result is delivered as
    // any number is where the plan vouches for its bits.
    static int32_t deliver(const NumericPlan& plan, double result, double* output) {
        return deliverResult(plan.nanResults_, result, output, plan);
    }
    static int32_t deliverResult(bool nanResults, double result, double* output,
                                 const NumericPlan& plan) {
        if (!nanResults && std::isnan(result)) [[unlikely]]
            return declined(plan, output);
        if (output != nullptr) *output = result;
        return 0;
    }
    // Whether no step of the plan may meet two NaNs of different bits, by its operands: inputs
    // and results of steps may be NaN, but those of comparisons and truths; constants only
    // where infinite (inf-inf, 0*inf) or NaN.
    bool nanResultsExact() const;
    bool mayBeNaN(const double* value) const;
    static int32_t reloadAndRun(const PlanEntry& entry, double* output);

    // The steps, with or without the kinds that call a function: a plan of the others runs in a
    // leaf function. stepsRunner gives the one for a plan with or without such steps, and
    // countingRunner the same after counting the calculation towards the machine code.
    template <bool CallsOut>
    static int32_t runSteps(const PlanEntry& entry, double* output);
    template <bool CallsOut>
    static int32_t countSteps(const PlanEntry& entry, double* output);
    static Runner stepsRunner(bool callsOut);
    static Runner countingRunner(bool callsOut);
    // The setting of setCalculationsBeforeMachineCode.
    static int32_t calculationsBeforeMachineCode();
    // A plan of one step of a kind that runs alone (StepAlone::One) that gives the result runs
    // without dispatch; singleRunner gives its runner, or null for the other kinds. Where the
    // plan vouches for its NaN results (nanResults), the runner delivers every result unlooked.
    template <Kind K, bool NaNResults>
    static int32_t runOne(const PlanEntry& entry, double* output);
    // What runOne of those kinds gives with its NaN results vouched for.
    template <Kind K>
    static int32_t calculateAlone(const PlanEntry& entry, double* output) {
        const Step& step = *static_cast<const NumericPlan&>(entry).steps_;
        if (output == nullptr) return 0;
        if constexpr (K == Kind::Plus) {
            *output = plusOf(*step.a, *step.b);
        } else {
            static_assert(K == Kind::MultiplyAdd, "a kind that calculateHere computes");
            *output = multiplyAddOf(*step.a, *step.b, *step.c);
        }
        return 0;
    }
    static Runner singleRunner(Kind kind, bool nanResults);
    template <bool NaNResults>
    static Runner singleRunnerOf(Kind kind);

    // The calculation at the count of the setting writes the steps out as machine code, which
    // it and every later calculation then run; where they cannot be, the steps run without
    // counting from then on.
    int32_t translateAndRun(double* output) const;
    bool translate() const;  // in machine_code.cpp
    // The machine code's new entry, where it moved while another plan of the owner wrote its own.
    static void machineCodeMoved(const void* plan, std::byte* entry);

    // The fields a calculation reads come first, after the entry's. The runner is reloadAndRun
    // while an input may have changed other than through the setters, else stepRunner_:
    // countSteps while the calculations count towards the machine code, then runSteps or its
    // machine code; runOne for a plan of one arithmetic step
    mutable Runner stepRunner_ = nullptr;
    uint32_t variableCount_ = 0;
    Datum* registers_ = nullptr;  // the slot's, by number: the flagged kinds copy from them
    Step* steps_ = nullptr;       // ending in one of kind End or EndOnLast

    // One block holds the values, steps, operands and inputs, each part as long as the build
    // found it, so that pointers into it stay valid; a build allocates a block only when the
    // one it has does not serve.
    std::unique_ptr<std::byte[]> storage_;
    std::size_t storageBytes_ = 0;
    double* values_ = nullptr;  // the numeric constants, by register number while building
    Operand* operands_ = nullptr;
    int32_t stepCount_ = 0;
    int32_t operandCount_ = 0;
    bool built_ = false;  // the last build qualified
    // Every NaN result of the steps is the pseudocode's to the bit (nanResultsExact): the
    // calculations deliver it; otherwise they leave it to the pseudocode.
    bool nanResults_ = false;
    // The fields of the steps and operands that read an input, those of variable var from
    // of[var] to of[var + 1]: each points at the input's copy, or at the host's place while the
    // variable is bound (places[var], else null). Made by prepareBindings, for the few plans
    // whose variables are bound.
    struct InputReads {
        std::vector<const double**> fields;
        std::vector<uint32_t> of;
        std::vector<const double*> places;
    };
    std::unique_ptr<InputReads> reads_;
    bool readsFound_ = false;  // the reads are made for this build
    uint32_t boundCount_ = 0;
    // Points the reads of var at where, or at its copy when where is null.
    void pointReads(uint32_t var, const double* where) const;
    mutable std::unique_ptr<BulkPlan> bulk_;
    // The machine code of this build, once written (the step runner while there is one), and the
    // calculations before it is; the code of the slots of one engine shares its pages (tail).
    mutable std::unique_ptr<MachineCode> machine_;
    mutable Runner machineCode_ = nullptr;
    mutable Runner stepsRunner_ = nullptr;  // the steps without counting: runSteps or runOne
    mutable int32_t untilTranslated_ = 0;
    CodeTail* codeTail_ = nullptr;
    int32_t calculationsBefore_ = -1;
    // The road of a declined calculation (setDecline).
    void* owner_ = nullptr;
    Otherwise otherwise_ = nullptr;
};

// The runners calculateHere compares with, made in numeric_plan.cpp.
extern template int32_t NumericPlan::runOne<StepKind::Plus, true>(const PlanEntry&, double*);
extern template int32_t NumericPlan::runOne<StepKind::MultiplyAdd, true>(const PlanEntry&, double*);

}  // namespace tarvenix
