// Host functions: the records that stand for them in call nodes, and the values they see.
#pragma once

#include <cstdint>
#include <set>
#include <string>
#include <vector>

#include "builtins/builtin.h"
#include "tarvenix_engine.h"
#include "values/datum.h"
#include "values/messages.h"
#include "values/shared_string.h"

namespace tarvenix {

struct Engine;

// What an engine keeps of each host function: the callee that its call nodes name, which stays
// where it is for the engine's life (a definition again changes it in place), and what the call
// hands on to the host. The callee's routine finds the record through the call's context. A
// formula compiled under an earlier definition may miss the range of arguments: such a call gives
// an error instead of calling.
struct HostCall : Callee {
    explicit HostCall(Engine& e);

    Engine* engine;
    TVX_Function function = nullptr;
    void* user = nullptr;
    int32_t minArgs = 0;
    int32_t maxArgs = -1;  // -1: any number
};

// The messages of the errors that host functions gave, which error values point to for as long as
// a register may hold one: each distinct text is kept for the engine's life. Past a bound (a host
// that makes a new text for every call), further new texts read as kHostFailed.
class HostMessages {
  public:
    static constexpr std::size_t kMaxMessages = 4096;
    // A text that lives as long as the engine and reads as message: message itself once kept.
    const char* keep(const char* message);

  private:
    std::set<std::string, std::less<>> kept_;
};

}  // namespace tarvenix

// An argument or the result of a host function's call, seen through the accessors.
struct TVX_Value {
    tarvenix::Datum* datum = nullptr;
    tarvenix::Engine* engine = nullptr;
    bool result = false;
    tarvenix::String text;  // the text form TVX_ValueText handed out, for the call's life
};
