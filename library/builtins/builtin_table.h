// The built-in table: every function of the language with its registration text, in order, and
// its argument list and summary for help.
#pragma once

#include <cstdint>

#include "builtins/builtin.h"

namespace tarvenix {

struct BuiltinFunction {
    const char* registration;  // name, blanks, signature text: documentation only
    Callee callee;             // what a call of it calls; its id is its place in the table
    // The number of arguments its signature allows: those that may not be left out, up to all
    // of them (-1: a group repeats, any number). The built-in itself checks what it is given.
    int8_t minArgs;
    int8_t maxArgs;
    // Its result depends on its arguments alone: all but the random numbers and the clock.
    bool pure;
    const char* arguments;  // the argument list as help shows it: "(text, start, count)"
    const char* summary;    // what the function gives, in one line
};

extern const BuiltinFunction kBuiltinFunctions[];
extern const int kBuiltinFunctionCount;

// The row of a function of the table by its id.
inline const BuiltinFunction& builtinFunction(BuiltinId id) {
    return kBuiltinFunctions[static_cast<int>(id)];
}

}  // namespace tarvenix
