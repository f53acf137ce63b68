// Where the console keeps the history of the lines a person entered.
#include "history_file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <system_error>

namespace calculator {

namespace {

// Works out the history's path from the environment alone, and prepares that path on disk as a
// separate step. An unset, empty or relative variable counts as absent, so historyFilePath falls
// from XDG_STATE_HOME to HOME and then to none, and the path it gives is always absolute.
// makeHistoryFile reports a failed step as an error code.
std::optional<std::filesystem::path> absoluteVariable(const EnvironmentLookup& lookup,
                                                      const char* name) {
    const char* value = lookup(name);
    if (value == nullptr || *value == '\0') return std::nullopt;
    std::filesystem::path path(value);
    if (!path.is_absolute()) return std::nullopt;
    return path;
}

}  // namespace

std::optional<std::filesystem::path> historyFilePath(const EnvironmentLookup& lookup) {
    std::optional<std::filesystem::path> state = absoluteVariable(lookup, "XDG_STATE_HOME");
    if (!state) {
        const std::optional<std::filesystem::path> home = absoluteVariable(lookup, "HOME");
        if (!home) return std::nullopt;
        state = *home / ".local" / "state";
    }
    return *state / "tarvenix" / "history";
}

std::error_code makeHistoryFile(const std::filesystem::path& file) {
    const std::filesystem::path folder = file.parent_path();
    std::error_code error;
    std::filesystem::create_directories(folder.parent_path(), error);
    if (error) return error;
    // The 0700 mode goes only to a folder made here, which is why create_directories stops at the
    // parent; an existing folder keeps its mode.
    if (::mkdir(folder.c_str(), 0700) != 0 && errno != EEXIST)
        return {errno, std::generic_category()};
    // Without O_TRUNC, entries already in the file survive to be loaded.
    const int descriptor = ::open(file.c_str(), O_WRONLY | O_CREAT | O_CLOEXEC, 0600);
    if (descriptor < 0) return {errno, std::generic_category()};
    ::close(descriptor);
    return {};
}

}  // namespace calculator
