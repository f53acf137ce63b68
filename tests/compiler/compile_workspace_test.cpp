// Compile workspace: the storage one compile leaves to the next.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "compiler/compile_driver.h"
#include "compiler/registry.h"

namespace {

using namespace tarvenix;

std::string flatSum(int terms) {
    std::string sum = "x0";
    for (int i = 1; i < terms; ++i) sum += "+x" + std::to_string(i);
    return sum;
}

// A long formula compiled again finds the storage of its last compile, so that its compile
// time stays linear in its length; a short one after it lets that storage go.
TEST(CompileWorkspaceTest, ALongFormulaKeepsItsStorageUntilAShortOneFollows) {
    Registry registry{Registry::WithBuiltins{}};
    ExprSlot slot;
    String message;
    const std::string sum = flatSum(10000);
    const std::vector<int32_t>& words = registry.workspace().signs.words;

    ASSERT_STREQ(compileFormula(slot, sum.c_str(), registry, message), "");
    ASSERT_GE(words.capacity(), 4u * 19999u);
    const int32_t* storage = words.data();
    ASSERT_STREQ(compileFormula(slot, sum.c_str(), registry, message), "");
    EXPECT_EQ(words.data(), storage);

    ASSERT_STREQ(compileFormula(slot, "x+1", registry, message), "");
    EXPECT_EQ(words.capacity(), 0u);
}

// The parse stack of a deeply nested formula is kept for it like the rest, and goes once a short
// formula follows.
TEST(CompileWorkspaceTest, TheParseStackOfADeepFormulaGoesWhenAShortOneFollows) {
    Registry registry{Registry::WithBuiltins{}};
    ExprSlot slot;
    String message;
    const int depth = 20000;
    std::string deep;
    for (int i = 0; i < depth; ++i) deep += "abs(";
    deep += "x" + std::string(depth, ')');
    const std::vector<ParseFrame>& frames = registry.workspace().signs.frames;

    ASSERT_STREQ(compileFormula(slot, deep.c_str(), registry, message), "");
    EXPECT_TRUE(frames.empty()) << "no frame is left after the parse";
    ASSERT_GE(frames.capacity(), std::size_t{depth}) << "a frame per call";
    const ParseFrame* storage = frames.data();
    ASSERT_STREQ(compileFormula(slot, deep.c_str(), registry, message), "");
    EXPECT_EQ(frames.data(), storage);

    ASSERT_STREQ(compileFormula(slot, "x+1", registry, message), "");
    EXPECT_EQ(frames.capacity(), 0u);
}

// A parse that fails deep inside templates leaves no frame and no template text behind, and the
// next compile parses from a clean stack.
TEST(CompileWorkspaceTest, AFailedParseLeavesNoFrameNorTemplateText) {
    Registry registry{Registry::WithBuiltins{}};
    ExprSlot slot;
    String message;
    const ParserStorage& storage = registry.workspace().signs;
    const char* failing = "1 + (2 * \"a[x][\\\"b[abs(y +)]\\\"]\")";

    EXPECT_STREQ(compileFormula(slot, failing, registry, message),
                 "A term expected after operation sign '+'");
    EXPECT_TRUE(storage.frames.empty());
    EXPECT_TRUE(storage.templateTexts.empty());
    ASSERT_STREQ(compileFormula(slot, "\"[1+1]\" & (2 * 3)", registry, message), "");
    EXPECT_TRUE(storage.frames.empty());
    EXPECT_TRUE(storage.templateTexts.empty());
}

}  // namespace
