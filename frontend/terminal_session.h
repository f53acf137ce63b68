// The console for a person at a terminal: a banner, a prompt, line editing, a kept history and a few commands.
#pragma once

#include <filesystem>
#include <optional>
#include <string>

namespace calculator {

enum class LineKind {
    Expression,  // compiled and calculated
    Blank,       // nothing at all happens, not even a history entry
    Quit,        // quit or exit alone, or .quit, in any letter case, blanks around allowed
    Command,     // a word after a dot, which no formula begins with: .help, .functions, ...
};

LineKind classifyLine(const std::string& line);

// What the console says to a command line (one of LineKind::Command), without the last line
// feed: the text of .help or .functions, or a line on an unknown command.
std::string commandText(const std::string& line, const std::optional<std::filesystem::path>& historyFile);

// Runs the session on the process's terminal until a quit line, Ctrl-D, or Ctrl-C on an empty
// line; Ctrl-C on a line with text drops that line. Each expression gives the line the window
// would append; a compilation error is followed, on a terminal, by a line of carets under the
// piece it names. The history is read from and written to historyFile when one is given.
// The library must be started.
int runTerminalSession(const std::optional<std::filesystem::path>& historyFile);

}  // namespace calculator
