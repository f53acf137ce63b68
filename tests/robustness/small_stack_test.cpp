// Small stacks: the deepest formula of each kind that the compiler accepts compiles, calculates
// and lists on a thread with a 256 KiB stack, in every build; one level deeper is refused with a
// message.
#include <pthread.h>

#include <cstdint>
#include <cstring>
#include <functional>
#include <ostream>
#include <string>

#include "robustness/robustness_support.h"

namespace tarvenix_robustness {
namespace {

constexpr std::size_t kSmallStack = 256 * 1024;
const char kTooDeep[] = "Expression is nested too deeply";
// The compiler's limits: levels of brackets, calls and template expressions, and templates
// within templates.
constexpr int kMaxNesting = 100000;
constexpr int kMaxTemplates = 64;

// Runs work on a new thread with a stack of the given size and waits for it.
void onStackOf(std::size_t bytes, const std::function<void()>& work) {
    pthread_attr_t attributes;
    ASSERT_EQ(pthread_attr_init(&attributes), 0);
    ASSERT_EQ(pthread_attr_setstacksize(&attributes, bytes), 0);
    pthread_t thread;
    auto start = [](void* argument) -> void* {
        (*static_cast<const std::function<void()>*>(argument))();
        return nullptr;
    };
    ASSERT_EQ(
        pthread_create(&thread, &attributes, start, const_cast<std::function<void()>*>(&work)), 0);
    ASSERT_EQ(pthread_join(thread, nullptr), 0);
    pthread_attr_destroy(&attributes);
}

std::string repeat(const std::string& piece, int n) {
    std::string out;
    out.reserve(piece.size() * static_cast<std::size_t>(n));
    for (int i = 0; i < n; ++i) out += piece;
    return out;
}

// One level passes through every operator group before it opens the next bracket: the most
// calls and temporaries pending per level.
const char kEveryGroup[] = "1, t := 1 or 1 and not 0 < 1 & 1 + 1 * 1 ^ (";

std::string brackets(int depth) {
    return repeat("(", depth) + "x" + repeat(")", depth);
}

// A tariff table: if(x>k, k, ...) from the highest step down to x itself.
std::string ifChain(int depth) {
    std::string formula;
    for (int k = depth - 1; k >= 0; --k) {
        formula += "if(x>" + std::to_string(k) + "," + std::to_string(k) + ",";
    }
    return formula + "x" + repeat(")", depth);
}

// Levels that open in turn a bracket, a call, every operator group and an if.
std::string mixedLevels(int depth) {
    const char* opens[] = {"(", "abs(", kEveryGroup, "if(x<0, 0, "};
    std::string formula;
    for (int i = 0; i < depth; ++i) formula += opens[i % 4];
    return formula + "x" + repeat(")", depth);
}

struct Shape {
    const char* name;
    std::function<std::string(int)> formula;  // of a nesting depth, template levels included
    int depth;                                // the deepest the compiler accepts
    std::string value;                        // the text it calculates to, with x = 5
};

const Shape kShapes[] = {
    {"brackets", brackets, kMaxNesting, "5"},
    {"if chain", ifChain, kMaxNesting, "4"},
    {"calls", [](int d) { return repeat("abs(", d) + "-x" + repeat(")", d); }, kMaxNesting, "5"},
    {"every operator group", [](int d) { return repeat(kEveryGroup, d) + "x" + repeat(")", d); },
     kMaxNesting, "1"},
    {"templates within templates", [](int d) { return templatesByEscapes("x", d); }, kMaxTemplates,
     "5"},
    {"brackets in templates", [](int d) { return inTemplates(brackets(d - 12), 12); }, kMaxNesting,
     "5"},
    {"a mix in templates", [](int d) { return inTemplates(mixedLevels(d - 4), 4); }, kMaxNesting,
     "1"},
};

// Test names and traces show the shape by its name.
void PrintTo(const Shape& shape, std::ostream* out) {
    *out << shape.name;
}

class SmallStackTest : public EngineTest, public ::testing::WithParamInterface<Shape> {};

TEST_P(SmallStackTest, TheDeepestFormulaCompilesCalculatesAndLists) {
    const Shape& shape = GetParam();
    const std::string deepest = shape.formula(shape.depth);
    const std::string deeper = shape.formula(shape.depth + 1);
    ASSERT_EQ(FC_Start(), FC_OK);
    onStackOf(kSmallStack, [&] {
        EXPECT_EQ(FC_Compile(0, deeper.c_str()), FC_COMPILE_FAILED);
        EXPECT_EQ(lastMessage(), kTooDeep);
        ASSERT_EQ(FC_Compile(0, deepest.c_str()), FC_OK) << lastMessage();
        int32_t x = FC_GetVarID(0, "x");
        ASSERT_GE(x, 0);
        ASSERT_EQ(FC_SetVarInteger(0, x, 5), FC_OK);
        int32_t code = FC_RESULT_EMPTY;
        EXPECT_EQ(calcText(0, &code), shape.value);
        EXPECT_EQ(code, FC_OK);
        const char* listing = nullptr;
        ASSERT_EQ(FC_GetPseudocodeListing(0, &listing), FC_OK);
        ASSERT_NE(listing, nullptr);
        const char* last = std::strstr(listing, "RET R");
        ASSERT_NE(last, nullptr) << "the listing ends with the final node";
        EXPECT_EQ(std::strchr(last, '\n'), listing + std::strlen(listing) - 1);
    });
}

INSTANTIATE_TEST_SUITE_P(Shapes, SmallStackTest, ::testing::ValuesIn(kShapes),
                         [](const ::testing::TestParamInfo<Shape>& info) {
                             std::string name;
                             for (const char* c = info.param.name; *c != '\0'; ++c) {
                                 if (*c != ' ') name += *c;
                             }
                             return name;
                         });

}  // namespace
}  // namespace tarvenix_robustness
