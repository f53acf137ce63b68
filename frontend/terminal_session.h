// The console for a person at a terminal: a banner, a prompt, line editing, a kept history and a
// few commands.
#pragma once

#include <filesystem>
#include <optional>
#include <string>

namespace calculator {

// Runs the session on the process's terminal until a quit line, Ctrl-D, or Ctrl-C on an empty
// line; Ctrl-C on a line with text drops that line. Each expression gives the line the window
// would append; a compilation error is followed, on a terminal, by a line of carets under the
// piece it names and the library's hint. Commands answer on the terminal. The history is read from
// and written to historyFile when one is given. The library must be started.
int runTerminalSession(const std::optional<std::filesystem::path>& historyFile);

}  // namespace calculator
