// Engine: slots, tables, last message, text buffer and random source; the process-wide engine of
// the FC_ interface, or one of those that hosts of the engine interface make.
#include "api/engine.h"

#include <algorithm>

#include "builtins/engine_services.h"
#include "values/platform.h"

namespace tarvenix {

Engine* engine = nullptr;
int32_t startCount = 0;
const char kNoText[] = "";
constinit thread_local Engine* runningEngine TARVENIX_FAST_TLS = nullptr;

namespace {

Engine& servedEngine() { return runningEngine != nullptr ? *runningEngine : *engine; }

}  // namespace

Engine::Engine()
    : random(static_cast<uint64_t>(currentSeconds())),
      quickSlotTable(quickSlots),
      quickPlanTable(quickPlans),
      counts(nullptr) {
    registry.registerBuiltins();
}

Engine::Engine(Own)
    : random(static_cast<uint64_t>(currentSeconds())),
      ownQuick(std::make_unique<QuickTables>()),
      quickSlotTable(ownQuick->slots),
      quickPlanTable(ownQuick->plans),
      counts(&ownCounts) {
    registry.registerBuiltins();
}

// The quick tables go empty before the slots they point to.
Engine::~Engine() {
    // Only the ids of slots there are have entries.
    int32_t count = std::min(kQuickSlots, slots.count());
    for (int32_t id = 0; id < count; ++id) {
        quickSlotTable[id] = nullptr;
        quickPlanTable[id] = nullptr;
    }
}

ExprSlot* Engine::findSlot(int32_t id) {
    if (id < 0 || id >= slots.count()) return nullptr;
    ExprSlot* slot = &slots.at(id);
    if (id < kQuickSlots) quickSlotTable[id] = slot;
    return slot;
}

TextBuffer& engineTextBuffer() { return servedEngine().buffer; }

RandomGenerator& engineRandom() { return servedEngine().random; }

}  // namespace tarvenix
