// Choice between the window and the console mode, made before any windowing object exists.
#pragma once

#include <functional>
#include <string>
#include <vector>

#include "command_line.h"

namespace calculator {

enum class RunMode { Window, Console };

// Reads an environment variable; null when it is not set.
using EnvironmentLookup = std::function<const char*(const char*)>;

// What standard input is to the choice: data to read (a pipe, a regular file, a socket), or
// something else (a terminal, /dev/null or another device, or nothing), which is what a person
// at a terminal or a desktop launcher gives.
enum class StandardInput { Data, Other };

// The mode asked for, if one was; else the console for data on standard input, the window where
// a display can be opened, and the console where none can: creating the application object
// without one ends the process, so the choice has to be made from the arguments and the
// environment alone. arguments are those after the program name.
RunMode chooseRunMode(ModeRequest request, StandardInput input,
                      const std::vector<std::string>& arguments, const EnvironmentLookup& lookup);

// What the process's standard input is.
StandardInput standardInput();

// chooseRunMode from main's arguments, the process's standard input and its environment.
RunMode chooseRunMode(ModeRequest request, int argc, char** argv);

}  // namespace calculator
