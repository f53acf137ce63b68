// Symbol table and code generation: symbols, temporaries and call nodes of one compilation, laid
// out into a slot's registers, pseudocode and variable records.
#pragma once

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <memory>
#include <new>
#include <string_view>
#include <vector>

#include "builtins/builtin.h"
#include "compiler/compile_error.h"
#include "compiler/tokenizer.h"
#include "execution/compiled_expression.h"
#include "values/datum.h"
#include "values/dyn_array.h"
#include "values/named_value.h"
#include "values/out_of_line.h"

namespace tarvenix {

// Operand numbers: 0 and 1 registers 0 and 1, 2..kSymbolBase-1 temporaries, kSymbolBase + k
// symbol k. A formula nested as deep as the parser allows holds a result pending at every level
// of every operator group it passes, which is ten per level at most, so the deepest formulas
// fit; more temporaries at once take a formula of tens of megabytes.
constexpr int32_t kSymbolBase = 1 << 21;

// The operands of one call node: the first few, which is all that most calls have, inside the
// node, and the rest in a vector, so that most nodes need no storage of their own. An index
// outside reads 0.
class OperandList {
  public:
    int32_t count() const { return count_; }
    // Calls f with every operand in order.
    template <typename F>
    void forEach(F&& f) const {
        int32_t n = std::min(count_, kInline);
        for (int32_t i = 0; i < n; ++i) f(inline_[i]);
        for (std::size_t i = 0; count_ > kInline && i < more_.size(); ++i) f(more_[i]);
    }
    int32_t at(int32_t i) const {
        if (i < 0 || i >= count_) return 0;
        return i < kInline ? inline_[i] : more_[static_cast<std::size_t>(i - kInline)];
    }
    // Keeps the storage of the operands past the first few, unless it is more than a call of
    // a long formula leaves behind. A list of no more than the first few has nothing there:
    // every clear empties that part, and only appending past the first few fills it.
    void clear() {
        if (count_ > kInline) clearMore();
        count_ = 0;
    }
    // Throws std::bad_alloc when memory runs out or the count would leave 32 bits.
    void append(int32_t operand) {
        if (count_ < kInline) {
            inline_[count_++] = operand;
            return;
        }
        appendMore(operand);
    }

  private:
    // A binary operator's node holds its result, two operands and the sign between them.
    static constexpr int32_t kInline = 6;
    static constexpr std::size_t kKeptMore = 256;
    void appendMore(int32_t operand);
    void clearMore() {
        if (more_.capacity() > kKeptMore) {
            std::vector<int32_t>().swap(more_);
        } else {
            more_.clear();
        }
    }
    int32_t count_ = 0;
    int32_t inline_[kInline] = {};
    std::vector<int32_t> more_;
};

struct CallNode {
    Builtin callback = nullptr;  // null only in the final node
    OperandList operands;        // the result first, then the arguments
    CallNode* previous = this;
    CallNode* next = this;
};

// The characters of the symbols' names, each kept with a zero after it until the store is
// cleared. Blocks never move, so a text literal's value can point at its name.
class TextStore {
  public:
    const char* keep(std::string_view text) {
        if (capacity_ - used_ <= text.size()) newBlock(text.size() + 1);
        char* kept = blocks_.back().get() + used_;
        copyShort(kept, text.data(), text.size());
        kept[text.size()] = '\0';
        used_ += text.size() + 1;
        return kept;
    }
    // Keeps the first block for the next compile, and lets the others go.
    void clear();

  private:
    // Names are short: up to 16 bytes are copied by two moves that may overlap, not by a call.
    static void copyShort(char* to, const char* from, std::size_t n) {
        if (n > 16) {
            std::memcpy(to, from, n);
        } else if (n >= 8) {
            std::memcpy(to, from, 8);
            std::memcpy(to + n - 8, from + n - 8, 8);
        } else if (n >= 4) {
            std::memcpy(to, from, 4);
            std::memcpy(to + n - 4, from + n - 4, 4);
        } else if (n > 0) {
            to[0] = from[0];
            to[n / 2] = from[n / 2];
            to[n - 1] = from[n - 1];
        }
    }
    // Most formulas' names fit in one block; a longer text gets a block of its own size.
    static constexpr std::size_t kBlockSize = 1024;
    void newBlock(std::size_t needed);
    std::vector<std::unique_ptr<char[]>> blocks_;
    std::size_t used_ = 0;      // in the last block
    std::size_t capacity_ = 0;  // of the last block
};

// A symbol's name in the context's text store.
class SymbolName {
  public:
    SymbolName() = default;
    SymbolName(const char* text, std::size_t length)
        : text_(text), length_(static_cast<int32_t>(length)) {}
    const char* text() const { return text_; }
    std::string_view view() const { return {text_, static_cast<std::size_t>(length_)}; }

  private:
    const char* text_ = "";
    int32_t length_ = 0;
};

struct Symbol {
    SymbolName name;
    Datum value;
};

// The symbols of one parse in blocks that never move, for a Datum is not to be copied out of its
// place. Between parses the first block stays as storage only, holding no Datum.
class SymbolStore {
  public:
    SymbolStore() = default;
    SymbolStore(const SymbolStore&) = delete;
    SymbolStore& operator=(const SymbolStore&) = delete;
    ~SymbolStore() { clear(); }

    std::size_t size() const { return count_; }
    Symbol& operator[](std::size_t k) { return slots(k / kBlock)[k % kBlock]; }
    const Symbol& operator[](std::size_t k) const {
        return const_cast<SymbolStore*>(this)->operator[](k);
    }
    // Calls f with every symbol in order, a block at a time.
    template <typename F>
    void forEach(F&& f) const {
        for (std::size_t first = 0; first < count_; first += kBlock) {
            const Symbol* block = slots(first / kBlock);
            std::size_t n = std::min(kBlock, count_ - first);
            for (std::size_t i = 0; i < n; ++i) f(block[i]);
        }
    }
    Symbol& append() {
        if (count_ / kBlock >= blocks_.size()) {
            blocks_.push_back(std::make_unique_for_overwrite<Block>());  // raw: symbols come later
        }
        Symbol* symbol = new (slots(count_ / kBlock) + count_ % kBlock) Symbol();
        ++count_;
        return *symbol;
    }
    // Inline: it runs once per compile, where the context discards its symbols. The blocks stay
    // for the next parse while this one used at least one part in kIdleShare of them.
    void clear() {
        for (std::size_t first = 0; first < count_; first += kBlock) {
            std::destroy_n(slots(first / kBlock), std::min(kBlock, count_ - first));
        }
        std::size_t used = (count_ + kBlock - 1) / kBlock;
        count_ = 0;
        if (blocks_.size() > std::max<std::size_t>(1, kIdleShare * used)) blocks_.resize(1);
    }

  private:
    static constexpr std::size_t kBlock = 64;
    static constexpr std::size_t kIdleShare = 8;
    struct Block {
        alignas(Symbol) unsigned char bytes[kBlock * sizeof(Symbol)];
    };
    Symbol* slots(std::size_t b) const {
        return std::launder(reinterpret_cast<Symbol*>(blocks_[b]->bytes));
    }

    std::vector<std::unique_ptr<Block>> blocks_;
    std::size_t count_ = 0;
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
    // The formula's piece of the last template expression parsed: a message from within one
    // names a piece of its copy.
    SourcePiece templatePiece;

    ParserContext();
    ~ParserContext();
    ParserContext(const ParserContext&) = delete;
    ParserContext& operator=(const ParserContext&) = delete;

    // Empty symbol table, the final node alone, current temporary 1, highest 0.
    void resetContext();
    // Finds or appends the symbol; its value becomes a copy of value, with the constant flag.
    // A new symbol keeps a copy of its name, so the caller's text may go at once.
    int32_t addConstant(std::string_view name, const Datum& value, SymbolSpace space);
    int32_t addTextLiteral(std::string_view text);
    // addConstant in the space of numbers for the value of the literal token number of source,
    // whose text is text: a new symbol reads the value into its place. With inPlace, a new
    // symbol names the characters of text, which must stay as they are until the context is
    // discarded, instead of a copy: a number's name is read only by the look-up, through its
    // length, so it needs no zero after it.
    int32_t addNumber(std::string_view text, const Token& number, const char* source, bool inPlace);
    // Sets the value of the symbol of an operand that addConstant returned, as addConstant
    // would set it; returns the operand.
    int32_t setConstant(int32_t operand, const Datum& value) {
        return constantAt(operand - kSymbolBase, value);
    }
    // addConstant and setConstant in the space of the signs for a value that is an operator
    // code, without a Datum made for the code. The sign is a registry's group sign, whose
    // characters outlive the parse, so a new symbol names it without a copy.
    int32_t addOperatorCode(const char* sign, int32_t code) {
        int32_t k = findOrAppend(sign, static_cast<int32_t>(SymbolSpace::kSign), true);
        return operatorCodeAt(k, code);
    }
    int32_t setOperatorCode(int32_t operand, int32_t code) {
        return operatorCodeAt(operand - kSymbolBase, code);
    }
    // A new symbol in the space of the signs for a code whose sign has none yet, as addOperatorCode
    // makes it, without entering it in the index: the parser finds the symbols of codes itself,
    // by the registry's number of the sign's text.
    int32_t appendOperatorCode(const char* sign, int32_t code) {
        int32_t k = symbolCount();
        if (k >= kMaxSymbols) tooComplex();
        // A group's sign fills at most its token's width: a bounded count, not a call to strlen.
        std::size_t length = 0;
        while (length < OperatorGroup::kTokenWidth - 1 && sign[length] != '\0') ++length;
        symbols_.append().name = SymbolName(sign, length);
        return operatorCodeAt(k, code);
    }
    // Finds or appends a name; a name not yet constant becomes an input variable. Inline for a
    // name of one byte, the most common.
    int32_t addName(std::string_view name) {
        if (name.size() != 1) return addLongName(name);
        return nameAt(locateByte(name, static_cast<int32_t>(SymbolSpace::kName), false));
    }
    // Throws CError "Expression is too complex" when the numbering of temporaries is exhausted
    // (the next one would be kSymbolBase); adding symbols throws it likewise when the symbol
    // numbers would leave 32 bits.
    int32_t newTemporary() {
        if (currentTemporary_ + 1 >= kSymbolBase) tooComplex();
        ++currentTemporary_;
        if (currentTemporary_ > highestTemporary_) highestTemporary_ = currentTemporary_;
        return currentTemporary_;
    }
    void setCurrentTemporary(int32_t temporary) { currentTemporary_ = temporary; }
    CallNode* newNode(Builtin callback, CallNode* before) {
        std::size_t n = static_cast<std::size_t>(nodeCount_ - 1);
        if (n % kNodeBlock == 0 && n / kNodeBlock >= nodeBlocks_.size()) addNodeBlock();
        CallNode* node = &nodeBlocks_[n / kNodeBlock][n % kNodeBlock];
        node->callback = callback;
        node->next = before;
        node->previous = before->previous;
        before->previous->next = node;
        before->previous = node;
        ++nodeCount_;
        return node;
    }
    void addOperand(CallNode* node, int32_t operand) {
        node->operands.append(operand);
        ++operandCount_;
    }
    CallNode* finalNode() const { return final_; }
    // Lays the parse out into the slot, clearing what it held first; on a throw the slot is left
    // cleared. A final node without an operand is given register 0.
    void generate(ExprSlot& slot);
    // Empties the symbol table and releases every call node; the storage stays for the next
    // parse, so that a short formula allocates none. A context discarded and not used since is
    // already as discarding leaves it.
    void discardContext() {
        bool used = indexed_ != 0 || symbols_.size() != 0 || nodeCount_ != 1;
        if (used || finalNode_.operands.count() != 0) discardParse();
    }

    int32_t symbolCount() const { return static_cast<int32_t>(symbols_.size()); }
    const Symbol& symbol(int32_t k) const { return symbols_[static_cast<std::size_t>(k)]; }

  private:
    // One open-addressing index beside the symbol table for all spaces and the text literals:
    // a symbol's position and its key, the hash of its name with the space it was entered in.
    // Its capacity is a power of two, kept at least twice the entries, so a look-up probes a
    // few entries.
    struct IndexEntry {
        int32_t symbol = -1;  // -1: free
        uint32_t key = 0;     // the hash above the two low bits, a SymbolSpace or kTextSpace
    };
    static constexpr int32_t kTextSpace = 3;
    // A kept name is one whose characters live as long as the context uses them, with a zero
    // after them unless only the look-up reads the name: the symbol names those characters
    // instead of a copy.
    int32_t findOrAppend(std::string_view name, int32_t space, bool kept = false);
    // findOrAppend's body, inline where the context's own functions look a name up.
    int32_t locate(std::string_view name, int32_t space, bool kept);
    // Symbol k is operand kSymbolBase + k, so the table must stop before that sum overflows.
    static constexpr int32_t kMaxSymbols = INT32_MAX - kSymbolBase;
    // locate for a name of one byte in the space of names or of numbers, which never enters
    // the index: such names, the most common of all (x, y, 1, 2), are found by their byte
    // (letter case folded, as in those spaces).
    int32_t locateByte(std::string_view name, int32_t space, bool kept) {
        ByteSymbol& known = byteSymbols_[space][foldSignByte(static_cast<unsigned char>(name[0]))];
        if (known.parse == parse_) return known.symbol;
        int32_t k = symbolCount();
        if (k >= kMaxSymbols) tooComplex();
        const char* text = kept ? name.data() : names_.keep(name);
        symbols_.append().name = SymbolName(text, 1);
        known = ByteSymbol{parse_, k};
        return k;
    }
    int32_t addLongName(std::string_view name);
    // locate for every other name, through the index.
    int32_t locateHashed(std::string_view name, int32_t space, bool kept);
    bool sameName(int32_t k, std::string_view name, int32_t space) const;
    int32_t constantAt(int32_t k, const Datum& value);
    // The value constantAt would give for a Datum holding the code: a code is no text.
    int32_t operatorCodeAt(int32_t k, int32_t code) {
        Datum& target = symbols_[static_cast<std::size_t>(k)].value;
        target.setInteger(code);
        target.setType(OperatorCode);
        target.setConstant(true);
        return kSymbolBase + k;
    }
    // Throws CError "Expression is too complex"; out of line, off the callers' road.
    [[noreturn]] TARVENIX_OUT_OF_LINE static void tooComplex();
    int32_t textLiteralAt(int32_t k);
    int32_t nameAt(int32_t k) {
        Datum& value = symbols_[static_cast<std::size_t>(k)].value;
        if (!value.constant()) value.setInteger(k + 2);
        return kSymbolBase + k;
    }
    void enter(int32_t symbol, uint32_t key);
    void growIndex();
    int32_t variableCount() const;
    void fillRegisters(ExprSlot& slot, DynArray<NamedValue>& records) const;
    void layOutPseudocode(ExprSlot& slot) const;

    void discardParse();  // discardContext of a context in use
    void resetIndex();
    void releaseNodes();
    void addNodeBlock();

    SymbolStore symbols_;
    TextStore names_;
    // The nodes in blocks that live as long as the context; the first nodeCount_ - 1 are in use.
    static constexpr int32_t kNodeBlock = 64;
    std::vector<std::unique_ptr<CallNode[]>> nodeBlocks_;
    CallNode finalNode_;
    CallNode* final_ = &finalNode_;
    int32_t currentTemporary_ = 1;
    int32_t highestTemporary_ = 0;
    int32_t operandCount_ = 0;
    int32_t nodeCount_ = 0;
    std::vector<IndexEntry> index_;
    int32_t indexed_ = 0;  // entries in use
    // The symbol of each one-byte name, by its byte with letter case folded as the names'
    // space folds it, in the spaces of names and numbers; an entry counts only in the parse it
    // was made in, so that a parse clears none.
    struct ByteSymbol {
        uint32_t parse = 0;  // 0: in no parse
        int32_t symbol = 0;
    };
    static constexpr int32_t kByteSpaces = 2;  // SymbolSpace::kName and SymbolSpace::kNumber
    ByteSymbol byteSymbols_[kByteSpaces][256] = {};
    uint32_t parse_ = 1;
};

}  // namespace tarvenix
