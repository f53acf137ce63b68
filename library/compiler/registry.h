// Registry: the operator group, function and constant tables, filled when the engine starts.
#pragma once

#include <cstdint>

#include "builtins/builtin.h"
#include "values/dyn_array.h"
#include "values/named_value.h"
#include "values/shared_string.h"

namespace tarvenix {

struct FunctionEntry {
    String name;
    Builtin callback = nullptr;
    const char* signature = "";  // points into the static registration text
};

struct OperatorGroup {
    static constexpr int kMaxTokens = 8;
    static constexpr int kTokenWidth = 4;  // up to 3 characters and a zero
    enum Flag : uint16_t { kUnary = 1, kBinary = 2, kChainable = 4 };

    String name;
    Builtin callback = nullptr;
    uint16_t flags = 0;
    char tokens[kMaxTokens][kTokenWidth] = {};
    int32_t tokenCount = 0;

    bool unary() const { return (flags & kUnary) != 0; }
    bool binary() const { return (flags & kBinary) != 0; }
    bool chainable() const { return (flags & kChainable) != 0; }
};

// Group numbers: the priority (0 loosest) and the hundreds of the operator codes.
enum GroupNumber : int32_t {
    kCommaGroup = 0,
    kAssignGroup,
    kOrGroup,
    kAndGroup,
    kNotGroup,
    kCompGroup,
    kConGroup,
    kAddGroup,
    kMultGroup,
    kPowGroup,
};

class Registry {
public:
    static constexpr int32_t kMaxNameLength = 255;

    DynArray<NamedValue> constants{64};
    DynArray<FunctionEntry> functions{128};
    DynArray<OperatorGroup> groups{32};

    // The functions of the built-in table, then the ten operator groups, then the constants.
    void registerBuiltins();
    // "name signature": a name already there keeps its entry and gets the new callback.
    void registerFunction(const char* registration, Builtin callback);
    void registerGroup(const char* name, const char* tokenText, Builtin callback, int unary,
                       int binary, int chainable);

    Builtin findFunction(const char* name) const;
    const Datum* findConstant(const char* name) const;
    const char* nameOfCallback(Builtin callback) const;  // null when no entry holds it
};

}  // namespace tarvenix
