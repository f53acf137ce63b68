// What the calculator says about itself: its version, its usage and the console's banner.
#pragma once

#include <string>

namespace calculator {

// The name the program was started by (the last part of argv[0]), which its messages and its
// usage show: "calculator" in the build tree, "tarvenix-calculator" where a package installed it.
void setProgramName(const char* invokedAs);
const std::string& programName();

// "calculator (Tarvenix) 1.1.0".
std::string versionText();

// The one line of the usage: "Usage: calculator [--console | --window] ...".
std::string usageLine();

// The usage: the options, the two modes and how to leave the console; several lines.
std::string helpText();

// Where the guide to the formula language is, for a person to read.
std::string languageGuide();

// The one line the console shows a person before the first prompt.
std::string bannerLine();

}  // namespace calculator
