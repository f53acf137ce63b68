// Engine: the one process-wide engine with its slots, tables, last message and text buffer.
#pragma once

#include <cstdint>

#include "builtins/random_generator.h"
#include "compiler/compiled_expression.h"
#include "compiler/registry.h"
#include "values/dyn_array.h"
#include "values/shared_string.h"
#include "values/text_buffer.h"

namespace tarvenix {

struct Engine {
    DynArray<ExprSlot> slots{64, 64};
    Registry registry;  // the constant, function and operator group tables
    String lastMessage;
    TextBuffer buffer;
    RandomGenerator random;

    Engine();
    Engine(const Engine&) = delete;
    Engine& operator=(const Engine&) = delete;
};

extern Engine* engine;       // null while there is no engine
extern int32_t startCount;   // FC_Start calls not yet matched by FC_Finish

// The static empty text handed out wherever a text does not exist.
extern const char kNoText[];

// The slot of an existing id, or null when the id is negative or not below the slot count.
inline ExprSlot* slotAt(int32_t id) {
    if (id < 0 || id >= engine->slots.count()) return nullptr;
    return &engine->slots.at(id);
}

}  // namespace tarvenix
