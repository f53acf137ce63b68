// Registry: the operator group, function and constant tables, filled when the engine starts.
#include "compiler/registry.h"

#include <algorithm>
#include <cstring>

#include "builtins/builtin_table.h"
#include "builtins/operators.h"
#include "compiler/compile_driver.h"
#include "values/counters.h"

namespace tarvenix {

namespace {

struct GroupDefinition {
    const char* name;
    const char* tokens;  // each sign ends with ";"
    Callee callee;
    int unary, binary, chainable;
};

using Id = BuiltinId;

// In priority order, loosest first; inside a group a sign stands before the signs it prefixes.
const GroupDefinition kGroups[] = {
    {"*Comma", ",;", {opComma, Id::Comma}, 0, 1, 1},            // sequence: the last operand
    {"*Assign", ":=;", {opAssign, Id::Assign}, 0, 1, 0},        // assignment to a local
    {"*Or", "or;", {opOr, Id::Or}, 0, 1, 1},                    // three-valued or
    {"*And", "and;", {opAnd, Id::And}, 0, 1, 1},                // three-valued and
    {"*Not", "not;", {opNot, Id::Not}, 1, 0, 0},                // logical not
    {"*Comp", "<=;>=;<>;<;>;=;", {opComp, Id::Comp}, 0, 1, 1},  // comparison chain
    {"*Con", "&;", {opCon, Id::Con}, 0, 1, 1},                  // text concatenation
    {"*Add", "+;-;", {opAdd, Id::Add}, 1, 1, 1},                // sum of signed terms
    {"*Mult", "*;/;", {opMult, Id::Mult}, 0, 1, 1},             // product and quotient
    {"*Pow", "^;", {opPow, Id::Pow}, 0, 1, 0},                  // power
};

// Folds as compareNoCase does, the letters a-z only, so that the index and DynArray::find agree.
unsigned char foldName(char c) {
    return static_cast<unsigned char>((c >= 'a' && c <= 'z') ? c - 'a' + 'A' : c);
}

// FNV-1a over the characters with their 0x20 bit cleared, which folds more than foldName does,
// so that names equal to sameName hash alike.
std::size_t hashName(std::string_view name) {
    uint32_t h = 2166136261u;
    for (char c : name) h = (h ^ (static_cast<unsigned char>(c) & 0xDFu)) * 16777619u;
    return h ^ (h >> 16);
}

// Most names are written as they were registered: a character folds only where it differs.
bool sameName(const char* known, std::string_view name) {
    std::size_t i = 0;
    for (; i < name.size(); ++i) {
        char k = known[i];
        if (k == '\0') return false;
        if (k != name[i] && foldName(k) != foldName(name[i])) return false;
    }
    return known[i] == '\0';
}

}  // namespace

// Appended in this order without looking for an existing name.
// clang-format off
const ConstantDefinition kBuiltinConstants[] = {
    {"empty", Empty, 0, 0.0, "the plain empty value"},
    {"false", Integer, 0, 0.0, "the integer 0"},                       // truth values are integers
    {"true", Integer, 1, 0.0, "the integer 1"},
    {"pi", Real, 0, 3.141592653589793, "the real 3.141592653589793"},  // IEEE bits 0x400921FB54442D18
    {"SecMinute", Integer, 60, 0.0, "60, the seconds in a minute"},
    {"SecHour", Integer, 3600, 0.0, "3600, the seconds in an hour"},
    {"SecDay", Integer, 86400, 0.0, "86400, the seconds in a day"},
    {"SecWeek", Integer, 604800, 0.0, "604800, the seconds in a week"},
};
// clang-format on

const int kBuiltinConstantCount = sizeof kBuiltinConstants / sizeof kBuiltinConstants[0];

Registry::Registry() = default;

Registry::~Registry() {
    liveCounts->strings -= builtinStrings_;
}

template <typename Entry>
void Registry::NameIndex::rebuild(const DynArray<Entry>& table) const {
    std::size_t capacity = 16;  // a power of two, kept at least twice the entries
    while (capacity < 2 * static_cast<std::size_t>(table.count())) capacity *= 2;
    slots_.assign(capacity, -1);
    indexed_ = 0;  // the entries in so far
    std::fill(std::begin(firstBytes_), std::end(firstBytes_), false);
    for (int32_t k = 0; k < table.count(); ++k) {
        std::string_view name(table.at(k).name.text());
        enter(name, k, lookup(table, name) >= 0);  // a later entry of a name is never found
        ++indexed_;
    }
}

void Registry::NameIndex::enter(std::string_view name, int32_t k, bool known) const {
    unsigned char first = foldName(name.empty() ? '\0' : name[0]);
    firstBytes_[first] = true;
    if (first >= 'A' && first <= 'Z') firstBytes_[first - 'A' + 'a'] = true;  // as foldName reads
    if (known) return;
    std::size_t mask = slots_.size() - 1;
    std::size_t i = hashName(name) & mask;
    while (slots_[i] >= 0) i = (i + 1) & mask;
    slots_[i] = k;
}

template <typename Entry>
void Registry::NameIndex::appended(const DynArray<Entry>& table) {
    int32_t k = table.count() - 1;
    if (indexed_ != k || 2 * static_cast<std::size_t>(table.count()) > slots_.size()) return;
    std::string_view name(table.at(k).name.text());
    enter(name, k, lookup(table, name) >= 0);
    ++indexed_;
}

template <typename Entry>
int32_t Registry::NameIndex::find(const DynArray<Entry>& table, std::string_view name) const {
    if (indexed_ != table.count()) rebuild(table);
    return lookup(table, name);
}

// Among the entries indexed so far.
template <typename Entry>
int32_t Registry::NameIndex::lookup(const DynArray<Entry>& table, std::string_view name) const {
    if (!firstBytes_[firstByte(name)]) return -1;
    std::size_t mask = slots_.size() - 1;
    for (std::size_t i = hashName(name) & mask; slots_[i] >= 0; i = (i + 1) & mask) {
        if (sameName(table.at(slots_[i]).name.text(), name)) return slots_[i];
    }
    return -1;
}

void Registry::registerFunction(const char* registration, Builtin callback) {
    std::size_t nameLength = std::strcspn(registration, " ");
    if (nameLength > kMaxNameLength) nameLength = kMaxNameLength;
    const char* signature = registration + std::strcspn(registration, " ");
    while (*signature == ' ') ++signature;
    String name;
    name.copyFrom(registration, static_cast<int32_t>(nameLength));
    int32_t index = functionIndex_.find(functions, name.text());
    FunctionEntry& entry = index >= 0 ? functions.at(index) : functions.append();
    entry.name = name;
    entry.callback = callback;
    entry.signature = signature;
    if (index < 0) functionIndex_.appended(functions);
}

void Registry::registerGroup(const char* name, const char* tokenText, Builtin callback, int unary,
                             int binary, int chainable) {
    addGroup(name, tokenText, callback, unary, binary, chainable);
    indexSigns();
}

void Registry::addGroup(const char* name, const char* tokenText, Builtin callback, int unary,
                        int binary, int chainable) {
    registerFunction(name, callback);
    int32_t index = groups.find(name);
    OperatorGroup* group = index >= 0 ? &groups.at(index) : nullptr;
    if (group == nullptr) {
        group = &groups.append();
        group->name.set(name);
    }
    const char* start = tokenText;
    for (const char* p = tokenText; *p != '\0'; ++p) {
        if (*p != ';') continue;
        if (group->tokenCount < OperatorGroup::kMaxTokens) {
            std::size_t length = static_cast<std::size_t>(p - start);
            if (length > OperatorGroup::kTokenWidth - 1) length = OperatorGroup::kTokenWidth - 1;
            char* slot = group->tokens[group->tokenCount++];
            std::memcpy(slot, start, length);
            slot[length] = '\0';
        }
        start = p + 1;
    }
    group->callback = callback;
    group->flags = static_cast<uint16_t>((unary & 1 ? OperatorGroup::kUnary : 0) |
                                         (binary & 1 ? OperatorGroup::kBinary : 0) |
                                         (chainable & 1 ? OperatorGroup::kChainable : 0));
}

// The groups' characters never move (a DynArray's elements stay where they are made), so the
// entries point at them; a new group or sign rebuilds the whole list.
void Registry::indexSigns() {
    std::vector<SignEntry> all;
    signs_.empty.clear();
    for (int32_t g = 0; g < groups.count(); ++g) {
        OperatorGroup& group = groups.at(g);
        for (int32_t t = 0; t < group.tokenCount && t < OperatorGroup::kMaxTokens; ++t) {
            const char* text = group.tokens[t];
            bool word = (text[0] >= 'a' && text[0] <= 'z') || (text[0] >= 'A' && text[0] <= 'Z');
            bool plusOrMinus = text[0] == '+' || std::strcmp(text, "-") == 0;
            SignEntry entry{text, static_cast<int32_t>(std::strlen(text)), g, t, word, plusOrMinus};
            (entry.length > 0 ? all : signs_.empty).push_back(entry);
        }
    }
    auto firstByte = [](const SignEntry& e) {
        return foldSignByte(static_cast<unsigned char>(e.text[0]));
    };
    std::stable_sort(all.begin(), all.end(), [&](const SignEntry& a, const SignEntry& b) {
        return firstByte(a) < firstByte(b);
    });
    std::fill(std::begin(signs_.start), std::end(signs_.start), 0);
    std::fill(std::begin(signs_.symbolStart), std::end(signs_.symbolStart), false);
    for (const SignEntry& e : all) {
        ++signs_.start[firstByte(e) + 1];
        if (!e.word) signs_.symbolStart[firstByte(e)] = true;
    }
    for (int c = 0; c < 256; ++c) signs_.start[c + 1] += signs_.start[c];
    signs_.all.swap(all);
    for (int c = 0; c < 256; ++c) {
        unsigned char folded = foldSignByte(static_cast<unsigned char>(c));
        signs_.shape[c] = shapeOf(signsStartingWith(folded));
        signs_.inside[c] = signs_.symbolStart[folded];
    }
    indexStandingSigns();
    numberCodeTexts();
    signs_.assigning = nullptr;
    for (int32_t g = 0; g < groups.count() && signs_.assigning == nullptr; ++g) {
        const OperatorGroup& group = groups.at(g);
        for (int32_t t = 0; t < group.tokenCount && t < OperatorGroup::kMaxTokens; ++t) {
            if (std::strncmp(group.tokens[t], ":=", 2) == 0) signs_.assigning = group.callback;
        }
    }
}

// Splits each byte's signs into those that always stand at a text beginning with it and those
// that must be compared; the order of either part does not matter to what it gives.
void Registry::indexStandingSigns() {
    SignsStanding empty;
    auto note = [](SignsStanding& standing, const SignEntry& sign) {
        bool inMask = sign.group < kSignMaskWidth;
        if (inMask) standing.groups |= uint64_t{1} << sign.group;
        standing.least = std::min(standing.least, inMask ? sign.index : OperatorGroup::kMaxTokens);
    };
    for (const SignEntry& sign : signs_.empty) note(empty, sign);
    signs_.longs.clear();
    for (int c = 0; c < 256; ++c) {
        signs_.longStart[c] = static_cast<int32_t>(signs_.longs.size());
        signs_.standing[c] = empty;
        signs_.longSeconds[c] = 0;
        signs_.firstOneByte[c] = -1;
        for (int32_t k = signs_.start[c]; k < signs_.start[c + 1]; ++k) {
            const SignEntry& sign = signs_.all[static_cast<std::size_t>(k)];
            if (sign.length > 1) {
                signs_.longs.push_back(sign);
                signs_.longSeconds[c] |= secondByteBit(static_cast<unsigned char>(sign.text[1]));
            } else {
                note(signs_.standing[c], sign);
                if (signs_.firstOneByte[c] < 0) signs_.firstOneByte[c] = k;
            }
        }
    }
    signs_.longStart[256] = static_cast<int32_t>(signs_.longs.size());
    for (SignsStanding& standing : signs_.standing) standing.settle();
}

// Each sign's text is numbered by its first sign in group order, as the symbols of codes are
// found by name (letter case ignored) in the order a parse meets them: both share a symbol
// between the same signs.
void Registry::numberCodeTexts() {
    auto sameText = [](const char* a, const char* b) {
        for (; *a != '\0' && *b != '\0'; ++a, ++b) {
            if (foldSignByte(static_cast<unsigned char>(*a)) !=
                foldSignByte(static_cast<unsigned char>(*b))) {
                return false;
            }
        }
        return *a == *b;
    };
    std::vector<const char*> texts;
    signs_.codeTexts.assign(static_cast<std::size_t>(groups.count()) * OperatorGroup::kMaxTokens,
                            -1);
    for (int32_t g = 0; g < groups.count(); ++g) {
        const OperatorGroup& group = groups.at(g);
        for (int32_t t = 0; t < group.tokenCount && t < OperatorGroup::kMaxTokens; ++t) {
            const char* text = group.tokens[t];
            std::size_t k = 0;
            while (k < texts.size() && !sameText(texts[k], text)) ++k;
            if (k == texts.size()) texts.push_back(text);
            signs_.codeTexts[static_cast<std::size_t>(g) * OperatorGroup::kMaxTokens +
                             static_cast<std::size_t>(t)] = static_cast<int32_t>(k);
        }
    }
    signs_.codeTextCount = static_cast<int32_t>(texts.size());
}

void Registry::SignTables::pointInto(DynArray<OperatorGroup>& groups) {
    for (std::vector<SignEntry>* list : {&all, &empty, &longs}) {
        for (SignEntry& sign : *list) sign.text = groups.at(sign.group).tokens[sign.index];
    }
}

Registry::SignShape Registry::shapeOf(std::span<const SignEntry> signs) {
    if (signs.empty()) return kNoSign;
    const SignEntry& first = signs.front();
    if (first.length != 1 || first.word) return kSignsToTry;
    return first.plusOrMinus ? kOneBytePlusOrMinus : kOneByteSign;
}

const Registry& Registry::builtins() {
    static const Registry* const made = [] {
        // Made outside every owner's counts: the blocks become the process's, counted by none.
        AllocationCounts none;
        CountsScope scope(&none);
        auto* tables = new Registry;
        tables->registerOneByOne();
        tables->builtinStrings_ = liveCounts->strings;
        for (int32_t i = 0; i < tables->functions.count(); ++i) {
            tables->functions.at(i).name.makeImmortal();
        }
        for (int32_t i = 0; i < tables->groups.count(); ++i)
            tables->groups.at(i).name.makeImmortal();
        for (int32_t i = 0; i < tables->constants.count(); ++i) {
            tables->constants.at(i).name.makeImmortal();
        }
        return tables;
    }();
    return *made;
}

namespace {

template <typename Entry>
void copyTable(const DynArray<Entry>& from, DynArray<Entry>& to) {
    int32_t first = to.count();
    to.grow(from.count());
    // Within a chunk of both tables the entries lie side by side: copied run by run, each entry
    // without the look-up of its chunk.
    for (int32_t i = 0; i < from.count();) {
        int32_t run = std::min({from.chunkSize() - i % from.chunkSize(),
                                to.chunkSize() - (first + i) % to.chunkSize(), from.count() - i});
        const Entry* source = &from.at(i);
        Entry* target = &to.at(first + i);
        for (int32_t k = 0; k < run; ++k) target[k] = source[k];
        i += run;
    }
}

}  // namespace

Registry::Registry(WithBuiltins)
    : functionIndex_(builtins().functionIndex_),
      constantIndex_(builtins().constantIndex_),
      signs_(builtins().signs_) {
    copyBuiltinTables(builtins());
}

void Registry::copyBuiltinTables(const Registry& from) {
    // Each table grows once, to the count of the built-ins, which its first chunk holds.
    copyTable(from.functions, functions);
    copyTable(from.groups, groups);
    copyTable(from.constants, constants);
    signs_.pointInto(groups);
    builtinStrings_ += from.builtinStrings_;
    liveCounts->strings += from.builtinStrings_;
}

void Registry::registerOneByOne() {
    for (int i = 0; i < kBuiltinFunctionCount; ++i) {
        registerFunction(kBuiltinFunctions[i].registration, &kBuiltinFunctions[i].callee);
    }
    // The sign index is made from all groups at once: the same index as after each group.
    for (const GroupDefinition& g : kGroups) {
        addGroup(g.name, g.tokens, &g.callee, g.unary, g.binary, g.chainable);
    }
    indexSigns();
    for (const ConstantDefinition& c : kBuiltinConstants) {
        NamedValue& entry = constants.append();
        entry.name.set(c.name);
        if (c.type == Integer) entry.value.setInteger(c.integer);
        if (c.type == Real) entry.value.setReal(c.real);
        constantIndex_.appended(constants);
    }
}

Builtin Registry::findFunction(std::string_view name) const {
    int32_t index = functionIndex_.find(functions, name);
    return index >= 0 ? functions.at(index).callback : nullptr;
}

const Datum* Registry::findIndexedConstant(std::string_view name) const {
    int32_t index = constantIndex_.find(constants, name);
    return index >= 0 ? &constants.at(index).value : nullptr;
}

CompileWorkspace& Registry::makeWorkspace() const {
    workspace_ = std::make_unique<CompileWorkspace>();
    return *workspace_;
}

bool Registry::nameTaken(std::string_view name) const {
    Builtin callback = findFunction(name);
    if (callback != nullptr) return hostFunction(callback) == nullptr;
    return findConstant(name) != nullptr;
}

void Registry::defineHostFunction(std::string_view name, const HostFunctionRange& range) {
    String text;
    text.copyFrom(std::string(name).c_str(), -1);
    hostFunctions_.reserve(hostFunctions_.size() + 1);  // nothing changes when this throws
    int32_t index = functionIndex_.find(functions, name);
    FunctionEntry& entry = index >= 0 ? functions.at(index) : functions.append();
    Builtin previous = index >= 0 ? entry.callback : nullptr;
    entry.name = text;
    entry.callback = range.callback;
    entry.signature = "";
    if (index < 0) functionIndex_.appended(functions);
    for (HostFunctionRange& host : hostFunctions_) {
        if (host.callback == previous || host.callback == range.callback) {
            host = range;
            return;
        }
    }
    hostFunctions_.push_back(range);
}

const HostFunctionRange* Registry::findHostFunction(Builtin callback) const {
    for (const HostFunctionRange& host : hostFunctions_) {
        if (host.callback == callback) return &host;
    }
    return nullptr;
}

void Registry::defineConstant(std::string_view name, const Datum& value) {
    String text;
    text.copyFrom(std::string(name).c_str(), -1);
    NamedValue& entry = constants.append();
    entry.name = text;
    copyValue(entry.value, value);
    entry.value.setConstant(true);
    constantIndex_.appended(constants);
}

void Registry::declareVariable(std::string_view name) {
    if (!declared(name)) declaredNames_.emplace_back(name);
}

bool Registry::declared(std::string_view name) const {
    for (const std::string& known : declaredNames_) {
        if (compareNoCase(known.c_str(), std::string(name).c_str()) == 0) return true;
    }
    return false;
}

const char* Registry::nameOfCallback(Builtin callback) const {
    for (int32_t i = 0; i < functions.count(); ++i) {
        if (functions.at(i).callback == callback) return functions.at(i).name.text();
    }
    return nullptr;
}

}  // namespace tarvenix
