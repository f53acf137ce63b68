// The console for a person at a terminal: a banner, a prompt, line editing and a kept history.
#include "terminal_session.h"

#include <fcntl.h>
#include <histedit.h>
#include <langinfo.h>
#include <unistd.h>

#include <clocale>
#include <csignal>
#include <cstring>
#include <cstdint>
#include <cstdio>
#include <iostream>
#include <string_view>

#include "expression_line.h"
#include "history_file.h"
#include "program_info.h"
#include "tarvenix.h"

namespace calculator {

namespace {

// Entries kept: years of typing at a calculator, a file of some tens of kilobytes.
constexpr int kHistorySize = 1000;

// Keys bound beyond the editor's emacs defaults: the forms of Home, End, Delete and the word
// moves that its terminal description may lack, the history search, and the two signal keys.
struct KeyBinding {
    const char* keys;
    const char* action;
};
constexpr KeyBinding kBindings[] = {
    {"^R", "em-inc-search-prev"},        // search the history backwards as one types
    {"\033[1~", "ed-move-to-beg"},       // Home and End of the Linux console, screen and tmux
    {"\033[7~", "ed-move-to-beg"},       // Home and End of rxvt
    {"\033[4~", "ed-move-to-end"},
    {"\033[8~", "ed-move-to-end"},
    {"\033[3~", "ed-delete-next-char"},  // Delete
    {"\033[1;5D", "ed-prev-word"},       // Ctrl-Left and Ctrl-Right
    {"\033[1;5C", "em-next-word"},
    {"^C", "calculator-interrupt"},
    {"^Z", "calculator-suspend"},
};

enum class Interrupt { None, OnEmptyLine, OnText };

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

char* prompt(EditLine*)
{
    static char text[] = "> ";
    return text;
}

// Ctrl-C reaches the editor as a key, since the terminal's signal keys are off while it edits:
// the line is marked, shown with ^C like a shell does, and ended.
unsigned char interrupt(EditLine* editor, int)
{
    Interrupt* state = nullptr;
    el_get(editor, EL_CLIENTDATA, &state);
    const LineInfo* line = el_line(editor);
    *state = line->lastchar == line->buffer ? Interrupt::OnEmptyLine : Interrupt::OnText;
    el_cursor(editor, static_cast<int>(line->lastchar - line->cursor));
    el_insertstr(editor, "^C");
    el_push(editor, "\n");
    return CC_REFRESH;
}

// Ctrl-Z stops the program as it would outside the editor; the editor restores the terminal
// around the stop.
unsigned char suspend(EditLine*, int)
{
    std::raise(SIGTSTP);
    return CC_REDISPLAY;
}

// The editor reads characters, not bytes, in the character set of LC_CTYPE; texts are UTF-8
// bytes to the library, so a locale without UTF-8 (such as the default C) gives way to C.UTF-8.
// Only the character classes change, for the session's length; the library reads none of them.
class UtfCharacters {
public:
    UtfCharacters() : previous_(std::setlocale(LC_CTYPE, nullptr))
    {
        std::setlocale(LC_CTYPE, "");
        if (std::strcmp(nl_langinfo(CODESET), "UTF-8") != 0) std::setlocale(LC_CTYPE, "C.UTF-8");
    }
    ~UtfCharacters() { std::setlocale(LC_CTYPE, previous_.c_str()); }
    UtfCharacters(const UtfCharacters&) = delete;
    UtfCharacters& operator=(const UtfCharacters&) = delete;

private:
    std::string previous_;
};

// The editor and its history on the process's terminal, for the length of a session.
class LineEditor {
public:
    LineEditor(FILE* terminal, const std::optional<std::filesystem::path>& historyFile)
        : editor_(el_init("calculator", stdin, terminal, stderr)), history_(history_init()), file_(historyFile)
    {
        HistEvent event;
        history(history_, &event, H_SETSIZE, kHistorySize);
        history(history_, &event, H_SETUNIQUE, 1);
        el_set(editor_, EL_EDITOR, "emacs");
        el_set(editor_, EL_SIGNAL, 1);
        el_set(editor_, EL_PROMPT, prompt);
        el_set(editor_, EL_HIST, history, history_);
        el_set(editor_, EL_CLIENTDATA, &interrupt_);
        // The wide form keeps the names as given; the narrow one copies them and never frees the copies.
        el_wset(editor_, EL_ADDFN, L"calculator-interrupt", L"End the line, or the session on an empty line",
                interrupt);
        el_wset(editor_, EL_ADDFN, L"calculator-suspend", L"Stop the program", suspend);
        for (const KeyBinding& binding : kBindings) el_set(editor_, EL_BIND, binding.keys, binding.action, nullptr);
        el_set(editor_, EL_SETTY, "-d", "-isig", nullptr);
        // The user's own ~/.editrc comes last, so that it can change any of this.
        el_source(editor_, nullptr);
        loadHistory();
    }

    ~LineEditor()
    {
        el_end(editor_);
        history_end(history_);
    }

    LineEditor(const LineEditor&) = delete;
    LineEditor& operator=(const LineEditor&) = delete;

    // The next line without its line feed; none at the end of the input.
    std::optional<std::string> next()
    {
        interrupt_ = Interrupt::None;
        int count = 0;
        const char* text = el_gets(editor_, &count);
        if (text == nullptr || count <= 0) return std::nullopt;
        std::string line(text, static_cast<std::size_t>(count));
        if (line.back() == '\n') line.pop_back();
        return line;
    }

    Interrupt interrupted() const { return interrupt_; }

    // Adds the line to the history, and the history to its file at once, so that a session
    // ended by a signal or a closed terminal keeps what was entered.
    void remember(const std::string& line)
    {
        HistEvent event;
        history(history_, &event, H_ENTER, line.c_str());
        if (file_) history(history_, &event, H_SAVE, file_->c_str());
    }

private:
    void loadHistory()
    {
        if (!file_) return;
        if (!makeHistoryFolder(*file_)) {
            file_.reset();
            return;
        }
        // Made private before the first save writes to it; an existing file keeps its mode.
        const int descriptor = ::open(file_->c_str(), O_WRONLY | O_CREAT | O_CLOEXEC, 0600);
        if (descriptor >= 0) ::close(descriptor);
        HistEvent event;
        history(history_, &event, H_LOAD, file_->c_str());
    }

    EditLine* editor_;
    History* history_;
    std::optional<std::filesystem::path> file_;
    Interrupt interrupt_ = Interrupt::None;
};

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
    const UtfCharacters characters;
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
