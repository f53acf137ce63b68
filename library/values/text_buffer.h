// TextBuffer: a growing text block with printf-style appends, through which texts reach the host.
#pragma once

#include <cstdint>
#include <string_view>

#include "values/shared_string.h"

namespace tarvenix {

class TextBuffer {
  public:
    // A fresh block holds this many characters; each growth adds a step, and every append starts
    // with at least a step free, so a piece of up to pieceLimit characters always fits at once.
    static constexpr int32_t kInitialCapacity = 4004;
    static constexpr int32_t kGrowthStep = 2002;
    static constexpr int32_t kPieceLimit = 2001;

    TextBuffer() { reset(); }
    TextBuffer(const TextBuffer&) = delete;
    TextBuffer& operator=(const TextBuffer&) = delete;

    // Back to an empty text in a block of the initial capacity: the block itself when it has that
    // capacity and is held by nothing else, else a fresh one.
    void reset();
    // Adds extra characters of capacity, keeping the text.
    void grow(int32_t extra);
    // Appends one printf-style piece. A piece longer than pieceLimit grows the buffer in steps
    // until it fits whole: nothing is ever cut or dropped.
    void append(const char* format, ...) __attribute__((format(printf, 2, 3)));
    // Makes room for n more characters in one growth, so that appends of n characters in all
    // grow it no further.
    void reserve(int64_t n);
    // Appends a text unchanged: a "%" in it is copied, never read as a directive.
    void appendText(const char* text);
    void appendText(std::string_view text);

    const char* text() const { return text_.text(); }
    // True when text points into the buffer's block, whose characters the next reset may reuse.
    bool contains(const char* text) const;
    int32_t length() const { return length_; }
    int32_t capacity() const { return capacity_; }

  private:
    // Grows so that a piece of n characters and its terminating zero fit after the text.
    void makeRoom(int64_t n);
    char* end() { return text_.data() + length_; }

    String text_;
    int32_t length_ = 0;
    int32_t capacity_ = 0;
};

}  // namespace tarvenix
