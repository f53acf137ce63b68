// Exports of the variables of a slot: table size, look-up by name and id, set and read.
#include "api/engine.h"
#include "tarvenix.h"

using namespace tarvenix;

namespace {

// The register of variable var of slot id, or a code: -1, -2 or -3.
struct VariableLookup {
    int32_t code = FC_OK;
    ExprSlot* slot = nullptr;
    const NamedValue* record = nullptr;
    Datum* reg = nullptr;
};

VariableLookup lookUp(int32_t id, int32_t var) {
    VariableLookup found;
    if (engine == nullptr) {
        found.code = FC_NO_ENGINE;
        return found;
    }
    found.slot = slotAt(id);
    if (found.slot == nullptr) {
        found.code = FC_BAD_EXPR_ID;
        return found;
    }
    DynArray<NamedValue>& variables = found.slot->variables;
    if (var < 0 || var >= variables.count()) {
        found.code = FC_BAD_VAR_ID;
        return found;
    }
    int32_t number = variables.at(var).value.asInteger();
    if (number < 0 || number >= found.slot->registerCount || found.slot->registers == nullptr) {
        found.code = FC_BAD_VAR_ID;
        return found;
    }
    found.record = &variables.at(var);
    found.reg = &found.slot->registers[number];
    return found;
}

// The slot of id, or null when there is no engine or no such slot.
ExprSlot* slotOf(int32_t id) { return engine != nullptr ? slotAt(id) : nullptr; }

// The register of variable var through the slot's table of input registers, or null where
// lookUp has to decide (also for every failure, whose code lookUp gives).
Datum* inputRegister(ExprSlot& slot, int32_t var) {
    if (var < 0) return nullptr;
    std::size_t k = static_cast<std::size_t>(var);
    return k < slot.inputRegisters.size() ? slot.inputRegisters[k] : nullptr;
}

template <typename T>
void store(T* output, T value) {
    if (output != nullptr) *output = value;
}

// Sets variable var of slot id: straight through the slot's input table when it knows the
// variable, else through the look-up with its codes. The numeric plan's copies of the inputs
// are not set here, so the plan has to read them again.
template <typename Set>
TARVENIX_OUT_OF_LINE int32_t setVariable(int32_t id, int32_t var, Set set) {
    ExprSlot* slot = slotOf(id);
    Datum* reg = slot != nullptr ? inputRegister(*slot, var) : nullptr;
    if (reg == nullptr) {
        VariableLookup found = lookUp(id, var);
        if (found.code != FC_OK) return found.code;
        slot = found.slot;
        reg = found.reg;
    }
    set(*reg);
    if (slot->plan != nullptr) slot->plan->inputsChanged();
    return FC_OK;
}

// The numeric setters go through the plan of a slot that has one: it sets the register and the
// plan's own copy of the input together. Every other case takes the general road.
template <typename T, typename SetThroughPlan, typename Set>
int32_t setNumber(int32_t id, int32_t var, T value, SetThroughPlan setThroughPlan, Set set) {
    NumericPlan* plan = quickPlanAt(id);
    if (plan != nullptr && setThroughPlan(*plan, var, value)) return FC_OK;
    return setVariable(id, var, [&set, value](Datum& reg) { set(reg, value); });
}

// Stores the variable's value as convert reads it, also when it is empty (then 0): -7 then.
template <typename T, typename Convert>
int32_t readVariable(int32_t id, int32_t var, T* output, Convert convert) {
    VariableLookup found = lookUp(id, var);
    if (found.code != FC_OK) return found.code;
    store(output, convert(*found.reg));
    return found.reg->isEmpty() ? FC_VALUE_EMPTY : FC_OK;
}

}  // namespace

extern "C" {

FC_API int32_t FC_CALL FC_GetTableSize(int32_t id) {
    if (engine == nullptr) return FC_NO_ENGINE;
    ExprSlot* slot = slotAt(id);
    if (slot == nullptr) return FC_BAD_EXPR_ID;
    return slot->variables.count();
}

FC_API int32_t FC_CALL FC_GetVarID(int32_t id, const char* name) {
    if (engine == nullptr) return FC_NO_ENGINE;
    ExprSlot* slot = slotAt(id);
    if (slot == nullptr) return FC_BAD_EXPR_ID;
    int32_t var = slot->variables.find(name != nullptr ? name : "");
    return var >= 0 ? var : FC_UNKNOWN_VAR;
}

FC_API int32_t FC_CALL FC_GetVarName(int32_t id, int32_t var, const char** name) {
    VariableLookup found = lookUp(id, var);
    if (found.code != FC_OK) return found.code;
    store(name, found.record->name.isNull() ? kNoText : found.record->name.text());
    return FC_OK;
}

FC_API int32_t FC_CALL FC_SetVarNumber(int32_t id, int32_t var, double value) {
    return setNumber(
        id, var, value, [](NumericPlan& plan, int32_t k, double x) { return plan.setReal(k, x); },
        [](Datum& reg, double x) { reg.setReal(x); });
}

FC_API int32_t FC_CALL FC_SetVarInteger(int32_t id, int32_t var, int32_t value) {
    return setNumber(
        id, var, value,
        [](NumericPlan& plan, int32_t k, int32_t n) { return plan.setInteger(k, n); },
        [](Datum& reg, int32_t n) { reg.setInteger(n); });
}

// Borrowed: the host keeps the text in place.
FC_API int32_t FC_CALL FC_SetVarString(int32_t id, int32_t var, const char* value) {
    return setVariable(id, var, [value](Datum& reg) { reg.setText(value); });
}

FC_API int32_t FC_CALL FC_GetVarNumber(int32_t id, int32_t var, double* value) {
    return readVariable(id, var, value, [](const Datum& reg) { return reg.asReal(); });
}

FC_API int32_t FC_CALL FC_GetVarInteger(int32_t id, int32_t var, int32_t* value) {
    return readVariable(id, var, value, [](const Datum& reg) { return reg.asInteger(); });
}

FC_API int32_t FC_CALL FC_GetVarString(int32_t id, int32_t var, const char** value) {
    VariableLookup found = lookUp(id, var);
    if (found.code != FC_OK) return found.code;
    if (found.reg->isEmpty()) {
        store(value, kNoText);
        return FC_VALUE_EMPTY;
    }
    try {
        Datum copy(*found.reg);
        engine->buffer.reset();
        engine->buffer.appendText(copy.asText());
    } catch (...) {
        store(value, kNoText);
        return FC_VALUE_EMPTY;  // out of memory: no text can be handed out
    }
    store(value, engine->buffer.text());
    return FC_OK;
}

}  // extern "C"
