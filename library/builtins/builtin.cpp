// Built-in call convention: the argument vector of a call node, and the argument checks shared by
// every built-in.
#include "builtins/builtin.h"

#include "values/messages.h"

namespace tarvenix {

bool requirePresent(CodeWord* v, int i) {
    if (argument(v, i) != nullptr) return true;
    result(v).setError(kMissingArgument);
    return false;
}

bool requireValue(CodeWord* v, int i) {
    if (!requirePresent(v, i)) return false;
    const Datum& value = *v[i].reg;
    if (!value.isEmpty()) return true;
    result(v).assign(value);
    return false;
}

}  // namespace tarvenix
