// What the calculator says about itself: its version, its usage and the console's banner.
#include "program_info.h"

namespace calculator {

// Builds the texts the program prints about itself and picks the one, if any, that the command
// line asks for; nothing is printed here, so main writes the returned text and ends before the
// library is started.
std::string versionText()
{
    // Adjacent literals are joined at compile time, so TARVENIX_VERSION has to be a macro that
    // gives a string literal.
    return "calculator (Tarvenix) " TARVENIX_VERSION "\n";
}

std::string helpText()
{
    return "Usage: calculator [--console] [--help] [--version] [Qt options]\n"
           "Type an expression and press Enter: the calculator shows its value or its error.\n"
           "\n"
           "  --console   read expressions from standard input, even where a window could open\n"
           "  --help      show this text and end\n"
           "  --version   show the version and end\n"
           "\n"
           "Where no window can be opened, the console mode runs. At a terminal it edits lines\n"
           "(arrows, Home, End, Ctrl-R to search) and keeps their history in\n"
           "$XDG_STATE_HOME/tarvenix/history (~/.local/state/tarvenix/history by default);\n"
           "quit, exit, Ctrl-D, or Ctrl-C on an empty line leaves it. From a pipe or a file it\n"
           "prints one result line for each input line.\n";
}

std::string bannerLine()
{
    return "Tarvenix calculator " TARVENIX_VERSION
           ": type an expression and press Enter; quit, exit or Ctrl-D leaves.\n";
}

std::optional<std::string> informationRequest(const std::vector<std::string>& arguments)
{
    for (const std::string& argument : arguments) {
        // Whole arguments are compared in order and unknown ones are passed over, so "--console
        // --version" still gives the version text.
        if (argument == "--help" || argument == "-h") return helpText();
        if (argument == "--version") return versionText();
    }
    return std::nullopt;
}

}  // namespace calculator
