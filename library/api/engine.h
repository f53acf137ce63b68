// Engine: slots, tables, last message, text buffer and random source; the process-wide engine of
// the FC_ interface, or one of those that hosts of the engine interface make.
#pragma once

#include <array>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "api/free_ids.h"
#include "api/host_functions.h"
#include "builtins/engine_services.h"
#include "builtins/random_generator.h"
#include "compiler/compile_driver.h"
#include "compiler/registry.h"
#include "execution/bulk_workers.h"
#include "execution/compiled_expression.h"
#include "execution/executable_memory.h"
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

// The entry of an id of the process-wide engine whose slot has no plan in the quick table: its
// calculation takes the general road, and its setters are never open. Each id has its own, so
// that the runner knows the id by the entry's place.
struct VacantEntry : PlanEntry {
    constexpr VacantEntry() : PlanEntry(&calculateVacant, -1) {}
    static int32_t calculateVacant(const PlanEntry& entry, double* output);  // exports_compile
};
inline constinit VacantEntry vacantEntries[kQuickSlots];

// The entry of each of the first ids of the process-wide engine: the slot's plan, else the id's
// vacant entry, so that the FC_ number setters and FC_CalcNumber reach a runner in one load.
// notePlan keeps it in step with quickPlans.
constexpr std::array<const PlanEntry*, kQuickSlots> allVacant() {
    std::array<const PlanEntry*, kQuickSlots> table{};
    for (int32_t id = 0; id < kQuickSlots; ++id)
        table[static_cast<std::size_t>(id)] = &vacantEntries[id];
    return table;
}
inline constinit std::array<const PlanEntry*, kQuickSlots> quickEntries = allVacant();

// The ids below which FC_CalcNumber takes the entry of the quick table: kQuickSlots while the
// process-wide engine runs and its last message is empty, else 0, so that one comparison of the
// id decides what the calculation's fast road needs to know of the engine.
inline int32_t quickCalcIds = 0;

// The quick tables of an engine of the engine interface.
struct QuickTables {
    ExprSlot* slots[kQuickSlots] = {};
    NumericPlan* plans[kQuickSlots] = {};
};
// The quick tables of every engine of the engine interface until it first needs its own, so that
// a fresh engine makes and clears no 16 KiB of them: all null, never written.
inline QuickTables unusedQuickTables;

// The result TVX_CalcValue lends: its own copy of the value (a text's characters included), seen
// through the accessors of host function values.
struct LentResult {
    Datum datum;
    TVX_Value view;
};

// The report buffer holds the memory report; its longest text is far below this.
constexpr int32_t kReportSize = 500;

struct Engine {
    // Where the machine code of the slots' plans shares its pages; before the slots, so that it
    // goes after every plan.
    CodeTail codeTail;
    PlanScratch planScratch;  // where every compile builds its slot's numeric plan
    // The calculations of a slot compiled from now on before its plan is written out as machine
    // code, 0 for never; -1, the library's own count, until TVX_SetMachineCodeAfter.
    int32_t machineCodeAfter = -1;
    DynArray<ExprSlot> slots{64, 64};
    Registry registry;  // the constant, function and operator group tables
    String lastMessage;
    TextBuffer buffer;
    RandomGenerator random;
    CallContext context{buffer, random};  // what the built-ins of its calculations reach
    BulkWorkers bulkWorkers;              // the threads of bulk calculations, started on first use
    FreeIds freeIds;                      // which slots are not compiled
    // The quick tables: the process's for the process-wide engine, own ones otherwise, made on
    // the first entry to write.
    std::unique_ptr<QuickTables> ownQuick;
    ExprSlot** quickSlotTable;
    NumericPlan** quickPlanTable;
    // What an engine of the engine interface holds; the process-wide engine counts with the
    // thread that calls it (null).
    AllocationCounts ownCounts;
    AllocationCounts* counts;
    // Set while an export of the engine interface runs on the engine: a host function that calls
    // its own engine is refused.
    bool busy = false;
    // The ids below which a calculation takes the plan of the quick table at once: kQuickSlots
    // while the last message is empty and the engine is not busy, else 0 (syncFastRoad). The
    // process's for the process-wide engine.
    int32_t ownCalcIds = 0;
    int32_t* calcIds;
    char report[kReportSize] = {};
    // The host functions in the order of their first definitions, whose callees the call nodes
    // name, and the messages of the errors they gave.
    std::vector<std::unique_ptr<HostCall>> hostCalls;
    HostMessages hostMessages;
    // The place of the last message's piece while that message is a compile's.
    MessagePlace messagePlace;
    bool messagePlaced = false;
    // The result of the last TVX_CalcValue, made by the first.
    std::unique_ptr<LentResult> lentResult;
    // The kind of the last message while there is one (a TVX_MSG_ kind), and the hint for it
    // once asked for, made at most once after each compile.
    int32_t messageKind = 0;
    std::string hint;
    bool hintMade = false;

    Engine();  // the process-wide engine
    struct Own {};
    explicit Engine(Own);  // an engine of the engine interface
    ~Engine();
    Engine(const Engine&) = delete;
    Engine& operator=(const Engine&) = delete;

    bool processWide() const { return counts == nullptr; }

    // Puts calcIds right after a change of the last message or of busy: every export that may
    // change either calls it before it returns.
    void syncFastRoad() { *calcIds = lastMessage.isNull() && !busy ? kQuickSlots : 0; }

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
    // after. Without memory for its own quick tables an engine keeps them empty.
    void notePlan(int32_t id, NumericPlan* plan) {
        if (plan != nullptr) plan->setDecline(this, declineRoad(), id);
        if (static_cast<uint32_t>(id) >= static_cast<uint32_t>(kQuickSlots)) return;
        if (plan == nullptr ? quickTablesMade() : quickTablesWritable()) quickPlanTable[id] = plan;
        if (processWide()) noteEntry(id, plan);
    }
    // The quick entry of id of the process-wide engine: its plan, else its vacant entry.
    static void noteEntry(int32_t id, const NumericPlan* plan) {
        quickEntries[static_cast<std::size_t>(id)] =
            plan != nullptr ? static_cast<const PlanEntry*>(plan) : &vacantEntries[id];
    }
    // Whether the quick tables are the engine's to write, making them when they are not made yet.
    bool quickTablesMade() const { return quickSlotTable != unusedQuickTables.slots; }
    bool quickTablesWritable() { return quickTablesMade() || makeQuickTables(); }
    TARVENIX_OUT_OF_LINE bool makeQuickTables();
    // The plan of slot id when the quick table has one, else null.
    NumericPlan* quickPlanAt(int32_t id) const {
        if (static_cast<uint32_t>(id) >= static_cast<uint32_t>(kQuickSlots)) return nullptr;
        return quickPlanTable[id];
    }
    // The plan a calculation of slot id of an engine of the engine interface may run at once:
    // quickPlanAt while its calcIds allows.
    NumericPlan* fastPlanAt(int32_t id) const {
        if (static_cast<uint32_t>(id) >= static_cast<uint32_t>(ownCalcIds)) return nullptr;
        return quickPlanTable[id];
    }
    // The road of a plan's declined calculation in this engine.
    NumericPlan::Otherwise declineRoad() const;
};

extern Engine* engine;      // the process-wide engine; null while there is none
extern int32_t startCount;  // FC_Start calls not yet matched by FC_Finish

// The static empty text handed out wherever a text does not exist.
extern const char kNoText[];

// While it lives, the thread runs for e, an engine of the engine interface: what is made or
// freed counts in e's counts. Every TVX_ call opens one; the FC_ exports need none.
class EngineScope {
  public:
    explicit EngineScope(Engine& e) : counts_(e.counts) {}
    EngineScope(const EngineScope&) = delete;
    EngineScope& operator=(const EngineScope&) = delete;

  private:
    CountsScope counts_;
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

// Whether FC_CalcNumber may run the quick entry of slot id at once (quickCalcIds).
inline bool quickCalcReaches(int32_t id) {
    return static_cast<uint32_t>(id) < static_cast<uint32_t>(quickCalcIds);
}

// Whether slot id has a quick entry, for the number setters.
inline bool quickEntryReaches(int32_t id) {
    return static_cast<uint32_t>(id) < static_cast<uint32_t>(kQuickSlots);
}

// The quick entry of slot id, which one of those has found in reach.
inline const PlanEntry& quickEntryAt(int32_t id) {
    return *quickEntries[static_cast<std::size_t>(id)];
}

// The slot of an existing id of the process-wide engine, or null.
inline ExprSlot* slotAt(int32_t id) {
    if (ExprSlot* slot = quickSlotAt(id)) return slot;
    return engine->findSlot(id);
}

}  // namespace tarvenix
