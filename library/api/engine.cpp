// Engine: the one process-wide engine with its slots, tables, last message and text buffer.
#include "api/engine.h"

#include "builtins/engine_services.h"
#include "values/platform.h"

namespace tarvenix {

Engine* engine = nullptr;
int32_t startCount = 0;
const char kNoText[] = "";

Engine::Engine() : random(static_cast<uint64_t>(currentSeconds())) { registry.registerBuiltins(); }

TextBuffer& engineTextBuffer() { return engine->buffer; }

RandomGenerator& engineRandom() { return engine->random; }

}  // namespace tarvenix
