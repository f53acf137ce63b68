// Compiled expression: an expression slot, its registers and pseudocode, and the executor.
#pragma once

#include <cstdint>
#include <memory>
#include <new>
#include <vector>

#include "builtins/builtin.h"
#include "execution/numeric_plan.h"
#include "values/datum.h"
#include "values/dyn_array.h"
#include "values/messages.h"
#include "values/named_value.h"
#include "values/shared_string.h"
#include "values/text_buffer.h"

namespace tarvenix {

// One numbered expression slot of the engine; constructed in place, never copied.
struct ExprSlot {
    String source;
    int32_t registerCount = 0;
    int32_t pseudocodeLength = 0;  // in words
    Datum* registers = nullptr;
    // Call nodes one after the other: callee, next node, result register, argument registers,
    // null. The final node has a null callee and next, and names the result register.
    CodeWord* pseudocode = nullptr;
    DynArray<NamedValue> variables{20};  // name and register number of each input variable
    // The numeric plan of a purely numeric formula, made after a successful compile; null for
    // any other. It goes with the compiled form.
    NumericPlan* plan = nullptr;
    // The plan of an earlier compile, or a plan object whose build did not qualify, kept across
    // a compile of the slot so that the next plan is built into it; not in use.
    NumericPlan* sparePlan = nullptr;
    // The register of each variable record, by variable id, made with the plan so that setting
    // an input is a bounds check and a store; empty while the slot is not compiled. Its storage
    // is kept across compiles of the slot.
    std::vector<Datum*> inputRegisters;
    // The variables bound to places of the host, at most one binding per variable, in no order;
    // they go with the compiled form, and every compile ends them. By variable id, the index of
    // its binding in the list, or kUnbound; as long as the input registers once a variable of
    // this compiled form has been bound, else shorter, and then kUnbound beyond its end. The
    // index makes binding and ending a binding a constant cost. Made on the first binding of the
    // slot, which few slots have, and kept with its storage across compiles.
    struct Bindings {
        std::vector<Binding> list;
        std::vector<int32_t> index;
    };
    std::unique_ptr<Bindings> bindings;
    static constexpr int32_t kUnbound = -1;

    ExprSlot() = default;
    ExprSlot(const ExprSlot&) = delete;
    ExprSlot& operator=(const ExprSlot&) = delete;
    ~ExprSlot() { clearCompiled(); }

    bool compiled() const { return registers != nullptr && pseudocode != nullptr; }
    bool hasBindings() const { return bindings != nullptr && !bindings->list.empty(); }
    // Drops the registers, the pseudocode, every variable record and the plans; the source stays.
    void clearCompiled();
};

// The block of a slot's registers and pseudocode between clearing the slot and laying out its
// next compiled form: raw storage that holds no Datum, freed unless the new form takes it.
struct CompiledBlock {
    void* block = nullptr;  // the block as allocated, its size before the registers
    CompiledBlock() = default;
    CompiledBlock(const CompiledBlock&) = delete;
    CompiledBlock& operator=(const CompiledBlock&) = delete;
    ~CompiledBlock() { ::operator delete(block); }
};

// Clears the slot as clearCompiled does, but hands its block to kept (which holds none yet)
// instead of freeing it; clearCompiled is this with a block that goes at once.
void releaseCompiled(ExprSlot& slot, CompiledBlock& kept);

// Gives a cleared slot its registers (default values) and room for its pseudocode in one
// block, which the slot's clearCompiled frees; the kept block serves when it is large enough
// and not much larger, else it goes. Defined beside clearCompiled.
void allocateCompiled(ExprSlot& slot, int32_t registerCount, int32_t pseudocodeLength,
                      CompiledBlock& kept);

// Runs the slot's pseudocode into result (a fresh empty value), its built-ins served by the
// context of the slot's engine; the last message is emptied first and set to the message of an
// error result. A text result is a copy of the final register's text, or with borrowText that
// text itself, valid only until the register changes: for a caller that reads the result at once
// and discards it.
void execute(ExprSlot& slot, CallContext& context, Datum& result, String& lastMessage,
             bool borrowText = false);

// The executor for a caller that wants the result as a real: through the slot's numeric plan,
// when the slot has one and its inputs are numbers; NumericPlan::kNoNumber, having changed
// nothing, when the pseudocode has to run instead (see NumericPlan::calculate). The caller empties
// the last message, as every calculation does. Inline: it is all of a calculation but the plan's
// steps. The plan goes with the compiled form, so a slot with one is compiled.
inline double calculateNumber(ExprSlot& slot) {
    return slot.plan != nullptr ? slot.plan->calculate() : NumericPlan::kNoNumber;
}

// Writes the register of every bound variable from its place, before a road that reads the
// registers.
inline void refreshBindings(ExprSlot& slot) {
    if (slot.bindings == nullptr) return;
    for (const Binding& binding : slot.bindings->list) {
        slot.inputRegisters[static_cast<std::size_t>(binding.var)]->setReal(*binding.where);
    }
}

// Binds variable var (a valid index of the slot's input registers) to where, or ends its binding
// when where is null; false, having changed nothing, without memory for it. A binding ended so
// reads its place a last time, and the variable keeps that value on every road, whatever the
// host called last. A constant cost, however many variables are bound.
bool bindVariable(ExprSlot& slot, int32_t var, const double* where);

// Ends the binding of variable var, if it has one, without reading its place: for a setter or a
// bulk column, which give the variable its value. A constant cost.
void unbindVariable(ExprSlot& slot, int32_t var);

// Ends every binding of the slot, each variable keeping the value its place holds now: for a
// compile that kept the compiled form (a syntax error), after which the host may free the places.
// A compile that replaces or clears the compiled form ends them with it, reading nothing.
void endBindings(ExprSlot& slot);

// Makes the numeric plan of a slot just compiled, when the slot qualifies, and its table of input
// registers; without memory for either the slot simply has none, and the slower roads serve. The
// plan is built in scratch, and its machine code shares the pages of codeTail, both its engine's;
// the code is written after calculationsBefore calculations (see NumericPlan::setMachineCode).
void preparePlan(ExprSlot& slot, CodeTail& codeTail, PlanScratch& scratch,
                 int32_t calculationsBefore);

// The number of a register of the slot, as listings name it.
inline int32_t numberOf(const ExprSlot& slot, const Datum* reg) {
    return static_cast<int32_t>(reg - slot.registers);
}

}  // namespace tarvenix
