// The rows of the built-in table and the operator groups: each callee carries the id that the
// plan builder reads, and each function the argument range that its signature text gives.
#include <gtest/gtest.h>

#include <string>

#include "builtins/builtin_table.h"
#include "compiler/registry.h"

namespace {

using tarvenix::BuiltinId;

struct Range {
    int min = 0;
    int max = 0;  // -1: any number
};

// The range a signature such as "R(R,[R])" or "D({L,D},[D])" allows: a letter outside brackets
// must be given, [x] may be left out, {x} repeats.
Range rangeOf(const std::string& registration) {
    std::string arguments = registration.substr(registration.find('('));
    Range range;
    int depth = 0;
    for (char c : arguments) {
        if (c == '[' || c == '{') ++depth;
        if (c == ']' || c == '}') --depth;
        if (c == '{') range.max = -1;
        if (c < 'A' || c > 'Z') continue;
        if (depth == 0) ++range.min;
        if (range.max >= 0) ++range.max;
    }
    return range;
}

TEST(BuiltinRows, EachFunctionHasTheRangeOfItsSignature) {
    const struct {
        const char* registration;
        Range range;
    } samples[] = {
        {"abs R(R)", {1, 1}},
        {"log R(R,[R])", {1, 2}},
        {"rand R([R],[R])", {0, 2}},
        {"now T()", {0, 0}},
        {"max R({R})", {0, -1}},
        {"if D({L,D},[D])", {0, -1}},
        {"switch D(D,{D,D},[D])", {1, -1}},
        {"SetBit I(I,[I],[L])", {1, 3}},
    };
    for (const auto& sample : samples) {
        Range range = rangeOf(sample.registration);
        EXPECT_EQ(range.min, sample.range.min) << sample.registration;
        EXPECT_EQ(range.max, sample.range.max) << sample.registration;
    }
    for (int i = 0; i < tarvenix::kBuiltinFunctionCount; ++i) {
        const tarvenix::BuiltinFunction& row = tarvenix::kBuiltinFunctions[i];
        Range range = rangeOf(row.registration);
        EXPECT_EQ(row.minArgs, range.min) << row.registration;
        EXPECT_EQ(row.maxArgs, range.max) << row.registration;
    }
}

TEST(BuiltinRows, OnlyTheRandomNumbersAndTheClockAreImpure) {
    for (int i = 0; i < tarvenix::kBuiltinFunctionCount; ++i) {
        const tarvenix::BuiltinFunction& row = tarvenix::kBuiltinFunctions[i];
        std::string name(row.registration, std::string(row.registration).find(' '));
        EXPECT_EQ(row.pure, name != "rand" && name != "now") << name;
    }
}

// What a formula's call node holds is what the registry finds by name: the row's own callee,
// whose id names the function or operator group the plan builder takes it for.
TEST(BuiltinRows, TheRegistryHandsOutTheCalleesOfTheRows) {
    tarvenix::Registry registry{tarvenix::Registry::WithBuiltins{}};
    for (int i = 0; i < tarvenix::kBuiltinFunctionCount; ++i) {
        const tarvenix::BuiltinFunction& row = tarvenix::kBuiltinFunctions[i];
        std::string name(row.registration, std::string(row.registration).find(' '));
        EXPECT_EQ(registry.findFunction(name), &row.callee) << name;
        EXPECT_EQ(&tarvenix::builtinFunction(row.callee.id), &row) << name;
    }
    const struct {
        const char* group;
        BuiltinId id;
    } groups[] = {
        {"*Comma", BuiltinId::Comma}, {"*Assign", BuiltinId::Assign}, {"*Or", BuiltinId::Or},
        {"*And", BuiltinId::And},     {"*Not", BuiltinId::Not},       {"*Comp", BuiltinId::Comp},
        {"*Con", BuiltinId::Con},     {"*Add", BuiltinId::Add},       {"*Mult", BuiltinId::Mult},
        {"*Pow", BuiltinId::Pow},
    };
    for (const auto& g : groups) {
        tarvenix::Builtin callee = registry.findFunction(g.group);
        ASSERT_NE(callee, nullptr) << g.group;
        EXPECT_EQ(callee->id, g.id) << g.group;
    }
}

}  // namespace
