// The console's commands, the lines that begin with a dot: what .help and .functions say.
#include "console_commands.h"

#include <algorithm>
#include <string_view>

#include "program_info.h"

namespace calculator {

namespace {

// The summaries start in this column where the name and arguments leave room; a longer entry
// has its summary two blanks after it.
constexpr std::size_t kSummaryColumn = 28;

// word is in lower case.
bool equalsNoCase(std::string_view text, std::string_view word) {
    // The four-iterator form of std::equal compares lengths too, so ".helpx" does not match
    // ".help". Only text is folded, and only its ASCII letters, so a capital in word could never
    // match.
    return std::equal(text.begin(), text.end(), word.begin(), word.end(), [](char a, char b) {
        return (a >= 'A' && a <= 'Z' ? static_cast<char>(a - 'A' + 'a') : a) == b;
    });
}

std::string helpText(const std::optional<std::filesystem::path>& historyFile) {
    // This phrase finishes the sentence on Ctrl-R below, so it has no capital and no full stop.
    const std::string kept =
        historyFile ? "they are kept in " + historyFile->string() : "they last for this session";
    return "Type an expression and press Enter: the line below it shows its value, or its error;\n"
           "under a compilation error, carets mark the piece it names, and a hint follows where\n"
           "the library has one.\n"
           "\n"
           "Commands:\n"
           "  .help        this text\n"
           "  .functions   the built-in functions with their arguments, and the constants\n"
           "  .quit        leave; so do quit, exit, Ctrl-D, and Ctrl-C on an empty line\n"
           "\n"
           "Keys: Left, Right, Home, End, Ctrl-Left and Ctrl-Right by words, Tab to complete a\n"
           "name, Ctrl-C to drop the line. Up and Down go through the lines entered before,\n"
           "Ctrl-R searches them; " +
           kept +
           ".\n"
           "\n"
           "The language, with every function and every message: " +
           languageGuide();
}

std::size_t characters(std::string_view text) {
    // UTF-8 continuation bytes have the form 10xxxxxx and are skipped, so a two-byte letter counts
    // once.
    return static_cast<std::size_t>(std::count_if(text.begin(), text.end(), [](char byte) {
        return (static_cast<unsigned char>(byte) & 0xC0) != 0x80;
    }));
}

void appendEntry(std::string& listing, const std::string& entry, const std::string& summary) {
    // The width includes the two blanks of indent. "sin(x)" gives 6 + 2 = 8, so 20 blanks bring
    // its summary to column 28; an entry of 26 characters gives 28 and gets just two blanks.
    const std::size_t width = characters(entry) + 2;
    listing += "  " + entry +
               std::string(width < kSummaryColumn ? kSummaryColumn - width : 2, ' ') + summary +
               "\n";
}

}  // namespace

std::string_view trimmed(std::string_view line) {
    const auto first = line.find_first_not_of(" \t");
    // Returning here keeps npos out of the length computed below.
    if (first == std::string_view::npos) return {};
    // For "  a b " first is 2 and the last non-blank is at 4, so the length is 3 and the blank
    // inside stays. The result is a view into the caller's characters and must not outlive them.
    return line.substr(first, line.find_last_not_of(" \t") - first + 1);
}

LineKind classifyLine(std::string_view line) {
    const std::string_view word = trimmed(line);
    // This test must precede front(), which needs a non-empty view.
    if (word.empty()) return LineKind::Blank;
    // Tested before the dot, or ".quit" would be classified as a Command. The whole trimmed line
    // is compared, so "quit + 1" remains an Expression.
    if (equalsNoCase(word, "quit") || equalsNoCase(word, "exit") || equalsNoCase(word, ".quit"))
        return LineKind::Quit;
    if (word.front() == '.') return LineKind::Command;
    return LineKind::Expression;
}

std::string builtinListing(const std::vector<Builtin>& builtins) {
    std::string functions = "Functions:\n";
    std::string constants = "Constants:\n";
    // One pass fills both texts, so each section keeps the order of the list.
    for (const Builtin& builtin : builtins) {
        if (builtin.isFunction) {
            appendEntry(functions, builtin.name + builtin.arguments, builtin.summary);
        } else {
            appendEntry(constants, builtin.name, builtin.summary);
        }
    }
    if (builtins.empty()) return "The library's list of its functions is not at hand.";
    std::string listing = functions + "\n" + constants;
    // Drops the final line feed; the constants heading ensures there is one even when no constant
    // is listed.
    listing.pop_back();
    return listing;
}

std::string commandText(const std::string& command,
                        const std::optional<std::filesystem::path>& historyFile,
                        const std::vector<Builtin>& builtins) {
    // The whole command is compared, so ".help x" falls through to the unknown-command line.
    if (equalsNoCase(command, ".help")) return helpText(historyFile);
    if (equalsNoCase(command, ".functions")) return builtinListing(builtins);
    return "Unknown command '" + command + "': .help lists the commands.";
}

}  // namespace calculator
