// Symbol table and code generation: symbols, temporaries and call nodes of one compilation, laid
// out into a slot's registers, pseudocode and variable records.
#pragma once

#include <cstdint>

#include "builtins/builtin.h"
#include "compiler/compiled_expression.h"
#include "compiler/tokenizer.h"
#include "values/datum.h"
#include "values/dyn_array.h"
#include "values/named_value.h"

namespace tarvenix {

// Operand numbers: 0 and 1 registers 0 and 1, 2..4999 temporaries, 5000 + k symbol k.
constexpr int32_t kSymbolBase = 5000;

struct CallNode {
    Builtin callback = nullptr;  // null only in the final node
    DynArray<int32_t> operands{10};  // the result first, then the arguments
    CallNode* previous = this;
    CallNode* next = this;
};

// Symbols live in separate spaces: names (letter case ignored) for locals, constants and input
// variables; number literals by their token text; operator codes by their sign; text literals by
// their exact text. A literal never shares a symbol with a name. Letter case is ignored in every
// space but that of the text literals.
enum class SymbolSpace { kName, kNumber, kSign };

class ParserContext {
public:
    const char* source = nullptr;  // the text the token positions refer to
    TokenList* tokens = nullptr;   // the tokens being parsed

    ParserContext();
    ~ParserContext();
    ParserContext(const ParserContext&) = delete;
    ParserContext& operator=(const ParserContext&) = delete;

    // Empty symbol table, a new final node, current temporary 1, highest 0.
    void resetContext();
    // Finds or appends the symbol; its value becomes a copy of value, with the constant flag.
    int32_t addConstant(const char* name, const Datum& value, SymbolSpace space);
    int32_t addTextLiteral(const char* text);
    // Finds or appends a name; a name not yet constant becomes an input variable.
    int32_t addName(const char* name);
    // Throws CError "Expression is too complex" when the numbering of temporaries is exhausted
    // (the next one would be kSymbolBase); adding symbols throws it likewise when the symbol
    // numbers would leave 32 bits.
    int32_t newTemporary();
    void setCurrentTemporary(int32_t temporary);
    CallNode* newNode(Builtin callback, CallNode* before);
    void addOperand(CallNode* node, int32_t operand);
    CallNode* finalNode() const { return final_; }
    // Lays the parse out into the slot, clearing what it held first; on a throw the slot is left
    // cleared. A final node without an operand is given register 0.
    void generate(ExprSlot& slot);
    // Empties the symbol table and frees every call node.
    void discardContext();

    int32_t symbolCount() const;
    const NamedValue& symbol(int32_t k) const;

private:
    struct Index;
    void fillRegisters(ExprSlot& slot) const;
    void layOutPseudocode(ExprSlot& slot) const;

    DynArray<NamedValue> symbols_{50};
    CallNode* final_ = nullptr;
    int32_t currentTemporary_ = 1;
    int32_t highestTemporary_ = 0;
    int32_t operandCount_ = 0;
    int32_t nodeCount_ = 0;
    Index* index_ = nullptr;  // hash indexes beside the symbol table: one per space, one for texts
};

}  // namespace tarvenix
