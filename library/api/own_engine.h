// Own engines: what the engine interface's TVX_Engine is, and the guard every TVX_ call opens.
#pragma once

#include <cstdint>
#include <optional>
#include <utility>

#include "api/engine.h"
#include "tarvenix_engine.h"

struct TVX_Engine {
    tarvenix::Engine core{tarvenix::Engine::Own{}};
};

namespace tarvenix {

// Opens e for one call of the engine interface: refused (busy) when e is null or is running a
// host function; otherwise e is the running engine and counts what is made, until the guard goes.
class OwnCall {
public:
    explicit OwnCall(TVX_Engine* e) : engine_(e != nullptr && !e->core.busy ? &e->core : nullptr) {
        if (engine_ != nullptr) {
            engine_->busy = true;
            scope_.emplace(*engine_);
        }
    }
    ~OwnCall() {
        scope_.reset();
        if (engine_ != nullptr) engine_->busy = false;
    }
    OwnCall(const OwnCall&) = delete;
    OwnCall& operator=(const OwnCall&) = delete;

    // The code that refuses the call, or 0 when the engine is open.
    int32_t refusal(const TVX_Engine* e) const {
        if (e == nullptr) return TVX_NO_ENGINE;
        return engine_ == nullptr ? TVX_ENGINE_BUSY : TVX_OK;
    }
    Engine& engine() const { return *engine_; }

private:
    Engine* engine_;
    std::optional<EngineScope> scope_;
};

// Runs body(engine) on the open engine, or gives the refusal's code.
template <typename Body>
auto onOwnEngine(TVX_Engine* e, Body body) -> decltype(body(std::declval<Engine&>())) {
    OwnCall call(e);
    if (int32_t refused = call.refusal(e)) return refused;
    return body(call.engine());
}

}  // namespace tarvenix
