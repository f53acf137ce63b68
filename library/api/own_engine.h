// Own engines: what the engine interface's TVX_Engine is, and the guard every TVX_ call opens.
#pragma once

#include <cstdint>

#include "api/engine.h"
#include "tarvenix_engine.h"

struct TVX_Engine {
    tarvenix::Engine core{tarvenix::Engine::Own{}};
};

namespace tarvenix {

// Marks an engine busy for the life of one call of the engine interface.
class BusyScope {
  public:
    explicit BusyScope(Engine& e) : engine_(e) {
        engine_.busy = true;
        engine_.syncFastRoad();
    }
    // Whatever the call did to the last message, the fast road knows of it after.
    ~BusyScope() {
        engine_.busy = false;
        engine_.syncFastRoad();
    }
    BusyScope(const BusyScope&) = delete;
    BusyScope& operator=(const BusyScope&) = delete;

  private:
    Engine& engine_;
};

// The engine of a call that may take a fast road first, which makes, frees and calls nothing and
// so needs no scope: null with the refusal's code in code, as onOwnEngine refuses.
inline Engine* engineForFastRoad(TVX_Engine* e, int32_t& code) {
    if (e != nullptr && !e->core.busy) [[likely]]
        return &e->core;
    code = e == nullptr ? TVX_NO_ENGINE : TVX_ENGINE_BUSY;
    return nullptr;
}

// Runs body(engine) for one call of the engine interface: -1 for a null engine, -8 while the
// engine runs a host function; otherwise the engine is busy, running and counting for the call.
template <typename Body>
int32_t onOwnCore(Engine& own, Body body) {
    if (own.busy) return TVX_ENGINE_BUSY;
    BusyScope busy(own);
    EngineScope scope(own);
    return body(own);
}
template <typename Body>
int32_t onOwnEngine(TVX_Engine* e, Body body) {
    if (e == nullptr) return TVX_NO_ENGINE;
    return onOwnCore(e->core, body);
}

}  // namespace tarvenix
