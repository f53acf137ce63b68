// The calculator without a window: one expression per input line, one result line per expression.
#include "console_mode.h"

#include <unistd.h>

#include <cstdint>
#include <cstdlib>
#include <iostream>
#include <string>

#include "expression_line.h"
#include "history_file.h"
#include "tarvenix.h"
#include "terminal_session.h"

namespace calculator {

int runConsoleMode(std::istream& in, std::ostream& out) {
    const int32_t id = FC_GetFreeExprID();
    std::string text;
    while (std::getline(in, text)) {
        // A CR before the line feed ends the line; the window never hands one to the library.
        if (!text.empty() && text.back() == '\r') text.pop_back();
        // Flushed line by line, so a program talking to us through a pipe sees each answer at once.
        out << expressionLine(id, text) << std::endl;
    }
    return 0;
}

int runConsole() {
    if (::isatty(STDIN_FILENO) == 0) return runConsoleMode(std::cin, std::cout);
    return runTerminalSession(historyFilePath([](const char* name) { return std::getenv(name); }));
}

}  // namespace calculator
