// The calculator's command line: its own options and the windowing toolkit's, checked before
// anything starts.
#pragma once

#include <string>
#include <variant>
#include <vector>

namespace calculator {

// Which mode the options ask for: none (chosen from standard input and the display), or one.
enum class ModeRequest { Chosen, Console, Window };

// What the program is to do: run, or print its usage or its version and end.
enum class Request { Run, Help, Version };

struct CommandLine {
    Request request = Request::Run;
    ModeRequest mode = ModeRequest::Chosen;
};

// A command line that cannot be followed: the one line that says why.
struct CommandLineError {
    std::string message;
};

// Reads the arguments after the program name. The first of --help and --version wins; of
// --console and --window the last one counts. The toolkit's options (-platform NAME, -style
// NAME, -reverse, ...) are taken with their values and left for the toolkit; anything else,
// an operand as well, and an option without its value, is an error.
std::variant<CommandLine, CommandLineError> readCommandLine(
    const std::vector<std::string>& arguments);

}  // namespace calculator
