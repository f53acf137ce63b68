// Exports of the engine's life: start, finish, free expression id, source, last message and the
// memory report; and of the engine interface, making, freeing, releasing, the memory budget and
// when machine code is written.
#include <cstdint>
#include <cstdio>
#include <limits>
#include <new>

#include "api/engine.h"
#include "api/own_engine.h"
#include "tarvenix.h"

using namespace tarvenix;

namespace {

// Holds the FC_ report; lasts as long as the process.
char reportBuffer[kReportSize];

// FC_Start calls beyond the largest start count, each still waiting for its FC_Finish: a host
// that never finishes only counts on, and 64 bits last longer than any process.
uint64_t startsBeyondCount = 0;

void store(const char** output, const char* text) {
    if (output != nullptr) *output = text;
}

int32_t freeExprId(Engine& e) {
    return e.freeIds.lowest();
}

int32_t getSource(Engine& e, int32_t id, const char** source) {
    ExprSlot* slot = e.slotAt(id);
    if (slot == nullptr) return FC_BAD_EXPR_ID;
    // Growing the table for a high id also makes the slots below it, which have no source yet;
    // they give the empty text with FC_OK. The pointer is to the slot's own string, so freeExpr
    // ends its life.
    store(source, slot->source.isNull() ? kNoText : slot->source.text());
    return FC_OK;
}

int32_t getLastMessage(Engine& e, const char** message) {
    const char* text = e.lastMessage.isNull() ? kNoText : e.lastMessage.text();
    store(message, text);
    // A null message and an empty one both count as no error.
    return text[0] != '\0' ? FC_OK : FC_NOT_AN_ERROR;
}

void formatReport(char* buffer, const AllocationCounts& counts) {
    std::snprintf(buffer, kReportSize,
                  "Tarvenix memory report:\nAllocated DynArray: %d\nAllocated String: %d\n"
                  "Allocated Datum: %d\n",
                  counts.dynArrays, counts.strings, counts.datums);
}

// The slot goes back to its initial state; the slot itself stays, as slots never move.
int32_t freeExpr(Engine& e, int32_t id) {
    ExprSlot* slot = e.slotAt(id);
    if (slot == nullptr) return FC_BAD_EXPR_ID;
    // The quick entry goes first, as clearCompiled may release the plan; TVX_CalcNumber would
    // otherwise run a plan that is gone.
    e.notePlan(id, nullptr);
    slot->clearCompiled();
    slot->source.release();
    e.freeIds.setCompiled(id, false);
    return FC_OK;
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
    return freeExprId(*engine);
}

FC_API int32_t FC_CALL FC_GetSource(int32_t id, const char** source) {
    if (engine == nullptr) return FC_NO_ENGINE;
    return getSource(*engine, id, source);
}

FC_API int32_t FC_CALL FC_GetLastMessage(const char** message) {
    if (engine == nullptr) return FC_NO_ENGINE;
    return getLastMessage(*engine, message);
}

FC_API int32_t FC_CALL FC_GetMemoryReport(const char** report) {
    // Needs no engine: null selects the calling thread's counts, so the report also works before
    // FC_Start and after the last FC_Finish. Each call overwrites the text of the one before.
    formatReport(reportBuffer, currentCounts(nullptr));
    store(report, reportBuffer);
    return FC_OK;
}

TVX_API TVX_Engine* FC_CALL TVX_NewEngine(void) {
    // Counts gather in a local because the engine's own do not exist until it is built. The scope
    // ends with the try block and so has written them back before they are copied into ownCounts.
    AllocationCounts made;
    TVX_Engine* created = nullptr;
    try {
        CountsScope counts(&made);
        created = new TVX_Engine;
    } catch (...) {
        return nullptr;
    }
    created->core.ownCounts = made;
    return created;
}

TVX_API void FC_CALL TVX_FreeEngine(TVX_Engine* e) {
    // A host function may call this while its engine is still running it; the engine then stays,
    // and the caller is not told.
    if (e == nullptr || e->core.busy) return;
    {
        // The engine's counts are copied out first: the scope writes them back when it goes.
        AllocationCounts counts = e->core.ownCounts;
        // Declared after counts, so it is destroyed first and still has a place to write to once
        // the engine is gone.
        CountsScope scope(&counts);
        delete e;
    }
}

TVX_API int32_t FC_CALL TVX_GetFreeExprID(TVX_Engine* e) {
    return onOwnEngine(e, freeExprId);
}

TVX_API int32_t FC_CALL TVX_FreeExpr(TVX_Engine* e, int32_t id) {
    return onOwnEngine(e, [id](Engine& own) { return freeExpr(own, id); });
}

TVX_API int32_t FC_CALL TVX_GetSource(TVX_Engine* e, int32_t id, const char** source) {
    return onOwnEngine(e, [id, source](Engine& own) { return getSource(own, id, source); });
}

TVX_API int32_t FC_CALL TVX_GetLastMessage(TVX_Engine* e, const char** message) {
    return onOwnEngine(e, [message](Engine& own) { return getLastMessage(own, message); });
}

TVX_API int32_t FC_CALL TVX_GetMemoryReport(TVX_Engine* e, const char** report) {
    return onOwnEngine(e, [report](Engine& own) {
        // The text lies in the engine itself, so reports of different engines do not overwrite
        // each other.
        formatReport(own.report, currentCounts(own.counts));
        store(report, own.report);
        return FC_OK;
    });
}

TVX_API int32_t FC_CALL TVX_SetMemoryLimit(TVX_Engine* e, int64_t bytes) {
    return onOwnEngine(e, [bytes](Engine& own) {
        if (bytes < 0) return TVX_BAD_ARGUMENT;
        own.ownCounts.budget = bytes;
        return TVX_OK;
    });
}

TVX_API int32_t FC_CALL TVX_SetMachineCodeAfter(TVX_Engine* e, int32_t calculations) {
    return onOwnEngine(e, [calculations](Engine& own) {
        if (calculations < 0) return TVX_BAD_ARGUMENT;
        own.machineCodeAfter = calculations;
        return TVX_OK;
    });
}

}  // extern "C"
