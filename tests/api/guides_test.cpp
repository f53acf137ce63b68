// The guides stay true: the embedding guide shows the example hosts as they are and lists every
// export in its reference, and every example of the language guide calculates to the result it
// shows.
#include <gtest/gtest.h>

#include <fstream>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "support/formula_fixture.h"

namespace {

using tarvenix_test::FormulaTest;
using tarvenix_test::textOf;

std::string readFile(const std::string& path) {
    std::ifstream in(path);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
}

std::string source(const std::string& relative) {
    return readFile(std::string(TARVENIX_SOURCE_DIR) + "/" + relative);
}

// The fenced code blocks of a Markdown text in the given language.
std::vector<std::string> codeBlocks(const std::string& markdown, const std::string& language) {
    std::vector<std::string> blocks;
    std::string fence = "```" + language + "\n";
    for (std::size_t at = markdown.find(fence); at != std::string::npos;
         at = markdown.find(fence, at)) {
        std::size_t start = at + fence.size();
        std::size_t end = markdown.find("```", start);
        if (end == std::string::npos) break;
        blocks.push_back(markdown.substr(start, end - start));
        at = end + 3;
    }
    return blocks;
}

TEST(EmbeddingGuide, ShowsTheExampleHostsAsTheyAre) {
    std::string guide = source("docs/embedding.md");
    ASSERT_FALSE(guide.empty());
    std::vector<std::string> c = codeBlocks(guide, "c");
    std::vector<std::string> cpp = codeBlocks(guide, "cpp");
    ASSERT_EQ(c.size(), 2u);
    ASSERT_EQ(cpp.size(), 2u);
    EXPECT_EQ(c[0], source("examples/host.c"));
    EXPECT_EQ(cpp[0], source("examples/host.cpp"));
    EXPECT_EQ(c[1], source("examples/bulk_host.c"));
    EXPECT_EQ(cpp[1], source("examples/bulk_host.cpp"));
}

// The reference table names every export of both libraries once, and nothing else: a new export
// gets its line there.
TEST(EmbeddingGuide, TheReferenceListsEveryExportOnce) {
    const std::string guide = source("docs/embedding.md");
    std::size_t reference = guide.find("\n## Reference\n");
    ASSERT_NE(reference, std::string::npos);
    std::multiset<std::string> rows;
    std::istringstream lines(guide.substr(reference));
    for (std::string line; std::getline(lines, line);) {
        if (line.rfind("| `", 0) != 0) continue;
        rows.insert(line.substr(3, line.find('`', 3) - 3));
    }
    std::set<std::string> exports;
    for (const char* list :
         {"tests/api/exported_symbols.txt", "tests/engines/exported_symbols.txt"}) {
        std::istringstream names(source(list));
        for (std::string name; std::getline(names, name);) {
            if (!name.empty()) exports.insert(name);
        }
    }
    ASSERT_EQ(exports.size(), rows.size());
    for (const std::string& name : exports) EXPECT_EQ(rows.count(name), 1u) << name;
}

class LanguageGuide : public FormulaTest {};

// The first two cells of a row of the form | `formula` | `result` | ..., or false.
bool exampleRow(const std::string& line, std::string& formula, std::string& result) {
    const std::string open = "| `";
    const std::string between = "` | `";
    if (line.compare(0, open.size(), open) != 0) return false;
    std::size_t middle = line.find(between, open.size());
    if (middle == std::string::npos) return false;
    std::size_t end = line.find("` |", middle + between.size());
    if (end == std::string::npos) return false;
    formula = line.substr(open.size(), middle - open.size());
    result = line.substr(middle + between.size(), end - middle - between.size());
    return true;
}

// Every such row is calculated; a result written <error: message> or <empty> stands for an
// error or the plain empty value.
TEST_F(LanguageGuide, EveryExampleCalculatesToItsResult) {
    std::string guide = source("docs/language.md");
    if (guide.empty()) GTEST_SKIP() << "no language guide yet";
    std::istringstream lines(guide);
    int examples = 0;
    for (std::string line; std::getline(lines, line);) {
        std::string formula;
        std::string result;
        if (!exampleRow(line, formula, result)) continue;
        EXPECT_EQ(textOf(formula), result) << formula;
        ++examples;
    }
    EXPECT_GT(examples, 0) << "the guide shows no examples in its tables";
}

}  // namespace
