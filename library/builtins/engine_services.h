// Engine services for built-ins: the call context, which holds the text buffer that format
// writes into, the random source, and the callee being called.
#pragma once

#include "builtins/builtin.h"
#include "builtins/random_generator.h"
#include "values/text_buffer.h"

namespace tarvenix {

// What every call of a built-in is handed: the services of the engine that runs the pseudocode
// (its own, never another thread's or another engine's), and the callee of the call, which the
// executor sets before each call, so that a host function finds its own record there.
struct CallContext {
    TextBuffer& buffer;
    RandomGenerator& random;
    const Callee* callee = nullptr;
};

}  // namespace tarvenix
