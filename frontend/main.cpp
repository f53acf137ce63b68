// The calculator program: reads its command line, then runs the window or the console mode on the
// started library.
#include <iostream>
#include <optional>
#include <string>
#include <variant>
#include <vector>

#include "command_line.h"
#include "console_mode.h"
#include "program_info.h"
#include "run_mode.h"
#include "tarvenix.h"
#include "window_mode.h"
#include "window_probe.h"

namespace {

// The exit status of a command line that cannot be followed, as getopt's users give it.
constexpr int kUsageStatus = 2;
// The exit status when the window asked for with --window cannot be opened.
constexpr int kNoWindowStatus = 1;

// The window when it can be opened; the console, with one line on why, when it cannot. None
// when the window was asked for and cannot be opened (a line on why is given then as well).
std::optional<calculator::RunMode> modeThatStarts(calculator::ModeRequest request, int argc,
                                                  char** argv) {
    if (calculator::chooseRunMode(request, argc, argv) == calculator::RunMode::Console) {
        return calculator::RunMode::Console;
    }
    const auto reason = calculator::windowUnavailableReason(argc, argv);
    if (!reason) return calculator::RunMode::Window;
    if (request == calculator::ModeRequest::Window) {
        std::cerr << calculator::programName() << ": no window can be opened (" << *reason << ")"
                  << std::endl;
        return std::nullopt;
    }
    std::cerr << calculator::programName() << ": no window can be opened (" << *reason
              << "); the console mode runs instead" << std::endl;
    return calculator::RunMode::Console;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc > 0) calculator::setProgramName(argv[0]);
    const std::vector<std::string> arguments(argv + (argc > 0 ? 1 : 0), argv + argc);
    const auto read = calculator::readCommandLine(arguments);
    if (const auto* error = std::get_if<calculator::CommandLineError>(&read)) {
        std::cerr << calculator::programName() << ": " << error->message << "\n"
                  << calculator::usageLine();
        return kUsageStatus;
    }
    const auto& line = std::get<calculator::CommandLine>(read);
    if (line.request != calculator::Request::Run) {
        std::cout << (line.request == calculator::Request::Help ? calculator::helpText()
                                                                : calculator::versionText());
        return 0;
    }
    const auto mode = modeThatStarts(line.mode, argc, argv);
    if (!mode) return kNoWindowStatus;
    FC_Start();
    const int code = *mode == calculator::RunMode::Console ? calculator::runConsole()
                                                           : calculator::runWindowMode(argc, argv);
    FC_Finish();
    return code;
}
