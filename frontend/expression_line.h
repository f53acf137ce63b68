// The line one expression gives: compiled into a slot, calculated as text, or the error met on the
// way.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

namespace calculator {

// How far an expression got.
enum class Outcome { Value, CompilationError, RuntimeError };

// What one expression gave: the line to show, and for an error the library's message alone.
struct ExpressionResult {
    Outcome outcome;
    std::string line;
    std::string message;
};

// What a compilation error's line shows before the expression's text.
inline constexpr std::string_view kCompilationErrorLead = "COMPILATION ERROR in \"";

// Compiles text into the slot id, calculates it and returns the one line to show: the expression
// with its value, or the compilation or run-time error. Texts are UTF-8 bytes, passed as they are.
ExpressionResult calculateExpression(int32_t id, const std::string& text);

// The line alone.
std::string expressionLine(int32_t id, const std::string& text);

}  // namespace calculator
