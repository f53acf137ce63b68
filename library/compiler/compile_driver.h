// Compile driver: tokenizes, parses and generates one formula into a slot, turning every failure
// into the last message.
#pragma once

#include "compiler/compiled_expression.h"
#include "compiler/registry.h"
#include "values/shared_string.h"

namespace tarvenix {

// A syntax error in a token leaves the slot as it was; any later failure leaves it cleared with
// the new source. What is thrown and is no CError (out of memory) gives "Unclassified error in
// expression", with the slot as it was when it came from the tokenizer. Returns the text of the
// last message: empty when the formula compiled, never empty when it did not.
const char* compileFormula(ExprSlot& slot, const char* source, const Registry& registry,
                           String& lastMessage);

}  // namespace tarvenix
