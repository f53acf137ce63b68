// What the calculator says about itself: its version, its usage and the console's banner.
#pragma once

#include <optional>
#include <string>
#include <vector>

namespace calculator {

// "calculator (Tarvenix) 1.0.0".
std::string versionText();

// The usage: the options, the two modes and how to leave the console; several lines.
std::string helpText();

// The one line the console shows a person before the first prompt.
std::string bannerLine();

// The text to print and end with, when the arguments (those after the program name) ask for
// --help or --version; the first of the two wins. None otherwise.
std::optional<std::string> informationRequest(const std::vector<std::string>& arguments);

}  // namespace calculator
