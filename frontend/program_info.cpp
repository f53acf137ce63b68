// What the calculator says about itself: its version, its usage and the console's banner.
#include "program_info.h"

#include <string_view>

namespace calculator {

namespace {

// Builds the texts the program shows about itself and leaves the printing to the caller. The name
// held in storedName feeds programName, and through it the version, usage and help texts, so
// setProgramName has to run before they are built; until then they show "calculator". The banner
// and the guide's location do not depend on that name.
std::string& storedName() {
    static std::string name = "calculator";
    return name;
}

}  // namespace

void setProgramName(const char* invokedAs) {
    if (invokedAs == nullptr) return;
    const std::string_view path(invokedAs);
    // Without a slash, find_last_of gives npos, and npos + 1 wraps to 0, so the whole text is the
    // name; "/usr/bin/calc" gives "calc".
    const std::string_view name = path.substr(path.find_last_of('/') + 1);
    // A path ending in a slash gives an empty name, and the earlier one stays.
    if (!name.empty()) storedName() = name;
}

const std::string& programName() {
    return storedName();
}

std::string versionText() {
    // TARVENIX_VERSION has to be a string literal, since it is joined to its neighbours at compile
    // time.
    return programName() + " (Tarvenix) " TARVENIX_VERSION "\n";
}

std::string usageLine() {
    return "Usage: " + programName() +
           " [--console | --window] [--help] [--version] [Qt options]\n";
}

std::string helpText() {
    return usageLine() +
           "Type an expression and press Enter: the calculator shows its value or its error.\n"
           "\n"
           "  --console   read expressions from standard input, even where a window could open\n"
           "  --window    open the window, whatever standard input is; fail where none can open\n"
           "  --help      show this text and end\n"
           "  --version   show the version and end\n"
           "  Qt options  such as -platform NAME, -style NAME or -reverse, for the window\n"
           "\n"
           "Without --console or --window, the console mode runs when standard input is a pipe\n"
           "or a file, or where no window can be opened. At a terminal it edits lines\n"
           "(arrows, Home, End, Ctrl-R to search, Tab to complete a name), keeps their history\n"
           "in $XDG_STATE_HOME/tarvenix/history (~/.local/state/tarvenix/history by default),\n"
           "and knows the commands .help, .functions and .quit; quit, exit, Ctrl-D, or Ctrl-C\n"
           "on an empty line leaves it. From a pipe or a file it prints one result line for\n"
           "each input line.\n";
}

std::string languageGuide() {
    return TARVENIX_LANGUAGE_GUIDE;
}

std::string bannerLine() {
    return "Tarvenix calculator " TARVENIX_VERSION
           ": type an expression and press Enter; .help shows more, quit or Ctrl-D leaves.\n";
}

}  // namespace calculator
