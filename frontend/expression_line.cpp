// The line one expression gives: compiled into a slot, calculated as text, or the error met on the
// way.
#include "expression_line.h"

#include "tarvenix.h"

namespace calculator {

namespace {

// Only a 0 from the library means a message is present; the other codes of the compile and the
// calculation are not looked at, so a failure always shows with the library's own words.
bool takeLastMessage(std::string& message) {
    const char* text = "";
    if (FC_GetLastMessage(&text) != FC_OK) return false;
    message = text;
    return true;
}

}  // namespace

ExpressionResult calculateExpression(int32_t id, const std::string& text) {
    std::string message;
    FC_Compile(id, text.c_str());
    if (takeLastMessage(message)) {
        return {Outcome::CompilationError,
                std::string(kCompilationErrorLead) + text + "\": " + message, message};
    }

    // The value lives in the library's text buffer: copied before the next call could replace it.
    const char* value = "";
    FC_CalcString(id, &value);
    const std::string result = value;
    if (takeLastMessage(message)) {
        return {Outcome::RuntimeError, "RUNTIME ERROR in \"" + text + "\": " + message, message};
    }
    return {Outcome::Value, text + " = " + result, {}};
}

std::string expressionLine(int32_t id, const std::string& text) {
    return calculateExpression(id, text).line;
}

}  // namespace calculator
