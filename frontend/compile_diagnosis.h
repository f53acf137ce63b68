// What the console adds to a compile error at a terminal: the piece the message names, from the engine interface.
#pragma once

#include <cstddef>
#include <optional>
#include <string>

struct TVX_Engine;

namespace calculator {

// The bytes of the source that a compile message names.
struct ErrorPiece {
    std::size_t offset;
    std::size_t length;
};

// An engine of its own, for what the process-wide interface does not tell: the same text is
// compiled there again, and its findings are only taken when it gives the very message the
// process-wide engine gave, so that they always belong to the line shown.
class CompileDiagnosis {
public:
    CompileDiagnosis();
    ~CompileDiagnosis();
    CompileDiagnosis(const CompileDiagnosis&) = delete;
    CompileDiagnosis& operator=(const CompileDiagnosis&) = delete;

    // Where the piece named by message lies in text; none when the engine cannot be made or
    // does not give that message.
    std::optional<ErrorPiece> locate(const std::string& text, const std::string& message);

private:
    TVX_Engine* engine_;
};

}  // namespace calculator
