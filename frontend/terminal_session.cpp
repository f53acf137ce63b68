// The console for a person at a terminal: a banner, a prompt, line editing, a kept history and a few commands.
#include "terminal_session.h"

#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <iostream>
#include <string_view>

#include "caret_line.h"
#include "compile_diagnosis.h"
#include "expression_line.h"
#include "line_editor.h"
#include "program_info.h"
#include "tarvenix.h"
#include "terminal_style.h"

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

std::string helpCommandText(const std::optional<std::filesystem::path>& historyFile)
{
    const std::string kept = historyFile ? "they are kept in " + historyFile->string() : "they last for this session";
    return "Type an expression and press Enter: the line below it shows its value, or its error;\n"
           "under a compilation error, carets mark the piece it names.\n"
           "\n"
           "Commands:\n"
           "  .help        this text\n"
           "  .functions   the built-in functions with their arguments, and the constants\n"
           "  .quit        leave; so do quit, exit, Ctrl-D, and Ctrl-C on an empty line\n"
           "\n"
           "Keys: Left, Right, Home, End, Ctrl-Left and Ctrl-Right by words, Tab to complete a\n"
           "name, Ctrl-C to drop the line. Up and Down go through the lines entered before,\n"
           "Ctrl-R searches them; " + kept + ".\n"
           "\n"
           "The language, with every function and every message: " + languageGuide();
}

// Where the result lines go, and where the banner, the prompt and the line being edited go:
// standard output, unless only standard error is a terminal (calculator --console > results),
// so that the results alone go where standard output was sent.
struct Streams {
    FILE* conversation;
    bool resultsAtTerminal;
    bool conversationAtTerminal;
};

Streams terminalStreams()
{
    const bool outAtTerminal = ::isatty(STDOUT_FILENO) != 0;
    const bool errorAtTerminal = ::isatty(STDERR_FILENO) != 0;
    if (!outAtTerminal && errorAtTerminal) return {stderr, false, true};
    return {stdout, outAtTerminal, outAtTerminal};
}

// The session's state beyond the line editor: the slot, the diagnosis engine and the marks.
class Session {
public:
    Session(const Streams& streams, const LineEditor& editor)
        : streams_(streams), editor_(editor), id_(FC_GetFreeExprID()),
          style_(terminalStyle(fileno(streams.conversation), [](const char* name) { return std::getenv(name); }))
    {
    }

    void calculate(const std::string& text)
    {
        const ExpressionResult result = calculateExpression(id_, text);
        std::cout << result.line << std::endl;
        if (result.outcome == Outcome::CompilationError) markError(text, result.message);
    }

    void command(const std::string& line)
    {
        say(commandText(line, editor_.historyFile()) + "\n");
    }

private:
    // The carets go under the expression in the result line when that is at the terminal, else
    // under the line as it was typed after the prompt.
    void markError(const std::string& text, const std::string& message)
    {
        if (!streams_.conversationAtTerminal) return;
        const std::optional<ErrorPiece> piece = diagnosis_.locate(text, message);
        if (!piece) return;
        const std::size_t indent = streams_.resultsAtTerminal ? kCompilationErrorLead.size() : kPrompt.size();
        say(style_.marked(style_.caret, caretLine(text, piece->offset, piece->length, indent)) + "\n");
    }

    void say(const std::string& text)
    {
        std::cout << std::flush;
        std::fputs(text.c_str(), streams_.conversation);
        std::fflush(streams_.conversation);
    }

    Streams streams_;
    const LineEditor& editor_;
    int32_t id_;
    TerminalStyle style_;
    CompileDiagnosis diagnosis_;
};

}  // namespace

LineKind classifyLine(const std::string& line)
{
    const std::string_view word = trimmed(line);
    if (word.empty()) return LineKind::Blank;
    if (equalsNoCase(word, "quit") || equalsNoCase(word, "exit") || equalsNoCase(word, ".quit")) return LineKind::Quit;
    if (word.front() == '.') return LineKind::Command;
    return LineKind::Expression;
}

std::string commandText(const std::string& line, const std::optional<std::filesystem::path>& historyFile)
{
    const std::string_view word = trimmed(line);
    if (equalsNoCase(word, ".help")) return helpCommandText(historyFile);
    return "Unknown command '" + std::string(word) + "': .help lists the commands.";
}

int runTerminalSession(const std::optional<std::filesystem::path>& historyFile)
{
    const Streams streams = terminalStreams();
    std::cout << std::flush;
    std::fputs(bannerLine().c_str(), streams.conversation);
    std::fflush(streams.conversation);
    LineEditor editor(streams.conversation, historyFile);
    Session session(streams, editor);
    while (const std::optional<std::string> line = editor.next()) {
        if (editor.interrupted() == Interrupt::OnEmptyLine) return 0;
        if (editor.interrupted() == Interrupt::OnText) continue;
        switch (classifyLine(*line)) {
        case LineKind::Blank:
            break;
        case LineKind::Quit:
            return 0;
        case LineKind::Command:
            editor.remember(*line);
            session.command(*line);
            break;
        case LineKind::Expression:
            editor.remember(*line);
            session.calculate(*line);
            break;
        }
    }
    // Ctrl-D leaves the cursor after the prompt: the shell's prompt starts on a line of its own.
    std::fputc('\n', streams.conversation);
    return 0;
}

}  // namespace calculator
