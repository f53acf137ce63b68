// What the engine interface tells the console beyond the results: a compile error's piece and hint,
// the built-ins.
#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <vector>

struct TVX_Engine;

namespace calculator {

// The bytes of the source that a compile message names, and the library's hint for it (empty
// when it has none).
struct ErrorDetail {
    std::size_t offset;
    std::size_t length;
    std::string hint;
};

// A built-in function or constant as the library lists it: "sin", "(x)", "the sine of x".
struct Builtin {
    bool isFunction;
    std::string name;
    std::string arguments;  // empty for a constant
    std::string summary;
};

// An engine of its own, for what the process-wide interface does not tell: the same text is
// compiled there again, and its findings are only taken when it gives the very message the
// process-wide engine gave, so that they always belong to the line shown.
class EngineHelp {
  public:
    EngineHelp();
    ~EngineHelp();
    EngineHelp(const EngineHelp&) = delete;
    EngineHelp& operator=(const EngineHelp&) = delete;

    // Where the piece named by message lies in text, with the hint; none when the engine cannot
    // be made or does not give that message.
    std::optional<ErrorDetail> explain(const std::string& text, const std::string& message);

    // The built-in functions, then the constants, in the library's order; none without an engine.
    const std::vector<Builtin>& builtins() const { return builtins_; }

  private:
    TVX_Engine* engine_;
    std::vector<Builtin> builtins_;
};

}  // namespace calculator
