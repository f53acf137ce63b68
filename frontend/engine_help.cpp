// What the engine interface tells the console beyond the results: a compile error's piece and hint,
// the built-ins.
#include "engine_help.h"

#include <cstdint>

#include "tarvenix_engine.h"

namespace calculator {

namespace {

// The one slot the help compiles into.
constexpr int32_t kSlot = 0;

std::vector<Builtin> readBuiltins(TVX_Engine* engine) {
    std::vector<Builtin> list;
    int32_t kind = 0;
    const char* name = "";
    const char* arguments = "";
    const char* summary = "";
    // Indices run from 0 until the first status other than TVX_OK, so no count is needed
    // beforehand.
    for (int32_t i = 0; TVX_GetBuiltin(engine, i, &kind, &name, &arguments, &summary) == TVX_OK;
         ++i) {
        // The texts are copied into strings here, so the list does not depend on the engine's
        // pointers.
        list.push_back({kind == TVX_BUILTIN_FUNCTION, name, arguments, summary});
    }
    return list;
}

}  // namespace

EngineHelp::EngineHelp() : engine_(TVX_NewEngine()) {
    // Without an engine the list stays empty.
    if (engine_ != nullptr) builtins_ = readBuiltins(engine_);
}

EngineHelp::~EngineHelp() {
    TVX_FreeEngine(engine_);
}

std::optional<ErrorDetail> EngineHelp::explain(const std::string& text,
                                               const std::string& message) {
    // Text that compiles here has no error to explain. Each call reuses the same slot.
    if (engine_ == nullptr || TVX_Compile(engine_, kSlot, text.c_str()) != TVX_COMPILE_FAILED)
        return std::nullopt;
    const char* own = nullptr;
    // The status is tested first, so own is compared only after a successful call; the comparison
    // is by content.
    if (TVX_GetLastMessage(engine_, &own) != TVX_OK || message != own) return std::nullopt;
    int32_t offset = 0;
    int32_t length = 0;
    // Negative values are rejected before the casts below, which would turn -1 into a huge size_t.
    if (TVX_GetErrorPosition(engine_, &offset, &length) != TVX_OK || offset < 0 || length < 0)
        return std::nullopt;
    const char* hint = "";
    // A failed hint request still leaves the position usable.
    if (TVX_GetErrorHint(engine_, &hint) != TVX_OK) hint = "";
    return ErrorDetail{static_cast<std::size_t>(offset), static_cast<std::size_t>(length), hint};
}

}  // namespace calculator
