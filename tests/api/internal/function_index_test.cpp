// The language guide's function index against the built-in table: every function once, with the
// signature it is registered with, in alphabetical order; and every link of the guide leads to
// one of its headings.
#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <cstring>
#include <fstream>
#include <map>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "builtins/builtin_table.h"

namespace {

// Reads the whole guide in one go. A file that cannot be opened gives an empty string and no error
// here, so the callers have to notice it.
std::string guide() {
    std::ifstream in(std::string(TARVENIX_SOURCE_DIR) + "/docs/language.md");
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
}

std::string lower(std::string text) {
    // The cast matters where char is signed: std::tolower is undefined for negative values other
    // than EOF, and the bytes of UTF-8 letters would be negative.
    for (char& c : text) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return text;
}

// The anchor a Markdown renderer gives a heading: lower case, letters, digits, blanks as
// hyphens, hyphens and underscores kept, everything else dropped; a repeated one gets "-1".
std::string anchorOf(const std::string& heading, std::map<std::string, int>& seen) {
    // "Text & Dates" becomes "text--dates": both blanks turn into hyphens and the "&" between them
    // is dropped.
    std::string anchor;
    for (unsigned char c : heading) {
        if (std::isalnum(c) || c == '-' || c == '_') {
            anchor += static_cast<char>(std::tolower(c));
        } else if (c == ' ') {
            anchor += '-';
        } else if (c >= 0x80) {
            // Bytes of multi-byte UTF-8 characters pass unchanged, so a heading with such letters
            // keeps them whole.
            anchor += static_cast<char>(c);
        }
    }
    // The count belongs to the anchor without a suffix and is read before it is raised: the first
    // use gives 0 and the bare anchor, the second "-1", the third "-2".
    int repeats = seen[anchor]++;
    return repeats == 0 ? anchor : anchor + "-" + std::to_string(repeats);
}

// The cells of one index row with the Markdown around them removed, so that they compare directly
// with the registered texts.
struct IndexRow {
    std::string name;
    std::string anchor;
    std::string signature;
    std::string arguments;
    std::string summary;
};

// Rows of the form | [name](#anchor) | `signature` | `arguments` | text |.
std::vector<IndexRow> indexRows(const std::string& markdown) {
    std::vector<IndexRow> rows;
    std::istringstream lines(markdown);
    for (std::string line; std::getline(lines, line);) {
        if (line.rfind("| [", 0) != 0) continue;
        // Each search starts where the one before ended. The check waits for all four: a start of
        // npos finds nothing, but npos + 5 wraps round to 4, so a later search can succeed after
        // an earlier one failed.
        std::size_t nameEnd = line.find("](#");
        std::size_t anchorEnd = line.find(") | `", nameEnd);
        std::size_t signatureEnd = line.find("` | `", anchorEnd + 5);
        std::size_t argumentsEnd = line.find("` |", signatureEnd + 5);
        if (nameEnd == std::string::npos || anchorEnd == std::string::npos ||
            signatureEnd == std::string::npos || argumentsEnd == std::string::npos) {
            // Not fatal, so the remaining rows are still read; the skipped function is then also
            // reported as missing from the index.
            ADD_FAILURE() << "an index row out of shape: " << line;
            continue;
        }
        // Taken from the end of the line, so a " |" inside the summary does not cut it short.
        std::size_t summaryEnd = line.rfind(" |");
        // The offsets are the lengths of the marks. In "| [Abs](#abs) | `", nameEnd is 6 and
        // anchorEnd 12: the name is 3 characters from 3, the anchor 12 - 6 - 3 = 3 characters from
        // 9.
        rows.push_back({line.substr(3, nameEnd - 3),
                        line.substr(nameEnd + 3, anchorEnd - nameEnd - 3),
                        line.substr(anchorEnd + 5, signatureEnd - anchorEnd - 5),
                        line.substr(signatureEnd + 5, argumentsEnd - signatureEnd - 5),
                        line.substr(argumentsEnd + 4, summaryEnd - argumentsEnd - 4)});
    }
    return rows;
}

std::set<std::string> headingAnchors(const std::string& markdown) {
    std::set<std::string> anchors;
    // Shared by all headings of the text, so their order decides which of two equal ones gets the
    // suffix.
    std::map<std::string, int> seen;
    std::istringstream lines(markdown);
    bool inCode = false;
    for (std::string line; std::getline(lines, line);) {
        // A fence line switches the state on and off; without this, a "#" line inside a code block
        // would count as a heading.
        if (line.rfind("```", 0) == 0) inCode = !inCode;
        if (inCode || line.empty() || line[0] != '#') continue;
        std::size_t text = line.find_first_not_of('#');
        // A heading needs a blank after its run of "#": "#x" and a bare "##" are passed over.
        if (text == std::string::npos || line[text] != ' ') continue;
        anchors.insert(anchorOf(line.substr(text + 1), seen));
    }
    return anchors;
}

struct Registered {
    std::string signature;
    std::string arguments;
    std::string summary;
};

// Splits each registration at its blanks into name and signature, so a signature must not contain
// one. Keyed by name, exactly as written, for the lookups from the index rows.
std::map<std::string, Registered> registeredFunctions() {
    std::map<std::string, Registered> registered;
    for (int i = 0; i < tarvenix::kBuiltinFunctionCount; ++i) {
        std::istringstream registration(tarvenix::kBuiltinFunctions[i].registration);
        std::string name;
        std::string signature;
        registration >> name >> signature;
        registered[name] = {signature, tarvenix::kBuiltinFunctions[i].arguments,
                            tarvenix::kBuiltinFunctions[i].summary};
    }
    return registered;
}

TEST(FunctionIndex, ListsEveryBuiltInOnceWithItsSignatureArgumentsAndSummary) {
    const std::string markdown = guide();
    ASSERT_FALSE(markdown.empty());
    const std::map<std::string, Registered> registered = registeredFunctions();
    std::vector<IndexRow> rows = indexRows(markdown);
    std::set<std::string> listed;
    for (const IndexRow& row : rows) {
        // insert answers false for a name already in the set. The same set serves below for the
        // opposite direction, from the table to the index.
        ASSERT_TRUE(listed.insert(row.name).second) << row.name << " is listed twice";
        auto found = registered.find(row.name);
        // Fatal, because the lines below read through the iterator.
        ASSERT_NE(found, registered.end()) << row.name << " is no built-in function";
        EXPECT_EQ(row.signature, found->second.signature) << row.name;
        EXPECT_EQ(row.arguments, found->second.arguments) << row.name;
        EXPECT_EQ(row.summary, found->second.summary) << row.name;
    }
    for (const auto& [name, entry] : registered) {
        EXPECT_EQ(listed.count(name), 1u) << name << " is missing from the index";
    }
    // Compares in lower case, since by plain character codes every capital letter would sort
    // before every small one.
    EXPECT_TRUE(std::is_sorted(rows.begin(), rows.end(), [](const IndexRow& a, const IndexRow& b) {
        return lower(a.name) < lower(b.name);
    })) << "the index is not in alphabetical order";
}

// The argument list that help shows has the signature's shape: as many arguments that may be left
// out, a "..." where arguments repeat, and the arguments that must be there.
TEST(FunctionIndex, ArgumentListsHaveTheShapeOfTheSignature) {
    for (int i = 0; i < tarvenix::kBuiltinFunctionCount; ++i) {
        const tarvenix::BuiltinFunction& f = tarvenix::kBuiltinFunctions[i];
        // Everything after the first blank of the registration; there has to be one, as strchr
        // would otherwise return null.
        const std::string signature = std::strchr(f.registration, ' ') + 1;
        const std::string arguments = f.arguments;
        SCOPED_TRACE(f.registration);
        // Both parentheses need a character of their own, and front and back need a text that is
        // not empty.
        ASSERT_GE(arguments.size(), 2u);
        EXPECT_EQ(arguments.front(), '(');
        EXPECT_EQ(arguments.back(), ')');
        auto count = [](const std::string& text, char c) {
            return std::count(text.begin(), text.end(), c);
        };
        EXPECT_EQ(count(arguments, '['), count(signature, '['));
        // A "{" in the signature marks arguments that repeat. The list then shows "...", and its
        // names need not match the letters in number, so the count below is left out.
        bool repeats = signature.find('{') != std::string::npos;
        EXPECT_EQ(arguments.find("...") != std::string::npos, repeats);
        if (!repeats) {
            // One argument per letter, one letter per argument: "(x, y)" for R(R,R).
            std::string letters = signature.substr(signature.find('(') + 1);
            // For R(R,R) the letters are "R,R)", one comma and so 2, the same as for "(x, y)". The
            // empty lists "()" and ")" are handled apart, because no comma plus one would make 1.
            long named = arguments == "()" ? 0 : count(arguments, ',') + 1;
            long lettersCount = letters == ")" ? 0 : count(letters, ',') + 1;
            EXPECT_EQ(named, lettersCount);
        }
    }
}

TEST(FunctionIndex, EveryLinkOfTheGuideLeadsToAHeading) {
    const std::string markdown = guide();
    const std::set<std::string> anchors = headingAnchors(markdown);
    // Also catches a guide that could not be read: it would have no links, and the loop would pass
    // without checking anything.
    ASSERT_GT(anchors.size(), 10u);
    int links = 0;
    // "](#" finds only links within the guide itself; links to other files or pages are not
    // checked.
    for (std::size_t at = markdown.find("](#"); at != std::string::npos;
         at = markdown.find("](#", at + 1)) {
        std::size_t end = markdown.find(')', at);
        ASSERT_NE(end, std::string::npos);
        std::string anchor = markdown.substr(at + 3, end - at - 3);
        EXPECT_EQ(anchors.count(anchor), 1u) << "#" << anchor << " names no heading";
        ++links;
    }
    // Each function has an index row with a link of its own, so fewer links than functions means
    // that the search missed some.
    EXPECT_GE(links, tarvenix::kBuiltinFunctionCount);
}

}  // namespace
