// Engine: the one process-wide engine with its slots, tables, last message and text buffer.
#pragma once

#include <cstdint>

#include "builtins/random_generator.h"
#include "compiler/bulk_workers.h"
#include "compiler/compiled_expression.h"
#include "compiler/registry.h"
#include "values/dyn_array.h"
#include "values/out_of_line.h"
#include "values/shared_string.h"
#include "values/text_buffer.h"


namespace tarvenix {

// The first slots by id, filled in as slotAt finds them: slots never move and never go while the
// engine lives, so a pointer once found stays right. The table is the process's rather than the
// engine's, so that a fast road finds a slot without looking at the engine first: every entry is
// null while there is no engine, as the engine empties the table when it goes. 1024 ids, in
// 8 KiB, cover the hosts that calculate often; a slot beyond takes slotAt, which divides for an
// id past the first chunk.
constexpr int32_t kQuickSlots = 1024;
inline ExprSlot* quickSlots[kQuickSlots] = {};
// The numeric plan of each of the first slots, or null: the number setters and FC_CalcNumber
// reach a plan in one load. Only FC_Compile changes a slot's plan, and it keeps its entry
// right: null from before the compile, which may release the plan, until the new plan is made.
inline NumericPlan* quickPlans[kQuickSlots] = {};

// The member of the engine that empties the quick tables when the engine goes.
struct QuickSlotsKeeper {
    QuickSlotsKeeper() = default;
    QuickSlotsKeeper(const QuickSlotsKeeper&) = delete;
    QuickSlotsKeeper& operator=(const QuickSlotsKeeper&) = delete;
    ~QuickSlotsKeeper() {
        for (ExprSlot*& slot : quickSlots) slot = nullptr;
        for (NumericPlan*& plan : quickPlans) plan = nullptr;
    }
};

struct Engine {
    DynArray<ExprSlot> slots{64, 64};
    Registry registry;  // the constant, function and operator group tables
    String lastMessage;
    TextBuffer buffer;
    RandomGenerator random;
    BulkWorkers bulkWorkers;  // the threads of bulk calculations, started on first use
    QuickSlotsKeeper quickSlotsKeeper;

    Engine();
    Engine(const Engine&) = delete;
    Engine& operator=(const Engine&) = delete;
};

extern Engine* engine;       // null while there is no engine
extern int32_t startCount;   // FC_Start calls not yet matched by FC_Finish

// The static empty text handed out wherever a text does not exist.
extern const char kNoText[];

// slotAt for an id not yet in the quick table.
TARVENIX_OUT_OF_LINE inline ExprSlot* findSlot(int32_t id) {
    if (id < 0 || id >= engine->slots.count()) return nullptr;
    ExprSlot* slot = &engine->slots.at(id);
    if (id < kQuickSlots) quickSlots[id] = slot;
    return slot;
}

// The slot of id when the quick table has it, else null: the look-up of the fast roads, which
// leave every other case to slotAt. A slot found means there is an engine.
inline ExprSlot* quickSlotAt(int32_t id) {
    if (static_cast<uint32_t>(id) >= static_cast<uint32_t>(kQuickSlots)) return nullptr;
    return quickSlots[id];
}

// The plan of slot id when the quick table has one, else null. A plan found means there is an
// engine.
inline NumericPlan* quickPlanAt(int32_t id) {
    if (static_cast<uint32_t>(id) >= static_cast<uint32_t>(kQuickSlots)) return nullptr;
    return quickPlans[id];
}

// The slot of an existing id, or null when the id is negative or not below the slot count.
inline ExprSlot* slotAt(int32_t id) {
    if (ExprSlot* slot = quickSlotAt(id)) return slot;
    return findSlot(id);
}

}  // namespace tarvenix
