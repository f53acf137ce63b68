// Whether the calculator's window can be opened, found out before the program commits to it.
#pragma once

#include <optional>
#include <string>

namespace calculator {

// Why no window can be opened with these arguments and this environment, or none when it can.
// The windowing toolkit ends the whole process when its platform does not start (a display that
// does not answer, a platform that is not there), so the attempt is made in a child process;
// the reason is the first thing the toolkit said there.
std::optional<std::string> windowUnavailableReason(int argc, char** argv);

}  // namespace calculator
