// Engine services for built-ins: the text buffer that format writes into, and the random source.
#pragma once

#include "builtins/random_generator.h"
#include "values/text_buffer.h"

namespace tarvenix {

// Both belong to the running engine; built-ins run only inside its calculations.
TextBuffer& engineTextBuffer();
RandomGenerator& engineRandom();

}  // namespace tarvenix
