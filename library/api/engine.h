// Engine: slots, tables, last message, text buffer and random source; the process-wide engine of
// the FC_ interface, or one of those that hosts of the engine interface make.
#pragma once

#include <cstdint>
#include <memory>

#include "api/free_ids.h"
#include "builtins/random_generator.h"
#include "compiler/bulk_workers.h"
#include "compiler/compiled_expression.h"
#include "compiler/registry.h"
#include "values/counters.h"
#include "values/dyn_array.h"
#include "values/out_of_line.h"
#include "values/shared_string.h"
#include "values/text_buffer.h"


namespace tarvenix {

// The first slots by id, filled in as slotAt finds them: slots never move and never go while the
// engine lives, so a pointer once found stays right. 1024 ids, in 8 KiB, cover the hosts that
// calculate often; a slot beyond takes findSlot, which divides for an id past the first chunk.
constexpr int32_t kQuickSlots = 1024;

// The quick tables of the process-wide engine live outside it, so that a fast road of the FC_
// interface finds a slot without looking at the engine first: every entry is null while there
// is no engine, as the engine empties the tables when it goes.
inline ExprSlot* quickSlots[kQuickSlots] = {};
// The numeric plan of each of the first slots, or null: the number setters and FC_CalcNumber
// reach a plan in one load. Only a compile or a release changes a slot's plan, and it keeps its
// entry right: null from before the compile, which may release the plan, until the new plan is
// made.
inline NumericPlan* quickPlans[kQuickSlots] = {};

// The quick tables of an engine of the engine interface.
struct QuickTables {
    ExprSlot* slots[kQuickSlots] = {};
    NumericPlan* plans[kQuickSlots] = {};
};

// The report buffer holds the memory report; its longest text is far below this.
constexpr int32_t kReportSize = 500;

struct Engine {
    DynArray<ExprSlot> slots{64, 64};
    Registry registry;  // the constant, function and operator group tables
    String lastMessage;
    TextBuffer buffer;
    RandomGenerator random;
    BulkWorkers bulkWorkers;  // the threads of bulk calculations, started on first use
    FreeIds freeIds;  // which slots are not compiled
    // The quick tables: the process's for the process-wide engine, own ones otherwise.
    std::unique_ptr<QuickTables> ownQuick;
    ExprSlot** quickSlotTable;
    NumericPlan** quickPlanTable;
    // What the engine holds: the process's counts for the process-wide engine (which hold
    // everything made outside any engine too), its own otherwise.
    AllocationCounts ownCounts;
    AllocationCounts* counts;
    // Set while an export of the engine interface runs on the engine: a host function that calls
    // its own engine is refused.
    bool busy = false;
    char report[kReportSize] = {};

    Engine();  // the process-wide engine
    struct Own {};
    explicit Engine(Own);  // an engine of the engine interface
    ~Engine();
    Engine(const Engine&) = delete;
    Engine& operator=(const Engine&) = delete;

    bool processWide() const { return ownQuick == nullptr; }

    // The slot of an existing id, or null when the id is negative or not below the slot count.
    ExprSlot* slotAt(int32_t id) {
        if (static_cast<uint32_t>(id) < static_cast<uint32_t>(kQuickSlots)) {
            if (ExprSlot* slot = quickSlotTable[id]) return slot;
        }
        return findSlot(id);
    }
    // slotAt for an id not yet in the quick table.
    TARVENIX_OUT_OF_LINE ExprSlot* findSlot(int32_t id);
    // Keeps the quick plan entry of id right across a change of its plan: clear before, set
    // after.
    void notePlan(int32_t id, NumericPlan* plan) {
        if (static_cast<uint32_t>(id) < static_cast<uint32_t>(kQuickSlots)) quickPlanTable[id] = plan;
    }
    // The plan of slot id when the quick table has one, else null.
    NumericPlan* quickPlanAt(int32_t id) const {
        if (static_cast<uint32_t>(id) >= static_cast<uint32_t>(kQuickSlots)) return nullptr;
        return quickPlanTable[id];
    }
};

// The counts of the process-wide engine, and of everything made outside every engine.
extern AllocationCounts processCounts;

extern Engine* engine;       // the process-wide engine; null while there is none
extern int32_t startCount;   // FC_Start calls not yet matched by FC_Finish

// The static empty text handed out wherever a text does not exist.
extern const char kNoText[];

// The engine whose export runs on this thread, which the built-ins serve (its text buffer and
// random source); null outside every export, which the process-wide engine stands for.
extern constinit thread_local Engine* runningEngine TARVENIX_FAST_TLS;

// While it lives, the thread runs for e: its built-ins use e's buffer and random source, and what
// is made or freed counts in e's counts. Every export that may make, free or calculate anything
// opens one; the fast roads, which do none of this, do not.
class EngineScope {
public:
    explicit EngineScope(Engine& e) : counts_(*e.counts), saved_(runningEngine) { runningEngine = &e; }
    ~EngineScope() { runningEngine = saved_; }
    EngineScope(const EngineScope&) = delete;
    EngineScope& operator=(const EngineScope&) = delete;

private:
    CountsScope counts_;
    Engine* saved_;
};

// The slot of id in the process-wide engine when the quick table has it, else null: the look-up
// of the FC_ fast roads, which leave every other case to slotAt. A slot found means there is an
// engine.
inline ExprSlot* quickSlotAt(int32_t id) {
    if (static_cast<uint32_t>(id) >= static_cast<uint32_t>(kQuickSlots)) return nullptr;
    return quickSlots[id];
}

// The plan of slot id of the process-wide engine when the quick table has one, else null. A plan
// found means there is an engine.
inline NumericPlan* quickPlanAt(int32_t id) {
    if (static_cast<uint32_t>(id) >= static_cast<uint32_t>(kQuickSlots)) return nullptr;
    return quickPlans[id];
}

// The slot of an existing id of the process-wide engine, or null.
inline ExprSlot* slotAt(int32_t id) {
    if (ExprSlot* slot = quickSlotAt(id)) return slot;
    return engine->findSlot(id);
}

}  // namespace tarvenix
