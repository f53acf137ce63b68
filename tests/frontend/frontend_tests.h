// The frontend's test classes, each run by its function with the test program's arguments.
#pragma once

int runCalculatorFormTests(int argc, char** argv);
int runRunModeTests(int argc, char** argv);
int runHistoryFileTests(int argc, char** argv);
int runCommandLineTests(int argc, char** argv);
int runCaretLineTests(int argc, char** argv);
int runConsoleCommandsTests(int argc, char** argv);
