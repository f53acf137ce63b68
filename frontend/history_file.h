// Where the console keeps the history of the lines a person entered.
#pragma once

#include <filesystem>
#include <optional>
#include <system_error>

#include "run_mode.h"

namespace calculator {

// $XDG_STATE_HOME/tarvenix/history, or ~/.local/state/tarvenix/history when XDG_STATE_HOME is
// unset, empty or relative (the base directory rules ignore a relative one). None without either.
std::optional<std::filesystem::path> historyFilePath(const EnvironmentLookup& lookup);

// Makes the history's folder, private to the user as the state directory is meant to be, and
// the file in it, private as well before the first save writes to it (an existing file keeps
// its mode). The reason when either cannot be made; the console then keeps its history for the
// session only.
std::error_code makeHistoryFile(const std::filesystem::path& file);

}  // namespace calculator
