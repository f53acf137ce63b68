// Parser: operator ranges by priority, terms, calls, brackets and text templates, into call
// nodes and symbols.
#pragma once

#include "compiler/compiled_expression.h"
#include "compiler/registry.h"
#include "compiler/symbol_table.h"

namespace tarvenix {

// Parses every token of the context's list and generates the compiled form into slot; throws
// CError. The context is discarded on every path.
void parseAndGenerate(ParserContext& context, ExprSlot& slot, const Registry& registry);

}  // namespace tarvenix
