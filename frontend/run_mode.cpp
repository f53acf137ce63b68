// Choice between the window and the console mode, made before any windowing object exists.
#include "run_mode.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <string_view>

namespace calculator {

namespace {

bool isSet(const EnvironmentLookup& lookup, const char* name) {
    const char* value = lookup(name);
    return value != nullptr && *value != '\0';
}

// The platform named with -platform (or --platform), which wins over QT_QPA_PLATFORM.
std::string requestedPlatform(const std::vector<std::string>& arguments,
                              const EnvironmentLookup& lookup) {
    for (std::size_t i = 0; i + 1 < arguments.size(); ++i) {
        if (arguments[i] == "-platform" || arguments[i] == "--platform") return arguments[i + 1];
    }
    const char* platform = lookup("QT_QPA_PLATFORM");
    return platform != nullptr ? platform : "";
}

// One entry of a platform list, such as "xcb" or "wayland:options": only the X and Wayland
// clients need a display server; offscreen, vnc, eglfs and the like always start.
bool platformCanStart(std::string_view entry, const EnvironmentLookup& lookup) {
    const std::string_view name = entry.substr(0, entry.find(':'));
    if (name == "xcb") return isSet(lookup, "DISPLAY");
    if (name.starts_with("wayland")) return isSet(lookup, "WAYLAND_DISPLAY");
    return !name.empty();
}

// Qt tries the entries of a ";"-separated list in turn.
bool anyPlatformCanStart(std::string_view platforms, const EnvironmentLookup& lookup) {
    while (true) {
        const std::size_t end = platforms.find(';');
        if (platformCanStart(platforms.substr(0, end), lookup)) return true;
        if (end == std::string_view::npos) return false;
        platforms.remove_prefix(end + 1);
    }
}

bool displayAvailable(const std::vector<std::string>& arguments, const EnvironmentLookup& lookup) {
#if defined(_WIN32) || defined(__APPLE__)
    (void)arguments;
    (void)lookup;
    return true;
#else
    const std::string platform = requestedPlatform(arguments, lookup);
    if (platform.empty()) return isSet(lookup, "DISPLAY") || isSet(lookup, "WAYLAND_DISPLAY");
    return anyPlatformCanStart(platform, lookup);
#endif
}

}  // namespace

RunMode chooseRunMode(ModeRequest request, StandardInput input,
                      const std::vector<std::string>& arguments, const EnvironmentLookup& lookup) {
    if (request == ModeRequest::Console) return RunMode::Console;
    if (request == ModeRequest::Window) return RunMode::Window;
    if (input == StandardInput::Data) return RunMode::Console;
    return displayAvailable(arguments, lookup) ? RunMode::Window : RunMode::Console;
}

StandardInput standardInput() {
    struct stat status {};
    if (::fstat(STDIN_FILENO, &status) != 0) return StandardInput::Other;
    const bool data =
        S_ISFIFO(status.st_mode) || S_ISREG(status.st_mode) || S_ISSOCK(status.st_mode);
    return data ? StandardInput::Data : StandardInput::Other;
}

RunMode chooseRunMode(ModeRequest request, int argc, char** argv) {
    const std::vector<std::string> arguments(argv + (argc > 0 ? 1 : 0), argv + argc);
    return chooseRunMode(request, standardInput(), arguments,
                         [](const char* name) { return std::getenv(name); });
}

}  // namespace calculator
