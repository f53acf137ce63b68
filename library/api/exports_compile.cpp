// Exports of the main road: compile, calculate as number, integer or text, and list; of both
// interfaces.
#include <cmath>
#include <memory>

#include "api/bulk_calculation.h"
#include "api/engine.h"
#include "api/own_engine.h"
#include "compiler/compile_driver.h"
#include "compiler/listing.h"
#include "tarvenix.h"
#include "values/messages.h"

using namespace tarvenix;

namespace {

// Runs the slot into result with its bindings read, noting the kind of the message it leaves.
void run(Engine& e, ExprSlot& slot, Datum& result, bool borrowText) {
    refreshBindings(slot);
    execute(slot, e.context, result, e.lastMessage, borrowText);
    e.messageKind = result.isError() ? kindOfMessage(result.message()) : TVX_MSG_NONE;
    e.syncFastRoad();
}

// Runs slot id into result; -2 when there is no such slot, else 0. A text result borrows the
// final register's characters: each caller has read it before anything can change that register.
int32_t calculate(Engine& e, int32_t id, Datum& result) {
    ExprSlot* slot = e.slotAt(id);
    if (slot == nullptr) return FC_BAD_EXPR_ID;
    run(e, *slot, result, true);
    return FC_OK;
}

template <typename T>
void store(T* output, T value) {
    if (output != nullptr) *output = value;
}

// Empties the last message, as a calculation does.
void emptyLastMessage(Engine& e) {
    if (!e.lastMessage.isNull()) e.lastMessage.release();
    e.syncFastRoad();
}

// The general road of calculateAs: the plan of a slot not in the quick tables unless quickly tried
// already, then the pseudocode.
template <typename T, typename FromReal, typename Convert>
TARVENIX_OUT_OF_LINE int32_t calculateSlowly(Engine& e, int32_t id, T* output, FromReal fromReal,
                                             Convert convert, bool planTried) {
    ExprSlot* slot = e.slotAt(id);
    if (slot != nullptr && !planTried) {
        double number = calculateNumber(*slot);
        if (!NumericPlan::isNoNumber(number)) {
            emptyLastMessage(e);
            store(output, fromReal(number));
            return FC_OK;
        }
    }
    Datum result;
    int32_t code = calculate(e, id, result);
    if (code != FC_OK) return code;
    store(output, convert(result));
    return result.isEmpty() ? FC_RESULT_EMPTY : FC_OK;
}

// Calculates slot id and stores the result read by convert. A slot with a numeric plan gives its
// real without the registers while its inputs are numbers; that real converts as a real result
// does (fromReal). Every road that calculates empties the last message first; the fast road is
// taken while it is empty already, so that nothing waits in a register across the plan's steps
// but the id and the output.
template <typename T, typename FromReal, typename Convert>
int32_t calculateAs(Engine& e, NumericPlan* plan, int32_t id, T* output, FromReal fromReal,
                    Convert convert) {
    if (plan == nullptr || !e.lastMessage.isNull()) {
        return calculateSlowly(e, id, output, fromReal, convert, false);
    }
    double number = plan->calculate();
    if (NumericPlan::isNoNumber(number)) {
        return calculateSlowly(e, id, output, fromReal, convert, true);
    }
    store(output, fromReal(number));
    return FC_OK;
}

// The conversions: a real result as it is, any other as asReal or asInteger reads it.
double realOfReal(double x) {
    return x;
}
double realOfDatum(const Datum& d) {
    return d.asReal();
}
int32_t integerOfDatum(const Datum& d) {
    return d.asInteger();
}

// FC_CalcNumber without a plan in the quick tables, apart so that the fast road does not look
// at the engine before it needs to.
TARVENIX_OUT_OF_LINE int32_t calculateNumberInProcess(int32_t id, double* output) {
    if (engine == nullptr) return FC_NO_ENGINE;
    return calculateSlowly(*engine, id, output, realOfReal, realOfDatum, false);
}

int32_t compile(Engine& e, int32_t id, const char* source) {
    if (id < 0 || id > FC_MAX_EXPR_ID) return FC_BAD_EXPR_ID;
    DynArray<ExprSlot>& slots = e.slots;
    if (id >= slots.count()) {
        try {
            e.freeIds.reserve(id + 1);
            slots.grow(id + 1 - slots.count());
        } catch (...) {
            return FC_BAD_EXPR_ID;  // the table could not grow; nothing changed
        }
    }
    ExprSlot& slot = slots.at(id);
    // A failed compile keeps the compiled form with its plan, or clears both.
    e.notePlan(id, nullptr);
    const char* message = compileFormula(slot, source != nullptr ? source : "", e.registry,
                                         e.lastMessage, &e.messagePlace);
    e.syncFastRoad();
    // Every compile ends the bindings: with the compiled form it replaced or cleared, or else
    // here, where the places are read a last time before the host may free them.
    endBindings(slot);
    bool compiled = message[0] == '\0';
    e.messagePlaced = !compiled;
    e.messageKind = compiled ? TVX_MSG_NONE : e.messagePlace.kind;
    e.hint.clear();
    e.hintMade = false;
    if (compiled) preparePlan(slot, e.codeTail, e.planScratch, e.machineCodeAfter);
    e.notePlan(id, slot.plan);
    e.freeIds.setCompiled(id, slot.compiled());
    return compiled ? FC_OK : FC_COMPILE_FAILED;
}

int32_t calcString(Engine& e, int32_t id, const char** value) {
    Datum result;
    int32_t code = calculate(e, id, result);
    if (code != FC_OK) return code;
    if (result.isEmpty()) {
        store(value, kNoText);
        return FC_RESULT_EMPTY;
    }
    try {
        // The reset must not take the result's characters along: a text that lies in the buffer
        // (a host may have lent it to a variable) is copied out first.
        if (result.type() == Text && e.buffer.contains(result.textPointer())) {
            result.assignDeep(result);
            if (result.isError()) {  // a copy the engine's budget refuses
                e.lastMessage.set(result.message());
                e.syncFastRoad();
                store(value, kNoText);
                return FC_RESULT_EMPTY;
            }
        }
        e.buffer.reset();
        e.buffer.appendText(result.asText());
    } catch (...) {
        store(value, kNoText);
        return FC_RESULT_EMPTY;  // out of memory: no text can be handed out
    }
    store(value, e.buffer.text());
    return FC_OK;
}

int32_t getListing(Engine& e, int32_t id, const char** text) {
    ExprSlot* slot = e.slotAt(id);
    if (slot == nullptr) return FC_BAD_EXPR_ID;
    const char* produced = kNoText;
    try {
        produced = listing(*slot, e.buffer, e.registry);
    } catch (...) {
        produced = kNoText;
    }
    store(text, produced);
    return FC_OK;
}

// Calculates slot id into the engine's lent result, the result's text copied, so that it stays
// as it is whatever the slot does next.
int32_t calcValue(Engine& e, int32_t id, const TVX_Value** value) {
    ExprSlot* slot = e.slotAt(id);
    if (slot == nullptr) return FC_BAD_EXPR_ID;
    try {
        if (e.lentResult == nullptr) e.lentResult = std::make_unique<LentResult>();
    } catch (...) {
        return TVX_NO_MEMORY;
    }
    LentResult& lent = *e.lentResult;
    lent.datum.clear();
    lent.view.text.release();
    lent.view.datum = &lent.datum;
    lent.view.engine = &e;
    run(e, *slot, lent.datum, false);
    store(value, static_cast<const TVX_Value*>(&lent.view));
    return lent.datum.isEmpty() ? TVX_RESULT_EMPTY : TVX_OK;
}

TARVENIX_OUT_OF_LINE int32_t calcNumberOnOwn(TVX_Engine* e, int32_t id, double* value) {
    return onOwnEngine(e, [id, value](Engine& own) { return calcNumber(own, id, value); });
}

// FC_CalcNumber after its plan declined. The plan gives 0 for a result it stored.
static_assert(FC_OK == 0);
int32_t calculateDeclinedInProcess(void*, int32_t id, double* output) {
    return calculateSlowly(*engine, id, output, realOfReal, realOfDatum, true);
}

// TVX_CalcNumber after its plan declined: the plan ran only while the engine was not busy.
int32_t calculateDeclinedOnOwn(void* owner, int32_t id, double* output) {
    return onOwnCore(*static_cast<Engine*>(owner), [id, output](Engine& own) {
        own.messagePlaced = false;
        return calculateSlowly(own, id, output, realOfReal, realOfDatum, true);
    });
}

}  // namespace

extern "C" {

FC_API int32_t FC_CALL FC_Compile(int32_t id, const char* source) {
    if (engine == nullptr) return FC_NO_ENGINE;
    return compile(*engine, id, source);
}

// The plan's runner is the last call of the fast road, and stores the plan's result itself; a
// plan is found only while the last message is empty.
FC_API int32_t FC_CALL FC_CalcNumber(int32_t id, double* value) {
    if (quickCalcReaches(id)) [[likely]]
        return quickEntryAt(id).calculateInto(value);
    return calculateNumberInProcess(id, value);
}

FC_API int32_t FC_CALL FC_CalcInteger(int32_t id, int32_t* value) {
    if (engine == nullptr) return FC_NO_ENGINE;
    return calculateAs(*engine, quickPlanAt(id), id, value, Datum::integerOfReal, integerOfDatum);
}

FC_API int32_t FC_CALL FC_CalcString(int32_t id, const char** value) {
    if (engine == nullptr) return FC_NO_ENGINE;
    return calcString(*engine, id, value);
}

FC_API int32_t FC_CALL FC_GetPseudocodeListing(int32_t id, const char** text) {
    if (engine == nullptr) return FC_NO_ENGINE;
    return getListing(*engine, id, text);
}

TVX_API int32_t FC_CALL TVX_Compile(TVX_Engine* e, int32_t id, const char* source) {
    return onOwnEngine(e, [id, source](Engine& own) { return compile(own, id, source); });
}

// A calculation replaces the last message, so a compile message's place goes. The plan's road
// is tried before the engine is opened, and finds a plan only while the last message is empty
// (then there is no place) and the engine is not busy. The plan's runner is the last call of
// that road, and hands a declined calculation to the engine's road out of line, so that the fast
// one needs no frame.
TVX_API int32_t FC_CALL TVX_CalcNumber(TVX_Engine* e, int32_t id, double* value) {
    if (e == nullptr) [[unlikely]]
        return TVX_NO_ENGINE;
    if (NumericPlan* plan = e->core.fastPlanAt(id)) [[likely]]
        return NumericPlan::calculateHere(*plan, value);
    return calcNumberOnOwn(e, id, value);
}

TVX_API int32_t FC_CALL TVX_CalcInteger(TVX_Engine* e, int32_t id, int32_t* value) {
    return onOwnEngine(e, [id, value](Engine& own) {
        own.messagePlaced = false;
        return calculateAs(own, own.quickPlanAt(id), id, value, Datum::integerOfReal,
                           integerOfDatum);
    });
}

TVX_API int32_t FC_CALL TVX_CalcString(TVX_Engine* e, int32_t id, const char** value) {
    return onOwnEngine(e, [id, value](Engine& own) {
        own.messagePlaced = false;
        return calcString(own, id, value);
    });
}

TVX_API int32_t FC_CALL TVX_CalcValue(TVX_Engine* e, int32_t id, const TVX_Value** value) {
    return onOwnEngine(e, [id, value](Engine& own) {
        own.messagePlaced = false;
        return calcValue(own, id, value);
    });
}

TVX_API int32_t FC_CALL TVX_GetPseudocodeListing(TVX_Engine* e, int32_t id, const char** text) {
    return onOwnEngine(e, [id, text](Engine& own) { return getListing(own, id, text); });
}

TVX_API int32_t FC_CALL TVX_GetErrorPosition(TVX_Engine* e, int32_t* offset, int32_t* length) {
    return onOwnEngine(e, [offset, length](Engine& own) {
        bool placed = own.messagePlaced && !own.lastMessage.isNull();
        store(offset, placed ? own.messagePlace.offset : 0);
        store(length, placed ? own.messagePlace.length : 0);
        return placed ? TVX_OK : TVX_NOT_AN_ERROR;
    });
}

}  // extern "C"

namespace tarvenix {

// The id is the entry's place among the vacant ones.
int32_t VacantEntry::calculateVacant(const PlanEntry& entry, double* output) {
    auto id = static_cast<int32_t>(static_cast<const VacantEntry*>(&entry) - vacantEntries);
    return calculateNumberInProcess(id, output);
}

NumericPlan::Otherwise Engine::declineRoad() const {
    return processWide() ? &calculateDeclinedInProcess : &calculateDeclinedOnOwn;
}

// A calculation replaces the last message, so a compile message's place goes.
int32_t calcNumber(Engine& e, int32_t id, double* value) {
    e.messagePlaced = false;
    return calculateAs(e, e.quickPlanAt(id), id, value, realOfReal, realOfDatum);
}

}  // namespace tarvenix
