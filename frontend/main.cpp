// The calculator program: starts the library, runs the window or the console mode, stops the library.
#include <iostream>
#include <string>
#include <vector>

#include "console_mode.h"
#include "program_info.h"
#include "run_mode.h"
#include "tarvenix.h"
#include "window_mode.h"
#include "window_probe.h"

namespace {

// The window when it can be opened; the console, with one line on why, when it cannot.
calculator::RunMode modeThatStarts(int argc, char** argv)
{
    if (calculator::chooseRunMode(argc, argv) == calculator::RunMode::Console) return calculator::RunMode::Console;
    const auto reason = calculator::windowUnavailableReason(argc, argv);
    if (!reason) return calculator::RunMode::Window;
    std::cerr << "calculator: no window can be opened (" << *reason << "); the console mode runs instead"
              << std::endl;
    return calculator::RunMode::Console;
}

}  // namespace

int main(int argc, char** argv)
{
    const std::vector<std::string> arguments(argv + (argc > 0 ? 1 : 0), argv + argc);
    if (const auto text = calculator::informationRequest(arguments)) {
        std::cout << *text;
        return 0;
    }
    const calculator::RunMode mode = modeThatStarts(argc, argv);
    FC_Start();
    const int code = mode == calculator::RunMode::Console ? calculator::runConsole()
                                                          : calculator::runWindowMode(argc, argv);
    FC_Finish();
    return code;
}
