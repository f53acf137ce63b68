// The line of carets that marks a piece of a text shown on the line above it.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

namespace calculator {

// Marks the bytes [offset, offset + length) of text, shown above after indent columns: one
// column for each character of the UTF-8 text (its continuation bytes take none), a tab kept
// as a tab so that it spans what the tab above it spans, and at least one caret (a piece of no
// length is marked where it lies). A piece past the end of text is cut to it.
std::string caretLine(std::string_view text, std::size_t offset, std::size_t length,
                      std::size_t indent);

}  // namespace calculator
