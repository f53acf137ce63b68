// Test helper: parses built by hand with the calls the parser makes, and a readable form of the
// pseudocode words they generate into.
#pragma once

#include <cstddef>
#include <string>
#include <vector>

#include "compiler/registry.h"
#include "compiler/symbol_table.h"
#include "execution/compiled_expression.h"

namespace tarvenix_test {

using tarvenix::Builtin;
using tarvenix::CallNode;
using tarvenix::Datum;
using tarvenix::ParserContext;
using tarvenix::SymbolSpace;

inline int32_t number(ParserContext& c, const char* text, int32_t value) {
    Datum d;
    d.setInteger(value);
    return c.addConstant(text, d, SymbolSpace::kNumber);
}

inline int32_t code(ParserContext& c, const char* sign, int32_t value) {
    Datum d;
    d.setInteger(value);
    d.setType(tarvenix::OperatorCode);
    return c.addConstant(sign, d, SymbolSpace::kSign);
}

// A call as the parser opens it: a node before its consumer, holding a new result temporary.
inline CallNode* open(ParserContext& c, Builtin callback, CallNode* before) {
    CallNode* node = c.newNode(callback, before);
    c.addOperand(node, c.newTemporary());
    return node;
}

// The call's operands are complete: its temporaries are handed out again.
inline int32_t close(ParserContext& c, CallNode* node) {
    int32_t temporary = node->operands.at(0);
    c.setCurrentTemporary(temporary);
    return temporary;
}

// 2*x+1 in the parser's order: the Add node, inside it the Mult node, then the final node.
inline void twoXPlusOne(ParserContext& c, Builtin add, Builtin mult) {
    c.resetContext();
    CallNode* sum = open(c, add, c.finalNode());
    CallNode* product = open(c, mult, sum);
    c.addOperand(product, number(c, "2", 2));
    c.addOperand(product, code(c, "*", 800));
    c.addOperand(product, c.addName("x"));
    c.addOperand(sum, close(c, product));
    c.addOperand(sum, code(c, "+", 700));
    c.addOperand(sum, number(c, "1", 1));
    c.addOperand(c.finalNode(), close(c, sum));
}

inline std::string tagged(char tag, std::ptrdiff_t number) {
    std::string text(1, tag);
    text += std::to_string(number);
    return text;
}

// Each word of the pseudocode, read node by node in block order: "*Add" for a callback (by its
// registry name, "?" when it has none), "@7" for the address of word 7, "R3" for register 3, "0"
// for a null word.
inline std::vector<std::string> describeWords(const tarvenix::ExprSlot& slot,
                                              const tarvenix::Registry& registry) {
    std::vector<std::string> words;
    const tarvenix::CodeWord* p = slot.pseudocode;
    int32_t w = 0;
    while (w + 1 < slot.pseudocodeLength) {
        const char* name = registry.nameOfCallback(p[w].callback);
        words.push_back(p[w].callback == nullptr ? "0" : (name != nullptr ? name : "?"));
        words.push_back(p[w + 1].next == nullptr ? "0" : tagged('@', p[w + 1].next - p));
        for (w += 2; w < slot.pseudocodeLength && p[w].reg != nullptr; ++w) {
            words.push_back(tagged('R', p[w].reg - slot.registers));
        }
        if (w < slot.pseudocodeLength) words.push_back("0");
        ++w;
    }
    return words;
}

}  // namespace tarvenix_test
