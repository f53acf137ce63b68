// What Tab does to the name before the cursor: completes it from the built-in names, or lists those
// it could become.
#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace calculator {

// A name Tab completes; a function's completion opens its bracket.
struct Completion {
    std::string name;
    bool isFunction;
};

// The text to put in the word's place, and the names to show when several fit and no more of
// them can be written: the one name that begins with word (letter case ignored, as the language
// reads names) in its own spelling, or the longest beginning that all names fitting share.
struct CompletionResult {
    std::string replacement;
    std::vector<std::string> candidates;
};

CompletionResult completeName(std::string_view word, const std::vector<Completion>& names);

// The start of the name that ends at the end of text (letters, digits, underscores, not begun
// by a digit); text.size() when there is none.
std::size_t nameStart(std::string_view text);

}  // namespace calculator
