// Compile driver: tokenizes, parses and generates one formula into a slot, turning every failure
// into the last message.
#pragma once

#include "compiler/compiled_expression.h"
#include "compiler/registry.h"
#include "values/shared_string.h"

namespace tarvenix {

// A syntax error in a token leaves the slot as it was; any later failure leaves it cleared with
// the new source. Returns the text of the last message: empty when the formula compiled.
const char* compileFormula(ExprSlot& slot, const char* source, const Registry& registry,
                           String& lastMessage);

}  // namespace tarvenix
