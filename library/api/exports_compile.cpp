// Exports of the main road: compile, calculate as number, integer or text, and list.
#include <cmath>

#include "api/engine.h"
#include "compiler/compile_driver.h"
#include "tarvenix.h"

using namespace tarvenix;

namespace {

// Runs slot id into result; -1 or -2 when it cannot, else 0. A text result borrows the final
// register's characters: each caller has read it before anything can change that register.
int32_t calculate(int32_t id, Datum& result) {
    if (engine == nullptr) return FC_NO_ENGINE;
    ExprSlot* slot = slotAt(id);
    if (slot == nullptr) return FC_BAD_EXPR_ID;
    execute(*slot, result, engine->lastMessage, true);
    return FC_OK;
}

template <typename T>
void store(T* output, T value) {
    if (output != nullptr) *output = value;
}

// Empties the last message, as a calculation does.
void emptyLastMessage() {
    if (!engine->lastMessage.isNull()) engine->lastMessage.release();
}

// The general road of calculateAs: the plan of a slot not in the quick tables unless quickly tried
// already, then the pseudocode.
template <typename T, typename FromReal, typename Convert>
TARVENIX_OUT_OF_LINE int32_t calculateSlowly(int32_t id, T* output, FromReal fromReal,
                                             Convert convert, bool planTried) {
    ExprSlot* slot = engine != nullptr ? slotAt(id) : nullptr;
    if (slot != nullptr && !planTried) {
        double number = calculateNumber(*slot);
        if (!std::isnan(number)) {
            emptyLastMessage();
            store(output, fromReal(number));
            return FC_OK;
        }
    }
    Datum result;
    int32_t code = calculate(id, result);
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
int32_t calculateAs(int32_t id, T* output, FromReal fromReal, Convert convert) {
    NumericPlan* plan = quickPlanAt(id);
    if (plan == nullptr || !engine->lastMessage.isNull()) {
        return calculateSlowly(id, output, fromReal, convert, false);
    }
    double number = plan->calculate();
    if (std::isnan(number)) return calculateSlowly(id, output, fromReal, convert, true);
    store(output, fromReal(number));
    return FC_OK;
}

// FC_CalcNumber's conversions: a real result as it is, any other as asReal reads it.
double realOfReal(double x) { return x; }
double realOfDatum(const Datum& d) { return d.asReal(); }

// FC_CalcNumber after its plan declined. The plan gives 0 for a result it stored.
static_assert(FC_OK == 0);
int32_t calculateNumberOtherwise(int32_t id, double* output) {
    return calculateSlowly(id, output, realOfReal, realOfDatum, true);
}

}  // namespace

extern "C" {

FC_API int32_t FC_CALL FC_Compile(int32_t id, const char* source) {
    if (engine == nullptr) return FC_NO_ENGINE;
    if (id < 0 || id > FC_MAX_EXPR_ID) return FC_BAD_EXPR_ID;
    DynArray<ExprSlot>& slots = engine->slots;
    if (id >= slots.count()) {
        try {
            slots.grow(id + 1 - slots.count());
        } catch (...) {
            return FC_BAD_EXPR_ID;  // the table could not grow; nothing changed
        }
    }
    ExprSlot& slot = slots.at(id);
    // A failed compile keeps the compiled form with its plan, or clears both.
    if (id < kQuickSlots) quickPlans[id] = nullptr;
    const char* message =
        compileFormula(slot, source != nullptr ? source : "", engine->registry, engine->lastMessage);
    bool compiled = message[0] == '\0';
    if (compiled) preparePlan(slot);
    if (id < kQuickSlots) quickPlans[id] = slot.plan;
    return compiled ? FC_OK : FC_COMPILE_FAILED;
}

// calculateAs with the plan's result stored by the plan itself: the plan's runner is the last
// call of the fast road.
FC_API int32_t FC_CALL FC_CalcNumber(int32_t id, double* value) {
    NumericPlan* plan = quickPlanAt(id);
    if (plan == nullptr || !engine->lastMessage.isNull()) {
        return calculateSlowly(id, value, realOfReal, realOfDatum, false);
    }
    return plan->calculateInto(value, id, &calculateNumberOtherwise);
}

FC_API int32_t FC_CALL FC_CalcInteger(int32_t id, int32_t* value) {
    return calculateAs(id, value, Datum::integerOfReal,
                       [](const Datum& d) { return d.asInteger(); });
}

FC_API int32_t FC_CALL FC_CalcString(int32_t id, const char** value) {
    Datum result;
    int32_t code = calculate(id, result);
    if (code != FC_OK) return code;
    if (result.isEmpty()) {
        store(value, kNoText);
        return FC_RESULT_EMPTY;
    }
    try {
        // The reset must not take the result's characters along: a text that lies in the buffer
        // (a host may have lent it to a variable) is copied out first.
        if (result.type() == Text && engine->buffer.contains(result.textPointer())) {
            result.assignDeep(result);
        }
        engine->buffer.reset();
        engine->buffer.appendText(result.asText());
    } catch (...) {
        store(value, kNoText);
        return FC_RESULT_EMPTY;  // out of memory: no text can be handed out
    }
    store(value, engine->buffer.text());
    return FC_OK;
}

FC_API int32_t FC_CALL FC_GetPseudocodeListing(int32_t id, const char** text) {
    if (engine == nullptr) return FC_NO_ENGINE;
    ExprSlot* slot = slotAt(id);
    if (slot == nullptr) return FC_BAD_EXPR_ID;
    const char* produced = kNoText;
    try {
        produced = listing(*slot, engine->buffer, engine->registry);
    } catch (...) {
        produced = kNoText;
    }
    store(text, produced);
    return FC_OK;
}

}  // extern "C"
