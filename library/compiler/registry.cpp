// Registry: the operator group, function and constant tables, filled when the engine starts.
#include "compiler/registry.h"

#include <cstring>

#include "builtins/builtin_table.h"
#include "builtins/operators.h"

namespace tarvenix {

namespace {

struct GroupDefinition {
    const char* name;
    const char* tokens;  // each sign ends with ";"
    Builtin callback;
    int unary, binary, chainable;
};

// In priority order, loosest first; inside a group a sign stands before the signs it prefixes.
const GroupDefinition kGroups[] = {
    {"*Comma", ",;", opComma, 0, 1, 1},               // sequence: the last operand
    {"*Assign", ":=;", opAssign, 0, 1, 0},            // assignment to a local
    {"*Or", "or;", opOr, 0, 1, 1},                    // three-valued or
    {"*And", "and;", opAnd, 0, 1, 1},                 // three-valued and
    {"*Not", "not;", opNot, 1, 0, 0},                 // logical not
    {"*Comp", "<=;>=;<>;<;>;=;", opComp, 0, 1, 1},    // comparison chain
    {"*Con", "&;", opCon, 0, 1, 1},                   // text concatenation
    {"*Add", "+;-;", opAdd, 1, 1, 1},                 // sum of signed terms
    {"*Mult", "*;/;", opMult, 0, 1, 1},               // product and quotient
    {"*Pow", "^;", opPow, 0, 1, 0},                   // power
};

struct ConstantDefinition {
    const char* name;
    DatumType type;
    int32_t integer;
    double real;
};

// Appended in this order without looking for an existing name.
const ConstantDefinition kConstants[] = {
    {"empty", Empty, 0, 0.0},                   // the plain empty value
    {"false", Integer, 0, 0.0},                 // truth values are integers
    {"true", Integer, 1, 0.0},                  //
    {"pi", Real, 0, 3.141592653589793},         // IEEE bits 0x400921FB54442D18
    {"SecMinute", Integer, 60, 0.0},            // seconds in a minute
    {"SecHour", Integer, 3600, 0.0},            // in an hour
    {"SecDay", Integer, 86400, 0.0},            // in a day
    {"SecWeek", Integer, 604800, 0.0},          // in a week
};

}  // namespace

void Registry::registerFunction(const char* registration, Builtin callback) {
    std::size_t nameLength = std::strcspn(registration, " ");
    if (nameLength > kMaxNameLength) nameLength = kMaxNameLength;
    const char* signature = registration + std::strcspn(registration, " ");
    while (*signature == ' ') ++signature;
    String name;
    name.copyFrom(registration, static_cast<int32_t>(nameLength));
    int32_t index = functions.find(name.text());
    FunctionEntry& entry = index >= 0 ? functions.at(index) : functions.append();
    entry.name = name;
    entry.callback = callback;
    entry.signature = signature;
}

void Registry::registerGroup(const char* name, const char* tokenText, Builtin callback, int unary,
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

void Registry::registerBuiltins() {
    for (int i = 0; i < kBuiltinFunctionCount; ++i) {
        registerFunction(kBuiltinFunctions[i].registration, kBuiltinFunctions[i].callback);
    }
    for (const GroupDefinition& g : kGroups) {
        registerGroup(g.name, g.tokens, g.callback, g.unary, g.binary, g.chainable);
    }
    for (const ConstantDefinition& c : kConstants) {
        NamedValue& entry = constants.append();
        entry.name.set(c.name);
        if (c.type == Integer) entry.value.setInteger(c.integer);
        if (c.type == Real) entry.value.setReal(c.real);
    }
}

Builtin Registry::findFunction(const char* name) const {
    int32_t index = functions.find(name);
    return index >= 0 ? functions.at(index).callback : nullptr;
}

const Datum* Registry::findConstant(const char* name) const {
    int32_t index = constants.find(name);
    return index >= 0 ? &constants.at(index).value : nullptr;
}

const char* Registry::nameOfCallback(Builtin callback) const {
    for (int32_t i = 0; i < functions.count(); ++i) {
        if (functions.at(i).callback == callback) return functions.at(i).name.text();
    }
    return nullptr;
}

}  // namespace tarvenix
