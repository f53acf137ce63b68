// What Tab does to the name before the cursor: completes it from the built-in names, or lists those
// it could become.
#include "name_completion.h"

#include <algorithm>

namespace calculator {

namespace {

// Completes a partial name against a given list: nameStart finds where the name before the cursor
// begins, and completeName turns that name into replacement text or a list of candidates. Letter
// case is folded for ASCII letters only, whatever the locale, and completed text takes its
// spelling from the list. Nothing is kept between calls.
char lower(char c) {
    return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c;
}

bool startsWithNoCase(std::string_view text, std::string_view start) {
    return text.size() >= start.size() &&
           std::equal(start.begin(), start.end(), text.begin(),
                      [](char a, char b) { return lower(a) == lower(b); });
}

bool isNameCharacter(char c) {
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '_';
}

// How many leading characters every name shares with the first, letter case ignored.
std::size_t sharedLength(const std::vector<const Completion*>& fitting) {
    // The list must not be empty, as front() is read at once. The length can only shrink: for sin,
    // sinh and SQRT it goes 3, 3, 1.
    std::size_t length = fitting.front()->name.size();
    for (const Completion* other : fitting) {
        const std::string& a = fitting.front()->name;
        const std::string& b = other->name;
        std::size_t i = 0;
        while (i < length && i < b.size() && lower(a[i]) == lower(b[i])) ++i;
        length = i;
    }
    return length;
}

}  // namespace

std::size_t nameStart(std::string_view text) {
    // In "2+3sin" the walk back stops after the plus, at 2; the digit is then skipped, giving 3.
    // For "12" both digits are skipped, giving text.size().
    std::size_t start = text.size();
    while (start > 0 && isNameCharacter(text[start - 1])) --start;
    while (start < text.size() && text[start] >= '0' && text[start] <= '9') ++start;
    return start;
}

CompletionResult completeName(std::string_view word, const std::vector<Completion>& names) {
    std::vector<const Completion*> fitting;
    for (const Completion& name : names) {
        if (startsWithNoCase(name.name, word)) fitting.push_back(&name);
    }
    if (fitting.empty()) return {std::string(word), {}};
    if (fitting.size() == 1)
        return {fitting.front()->name + (fitting.front()->isFunction ? "(" : ""), {}};
    const std::size_t shared = sharedLength(fitting);
    // With sin and sinh, "s" grows to "sin"; from "sin" nothing more is shared, so both are
    // listed.
    if (shared > word.size()) return {fitting.front()->name.substr(0, shared), {}};
    CompletionResult result{std::string(word), {}};
    for (const Completion* name : fitting) result.candidates.push_back(name->name);
    return result;
}

}  // namespace calculator
