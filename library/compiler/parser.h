// Parser: operator ranges by priority, terms, calls, brackets and text templates, into call
// nodes and symbols.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "compiler/compiled_expression.h"
#include "compiler/registry.h"
#include "compiler/symbol_table.h"
#include "compiler/tokenizer.h"

namespace tarvenix {

// Every bracket pair, call and template expression is one level of nesting; a formula nested
// deeper fails with "Expression is nested too deeply". The worst level (a template whose
// expression passes through every operator group) takes under 1.8 KiB of stack in the Release
// build, so 64 levels stay below 128 KiB, half of the 256 KiB that small host threads have;
// real formulas stay far below the limit.
constexpr int32_t kMaxNesting = 64;

struct SubtextStorage;

// The storage of the parser's index of the signs in a token list, which a caller may keep from
// one parse to the next; and that of the template expressions parsed with it, one per level of
// templates within templates.
struct SignIndexStorage {
    std::vector<int8_t> bytes;
    std::vector<int32_t> words;
    std::vector<uint64_t> groups;
    std::vector<std::unique_ptr<SubtextStorage>> subtexts;
};

// A template expression's own text, its tokens and the storage of their index.
struct SubtextStorage {
    std::string text;
    TokenList tokens;
    SignIndexStorage signs;  // its subtexts stay empty
};

// Parses every token of the context's list and generates the compiled form into slot; throws
// CError. The context is discarded on every path.
void parseAndGenerate(ParserContext& context, ExprSlot& slot, const Registry& registry,
                      SignIndexStorage& storage);

}  // namespace tarvenix
