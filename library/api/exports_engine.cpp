// Exports of the engine's life: start, finish, free expression id, source, last message and the
// memory report.
#include <cstdint>
#include <cstdio>
#include <limits>
#include <new>

#include "api/engine.h"
#include "tarvenix.h"
#include "values/counters.h"

using namespace tarvenix;

namespace {

// Holds the report; lasts as long as the process.
char reportBuffer[500];

// FC_Start calls beyond the largest start count, each still waiting for its FC_Finish: a host
// that never finishes only counts on, and 64 bits last longer than any process.
uint64_t startsBeyondCount = 0;

void store(const char** output, const char* text) {
    if (output != nullptr) *output = text;
}

}  // namespace

extern "C" {

FC_API int32_t FC_CALL FC_Start(void) {
    if (startCount > 0) {
        if (startCount < std::numeric_limits<int32_t>::max()) {
            ++startCount;
        } else {
            ++startsBeyondCount;
        }
        return FC_NOT_AN_ERROR;
    }
    Engine* created = nullptr;
    try {
        created = new Engine;
    } catch (...) {
        return FC_NO_ENGINE;  // the start count stays as it was
    }
    engine = created;
    startCount = 1;
    return FC_OK;
}

FC_API int32_t FC_CALL FC_Finish(void) {
    if (engine == nullptr) return FC_NO_ENGINE;
    if (startsBeyondCount > 0) {
        --startsBeyondCount;
        return FC_NOT_AN_ERROR;
    }
    if (--startCount > 0) return FC_NOT_AN_ERROR;
    delete engine;
    engine = nullptr;
    return FC_OK;
}

FC_API int32_t FC_CALL FC_GetFreeExprID(void) {
    if (engine == nullptr) return FC_NO_ENGINE;
    int32_t count = engine->slots.count();
    for (int32_t id = 0; id < count; ++id) {
        if (!engine->slots.at(id).compiled()) return id;
    }
    return count;
}

FC_API int32_t FC_CALL FC_GetSource(int32_t id, const char** source) {
    if (engine == nullptr) return FC_NO_ENGINE;
    ExprSlot* slot = slotAt(id);
    if (slot == nullptr) return FC_BAD_EXPR_ID;
    store(source, slot->source.isNull() ? kNoText : slot->source.text());
    return FC_OK;
}

FC_API int32_t FC_CALL FC_GetLastMessage(const char** message) {
    if (engine == nullptr) return FC_NO_ENGINE;
    const char* text = engine->lastMessage.isNull() ? kNoText : engine->lastMessage.text();
    store(message, text);
    return text[0] != '\0' ? FC_OK : FC_NOT_AN_ERROR;
}

FC_API int32_t FC_CALL FC_GetMemoryReport(const char** report) {
    std::snprintf(reportBuffer, sizeof reportBuffer,
                  "Tarvenix memory report:\nAllocated DynArray: %d\nAllocated String: %d\n"
                  "Allocated Datum: %d\n",
                  liveDynArrayCount, liveStringCount, liveDatumCount);
    store(report, reportBuffer);
    return FC_OK;
}

}  // extern "C"
