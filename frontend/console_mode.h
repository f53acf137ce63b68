// The calculator without a window: one expression per input line, one result line per expression.
#pragma once

#include <iosfwd>

namespace calculator {

// Reads expressions until the end of in and writes for each the line the window would append.
// The library must be started; every expression goes into the same slot, as in the window.
int runConsoleMode(std::istream& in, std::ostream& out);

}  // namespace calculator
