// The console for a person at a terminal: a banner, a prompt, line editing, a kept history and a
// few commands.
#include "terminal_session.h"

#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <iostream>
#include <string_view>
#include <utility>
#include <vector>

#include "caret_line.h"
#include "console_commands.h"
#include "engine_help.h"
#include "expression_line.h"
#include "line_editor.h"
#include "program_info.h"
#include "tarvenix.h"
#include "terminal_style.h"

namespace calculator {

namespace {

// Where the result lines go, and where the banner, the prompt and the line being edited go:
// standard output, unless only standard error is a terminal (calculator --console > results),
// so that the results alone go where standard output was sent.
struct Streams {
    FILE* conversation;
    bool resultsAtTerminal;
    bool conversationAtTerminal;
};

Streams terminalStreams() {
    const bool outAtTerminal = ::isatty(STDOUT_FILENO) != 0;
    const bool errorAtTerminal = ::isatty(STDERR_FILENO) != 0;
    if (!outAtTerminal && errorAtTerminal) return {stderr, false, true};
    return {stdout, outAtTerminal, outAtTerminal};
}

// The session's state beyond the line editor: the slot, the engine that helps, and the marks.
class Session {
  public:
    Session(const Streams& streams, LineEditor& editor)
        : streams_(streams),
          editor_(editor),
          id_(FC_GetFreeExprID()),
          style_(terminalStyle(fileno(streams.conversation),
                               [](const char* name) { return std::getenv(name); })) {
        std::vector<Completion> names;
        for (const Builtin& builtin : help_.builtins())
            names.push_back({builtin.name, builtin.isFunction});
        editor_.setCompletions(std::move(names));
    }

    void calculate(const std::string& text) {
        const ExpressionResult result = calculateExpression(id_, text);
        std::cout << result.line << std::endl;
        if (result.outcome == Outcome::CompilationError) explainError(text, result.message);
    }

    void command(const std::string& line) {
        say(commandText(std::string(trimmed(line)), editor_.historyFile(), help_.builtins()) +
            "\n");
    }

  private:
    // The carets go under the expression in the result line when that is at the terminal, else
    // under the line as it was typed after the prompt; the hint follows on a line of its own.
    void explainError(const std::string& text, const std::string& message) {
        if (!streams_.conversationAtTerminal) return;
        const std::optional<ErrorDetail> detail = help_.explain(text, message);
        if (!detail) return;
        const std::size_t indent =
            streams_.resultsAtTerminal ? kCompilationErrorLead.size() : kPrompt.size();
        std::string lines =
            style_.marked(style_.caret, caretLine(text, detail->offset, detail->length, indent)) +
            "\n";
        if (!detail->hint.empty())
            lines += style_.marked(style_.hint, "hint:") + " " + detail->hint + "\n";
        say(lines);
    }

    void say(const std::string& text) {
        std::cout << std::flush;
        std::fputs(text.c_str(), streams_.conversation);
        std::fflush(streams_.conversation);
    }

    Streams streams_;
    LineEditor& editor_;
    int32_t id_;
    TerminalStyle style_;
    EngineHelp help_;
};

}  // namespace

int runTerminalSession(const std::optional<std::filesystem::path>& historyFile) {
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
