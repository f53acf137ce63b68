// The console's line editor: libedit on the process's terminal, with the history in its file.
#pragma once

#include <cstdio>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <system_error>
#include <utility>
#include <vector>

#include "name_completion.h"

struct editline;
struct history;

namespace calculator {

// What the editor shows before the line being typed.
inline constexpr std::string_view kPrompt = "> ";

// How the last line was ended by Ctrl-C, if it was.
enum class Interrupt { None, OnEmptyLine, OnText };

// What the editor's own keys read and set while a line is edited.
struct EditorState {
    FILE* terminal;
    Interrupt interrupt = Interrupt::None;
    std::vector<Completion> completions;
};

// The editor reads characters, not bytes, in the character set of LC_CTYPE; texts are UTF-8
// bytes to the library, so a locale without UTF-8 (such as the default C) gives way to C.UTF-8.
// Only the character classes change, while the object lives; the library reads none of them.
class UtfCharacters {
  public:
    UtfCharacters();
    ~UtfCharacters();
    UtfCharacters(const UtfCharacters&) = delete;
    UtfCharacters& operator=(const UtfCharacters&) = delete;

  private:
    std::string previous_;
};

// Reads lines from standard input with editing keys and a history; the prompt and the line
// being edited show on terminal, and Tab completes a name. A history file that cannot be made or
// written gives one line on standard error, and the history then lasts for the session. Ctrl-C ends
// a line as Enter does, marked in interrupted(), and Ctrl-Z stops the program. The user's ~/.editrc
// is read last, so that it can change any key.
class LineEditor {
  public:
    LineEditor(FILE* terminal, const std::optional<std::filesystem::path>& historyFile);
    ~LineEditor();
    LineEditor(const LineEditor&) = delete;
    LineEditor& operator=(const LineEditor&) = delete;

    // The next line without its line feed; none at the end of the input (Ctrl-D on an empty
    // line, or the terminal gone).
    std::optional<std::string> next();

    Interrupt interrupted() const { return state_.interrupt; }

    // The names Tab completes; none until they are set.
    void setCompletions(std::vector<Completion> names) { state_.completions = std::move(names); }

    // The file the history is kept in; none when there is none or it could not be used.
    const std::optional<std::filesystem::path>& historyFile() const { return file_; }

    // Adds the line to the history, and the history to its file at once, so that a session
    // ended by a signal or a closed terminal keeps what was entered.
    void remember(const std::string& line);

  private:
    void loadHistory();
    // Says once, on standard error, that the history file cannot be used, and stops using it.
    void giveUpHistoryFile(const std::error_code& error);

    UtfCharacters characters_;  // first: the editor takes the character set when it is made
    struct editline* editor_;
    struct history* history_;
    std::optional<std::filesystem::path> file_;
    EditorState state_;
};

}  // namespace calculator
