// Symbol table and code generation: symbols, temporaries and call nodes of one compilation, laid
// out into a slot's registers, pseudocode and variable records.
#pragma once

#include <cstdint>
#include <new>
#include <vector>

#include "builtins/builtin.h"
#include "compiler/compiled_expression.h"
#include "compiler/tokenizer.h"
#include "values/datum.h"
#include "values/dyn_array.h"
#include "values/named_value.h"

namespace tarvenix {

// Operand numbers: 0 and 1 registers 0 and 1, 2..4999 temporaries, 5000 + k symbol k.
constexpr int32_t kSymbolBase = 5000;

// The operands of one call node: the first few, which is all that most calls have, inside the
// node, and the rest in a vector, so that a node costs one allocation. An index outside reads 0.
class OperandList {
public:
    int32_t count() const { return count_; }
    int32_t at(int32_t i) const {
        if (i < 0 || i >= count_) return 0;
        return i < kInline ? inline_[i] : more_[static_cast<std::size_t>(i - kInline)];
    }
    // Throws std::bad_alloc when memory runs out or the count would leave 32 bits.
    void append(int32_t operand) {
        if (count_ == INT32_MAX) throw std::bad_alloc();
        if (count_ < kInline) {
            inline_[count_] = operand;
        } else {
            more_.push_back(operand);
        }
        ++count_;
    }

private:
    // A binary operator's node holds its result, two operands and the sign between them.
    static constexpr int32_t kInline = 6;
    int32_t count_ = 0;
    int32_t inline_[kInline] = {};
    std::vector<int32_t> more_;
};

struct CallNode {
    Builtin callback = nullptr;  // null only in the final node
    OperandList operands;  // the result first, then the arguments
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
    // The same for a name the caller holds as a String: a new symbol shares its block.
    int32_t addConstant(const String& name, const Datum& value, SymbolSpace space);
    int32_t addTextLiteral(const String& text);
    int32_t addName(const String& name);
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
    // One open-addressing index beside the symbol table for all spaces and the text literals:
    // a symbol's position, the space it was entered in and the hash of its name. Its capacity
    // is a power of two, kept at least twice the entries, so a look-up probes a few entries.
    struct IndexEntry {
        int32_t symbol = -1;  // -1: free
        int32_t space = 0;    // a SymbolSpace, or kTextSpace
        uint64_t hash = 0;
    };
    static constexpr int32_t kTextSpace = 3;
    int32_t findOrAppend(const char* name, int32_t space, const String* shared);
    int32_t constantAt(int32_t k, const Datum& value);
    int32_t textLiteralAt(int32_t k);
    int32_t nameAt(int32_t k);
    void enter(int32_t symbol, int32_t space, uint64_t hash);
    void fillRegisters(ExprSlot& slot) const;
    void layOutPseudocode(ExprSlot& slot) const;

    DynArray<NamedValue> symbols_{50};
    CallNode* final_ = nullptr;
    int32_t currentTemporary_ = 1;
    int32_t highestTemporary_ = 0;
    int32_t operandCount_ = 0;
    int32_t nodeCount_ = 0;
    std::vector<IndexEntry> index_;
    int32_t indexed_ = 0;  // entries in use
};

}  // namespace tarvenix
