// The embedding guide's chapter on engines of their own shows the two example hosts as they are,
// in parts: the parts of each language put together are the file.
#include <gtest/gtest.h>

#include <fstream>
#include <sstream>
#include <string>

namespace {

std::string source(const std::string& relative) {
    std::ifstream in(std::string(TARVENIX_SOURCE_DIR) + "/" + relative);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
}

// The fenced blocks whose info line is exactly info, joined in order.
std::string joinedBlocks(const std::string& markdown, const std::string& info) {
    std::string joined;
    std::string fence = "```" + info + "\n";
    for (std::size_t at = markdown.find(fence); at != std::string::npos;
         at = markdown.find(fence, at)) {
        std::size_t start = at + fence.size();
        std::size_t end = markdown.find("```", start);
        if (end == std::string::npos) break;
        joined += markdown.substr(start, end - start);
        at = end + 3;
    }
    return joined;
}

TEST(EngineGuide, ShowsTheEngineHostsAsTheyAre) {
    std::string guide = source("docs/embedding.md");
    ASSERT_FALSE(guide.empty());
    std::string c = source("examples/engines.c");
    std::string cpp = source("examples/engines.cpp");
    ASSERT_FALSE(c.empty());
    EXPECT_EQ(joinedBlocks(guide, "c engines.c"), c);
    EXPECT_EQ(joinedBlocks(guide, "cpp engines.cpp"), cpp);
}

}  // namespace
