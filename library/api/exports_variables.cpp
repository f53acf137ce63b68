// Exports of the variables of a slot: table size, look-up by name and id, set and read; of both
// interfaces.
#include "api/engine.h"
#include "api/own_engine.h"
#include "tarvenix.h"

using namespace tarvenix;

namespace {

// The register of variable var of slot id, or a code: -2 or -3.
struct VariableLookup {
    int32_t code = FC_OK;
    ExprSlot* slot = nullptr;
    const NamedValue* record = nullptr;
    Datum* reg = nullptr;
};

VariableLookup lookUp(Engine& e, int32_t id, int32_t var) {
    VariableLookup found;
    found.slot = e.slotAt(id);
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
TARVENIX_OUT_OF_LINE int32_t setVariable(Engine& e, int32_t id, int32_t var, Set set) {
    ExprSlot* slot = e.slotAt(id);
    Datum* reg = slot != nullptr ? inputRegister(*slot, var) : nullptr;
    if (reg == nullptr) {
        VariableLookup found = lookUp(e, id, var);
        if (found.code != FC_OK) return found.code;
        slot = found.slot;
        reg = found.reg;
    }
    if (slot->hasBindings()) unbindVariable(*slot, var);  // a set ends a binding
    set(*reg);
    if (slot->plan != nullptr) slot->plan->inputsChanged();
    return FC_OK;
}

// The numeric setters go through the plan of a slot that has one: it sets the register and the
// plan's own copy of the input together. Every other case takes the general road, setSlowly.
template <typename T, typename Set>
TARVENIX_OUT_OF_LINE int32_t setSlowly(Engine* e, int32_t id, int32_t var, T value, Set set) {
    if (e == nullptr) return FC_NO_ENGINE;
    return setVariable(*e, id, var, [&set, value](Datum& reg) { set(reg, value); });
}

// The general road of the FC_ number setters, apart so that the fast road does not look at the
// engine before it needs to.
template <typename T, typename Set>
TARVENIX_OUT_OF_LINE int32_t setInProcess(int32_t id, int32_t var, T value, Set set) {
    return setSlowly(engine, id, var, value, set);
}

// The setters and readers as types of their own, so that each road is made for its one.
struct SetReal {
    void operator()(Datum& reg, double x) const { reg.setReal(x); }
};
struct SetInteger {
    void operator()(Datum& reg, int32_t n) const { reg.setInteger(n); }
};

// Stores the variable's value as convert reads it, also when it is empty (then 0): -7 then.
template <typename T, typename Convert>
int32_t readVariable(Engine& e, int32_t id, int32_t var, T* output, Convert convert) {
    VariableLookup found = lookUp(e, id, var);
    if (found.code != FC_OK) return found.code;
    refreshBindings(*found.slot);
    store(output, convert(*found.reg));
    return found.reg->isEmpty() ? FC_VALUE_EMPTY : FC_OK;
}

// The general road of the engine interface's number setters, apart so that the fast road needs
// no frame.
template <typename T, typename Set>
TARVENIX_OUT_OF_LINE int32_t setOnOwnSlowly(TVX_Engine* e, int32_t id, int32_t var, T value,
                                            Set set) {
    return onOwnEngine(e, [=](Engine& own) { return setSlowly(&own, id, var, value, set); });
}

// The number setters of the engine interface try the plan before they open the engine, as the
// FC_ setters do.
template <auto ThroughPlan, typename T, typename Set>
int32_t setOnOwn(TVX_Engine* e, int32_t id, int32_t var, T value, Set set) {
    int32_t code = TVX_OK;
    Engine* fast = engineForFastRoad(e, code);
    if (fast == nullptr) [[unlikely]]
        return code;
    const PlanEntry* plan = fast->quickPlanAt(id);
    if (plan != nullptr && (plan->*ThroughPlan)(var, value)) [[likely]]
        return FC_OK;
    return setOnOwnSlowly(e, id, var, value, set);
}

struct RealOf {
    double operator()(const Datum& reg) const { return reg.asReal(); }
};
struct IntegerOf {
    int32_t operator()(const Datum& reg) const { return reg.asInteger(); }
};

int32_t getTableSize(Engine& e, int32_t id) {
    ExprSlot* slot = e.slotAt(id);
    if (slot == nullptr) return FC_BAD_EXPR_ID;
    return slot->variables.count();
}

int32_t getVarId(Engine& e, int32_t id, const char* name) {
    ExprSlot* slot = e.slotAt(id);
    if (slot == nullptr) return FC_BAD_EXPR_ID;
    int32_t var = slot->variables.find(name != nullptr ? name : "");
    return var >= 0 ? var : FC_UNKNOWN_VAR;
}

int32_t getVarName(Engine& e, int32_t id, int32_t var, const char** name) {
    VariableLookup found = lookUp(e, id, var);
    if (found.code != FC_OK) return found.code;
    store(name, found.record->name.isNull() ? kNoText : found.record->name.text());
    return FC_OK;
}

// Borrowed: the host keeps the text in place.
int32_t setVarString(Engine& e, int32_t id, int32_t var, const char* value) {
    return setVariable(e, id, var, [value](Datum& reg) { reg.setText(value); });
}

int32_t getVarString(Engine& e, int32_t id, int32_t var, const char** value) {
    VariableLookup found = lookUp(e, id, var);
    if (found.code != FC_OK) return found.code;
    refreshBindings(*found.slot);
    if (found.reg->isEmpty()) {
        store(value, kNoText);
        return FC_VALUE_EMPTY;
    }
    try {
        Datum copy(*found.reg);
        e.buffer.reset();
        e.buffer.appendText(copy.asText());
    } catch (...) {
        store(value, kNoText);
        return FC_VALUE_EMPTY;  // out of memory: no text can be handed out
    }
    store(value, e.buffer.text());
    return FC_OK;
}

}  // namespace

extern "C" {

FC_API int32_t FC_CALL FC_GetTableSize(int32_t id) {
    if (engine == nullptr) return FC_NO_ENGINE;
    return getTableSize(*engine, id);
}

FC_API int32_t FC_CALL FC_GetVarID(int32_t id, const char* name) {
    if (engine == nullptr) return FC_NO_ENGINE;
    return getVarId(*engine, id, name);
}

FC_API int32_t FC_CALL FC_GetVarName(int32_t id, int32_t var, const char** name) {
    if (engine == nullptr) return FC_NO_ENGINE;
    return getVarName(*engine, id, var, name);
}

// An entry whose setters are open means there is an engine.
FC_API int32_t FC_CALL FC_SetVarNumber(int32_t id, int32_t var, double value) {
    if (quickEntryReaches(id) && quickEntryAt(id).setReal(var, value)) return FC_OK;
    return setInProcess(id, var, value, SetReal{});
}

FC_API int32_t FC_CALL FC_SetVarInteger(int32_t id, int32_t var, int32_t value) {
    if (quickEntryReaches(id) && quickEntryAt(id).setInteger(var, value)) return FC_OK;
    return setInProcess(id, var, value, SetInteger{});
}

FC_API int32_t FC_CALL FC_SetVarString(int32_t id, int32_t var, const char* value) {
    if (engine == nullptr) return FC_NO_ENGINE;
    return setVarString(*engine, id, var, value);
}

FC_API int32_t FC_CALL FC_GetVarNumber(int32_t id, int32_t var, double* value) {
    if (engine == nullptr) return FC_NO_ENGINE;
    return readVariable(*engine, id, var, value, RealOf{});
}

FC_API int32_t FC_CALL FC_GetVarInteger(int32_t id, int32_t var, int32_t* value) {
    if (engine == nullptr) return FC_NO_ENGINE;
    return readVariable(*engine, id, var, value, IntegerOf{});
}

FC_API int32_t FC_CALL FC_GetVarString(int32_t id, int32_t var, const char** value) {
    if (engine == nullptr) return FC_NO_ENGINE;
    return getVarString(*engine, id, var, value);
}

TVX_API int32_t FC_CALL TVX_GetTableSize(TVX_Engine* e, int32_t id) {
    return onOwnEngine(e, [id](Engine& own) { return getTableSize(own, id); });
}

TVX_API int32_t FC_CALL TVX_GetVarID(TVX_Engine* e, int32_t id, const char* name) {
    return onOwnEngine(e, [id, name](Engine& own) { return getVarId(own, id, name); });
}

TVX_API int32_t FC_CALL TVX_GetVarName(TVX_Engine* e, int32_t id, int32_t var, const char** name) {
    return onOwnEngine(e, [=](Engine& own) { return getVarName(own, id, var, name); });
}

// The plan's setter frees nothing (it declines a register that owns a text), so it needs no call
// to open.
TVX_API int32_t FC_CALL TVX_SetVarNumber(TVX_Engine* e, int32_t id, int32_t var, double value) {
    return setOnOwn<&PlanEntry::setReal>(e, id, var, value, SetReal{});
}

TVX_API int32_t FC_CALL TVX_SetVarInteger(TVX_Engine* e, int32_t id, int32_t var, int32_t value) {
    return setOnOwn<&PlanEntry::setInteger>(e, id, var, value, SetInteger{});
}

TVX_API int32_t FC_CALL TVX_SetVarString(TVX_Engine* e, int32_t id, int32_t var,
                                         const char* value) {
    return onOwnEngine(e, [=](Engine& own) { return setVarString(own, id, var, value); });
}

TVX_API int32_t FC_CALL TVX_GetVarNumber(TVX_Engine* e, int32_t id, int32_t var, double* value) {
    return onOwnEngine(e, [=](Engine& own) { return readVariable(own, id, var, value, RealOf{}); });
}

TVX_API int32_t FC_CALL TVX_GetVarInteger(TVX_Engine* e, int32_t id, int32_t var, int32_t* value) {
    return onOwnEngine(e,
                       [=](Engine& own) { return readVariable(own, id, var, value, IntegerOf{}); });
}

TVX_API int32_t FC_CALL TVX_GetVarString(TVX_Engine* e, int32_t id, int32_t var,
                                         const char** value) {
    return onOwnEngine(e, [=](Engine& own) { return getVarString(own, id, var, value); });
}

}  // extern "C"

namespace tarvenix {

int32_t setVarNumber(Engine& e, int32_t id, int32_t var, double value) {
    NumericPlan* plan = e.quickPlanAt(id);
    if (plan != nullptr && plan->setReal(var, value)) return FC_OK;
    return setSlowly(&e, id, var, value, SetReal{});
}

}  // namespace tarvenix
