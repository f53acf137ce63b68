// The built-in table: every function of the language with its registration text, in order.
#pragma once

#include "builtins/builtin.h"

namespace tarvenix {

struct BuiltinFunction {
    const char* registration;  // name, blanks, signature text: documentation only
    Builtin callback;
};

extern const BuiltinFunction kBuiltinFunctions[];
extern const int kBuiltinFunctionCount;

}  // namespace tarvenix
