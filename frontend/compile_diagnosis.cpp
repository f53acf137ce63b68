// What the console adds to a compile error at a terminal: the piece the message names, from the engine interface.
#include "compile_diagnosis.h"

#include <cstdint>

#include "tarvenix_engine.h"

namespace calculator {

namespace {

// The one slot the diagnosis compiles into.
constexpr int32_t kSlot = 0;

}  // namespace

CompileDiagnosis::CompileDiagnosis() : engine_(TVX_NewEngine()) {}

CompileDiagnosis::~CompileDiagnosis()
{
    TVX_FreeEngine(engine_);
}

std::optional<ErrorPiece> CompileDiagnosis::locate(const std::string& text, const std::string& message)
{
    if (engine_ == nullptr || TVX_Compile(engine_, kSlot, text.c_str()) != TVX_COMPILE_FAILED) return std::nullopt;
    const char* own = nullptr;
    if (TVX_GetLastMessage(engine_, &own) != TVX_OK || message != own) return std::nullopt;
    int32_t offset = 0;
    int32_t length = 0;
    if (TVX_GetErrorPosition(engine_, &offset, &length) != TVX_OK || offset < 0 || length < 0) return std::nullopt;
    return ErrorPiece{static_cast<std::size_t>(offset), static_cast<std::size_t>(length)};
}

}  // namespace calculator
