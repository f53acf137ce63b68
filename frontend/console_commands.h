// The console's commands, the lines that begin with a dot: what .help and .functions say.
#pragma once

#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "engine_help.h"

namespace calculator {

enum class LineKind {
    Expression,  // compiled and calculated
    Blank,       // nothing at all happens, not even a history entry
    Quit,        // quit or exit alone, or .quit, in any letter case, blanks around allowed
    Command,     // a word after a dot, which no formula begins with: .help, .functions, ...
};

LineKind classifyLine(std::string_view line);

// The line without the blanks and tabs around it.
std::string_view trimmed(std::string_view line);

// What the console says to a command line (trimmed, beginning with a dot; .quit is not one of
// these), without the last line feed: the text of .help or .functions, letter case of the word
// ignored, or a line on an unknown command.
std::string commandText(const std::string& command,
                        const std::optional<std::filesystem::path>& historyFile,
                        const std::vector<Builtin>& builtins);

// The listing of .functions: each function with its arguments and its summary in a column
// beside them, then the constants.
std::string builtinListing(const std::vector<Builtin>& builtins);

}  // namespace calculator
