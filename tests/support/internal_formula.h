// Test helper for internal suites: a formula's result as a Datum, with its type.
#pragma once

#include <gtest/gtest.h>

#include <initializer_list>
#include <string>

#include "api/engine.h"
#include "tarvenix.h"
#include "values/datum.h"

namespace tarvenix_test {

struct Value {
    int32_t compileCode = 0;
    tarvenix::DatumType type = tarvenix::Empty;
    std::string text;  // asText of the result; the message of an empty or error value
};

// Compiles into slot 0 of the running engine and runs the executor directly.
inline Value evaluate(const std::string& formula) {
    Value value;
    value.compileCode = FC_Compile(0, formula.c_str());
    if (value.compileCode != FC_OK) return value;
    tarvenix::Datum result;
    tarvenix::execute(tarvenix::engine->slots.at(0), tarvenix::engine->context, result,
                      tarvenix::engine->lastMessage);
    value.type = result.type();
    value.text = result.asText();
    return value;
}

// A formula with the type of its result and, unless null, the result's text.
struct TypeCase {
    const char* formula;
    tarvenix::DatumType type;
    const char* text;
};

template <typename Cases>
void expectTypes(const Cases& cases) {
    for (const TypeCase& c : cases) {
        Value value = evaluate(c.formula);
        ASSERT_EQ(value.compileCode, FC_OK) << c.formula;
        EXPECT_EQ(value.type, c.type) << c.formula;
        if (c.text != nullptr) {
            EXPECT_EQ(value.text, c.text) << c.formula;
        }
    }
}

inline void expectTypes(std::initializer_list<TypeCase> cases) {
    expectTypes<std::initializer_list<TypeCase>>(cases);
}

}  // namespace tarvenix_test
