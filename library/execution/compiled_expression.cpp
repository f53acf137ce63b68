// Compiled expression: an expression slot, its registers and pseudocode, and the executor.
#include "execution/compiled_expression.h"

#include <algorithm>
#include <cstddef>
#include <memory>
#include <new>
#include <string>
#include <utility>
#include <vector>

#include "builtins/engine_services.h"
#include "execution/numeric_plan.h"
#include "values/messages.h"

namespace tarvenix {

namespace {

// The hot loop: no look-up, no allocation but the copy of a text result when one is asked for.
void run(const ExprSlot& slot, CallContext& context, Datum& result, bool borrowText) {
    CallContext call = context;
    CodeWord* node = slot.pseudocode;
    while (Builtin callee = node[0].callback) {
        call.callee = callee;
        callee->call(node + 2, call);
        node = node[1].next;
    }
    const Datum& last = *node[2].reg;
    if (last.type() == Text && !borrowText) {
        result.assignDeep(last);
    } else {
        result.assign(last);
    }
}

// The block's size comes first, so that a slot compiled again knows whether its block serves;
// the header keeps the registers at the alignment the allocation has.
constexpr std::size_t kHeaderBytes = alignof(std::max_align_t);
static_assert(kHeaderBytes >= sizeof(std::size_t) && kHeaderBytes % alignof(Datum) == 0);

std::size_t& sizeOf(void* block) {
    return *static_cast<std::size_t*>(block);
}

// The slot's plan becomes its spare, without its machine code, unless it has one already.
void keepPlan(ExprSlot& slot) {
    if (slot.plan == nullptr) return;
    if (slot.sparePlan == nullptr) {
        slot.plan->dropMachineCode();
        slot.sparePlan = slot.plan;
    } else {
        delete slot.plan;
    }
    slot.plan = nullptr;
}

}  // namespace

void releaseCompiled(ExprSlot& slot, CompiledBlock& kept) {
    keepPlan(slot);
    slot.inputRegisters.clear();
    if (slot.bindings != nullptr) {
        slot.bindings->list.clear();
        slot.bindings->index.clear();
    }
    if (slot.registers != nullptr) {
        std::destroy_n(slot.registers, slot.registerCount);
        kept.block = reinterpret_cast<char*>(slot.registers) - kHeaderBytes;
    }
    slot.registers = nullptr;
    slot.pseudocode = nullptr;
    slot.registerCount = 0;
    slot.pseudocodeLength = 0;
    slot.variables.setSize(0);
}

// One block: its size, the registers, then the words of the pseudocode. A kept block more than
// twice the size needed goes, so that a slot does not hold the memory of a much longer formula.
void allocateCompiled(ExprSlot& slot, int32_t registerCount, int32_t pseudocodeLength,
                      CompiledBlock& kept) {
    static_assert(sizeof(Datum) % alignof(CodeWord) == 0, "the words follow the registers");
    std::size_t registerBytes = static_cast<std::size_t>(registerCount) * sizeof(Datum);
    std::size_t wordBytes = static_cast<std::size_t>(pseudocodeLength) * sizeof(CodeWord);
    std::size_t bytes = kHeaderBytes + registerBytes + wordBytes;
    void* block = kept.block;
    kept.block = nullptr;
    if (block != nullptr && (sizeOf(block) < bytes || sizeOf(block) / 2 > bytes)) {
        ::operator delete(block);
        block = nullptr;
    }
    if (block == nullptr) {
        block = ::operator new(bytes);
        sizeOf(block) = bytes;
    }
    slot.registers = reinterpret_cast<Datum*>(static_cast<char*>(block) + kHeaderBytes);
    std::uninitialized_default_construct_n(slot.registers, registerCount);
    slot.registerCount = registerCount;
    slot.pseudocode =
        reinterpret_cast<CodeWord*>(static_cast<char*>(block) + kHeaderBytes + registerBytes);
    slot.pseudocodeLength = pseudocodeLength;
}

void ExprSlot::clearCompiled() {
    CompiledBlock block;
    releaseCompiled(*this, block);
    delete sparePlan;
    sparePlan = nullptr;
}

void execute(ExprSlot& slot, CallContext& context, Datum& result, String& lastMessage,
             bool borrowText) {
    if (!lastMessage.isNull()) lastMessage.release();
    try {
        if (slot.compiled()) {
            run(slot, context, result, borrowText);
        } else {
            result.setError(kNotCompiled);
        }
    } catch (...) {
        result.setError(kRuntimeError);
    }
    if (result.isError()) lastMessage.set(result.message());
}

namespace {

// Only when every record names a register of the slot; otherwise the look-up by record decides.
void prepareInputRegisters(ExprSlot& slot) {
    slot.inputRegisters.clear();
    if (!slot.compiled()) return;
    int32_t count = slot.variables.count();
    slot.inputRegisters.reserve(static_cast<std::size_t>(count));
    for (int32_t k = 0; k < count; ++k) {
        int32_t number = slot.variables.at(k).value.asInteger();
        if (number < 0 || number >= slot.registerCount) {
            slot.inputRegisters.clear();
            return;
        }
        slot.inputRegisters.push_back(&slot.registers[number]);
    }
}

// The plan's inputs are the registers of the records, each within the slot.
void copyInputRegisters(ExprSlot& slot, const NumericPlan& plan) {
    slot.inputRegisters.clear();
    uint32_t count = plan.inputCount();
    slot.inputRegisters.reserve(count);
    for (uint32_t k = 0; k < count; ++k) slot.inputRegisters.push_back(plan.inputRegister(k));
}

}  // namespace

// The spare plan, or a new one, built for the slot; it stays the spare when the slot does not
// qualify.
void preparePlan(ExprSlot& slot, CodeTail& codeTail, PlanScratch& scratch,
                 int32_t calculationsBefore) {
    keepPlan(slot);
    NumericPlan* plan = slot.sparePlan;
    slot.sparePlan = nullptr;
    try {
        if (plan == nullptr) plan = new NumericPlan;
        plan->setMachineCode(&codeTail, calculationsBefore);
        if (plan->build(slot, scratch)) std::swap(slot.plan, plan);
    } catch (...) {
        slot.plan = nullptr;
    }
    scratch.trim();
    slot.sparePlan = plan;
    try {
        if (slot.plan != nullptr) {
            copyInputRegisters(slot, *slot.plan);
        } else {
            prepareInputRegisters(slot);
        }
    } catch (...) {
        slot.inputRegisters.clear();
    }
}

namespace {

// The binding at index at of the slot's list ends, its variable reading its place a last time
// with readLast; the last binding of the list takes its index.
void endBindingAt(ExprSlot& slot, int32_t at, bool readLast) {
    std::vector<Binding>& list = slot.bindings->list;
    std::vector<int32_t>& index = slot.bindings->index;
    Binding ended = list[static_cast<std::size_t>(at)];
    if (readLast) slot.inputRegisters[static_cast<std::size_t>(ended.var)]->setReal(*ended.where);
    list[static_cast<std::size_t>(at)] = list.back();
    index[static_cast<std::size_t>(list.back().var)] = at;
    list.pop_back();
    index[static_cast<std::size_t>(ended.var)] = ExprSlot::kUnbound;
    if (slot.plan != nullptr) {
        slot.plan->bind(static_cast<uint32_t>(ended.var), nullptr,
                        static_cast<uint32_t>(list.size()));
    }
}

// Room for one binding more, in the slot and in the plan; false, having changed nothing that
// reads differently, without memory for it. The list grows by doubling, so that many bindings
// cost a constant each.
bool makeRoomForBinding(ExprSlot& slot) {
    constexpr std::size_t kFirstBindings = 8;
    try {
        if (slot.bindings == nullptr) slot.bindings = std::make_unique<ExprSlot::Bindings>();
        std::vector<Binding>& list = slot.bindings->list;
        std::vector<int32_t>& index = slot.bindings->index;
        if (index.size() < slot.inputRegisters.size()) {
            index.resize(slot.inputRegisters.size(), ExprSlot::kUnbound);
        }
        if (list.size() == list.capacity()) {
            list.reserve(std::max(kFirstBindings, 2 * list.capacity()));
        }
        if (slot.plan != nullptr) slot.plan->prepareBindings();
    } catch (...) {
        return false;
    }
    return true;
}

// The index of variable var's binding in the slot's list, or kUnbound.
int32_t bindingOf(const ExprSlot& slot, int32_t var) {
    if (slot.bindings == nullptr) return ExprSlot::kUnbound;
    const std::vector<int32_t>& index = slot.bindings->index;
    std::size_t k = static_cast<std::size_t>(var);
    return k < index.size() ? index[k] : ExprSlot::kUnbound;
}

}  // namespace

bool bindVariable(ExprSlot& slot, int32_t var, const double* where) {
    std::size_t k = static_cast<std::size_t>(var);
    int32_t at = bindingOf(slot, var);
    if (where == nullptr) {
        if (at != ExprSlot::kUnbound) endBindingAt(slot, at, true);
        return true;
    }
    if (at == ExprSlot::kUnbound) {
        if (!makeRoomForBinding(slot)) return false;
        slot.bindings->index[k] = static_cast<int32_t>(slot.bindings->list.size());
        slot.bindings->list.push_back({var, where});
    } else {
        // The binding moves: the old place is not read again.
        slot.bindings->list[static_cast<std::size_t>(at)].where = where;
    }
    slot.inputRegisters[k]->setReal(*where);
    if (slot.plan != nullptr) {
        slot.plan->bind(static_cast<uint32_t>(var), where,
                        static_cast<uint32_t>(slot.bindings->list.size()));
    }
    return true;
}

void unbindVariable(ExprSlot& slot, int32_t var) {
    int32_t at = bindingOf(slot, var);
    if (at != ExprSlot::kUnbound) endBindingAt(slot, at, false);
}

void endBindings(ExprSlot& slot) {
    while (slot.hasBindings()) {
        endBindingAt(slot, static_cast<int32_t>(slot.bindings->list.size()) - 1, true);
    }
}

}  // namespace tarvenix
