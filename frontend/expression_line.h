// The line one expression gives: compiled into a slot, calculated as text, or the error met on the way.
#pragma once

#include <cstdint>
#include <string>

namespace calculator {

// Compiles text into the slot id, calculates it and returns the one line to show: the expression
// with its value, or the compilation or run-time error. Texts are UTF-8 bytes, passed as they are.
std::string expressionLine(int32_t id, const std::string& text);

}  // namespace calculator
