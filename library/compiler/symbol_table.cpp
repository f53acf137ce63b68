// Symbol table and code generation: symbols, temporaries and call nodes of one compilation, laid
// out into a slot's registers, pseudocode and variable records.
#include "compiler/symbol_table.h"

#include <cstddef>
#include <string_view>

#include "compiler/compile_error.h"

namespace tarvenix {

namespace {

const char kTooComplex[] = "Expression is too complex";

// Symbol k is operand kSymbolBase + k, so the table must stop before that sum overflows.
constexpr int32_t kMaxSymbols = INT32_MAX - kSymbolBase;

// Folds exactly as compareNoCase does: the letters a-z only, so both agree on equality.
char foldLetter(char c) { return (c >= 'a' && c <= 'z') ? static_cast<char>(c - 'a' + 'A') : c; }

// FNV-1a over the characters, folded but for text literals, which compare exactly; the space
// starts the hash, so equal names of different spaces rarely probe the same entries.
uint64_t hashOf(std::string_view s, int32_t space, bool fold) {
    uint64_t h = 14695981039346656037ull ^ static_cast<uint64_t>(space);
    for (char c : s) h = (h ^ static_cast<unsigned char>(fold ? foldLetter(c) : c)) * 1099511628211ull;
    return h ^ (h >> 32);
}

bool foldedEqual(std::string_view a, std::string_view b) {
    if (a.size() != b.size()) return false;
    for (std::size_t i = 0; i < a.size(); ++i) {
        if (foldLetter(a[i]) != foldLetter(b[i])) return false;
    }
    return true;
}

constexpr std::size_t kFirstIndexCapacity = 16;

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

}  // namespace

// Entries name the symbols by position, and compare against the symbols' own name texts, which
// never change: a symbol's name is never reassigned.
// A new symbol shares the block of shared where the caller holds its name as a String.
int32_t ParserContext::findOrAppend(const char* name, int32_t space, const String* shared) {
    std::string_view key(name);
    bool fold = space != kTextSpace;
    uint64_t hash = hashOf(key, space, fold);
    if (!index_.empty()) {
        std::size_t mask = index_.size() - 1;
        for (std::size_t i = static_cast<std::size_t>(hash) & mask; index_[i].symbol >= 0; i = (i + 1) & mask) {
            const IndexEntry& entry = index_[i];
            if (entry.hash != hash || entry.space != space) continue;
            std::string_view known(symbols_.at(entry.symbol).name.text());
            if (fold ? foldedEqual(known, key) : known == key) return entry.symbol;
        }
    }
    if (symbols_.count() >= kMaxSymbols) throw CError(kTooComplex, nullptr);
    if (2 * (static_cast<std::size_t>(indexed_) + 1) > index_.size()) {
        std::vector<IndexEntry> old(index_.empty() ? kFirstIndexCapacity : 2 * index_.size());
        old.swap(index_);  // without memory for it, the index stays as it was
        indexed_ = 0;
        for (const IndexEntry& entry : old) {
            if (entry.symbol >= 0) enter(entry.symbol, entry.space, entry.hash);
        }
    }
    NamedValue& symbol = symbols_.append();
    if (shared != nullptr) {
        symbol.name = *shared;
    } else {
        symbol.name.set(name);
    }
    int32_t k = symbols_.count() - 1;
    enter(k, space, hash);
    return k;
}

void ParserContext::enter(int32_t symbol, int32_t space, uint64_t hash) {
    std::size_t mask = index_.size() - 1;
    std::size_t i = static_cast<std::size_t>(hash) & mask;
    while (index_[i].symbol >= 0) i = (i + 1) & mask;
    index_[i] = IndexEntry{symbol, space, hash};
    ++indexed_;
}

ParserContext::ParserContext() { resetContext(); }

ParserContext::~ParserContext() { discardContext(); }

void ParserContext::resetContext() {
    discardContext();
    final_ = new CallNode;
    currentTemporary_ = 1;
    highestTemporary_ = 0;
    operandCount_ = 0;
    nodeCount_ = 1;
}

void ParserContext::discardContext() {
    index_.clear();  // its entries name the symbols about to go
    indexed_ = 0;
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
    return constantAt(findOrAppend(name, static_cast<int32_t>(space), nullptr), value);
}

int32_t ParserContext::addConstant(const String& name, const Datum& value, SymbolSpace space) {
    return constantAt(findOrAppend(name.text(), static_cast<int32_t>(space), &name), value);
}

int32_t ParserContext::addTextLiteral(const char* text) {
    return textLiteralAt(findOrAppend(text, kTextSpace, nullptr));
}

int32_t ParserContext::addTextLiteral(const String& text) {
    return textLiteralAt(findOrAppend(text.text(), kTextSpace, &text));
}

int32_t ParserContext::addName(const char* name) {
    return nameAt(findOrAppend(name, static_cast<int32_t>(SymbolSpace::kName), nullptr));
}

int32_t ParserContext::addName(const String& name) {
    return nameAt(findOrAppend(name.text(), static_cast<int32_t>(SymbolSpace::kName), &name));
}

int32_t ParserContext::constantAt(int32_t k, const Datum& value) {
    Datum& target = symbols_.at(k).value;
    copyValue(target, value);  // an owned text would not outlive the caller's value
    target.setConstant(true);
    return kSymbolBase + k;
}

int32_t ParserContext::textLiteralAt(int32_t k) {
    NamedValue& symbol = symbols_.at(k);
    symbol.value.setText(symbol.name.text());  // the name lives exactly as long as the symbol
    symbol.value.setConstant(true);
    return kSymbolBase + k;
}

int32_t ParserContext::nameAt(int32_t k) {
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
    node->operands.append(operand);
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
