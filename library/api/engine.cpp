// Engine: slots, tables, last message, text buffer and random source; the process-wide engine of
// the FC_ interface, or one of those that hosts of the engine interface make.
#include "api/engine.h"

#include <algorithm>
#include <new>

#include "values/platform.h"

namespace tarvenix {

Engine* engine = nullptr;
int32_t startCount = 0;
const char kNoText[] = "";

Engine::Engine()
    : registry(Registry::WithBuiltins{}),
      random(static_cast<uint64_t>(currentSeconds())),
      quickSlotTable(quickSlots),
      quickPlanTable(quickPlans),
      counts(nullptr),
      calcIds(&quickCalcIds) {
    syncFastRoad();
}

Engine::Engine(Own)
    : registry(Registry::WithBuiltins{}),
      random(static_cast<uint64_t>(currentSeconds())),
      quickSlotTable(unusedQuickTables.slots),
      quickPlanTable(unusedQuickTables.plans),
      counts(&ownCounts),
      calcIds(&ownCalcIds) {
    syncFastRoad();
}

// The quick tables go empty before the slots they point to.
Engine::~Engine() {
    *calcIds = 0;
    if (!quickTablesMade()) return;
    // Only the ids of slots there are have entries.
    int32_t count = std::min(kQuickSlots, slots.count());
    for (int32_t id = 0; id < count; ++id) {
        quickSlotTable[id] = nullptr;
        quickPlanTable[id] = nullptr;
        if (processWide()) noteEntry(id, nullptr);
    }
}

bool Engine::makeQuickTables() {
    ownQuick.reset(new (std::nothrow) QuickTables());
    if (ownQuick == nullptr) return false;
    quickSlotTable = ownQuick->slots;
    quickPlanTable = ownQuick->plans;
    return true;
}

ExprSlot* Engine::findSlot(int32_t id) {
    if (id < 0 || id >= slots.count()) return nullptr;
    ExprSlot* slot = &slots.at(id);
    if (id < kQuickSlots && quickTablesWritable()) quickSlotTable[id] = slot;
    return slot;
}

}  // namespace tarvenix
