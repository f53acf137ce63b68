// Choice between the window and the console mode, made before any windowing object exists.
#pragma once

#include <functional>
#include <string>
#include <vector>

namespace calculator {

enum class RunMode { Window, Console };

// Reads an environment variable; null when it is not set.
using EnvironmentLookup = std::function<const char*(const char*)>;

// The console mode when asked for with --console, or when no display can be opened: creating the
// application object without one ends the process, so the choice has to be made from the
// arguments and the environment alone. arguments are those after the program name.
RunMode chooseRunMode(const std::vector<std::string>& arguments, const EnvironmentLookup& lookup);

// The same, from main's arguments and the process environment.
RunMode chooseRunMode(int argc, char** argv);

}  // namespace calculator
