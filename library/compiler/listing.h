// Listing: the text of a compiled slot's pseudocode, one line per call with the names the
// registry gives its callees.
#pragma once

#include "compiler/registry.h"
#include "execution/compiled_expression.h"
#include "values/text_buffer.h"

namespace tarvenix {

// Resets the buffer and writes the slot's listing into it; nothing for a slot not compiled.
const char* listing(const ExprSlot& slot, TextBuffer& buffer, const Registry& registry);

}  // namespace tarvenix
