// The line of carets that marks a piece of a text shown on the line above it.
#include "caret_line.h"

#include <algorithm>

namespace calculator {

namespace {

bool startsCharacter(char byte) {
    return (static_cast<unsigned char>(byte) & 0xC0) != 0x80;
}

}  // namespace

std::string caretLine(std::string_view text, std::size_t offset, std::size_t length,
                      std::size_t indent) {
    offset = std::min(offset, text.size());
    length = std::min(length, text.size() - offset);
    std::string line(indent, ' ');
    for (const char byte : text.substr(0, offset)) {
        if (byte == '\t') {
            line += '\t';
        } else if (startsCharacter(byte)) {
            line += ' ';
        }
    }
    const std::string_view piece = text.substr(offset, length);
    const auto carets = std::count_if(piece.begin(), piece.end(), startsCharacter);
    line.append(static_cast<std::size_t>(std::max<std::ptrdiff_t>(carets, 1)), '^');
    return line;
}

}  // namespace calculator
