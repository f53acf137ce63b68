// The colours of the console's marks at a terminal: only where the terminal has them and NO_COLOR
// is not set.
#pragma once

#include <string>

#include "run_mode.h"

namespace calculator {

// The control sequences that colour a mark and end the colour; all empty for plain text.
struct TerminalStyle {
    std::string caret;  // the line of carets under an error's piece
    std::string hint;   // the word that opens a hint
    std::string plain;  // back to the terminal's own colours

    std::string marked(const std::string& colour, const std::string& text) const {
        return colour.empty() ? text : colour + text + plain;
    }
};

// The style for the terminal on descriptor: coloured when it is a terminal whose description
// (by TERM) has at least eight colours, and NO_COLOR is unset or empty (as no-color.org asks).
TerminalStyle terminalStyle(int descriptor, const EnvironmentLookup& lookup);

}  // namespace calculator
