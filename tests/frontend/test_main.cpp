// Runs the calculator's frontend tests in one application object; the platform comes from the
// caller.
#include <QApplication>

#include "frontend_tests.h"

int main(int argc, char** argv) {
    QApplication application(argc, argv);
    const int formFailures = runCalculatorFormTests(argc, argv);
    const int runModeFailures = runRunModeTests(argc, argv);
    const int historyFileFailures = runHistoryFileTests(argc, argv);
    const int commandLineFailures = runCommandLineTests(argc, argv);
    const int caretLineFailures = runCaretLineTests(argc, argv);
    const int consoleCommandsFailures = runConsoleCommandsTests(argc, argv);
    const int failures = formFailures + runModeFailures + historyFileFailures +
                         commandLineFailures + caretLineFailures + consoleCommandsFailures;
    return failures == 0 ? 0 : 1;
}
