// Test helper for internal suites: a formula's result as a Datum, with its type.
#pragma once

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
    tarvenix::execute(tarvenix::engine->slots.at(0), result, tarvenix::engine->lastMessage);
    value.type = result.type();
    value.text = result.asText();
    return value;
}

}  // namespace tarvenix_test
