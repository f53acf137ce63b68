// The guides stay true: the embedding guide shows the example hosts as they are, and every
// example of the language guide calculates to the result it shows.
#include <gtest/gtest.h>

#include <fstream>
#include <regex>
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
    ASSERT_EQ(c.size(), 1u);
    ASSERT_EQ(cpp.size(), 1u);
    EXPECT_EQ(c[0], source("examples/host.c"));
    EXPECT_EQ(cpp[0], source("examples/host.cpp"));
}

class LanguageGuide : public FormulaTest {};

// Rows of the form | `formula` | `result` | ... ; a result written <error: message> or <empty>
// stands for an error or the plain empty value.
TEST_F(LanguageGuide, EveryExampleCalculatesToItsResult) {
    std::string guide = source("docs/language.md");
    if (guide.empty()) GTEST_SKIP() << "no language guide yet";
    std::regex row(R"(^\| `((?:[^`]|``)+)` \| `((?:[^`])*)` \|)");
    std::istringstream lines(guide);
    int examples = 0;
    for (std::string line; std::getline(lines, line);) {
        std::smatch m;
        if (!std::regex_search(line, m, row)) continue;
        std::string formula = std::regex_replace(m[1].str(), std::regex("``"), "`");
        EXPECT_EQ(textOf(formula), m[2].str()) << formula;
        ++examples;
    }
    EXPECT_GT(examples, 0) << "the guide shows no examples in its tables";
}

}  // namespace
