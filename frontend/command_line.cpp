// The calculator's command line: its own options and the windowing toolkit's, checked before
// anything starts.
#include "command_line.h"

#include <optional>
#include <string_view>

namespace calculator {

namespace {

// An option of the windowing toolkit, which reads it from the arguments the window gets.
struct ToolkitOption {
    std::string_view name;  // with one dash; the toolkit takes two as well
    bool takesValue;        // the next argument is its value
    bool takesJoinedValue;  // it also comes as name=value
};

// The options of the application, the GUI and the X11 platform layers.
constexpr ToolkitOption kToolkitOptions[] = {
    {"-platform", true, false},
    {"-platformpluginpath", true, false},
    {"-platformtheme", true, false},
    {"-plugin", true, false},
    {"-qwindowgeometry", true, false},
    {"-qwindowicon", true, false},
    {"-qwindowtitle", true, false},
    {"-session", true, false},
    {"-display", true, false},
    {"-geometry", true, false},
    {"-title", true, false},
    {"-icon", true, false},
    {"-name", true, false},
    {"-visual", true, false},
    {"-style", true, true},
    {"-stylesheet", true, true},
    {"-qmljsdebugger", false, true},
    {"-reverse", false, false},
    {"-testability", false, false},
    {"-widgetcount", false, false},
    {"-sync", false, false},
    {"-nograb", false, false},
    {"-dograb", false, false},
};

// The toolkit's spelling of an argument: a leading double dash counts as one.
std::string_view toolkitSpelling(std::string_view argument) {
    if (argument.starts_with("--")) argument.remove_prefix(1);
    return argument;
}

// How many arguments the toolkit option at arguments[i] takes (1 or 2); 0 when it is none.
// Sets error when its value is missing.
std::size_t toolkitOptionLength(const std::vector<std::string>& arguments, std::size_t i,
                                std::optional<CommandLineError>& error) {
    const std::string_view argument = toolkitSpelling(arguments[i]);
    for (const ToolkitOption& option : kToolkitOptions) {
        if (option.takesJoinedValue && argument.starts_with(option.name) &&
            argument.substr(option.name.size()).starts_with("=")) {
            return 1;
        }
        if (argument != option.name) continue;
        if (!option.takesValue) return 1;
        if (i + 1 < arguments.size()) return 2;
        error = CommandLineError{"option '" + arguments[i] + "' needs a value"};
        return 1;
    }
    return 0;
}

// Takes one of the program's own options into line; false when the argument is none of them.
bool takeOwnOption(const std::string& argument, CommandLine& line) {
    if (argument == "--help" || argument == "-h") {
        if (line.request == Request::Run) line.request = Request::Help;
    } else if (argument == "--version") {
        if (line.request == Request::Run) line.request = Request::Version;
    } else if (argument == "--console") {
        line.mode = ModeRequest::Console;
    } else if (argument == "--window") {
        line.mode = ModeRequest::Window;
    } else {
        return false;
    }
    return true;
}

}  // namespace

std::variant<CommandLine, CommandLineError> readCommandLine(
    const std::vector<std::string>& arguments) {
    CommandLine line;
    for (std::size_t i = 0; i < arguments.size(); ++i) {
        const std::string& argument = arguments[i];
        if (takeOwnOption(argument, line)) continue;
        std::optional<CommandLineError> error;
        const std::size_t length = toolkitOptionLength(arguments, i, error);
        if (error) return *error;
        if (length > 0) {
            i += length - 1;
            continue;
        }
        if (argument.starts_with("-") && argument != "-")
            return CommandLineError{"unknown option '" + argument + "'"};
        return CommandLineError{"unexpected argument '" + argument + "'"};
    }
    return line;
}

}  // namespace calculator
