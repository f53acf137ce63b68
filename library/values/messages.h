// Messages: every compile and calculation message of the library, one row each with its kind.
#pragma once

#include <cstdint>

#include "tarvenix_engine.h"  // the TVX_MSG_ kinds

namespace tarvenix {

// One row per message: its kind (the code hosts of the engine interface read), the name the code
// uses for it, and its text. A compile message is a format with one "%s" for the piece it names.
// Every message the library gives is a row here; the name, text and kind lists below are derived
// from these rows, and the kinds must stay as they are once released.
#define TARVENIX_MESSAGES(_)                                                                       \
    _(TVX_MSG_SYNTAX_ERROR, kSyntaxError, "Syntax error in token '%s'")                            \
    _(TVX_MSG_NOT_AN_EXPRESSION, kNotExpression, "Substring '%s' is not an expression")            \
    _(TVX_MSG_NOT_UNARY, kNotUnary, "Operation '%s' is not unary")                                 \
    _(TVX_MSG_NOT_BINARY, kNotBinary, "Operation '%s' is not binary")                              \
    _(TVX_MSG_NOT_CHAINABLE, kNotChainable, "Operation '%s' can not be chained")                   \
    _(TVX_MSG_TERMS_EXPECTED, kTermsBetween, "Terms between operations signs '%s' expected")       \
    _(TVX_MSG_TERM_EXPECTED, kTermExpected, "A term expected after operation sign '%s'")           \
    _(TVX_MSG_UNKNOWN_FUNCTION, kUnknownFunction, "Unknown function '%s'")                         \
    _(TVX_MSG_INCORRECT_FUNCTION_NAME, kIncorrectName, "Incorrect function name in '%s'")          \
    _(TVX_MSG_MISSING_CLOSE_BRACKET, kMissingClose, "Missing close bracket for '%s'")              \
    _(TVX_MSG_MISSING_OPEN_BRACKET, kMissingOpen, "Missing open bracket for '%s'")                 \
    _(TVX_MSG_UNKNOWN_TERM, kUnknownTerm, "Unknown term '%s'")                                     \
    _(TVX_MSG_NOT_ASSIGNABLE, kNotAssignable, "Can not assign to '%s', only to a name")            \
    _(TVX_MSG_NESTED_TOO_DEEPLY, kNestedTooDeeply, "Expression is nested too deeply")              \
    _(TVX_MSG_TOO_COMPLEX, kTooComplex, "Expression is too complex")                               \
    _(TVX_MSG_UNCLASSIFIED, kUnclassified, "Unclassified error in expression")                     \
    _(TVX_MSG_WRONG_ARGUMENT_COUNT, kArgumentCount, "Wrong number of arguments in '%s'")           \
    _(TVX_MSG_UNDECLARED_NAME, kUndeclaredName, "Undeclared name '%s'")                            \
    _(TVX_MSG_MISSING_ARGUMENT, kMissingArgument, "Missing function argument")                     \
    _(TVX_MSG_POS_ARGUMENTS, kPosNeedsTwo, "Pos function must have two arguments")                 \
    _(TVX_MSG_INVALID_DATE_OR_TIME, kInvalidDateOrTime, "Invalid date or time")                    \
    _(TVX_MSG_NOT_COMPILED, kNotCompiled,                                                          \
      "Can not calculate: expression was not correctly compiled")                                  \
    _(TVX_MSG_RUNTIME_ERROR, kRuntimeError, "Runtime error in expression")                         \
    _(TVX_MSG_INVALID_PSEUDOCODE, kInvalidPseudocode, "Invalid pseudocode, this must never occur") \
    _(TVX_MSG_HOST_FAILED, kHostFailed, "Host function failed")                                    \
    _(TVX_MSG_TEXT_TOO_LONG, kTextTooLong, "Text longer than 16777216 bytes")                      \
    _(TVX_MSG_OVER_BUDGET, kOverBudget, "Engine memory budget exceeded")                           \
    _(TVX_MSG_HOST_ARGUMENT_COUNT, kHostArgumentCount,                                             \
      "Host function called with a wrong number of arguments")

#define TARVENIX_DECLARE_MESSAGE(kind, name, text) extern const char name[];
TARVENIX_MESSAGES(TARVENIX_DECLARE_MESSAGE)
#undef TARVENIX_DECLARE_MESSAGE

struct MessageRow {
    int32_t kind;
    const char* name;  // the name in the code, for checks that read the sources
    const char* text;
};

extern const MessageRow kMessages[];
extern const int32_t kMessageCount;

// The kind of a message by the address of its text: a row's text gives the row's kind; null
// gives TVX_MSG_NONE; any other text (a host function's own message, kept by its engine) gives
// TVX_MSG_HOST_MESSAGE.
int32_t kindOfMessage(const char* text);

// The row of a kind; null for a kind without a row.
const MessageRow* messageRow(int32_t kind);

// Whether the kind is one of a compile message.
constexpr bool isCompileKind(int32_t kind) {
    return kind >= TVX_MSG_SYNTAX_ERROR && kind < TVX_MSG_MISSING_ARGUMENT;
}

}  // namespace tarvenix
