// Symbol table and code generation: symbols, temporaries and call nodes of one compilation, laid
// out into a slot's registers, pseudocode and variable records.
#include "compiler/symbol_table.h"

#include <cstddef>
#include <string_view>
#include <unordered_map>

#include "compiler/compile_error.h"

namespace tarvenix {

namespace {

const char kTooComplex[] = "Expression is too complex";

// Symbol k is operand kSymbolBase + k, so the table must stop before that sum overflows.
constexpr int32_t kMaxSymbols = INT32_MAX - kSymbolBase;

// Folds exactly as compareNoCase does: the letters a-z only, so both agree on equality.
char foldLetter(char c) { return (c >= 'a' && c <= 'z') ? static_cast<char>(c - 'a' + 'A') : c; }

// FNV-1a over the folded characters; 64-bit arithmetic also where size_t has 32 bits.
struct FoldedHash {
    std::size_t operator()(std::string_view s) const {
        uint64_t h = 14695981039346656037ull;
        for (char c : s) h = (h ^ static_cast<unsigned char>(foldLetter(c))) * 1099511628211ull;
        return static_cast<std::size_t>(h ^ (h >> 32));
    }
};

struct FoldedEqual {
    bool operator()(std::string_view a, std::string_view b) const {
        if (a.size() != b.size()) return false;
        for (std::size_t i = 0; i < a.size(); ++i) {
            if (foldLetter(a[i]) != foldLetter(b[i])) return false;
        }
        return true;
    }
};

// The register of operand number m; anything outside the numbering or the array falls on
// register 0, whose error value then shows that the pseudocode is broken.
Datum* registerOf(int32_t m, int32_t symbols, Datum* registers, int32_t count) {
    int64_t r = m;
    if (m >= kSymbolBase) {
        r = int64_t(m) - (kSymbolBase - 2);
    } else if (m >= 2) {
        r = int64_t(m) + symbols;
    }
    return (r >= 0 && r < count) ? registers + r : registers;
}

// Lays one node out from word; returns the word after it.
CodeWord* layOut(const CallNode& node, CodeWord* word, int32_t symbols, Datum* registers,
                 int32_t count) {
    int32_t n = node.operands.count();
    word[0].callback = node.callback;
    word[1].next = node.callback != nullptr ? word + n + 3 : nullptr;
    for (int32_t i = 0; i < n; ++i) {
        word[2 + i].reg = registerOf(node.operands.at(i), symbols, registers, count);
    }
    word[n + 2].reg = nullptr;
    return word + n + 3;
}

// Appends a symbol named name and enters it into map; returns its position.
template <typename Map>
int32_t appendSymbol(DynArray<NamedValue>& symbols, Map& map, const char* name) {
    if (symbols.count() >= kMaxSymbols) throw CError(kTooComplex, nullptr);
    NamedValue& symbol = symbols.append();
    symbol.name.set(name);
    int32_t k = symbols.count() - 1;
    map.emplace(std::string_view(symbol.name.text()), k);
    return k;
}

// The position of the symbol named name in map, appended when there is none.
template <typename Map>
int32_t findOrAppend(DynArray<NamedValue>& symbols, Map& map, const char* name) {
    auto found = map.find(std::string_view(name));
    return found != map.end() ? found->second : appendSymbol(symbols, map, name);
}

}  // namespace

// Keys view the symbols' own name texts, which never move: DynArray elements stay in place and
// a symbol's name is never reassigned.
struct ParserContext::Index {
    using Folded = std::unordered_map<std::string_view, int32_t, FoldedHash, FoldedEqual>;
    Folded spaces[3];  // by SymbolSpace
    std::unordered_map<std::string_view, int32_t> texts;

    Folded& of(SymbolSpace space) { return spaces[static_cast<int>(space)]; }
    void clear() {
        for (Folded& space : spaces) space.clear();
        texts.clear();
    }
};

ParserContext::ParserContext() : index_(new Index) { resetContext(); }

ParserContext::~ParserContext() {
    discardContext();
    delete index_;
}

void ParserContext::resetContext() {
    discardContext();
    final_ = new CallNode;
    currentTemporary_ = 1;
    highestTemporary_ = 0;
    operandCount_ = 0;
    nodeCount_ = 1;
}

void ParserContext::discardContext() {
    index_->clear();  // its keys view the names about to go
    symbols_.setSize(0);
    if (final_ == nullptr) return;
    CallNode* node = final_->next;
    while (node != final_) {
        CallNode* next = node->next;
        delete node;
        node = next;
    }
    delete final_;
    final_ = nullptr;
}

int32_t ParserContext::addConstant(const char* name, const Datum& value, SymbolSpace space) {
    int32_t k = findOrAppend(symbols_, index_->of(space), name);
    Datum& target = symbols_.at(k).value;
    copyValue(target, value);  // an owned text would not outlive the caller's value
    target.setConstant(true);
    return kSymbolBase + k;
}

int32_t ParserContext::addTextLiteral(const char* text) {
    int32_t k = findOrAppend(symbols_, index_->texts, text);
    NamedValue& symbol = symbols_.at(k);
    symbol.value.setText(symbol.name.text());  // the name lives exactly as long as the symbol
    symbol.value.setConstant(true);
    return kSymbolBase + k;
}

int32_t ParserContext::addName(const char* name) {
    int32_t k = findOrAppend(symbols_, index_->of(SymbolSpace::kName), name);
    Datum& value = symbols_.at(k).value;
    if (!value.constant()) value.setInteger(k + 2);
    return kSymbolBase + k;
}

int32_t ParserContext::newTemporary() {
    if (currentTemporary_ + 1 >= kSymbolBase) throw CError(kTooComplex, nullptr);
    ++currentTemporary_;
    if (currentTemporary_ > highestTemporary_) highestTemporary_ = currentTemporary_;
    return currentTemporary_;
}

void ParserContext::setCurrentTemporary(int32_t temporary) { currentTemporary_ = temporary; }

CallNode* ParserContext::newNode(Builtin callback, CallNode* before) {
    CallNode* node = new CallNode;
    node->callback = callback;
    node->next = before;
    node->previous = before->previous;
    before->previous->next = node;
    before->previous = node;
    ++nodeCount_;
    return node;
}

void ParserContext::addOperand(CallNode* node, int32_t operand) {
    node->operands.append() = operand;
    ++operandCount_;
}

int32_t ParserContext::symbolCount() const { return symbols_.count(); }

const NamedValue& ParserContext::symbol(int32_t k) const { return symbols_.at(k); }

// Constants start their registers; input variables get their records instead.
void ParserContext::fillRegisters(ExprSlot& slot) const {
    for (int32_t k = 0; k < symbols_.count(); ++k) {
        const NamedValue& symbol = symbols_.at(k);
        if (symbol.value.constant()) {
            slot.registers[k + 2].assignDeep(symbol.value);
            continue;
        }
        NamedValue& record = slot.variables.append();
        record.name = symbol.name;
        record.value.setInteger(k + 2);
    }
}

void ParserContext::layOutPseudocode(ExprSlot& slot) const {
    int64_t length = int64_t(operandCount_) + 3 * int64_t(nodeCount_);
    if (length > INT32_MAX) throw CError(kTooComplex, nullptr);
    slot.pseudocode = new CodeWord[static_cast<std::size_t>(length)];
    slot.pseudocodeLength = static_cast<int32_t>(length);
    CodeWord* word = slot.pseudocode;
    const CallNode* node = final_;
    do {
        node = node->next;
        word = layOut(*node, word, symbols_.count(), slot.registers, slot.registerCount);
    } while (node != final_);
}

void ParserContext::generate(ExprSlot& slot) {
    slot.clearCompiled();
    // A final node without its register would leave the executor nothing to read.
    if (final_->operands.count() == 0) addOperand(final_, 0);
    int64_t count = int64_t(highestTemporary_) + symbols_.count() + 3;
    if (count > INT32_MAX) throw CError(kTooComplex, nullptr);
    try {
        slot.registers = new Datum[static_cast<std::size_t>(count)];
        slot.registerCount = static_cast<int32_t>(count);
        slot.registers[0].setError(kInvalidPseudocode);
        fillRegisters(slot);
        layOutPseudocode(slot);
    } catch (...) {
        slot.clearCompiled();  // a half-built slot must not look compiled nor have variables
        throw;
    }
}

}  // namespace tarvenix
