// Parser: operator ranges by priority, terms, calls, brackets and text templates, into call
// nodes and symbols.
#pragma once

#include <cstdint>

#include "compiler/compiled_expression.h"
#include "compiler/registry.h"
#include "compiler/symbol_table.h"

namespace tarvenix {

// Every bracket pair, call and template expression is one level of nesting; a formula nested
// deeper fails with "Expression is nested too deeply". The worst level (a template whose
// expression passes through every operator group) takes under 1.8 KiB of stack in the Release
// build, so 64 levels stay below 128 KiB, half of the 256 KiB that small host threads have;
// real formulas stay far below the limit.
constexpr int32_t kMaxNesting = 64;

// Parses every token of the context's list and generates the compiled form into slot; throws
// CError. The context is discarded on every path.
void parseAndGenerate(ParserContext& context, ExprSlot& slot, const Registry& registry);

}  // namespace tarvenix
