// The calculator without a window: one expression per input line, one result line per expression.
#pragma once

#include <iosfwd>

namespace calculator {

// Reads expressions until the end of in and writes for each the line the window would append.
// The library must be started; every expression goes into the same slot, as in the window.
int runConsoleMode(std::istream& in, std::ostream& out);

// The console on the process's own streams: the terminal session for a person when standard
// input is a terminal, else runConsoleMode on standard input and output, line for line.
int runConsole();

}  // namespace calculator
