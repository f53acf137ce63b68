// The calculator program: starts the library, runs the window or the console mode, stops the library.
#include <iostream>

#include "console_mode.h"
#include "run_mode.h"
#include "tarvenix.h"
#include "window_mode.h"

int main(int argc, char** argv)
{
    FC_Start();
    const int code = calculator::chooseRunMode(argc, argv) == calculator::RunMode::Console
                         ? calculator::runConsoleMode(std::cin, std::cout)
                         : calculator::runWindowMode(argc, argv);
    FC_Finish();
    return code;
}
