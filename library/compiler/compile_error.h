// CError: the compiler's exception, caught only by the compile driver.
#pragma once

#include <cstdint>

#include "values/shared_string.h"

namespace tarvenix {

// A piece of a text: where it begins, and its length in bytes.
struct SourcePiece {
    const char* begin = nullptr;
    int32_t length = 0;
};

class CError {
  public:
    // The message is the format, a row of the message table, with its one "%s" replaced by the
    // argument.
    CError(const char* format, const char* argument)
        : message_(format, argument), format_(format) {}
    CError(const char* format, const String& argument)
        : message_(format, argument.text()), format_(format) {}
    const String& message() const { return message_; }
    // The row's text, which tells the message's kind.
    const char* format() const { return format_; }

    // The piece of the text being compiled that the message names, where the thrower has it at
    // hand: begin points into that text, which is the formula or the copy of a template
    // expression. Null when the message names no piece.
    CError& naming(const char* begin, int32_t length) {
        piece_ = {begin, length};
        return *this;
    }
    const SourcePiece& piece() const { return piece_; }

  private:
    String message_;
    const char* format_;
    SourcePiece piece_;
};

}  // namespace tarvenix
