// The colours of the console's marks at a terminal: only where the terminal has them and NO_COLOR
// is not set.
#include "terminal_style.h"

#include <curses.h>
#include <term.h>
#include <unistd.h>

namespace calculator {

namespace {

// Red and cyan in the terminal's numbering of its first eight colours.
constexpr int kRed = 1;
constexpr int kCyan = 6;
// Fewer colours than these eight and the marks stay plain.
constexpr int kColoursNeeded = 8;

std::string capability(const char* name) {
    const char* value = tigetstr(name);
    if (value == nullptr || value == reinterpret_cast<const char*>(-1)) return {};
    return value;
}

std::string foreground(int colour) {
    const std::string set = capability("setaf");
    if (set.empty()) return {};
    const char* sequence = tiparm(set.c_str(), colour);
    return sequence != nullptr ? sequence : "";
}

}  // namespace

TerminalStyle terminalStyle(int descriptor, const EnvironmentLookup& lookup) {
    const char* noColour = lookup("NO_COLOR");
    if ((noColour != nullptr && *noColour != '\0') || ::isatty(descriptor) == 0) return {};
    const char* term = lookup("TERM");
    int status = 0;
    if (term == nullptr || setupterm(term, descriptor, &status) != OK) return {};
    TerminalStyle style;
    if (tigetnum("colors") >= kColoursNeeded) {
        style.caret = capability("bold") + foreground(kRed);
        style.hint = capability("bold") + foreground(kCyan);
        style.plain = capability("sgr0");
    }
    // The description is read once: the line editor sets up its own from TERM.
    del_curterm(cur_term);
    if (style.caret.empty() || style.hint.empty() || style.plain.empty()) return {};
    return style;
}

}  // namespace calculator
