// Parser: operator ranges by priority, terms, calls, brackets and text templates, into call
// nodes and symbols.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "compiler/registry.h"
#include "compiler/sign_index.h"
#include "compiler/symbol_table.h"
#include "compiler/tokenizer.h"
#include "execution/compiled_expression.h"
#include "values/shared_string.h"

namespace tarvenix {

// Every bracket pair, call and template expression is one level of nesting; a formula nested
// deeper fails with "Expression is nested too deeply". The parse keeps its levels on a stack of
// its own on the heap, not on the machine stack, so the limit bounds memory, not the stack: a
// level holds a frame of 48 bytes for each operator group and call it passes (a bracket alone
// none), less than its tokens, call nodes and registers take, and the deepest formula's stack
// stays below 50 MiB. Generated formulas (tariff tables as chains of if) stay far below it.
constexpr int32_t kMaxNesting = 100000;

// Templates within templates: each level holds its own decoded copy of the text inside it, so
// their memory grows with the levels times the length. Each level must also quote its inner
// level once more, so a formula nested this deep by quoting is already long; the levels count
// towards kMaxNesting as well.
constexpr int32_t kMaxTemplateNesting = 64;

// One pending step of the parse on its explicit stack: a range being split by a group's signs
// (in brackets or not), a call's arguments, a template's pieces, a format piece or a template
// expression.
// Which fields a frame uses depends on its kind; every frame's state lies in its fields, so a
// frame can wait for the value of the frame above it.
struct ParseFrame {
    uint8_t kind = 0;
    uint8_t step = 0;
    int8_t sign = -1;   // the sign of the group found at pos
    int32_t first = 0;  // the range
    int32_t end = 0;
    int32_t group = 0;           // the group tried
    int32_t seg = 0;             // where the next operand begins (an offset into a template's text)
    int32_t pos = 0;             // the sign or comma after it (a template's closing bracket, or -1)
    int32_t levels = 0;          // the levels of nesting it holds open, given back when it is done
    int32_t count = 0;           // the arguments a call has had so far
    CallNode* before = nullptr;  // the node that consumes the value
    CallNode* node = nullptr;    // the call being filled
};

// A template expression's own text, its tokens and their index.
struct SubtextStorage {
    std::string text;
    TokenList tokens;
    SignIndexStorage signs;
    SignIndex index;
};

// The symbol of an operator code's text in the parse of that number, the symbol of no other,
// and the code it holds.
struct CodeSymbol {
    uint32_t parse = 0;
    int32_t symbol = 0;
    int32_t code = 0;
};

// What a parse needs beside the context, which a caller may keep from one parse to the next:
// the index of the formula's signs, the parse stack, the texts of the templates being parsed
// (empty between parses), the template expressions, one per level of templates within
// templates, and the symbols of the codes, by the registry's number of their sign's text.
struct ParserStorage : SignIndexStorage {
    std::vector<ParseFrame> frames;
    std::vector<String> templateTexts;
    std::vector<std::unique_ptr<SubtextStorage>> subtexts;
    std::vector<CodeSymbol> codes;
    uint32_t parses = 0;  // the parse under way, counted so that no code needs clearing

    // A new parse, over a registry with that many texts of signs: every code is without symbol.
    void beginParse(std::size_t codeTexts) {
        if (codes.size() != codeTexts) codes.assign(codeTexts, CodeSymbol{});
        if (++parses == 0) {  // the count went round: the old parses' numbers come back
            codes.assign(codeTexts, CodeSymbol{});
            parses = 1;
        }
    }
};

// Parses every token of the context's list and generates the compiled form into slot; throws
// CError. The context is discarded on every path.
void parseAndGenerate(ParserContext& context, ExprSlot& slot, const Registry& registry,
                      ParserStorage& storage);

}  // namespace tarvenix
