// Host functions: the callbacks that stand for them in call nodes, and the values they see.
#pragma once

#include <cstdint>
#include <set>
#include <string>
#include <vector>

#include "builtins/builtin.h"
#include "tarvenix_engine.h"
#include "values/datum.h"
#include "values/shared_string.h"

namespace tarvenix {

struct Engine;

// A call node names its callback and nothing else, so each host function of an engine needs a
// callback address of its own: one of a fixed set, made when the library is built. An engine
// takes them in turn; 256 are far more than a host defines, and cost 256 tiny functions.
constexpr int32_t kMaxHostFunctions = 256;

// The callback that stands for the engine's host function number k.
Builtin hostCallback(int32_t k);

// What an engine keeps of each host function, by number.
struct HostCall {
    TVX_Function function = nullptr;
    void* user = nullptr;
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

extern const char kHostFailed[];  // "Host function failed"

}  // namespace tarvenix

// An argument or the result of a host function's call, seen through the accessors.
struct TVX_Value {
    tarvenix::Datum* datum = nullptr;
    tarvenix::Engine* engine = nullptr;
    bool result = false;
    tarvenix::String text;  // the text form TVX_ValueText handed out, for the call's life
};
