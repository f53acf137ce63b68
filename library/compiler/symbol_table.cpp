// Symbol table and code generation: symbols, temporaries and call nodes of one compilation, laid
// out into a slot's registers, pseudocode and variable records.
#include "compiler/symbol_table.h"

#include <algorithm>
#include <cstddef>
#include <cstring>
#include <memory>
#include <string_view>
#include <type_traits>

#include "compiler/compile_error.h"
#include "values/messages.h"

namespace tarvenix {

namespace {

// Folds exactly as compareNoCase does: the letters a-z only, so both agree on equality.
char foldLetter(char c) {
    return (c >= 'a' && c <= 'z') ? static_cast<char>(c - 'a' + 'A') : c;
}

// FNV-1a over the characters with their 0x20 bit cleared, which folds more than foldLetter (so
// names equal in any space hash alike), then the space in the two low bits: equal names of
// different spaces never share a key.
uint32_t keyOf(std::string_view s, int32_t space) {
    uint32_t h = 2166136261u;
    for (char c : s) h = (h ^ (static_cast<unsigned char>(c) & 0xDFu)) * 16777619u;
    return ((h ^ (h >> 16)) << 2) | static_cast<uint32_t>(space);
}

bool foldedEqual(std::string_view a, std::string_view b) {
    if (a.size() != b.size()) return false;
    for (std::size_t i = 0; i < a.size(); ++i) {
        if (a[i] != b[i] && foldLetter(a[i]) != foldLetter(b[i])) return false;
    }
    return true;
}

// strcmp's equality, compared in place: the names of a formula are a few characters long.
bool sameText(const char* a, const char* b) {
    for (; *a == *b; ++a, ++b) {
        if (*a == '\0') return true;
    }
    return false;
}

constexpr std::size_t kFirstIndexCapacity = 16;

// The node blocks kept for the next parse: 256 nodes cover all but very long formulas. A parse
// that used more keeps them too, so that a long formula compiled again finds them, unless the
// next parse uses less than one part in kIdleNodeShare of them.
constexpr std::size_t kKeptNodeBlocks = 4;
constexpr std::size_t kIdleNodeShare = 8;

// The register of operand number m; anything outside the numbering or the array falls on
// register 0, whose error value then shows that the pseudocode is broken.
Datum* registerOf(int32_t m, int32_t symbols, Datum* registers, int32_t count) {
    int64_t r = m;
    if (m >= kSymbolBase) {
        r = int64_t(m) - (kSymbolBase - 2);
    } else if (m >= 2) {
        r = int64_t(m) + symbols;
    }
    // One comparison tests both bounds: a negative number, taken unsigned, passes every count.
    return static_cast<uint64_t>(r) < static_cast<uint64_t>(count) ? registers + r : registers;
}

// Lays one node out from word; returns the word after it.
CodeWord* layOut(const CallNode& node, CodeWord* word, int32_t symbols, Datum* registers,
                 int32_t count) {
    int32_t n = node.operands.count();
    word[0].callback = node.callback;
    word[1].next = node.callback != nullptr ? word + n + 3 : nullptr;
    CodeWord* operand = word + 2;
    node.operands.forEach(
        [&](int32_t m) { (operand++)->reg = registerOf(m, symbols, registers, count); });
    operand->reg = nullptr;
    return word + n + 3;
}

}  // namespace

void OperandList::appendMore(int32_t operand) {
    if (count_ == INT32_MAX) throw std::bad_alloc();
    more_.push_back(operand);
    ++count_;
}

void TextStore::newBlock(std::size_t needed) {
    std::size_t size = needed > kBlockSize ? needed : kBlockSize;
    blocks_.push_back(std::make_unique_for_overwrite<char[]>(size));
    used_ = 0;
    capacity_ = size;
}

void TextStore::clear() {
    if (blocks_.size() > 1 || (!blocks_.empty() && capacity_ != kBlockSize)) blocks_.clear();
    used_ = 0;
    capacity_ = blocks_.empty() ? 0 : kBlockSize;
}

// Entries name the symbols by position, and compare against the symbols' own name texts, which
// never change: a symbol's name is never reassigned.
inline bool ParserContext::sameName(int32_t k, std::string_view name, int32_t space) const {
    std::string_view known = symbols_[static_cast<std::size_t>(k)].name.view();
    return space == kTextSpace ? known == name : foldedEqual(known, name);
}

int32_t ParserContext::findOrAppend(std::string_view name, int32_t space, bool kept) {
    return locate(name, space, kept);
}

// Small and inline: the road of a one-byte name saves no registers for the hashed look-up.
inline int32_t ParserContext::locate(std::string_view name, int32_t space, bool kept) {
    static_assert(static_cast<int32_t>(SymbolSpace::kName) < kByteSpaces &&
                  static_cast<int32_t>(SymbolSpace::kNumber) < kByteSpaces);
    if (name.size() == 1 && space < kByteSpaces) return locateByte(name, space, kept);
    return locateHashed(name, space, kept);
}

int32_t ParserContext::locateHashed(std::string_view name, int32_t space, bool kept) {
    uint32_t key = keyOf(name, space);
    std::size_t free = 0;  // the entry where the probe ended, which a new symbol takes
    if (!index_.empty()) {
        std::size_t mask = index_.size() - 1;
        std::size_t i = (key >> 2) & mask;
        for (; index_[i].symbol >= 0; i = (i + 1) & mask) {
            if (index_[i].key == key && sameName(index_[i].symbol, name, space)) {
                return index_[i].symbol;
            }
        }
        free = i;
    }
    int32_t k = symbolCount();
    if (k >= kMaxSymbols) throw CError(kTooComplex, nullptr);
    bool grown = 2 * (static_cast<std::size_t>(indexed_) + 1) > index_.size();
    if (grown) growIndex();
    const char* text = kept ? name.data() : names_.keep(name);
    symbols_.append().name = SymbolName(text, name.size());
    if (grown) {
        enter(k, key);
    } else {
        index_[free] = IndexEntry{k, key};
        ++indexed_;
    }
    return k;
}

void ParserContext::growIndex() {
    std::vector<IndexEntry> old(index_.empty() ? kFirstIndexCapacity : 2 * index_.size());
    old.swap(index_);  // without memory for it, the index stays as it was
    indexed_ = 0;
    for (const IndexEntry& entry : old) {
        if (entry.symbol >= 0) enter(entry.symbol, entry.key);
    }
}

void ParserContext::enter(int32_t symbol, uint32_t key) {
    std::size_t mask = index_.size() - 1;
    std::size_t i = (key >> 2) & mask;
    while (index_[i].symbol >= 0) i = (i + 1) & mask;
    index_[i] = IndexEntry{symbol, key};
    ++indexed_;
}

ParserContext::ParserContext() {
    resetContext();
}

ParserContext::~ParserContext() {
    discardContext();
}

void ParserContext::resetContext() {
    discardContext();
    currentTemporary_ = 1;
    highestTemporary_ = 0;
    operandCount_ = 0;
    nodeCount_ = 1;
}

// An index that this parse used a fair part of is kept for the next one; a mostly idle index
// lets its storage go, so that one long formula does not make every later reset clear a large
// index.
inline void ParserContext::resetIndex() {
    std::size_t size = index_.size();
    bool used = size == kFirstIndexCapacity ||
                (size > kFirstIndexCapacity && 8 * static_cast<std::size_t>(indexed_) >= size);
    if (used) {
        // Bytes of all ones read as free entries: a symbol of -1.
        static_assert(std::is_trivially_copyable_v<IndexEntry>);
        void* entries = index_.data();
        if (size == kFirstIndexCapacity) {  // the common size, cleared by a few wide moves
            std::memset(entries, 0xFF, kFirstIndexCapacity * sizeof(IndexEntry));
        } else {
            std::memset(entries, 0xFF, size * sizeof(IndexEntry));
        }
    } else {
        std::vector<IndexEntry>().swap(index_);
    }
    indexed_ = 0;
    // The symbols of the one-byte names go with the index's; the count that went round
    // clears them, or the old parses' entries would count again.
    if (++parse_ == 0) {
        for (auto& space : byteSymbols_)
            std::fill(std::begin(space), std::end(space), ByteSymbol{});
        parse_ = 1;
    }
}

inline void ParserContext::releaseNodes() {
    std::size_t used = static_cast<std::size_t>(nodeCount_ > 1 ? nodeCount_ - 1 : 0);
    for (std::size_t n = 0; n < used; ++n) {
        nodeBlocks_[n / kNodeBlock][n % kNodeBlock].operands.clear();
    }
    std::size_t usedBlocks = (used + kNodeBlock - 1) / kNodeBlock;
    if (nodeBlocks_.size() > std::max(kKeptNodeBlocks, kIdleNodeShare * usedBlocks)) {
        nodeBlocks_.resize(kKeptNodeBlocks);
    }
    finalNode_.operands.clear();
    finalNode_.previous = finalNode_.next = &finalNode_;
    nodeCount_ = 1;
}

void ParserContext::discardParse() {
    resetIndex();  // its entries name the symbols about to go
    // Removing symbols from a DynArray made the reset value of its elements, which then lives
    // for the process and counts in the memory report: it is made at the same moment still.
    if (symbols_.size() > 0) staticDefault<NamedValue>();
    symbols_.clear();
    names_.clear();
    releaseNodes();
}

int32_t ParserContext::addConstant(std::string_view name, const Datum& value, SymbolSpace space) {
    return constantAt(locate(name, static_cast<int32_t>(space), false), value);
}

int32_t ParserContext::addNumber(std::string_view text, const Token& number, const char* source,
                                 bool inPlace) {
    int32_t symbols = symbolCount();
    int32_t k = locate(text, static_cast<int32_t>(SymbolSpace::kNumber), inPlace);
    if (k != symbols) {  // a literal written again: its value as addConstant sets it
        Datum value;
        literalValue(number, source, value);
        return constantAt(k, value);
    }
    Datum& target = symbols_[static_cast<std::size_t>(k)].value;
    literalValue(number, source, target);  // a number: nothing of it outlives the token
    target.setConstant(true);
    return kSymbolBase + k;
}

int32_t ParserContext::addTextLiteral(std::string_view text) {
    return textLiteralAt(locate(text, kTextSpace, false));
}

int32_t ParserContext::addLongName(std::string_view name) {
    return nameAt(locateHashed(name, static_cast<int32_t>(SymbolSpace::kName), false));
}

int32_t ParserContext::constantAt(int32_t k, const Datum& value) {
    Datum& target = symbols_[static_cast<std::size_t>(k)].value;
    copyValue(target, value);  // an owned text would not outlive the caller's value
    target.setConstant(true);
    return kSymbolBase + k;
}

int32_t ParserContext::textLiteralAt(int32_t k) {
    Symbol& symbol = symbols_[static_cast<std::size_t>(k)];
    symbol.value.setText(symbol.name.text());  // the name lives exactly as long as the symbol
    symbol.value.setConstant(true);
    return kSymbolBase + k;
}

void ParserContext::tooComplex() {
    throw CError(kTooComplex, nullptr);
}

void ParserContext::addNodeBlock() {
    nodeBlocks_.push_back(std::make_unique<CallNode[]>(kNodeBlock));
}

int32_t ParserContext::variableCount() const {
    int32_t count = 0;
    symbols_.forEach([&](const Symbol& symbol) { count += symbol.value.constant() ? 0 : 1; });
    return count;
}

// Constants start their registers; input variables get their records instead, each record
// written whole, as the records may be those of the slot's last compile.
inline void ParserContext::fillRegisters(ExprSlot& slot, DynArray<NamedValue>& records) const {
    records.setSize(variableCount());
    int32_t v = 0;
    int32_t number = 2;  // the register of the symbol at hand, symbol k's being k + 2
    symbols_.forEach([&](const Symbol& symbol) {
        int32_t r = number++;
        if (symbol.value.constant()) {
            // Only a text needs a copy of its own; assignDeep copies any other value as assign
            // does, and the inline assign spares a call per constant.
            if (symbol.value.type() == Text) {
                slot.registers[r].assignDeep(symbol.value);
            } else {
                slot.registers[r].assign(symbol.value);
            }
            return;
        }
        NamedValue& record = records.at(v++);
        // A recompiled slot often has the same names: a record keeps a name that is the same.
        if (!sameText(record.name.text(), symbol.name.text())) {
            record.name.set(symbol.name.text());
        }
        record.value.setInteger(r);
    });
}

inline void ParserContext::layOutPseudocode(ExprSlot& slot) const {
    CodeWord* word = slot.pseudocode;
    const CallNode* node = final_;
    do {
        node = node->next;
        word = layOut(*node, word, symbolCount(), slot.registers, slot.registerCount);
    } while (node != final_);
}

void ParserContext::generate(ExprSlot& slot) {
    // The slot's old records become the new ones: a DynArray's chunks depend only on its count,
    // so the slot ends as it would with new records, without making and freeing the chunks.
    // They go back on every path, so the slot keeps its own array.
    DynArray<NamedValue> records;
    records.swap(slot.variables);
    // A slot compiled again mostly needs a block of about the size it had.
    CompiledBlock kept;
    releaseCompiled(slot, kept);
    try {
        // A final node without its register would leave the executor nothing to read.
        if (final_->operands.count() == 0) addOperand(final_, 0);
        int64_t count = int64_t(highestTemporary_) + symbolCount() + 3;
        if (count > INT32_MAX) throw CError(kTooComplex, nullptr);
        int64_t length = int64_t(operandCount_) + 3 * int64_t(nodeCount_);
        if (length > INT32_MAX) throw CError(kTooComplex, nullptr);
        allocateCompiled(slot, static_cast<int32_t>(count), static_cast<int32_t>(length), kept);
        slot.registers[0].setError(kInvalidPseudocode);
        fillRegisters(slot, records);
        layOutPseudocode(slot);
    } catch (...) {
        slot.variables.swap(records);
        slot.clearCompiled();  // a half-built slot must not look compiled nor have variables
        throw;
    }
    slot.variables.swap(records);
}

}  // namespace tarvenix
