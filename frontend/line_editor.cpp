// The console's line editor: libedit on the process's terminal, with the history in its file.
#include "line_editor.h"

#include <histedit.h>
#include <langinfo.h>
#include <unistd.h>

#include <cerrno>
#include <clocale>
#include <csignal>
#include <cstring>
#include <string_view>
#include <system_error>

#include "history_file.h"
#include "program_info.h"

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
    {"^R", "em-inc-search-prev"},   // search the history backwards as one types
    {"\033[1~", "ed-move-to-beg"},  // Home and End of the Linux console, screen and tmux
    {"\033[7~", "ed-move-to-beg"},  // Home and End of rxvt
    {"\033[4~", "ed-move-to-end"},      {"\033[8~", "ed-move-to-end"},
    {"\033[3~", "ed-delete-next-char"},                                 // Delete
    {"\033[1;5D", "ed-prev-word"},                                      // Ctrl-Left and Ctrl-Right
    {"\033[1;5C", "em-next-word"},      {"^I", "calculator-complete"},  // Tab
    {"^C", "calculator-interrupt"},     {"^Z", "calculator-suspend"},
};

char* prompt(EditLine*) {
    static char text[] = {kPrompt[0], kPrompt[1], '\0'};
    static_assert(kPrompt.size() == 2);
    return text;
}

// Ctrl-C reaches the editor as a key, since the terminal's signal keys are off while it edits:
// the line is marked, shown with ^C like a shell does, and ended.
unsigned char interrupt(EditLine* editor, int) {
    EditorState* state = nullptr;
    el_get(editor, EL_CLIENTDATA, &state);
    const LineInfo* line = el_line(editor);
    state->interrupt = line->lastchar == line->buffer ? Interrupt::OnEmptyLine : Interrupt::OnText;
    el_cursor(editor, static_cast<int>(line->lastchar - line->cursor));
    el_insertstr(editor, "^C");
    el_push(editor, "\n");
    return CC_REFRESH;
}

// Terminal columns the list of candidates is wrapped to.
constexpr std::size_t kListWidth = 78;

// The names Tab could complete to, listed below the line; the editor then shows the prompt and
// the line again under them.
void listCandidates(FILE* terminal, const std::vector<std::string>& candidates) {
    std::string text = "\n";
    std::size_t column = 0;
    for (const std::string& name : candidates) {
        if (column > 0 && column + 2 + name.size() > kListWidth) {
            text += "\n";
            column = 0;
        }
        if (column > 0) {
            text += "  ";
            column += 2;
        }
        text += name;
        column += name.size();
    }
    text += "\n";
    std::fputs(text.c_str(), terminal);
    std::fflush(terminal);
}

// Tab: the name before the cursor completed, or the names it could become listed; a bell when
// there is no name there or none fits.
unsigned char complete(EditLine* editor, int) {
    EditorState* state = nullptr;
    el_get(editor, EL_CLIENTDATA, &state);
    const LineInfo* line = el_line(editor);
    const std::string_view before(line->buffer,
                                  static_cast<std::size_t>(line->cursor - line->buffer));
    const std::string_view word = before.substr(nameStart(before));
    if (word.empty()) return CC_REFRESH_BEEP;
    const CompletionResult result = completeName(word, state->completions);
    if (!result.candidates.empty()) {
        listCandidates(state->terminal, result.candidates);
        return CC_REDISPLAY;
    }
    if (result.replacement == word) return CC_REFRESH_BEEP;
    // The name is ASCII: as many characters as bytes.
    el_deletestr(editor, static_cast<int>(word.size()));
    el_insertstr(editor, result.replacement.c_str());
    return CC_REFRESH;
}

// Ctrl-Z stops the program as it would outside the editor; the editor restores the terminal
// around the stop.
unsigned char suspend(EditLine*, int) {
    std::raise(SIGTSTP);
    return CC_REDISPLAY;
}

}  // namespace

UtfCharacters::UtfCharacters() : previous_(std::setlocale(LC_CTYPE, nullptr)) {
    std::setlocale(LC_CTYPE, "");
    if (std::strcmp(nl_langinfo(CODESET), "UTF-8") != 0) std::setlocale(LC_CTYPE, "C.UTF-8");
}

UtfCharacters::~UtfCharacters() {
    std::setlocale(LC_CTYPE, previous_.c_str());
}

LineEditor::LineEditor(FILE* terminal, const std::optional<std::filesystem::path>& historyFile)
    : editor_(el_init("calculator", stdin, terminal, stderr)),
      history_(history_init()),
      file_(historyFile),
      state_{terminal, Interrupt::None, {}} {
    HistEvent event;
    history(history_, &event, H_SETSIZE, kHistorySize);
    history(history_, &event, H_SETUNIQUE, 1);
    el_set(editor_, EL_EDITOR, "emacs");
    el_set(editor_, EL_SIGNAL, 1);
    el_set(editor_, EL_PROMPT, prompt);
    el_set(editor_, EL_HIST, history, history_);
    el_set(editor_, EL_CLIENTDATA, &state_);
    // The wide form keeps the names as given; the narrow one copies them and never frees the
    // copies.
    el_wset(editor_, EL_ADDFN, L"calculator-interrupt",
            L"End the line, or the session on an empty line", interrupt);
    el_wset(editor_, EL_ADDFN, L"calculator-suspend", L"Stop the program", suspend);
    el_wset(editor_, EL_ADDFN, L"calculator-complete", L"Complete the name before the cursor",
            complete);
    for (const KeyBinding& binding : kBindings)
        el_set(editor_, EL_BIND, binding.keys, binding.action, nullptr);
    el_set(editor_, EL_SETTY, "-d", "-isig", nullptr);
    el_source(editor_, nullptr);
    loadHistory();
}

LineEditor::~LineEditor() {
    el_end(editor_);
    history_end(history_);
}

std::optional<std::string> LineEditor::next() {
    state_.interrupt = Interrupt::None;
    int count = 0;
    const char* text = el_gets(editor_, &count);
    if (text == nullptr || count <= 0) return std::nullopt;
    std::string line(text, static_cast<std::size_t>(count));
    if (line.back() == '\n') line.pop_back();
    return line;
}

void LineEditor::remember(const std::string& line) {
    HistEvent event;
    history(history_, &event, H_ENTER, line.c_str());
    if (!file_) return;
    errno = 0;
    if (history(history_, &event, H_SAVE, file_->c_str()) < 0) {
        giveUpHistoryFile(std::error_code(errno != 0 ? errno : EIO, std::generic_category()));
    }
}

void LineEditor::loadHistory() {
    if (!file_) return;
    if (const std::error_code error = makeHistoryFile(*file_)) {
        giveUpHistoryFile(error);
        return;
    }
    HistEvent event;
    history(history_, &event, H_LOAD, file_->c_str());
}

void LineEditor::giveUpHistoryFile(const std::error_code& error) {
    std::fprintf(stderr,
                 "%s: the history cannot be kept in %s (%s); it lasts for this session only\n",
                 programName().c_str(), file_->c_str(), error.message().c_str());
    std::fflush(stderr);
    file_.reset();
}

}  // namespace calculator
