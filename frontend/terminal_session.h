// The console for a person at a terminal: a banner, a prompt, line editing and a kept history.
#pragma once

#include <filesystem>
#include <optional>
#include <string>

namespace calculator {

enum class LineKind {
    Expression,  // compiled and calculated
    Blank,       // nothing at all happens, not even a history entry
    Quit,        // quit or exit alone, in any letter case, blanks around allowed
};

LineKind classifyLine(const std::string& line);

// Runs the session on the process's terminal until a quit line, Ctrl-D, or Ctrl-C on an empty
// line; Ctrl-C on a line with text drops that line. Each expression gives the line the window
// would append. The history is read from and written to historyFile when one is given.
// The library must be started.
int runTerminalSession(const std::optional<std::filesystem::path>& historyFile);

}  // namespace calculator
