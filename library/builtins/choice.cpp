// Choices: if, switch and the step count.
#include "builtins/choice.h"

namespace tarvenix {

namespace {

// When no pair from argument first on was chosen, one unpaired argument left over is the default;
// without it the result is the plain empty value. The chosen value is duplicated, so the result
// never borrows a text that its register frees when it is next set.
void chooseDefault(CodeWord* v, int first) {
    int count = argumentCount(v);
    if (count >= first && (count - first) % 2 == 0) {
        result(v).assignDeep(*v[count].reg);
    } else {
        result(v).clear();
    }
}

}  // namespace

// if(c1, a1, c2, a2, ..., default): an empty condition is false.
void builtinIf(CodeWord* v, CallContext&) {
    for (int i = 1; v[i].reg != nullptr && v[i + 1].reg != nullptr; i += 2) {
        if (v[i].reg->asLogical()) return result(v).assignDeep(*v[i + 1].reg);
    }
    chooseDefault(v, 1);
}

// switch(selector, case1, value1, ..., default): equality as compare gives it, so an empty
// selector or case never matches.
void builtinSwitch(CodeWord* v, CallContext&) {
    if (v[1].reg == nullptr) return result(v).clear();
    const Datum& selector = *v[1].reg;
    for (int i = 2; v[i].reg != nullptr && v[i + 1].reg != nullptr; i += 2) {
        if (compare(selector, *v[i].reg) == 0) return result(v).assignDeep(*v[i + 1].reg);
    }
    chooseDefault(v, 2);
}

// steps(x, t1, t2, ...): counts thresholds up to the first one above x, even if later ones are
// lower.
void builtinSteps(CodeWord* v, CallContext&) {
    int32_t count = 0;
    if (v[1].reg != nullptr) {
        double x = v[1].reg->asReal();
        for (int i = 2; v[i].reg != nullptr && !(v[i].reg->asReal() > x); ++i) ++count;
    }
    result(v).setInteger(count);
}

}  // namespace tarvenix
