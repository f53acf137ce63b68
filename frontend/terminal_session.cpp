// The console for a person at a terminal: a banner, a prompt, line editing and a kept history.
#include "terminal_session.h"

#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <iostream>
#include <string_view>

#include "expression_line.h"
#include "line_editor.h"
#include "program_info.h"
#include "tarvenix.h"

namespace calculator {

namespace {

std::string_view trimmed(std::string_view text)
{
    const auto first = text.find_first_not_of(" \t");
    if (first == std::string_view::npos) return {};
    return text.substr(first, text.find_last_not_of(" \t") - first + 1);
}

bool equalsNoCase(std::string_view text, std::string_view word)
{
    if (text.size() != word.size()) return false;
    for (std::size_t i = 0; i < text.size(); ++i) {
        const char c = text[i] >= 'A' && text[i] <= 'Z' ? static_cast<char>(text[i] - 'A' + 'a') : text[i];
        if (c != word[i]) return false;
    }
    return true;
}

// Where the banner, the prompt and the line being edited go: standard output, unless only
// standard error is a terminal (calculator --console > results), so that the results alone go
// where standard output was sent.
FILE* conversationStream()
{
    if (::isatty(STDOUT_FILENO) == 0 && ::isatty(STDERR_FILENO) != 0) return stderr;
    return stdout;
}

}  // namespace

LineKind classifyLine(const std::string& line)
{
    const std::string_view word = trimmed(line);
    if (word.empty()) return LineKind::Blank;
    if (equalsNoCase(word, "quit") || equalsNoCase(word, "exit")) return LineKind::Quit;
    return LineKind::Expression;
}

int runTerminalSession(const std::optional<std::filesystem::path>& historyFile)
{
    FILE* terminal = conversationStream();
    std::cout << std::flush;
    std::fputs(bannerLine().c_str(), terminal);
    std::fflush(terminal);
    LineEditor editor(terminal, historyFile);
    const int32_t id = FC_GetFreeExprID();
    while (const std::optional<std::string> line = editor.next()) {
        if (editor.interrupted() == Interrupt::OnEmptyLine) return 0;
        if (editor.interrupted() == Interrupt::OnText) continue;
        switch (classifyLine(*line)) {
        case LineKind::Blank:
            break;
        case LineKind::Quit:
            return 0;
        case LineKind::Expression:
            editor.remember(*line);
            std::cout << expressionLine(id, *line) << std::endl;
            break;
        }
    }
    // Ctrl-D leaves the cursor after the prompt: the shell's prompt starts on a line of its own.
    std::fputc('\n', terminal);
    return 0;
}

}  // namespace calculator
