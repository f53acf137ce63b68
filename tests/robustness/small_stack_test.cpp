// Small stacks: the deepest formula the compiler accepts compiles and calculates on a thread with
// a 256 KiB stack, the size small host threads get; one level deeper is refused with a message.
#include <pthread.h>

#include <cstdint>
#include <functional>
#include <string>

#include "robustness/robustness_support.h"

namespace tarvenix_robustness {
namespace {

constexpr std::size_t kSmallStack = 256 * 1024;
const char kTooDeep[] = "Expression is nested too deeply";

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
    ASSERT_EQ(pthread_create(&thread, &attributes, start, const_cast<std::function<void()>*>(&work)),
              0);
    ASSERT_EQ(pthread_join(thread, nullptr), 0);
    pthread_attr_destroy(&attributes);
}

std::string repeat(const std::string& piece, int n) {
    std::string out;
    for (int i = 0; i < n; ++i) out += piece;
    return out;
}

// One level passes through every operator group before it opens the next bracket, the way that
// takes the most stack.
std::string everyGroup(int depth) {
    const std::string open = "1, t := 1 or 1 and not 0 < 1 & 1 + 1 * 1 ^ (";
    return repeat(open, depth) + "x" + repeat(")", depth);
}

struct Shape {
    const char* name;
    std::function<std::string(int)> formula;  // of a nesting depth
    std::string value;                         // the text it calculates to, with x = 5
};

const Shape kShapes[] = {
    {"brackets", [](int d) { return repeat("(", d) + "x" + repeat(")", d); }, "5"},
    {"calls", [](int d) { return repeat("abs(", d) + "-x" + repeat(")", d); }, "5"},
    {"every operator group", everyGroup, "1"},
    {"templates around every operator group",
     [](int d) { return inTemplates(everyGroup(d), 8); }, "1"},
    {"templates around calls",
     [](int d) { return inTemplates(repeat("abs(", d) + "-x" + repeat(")", d), 12); }, "5"},
};

// The message of a compile of the shape at a depth, empty when it compiled.
std::string compileAt(const Shape& shape, int depth) {
    int32_t code = FC_Compile(0, shape.formula(depth).c_str());
    std::string message = lastMessage();
    EXPECT_EQ(code == FC_OK, message.empty()) << shape.name << " at " << depth << ": " << message;
    return message;
}

// The largest depth that compiles, by bisection between 1 and a depth that is refused.
int deepestAccepted(const Shape& shape) {
    int low = 0, high = 1000;
    EXPECT_EQ(compileAt(shape, high), kTooDeep) << shape.name;
    while (high - low > 1) {
        int middle = low + (high - low) / 2;
        (compileAt(shape, middle).empty() ? low : high) = middle;
    }
    return low;
}

TEST_F(EngineTest, TheDeepestAcceptedFormulaRunsOnA256KiBStack) {
    ASSERT_EQ(FC_Start(), FC_OK);
    for (const Shape& shape : kShapes) {
        SCOPED_TRACE(shape.name);
        onStackOf(kSmallStack, [&] {
            int deepest = deepestAccepted(shape);
            EXPECT_GE(deepest, 30) << "real formulas nest this deep";
            EXPECT_EQ(compileAt(shape, deepest + 1), kTooDeep);
            ASSERT_EQ(compileAt(shape, deepest), "");
            int32_t x = FC_GetVarID(0, "x");
            ASSERT_GE(x, 0);
            ASSERT_EQ(FC_SetVarInteger(0, x, 5), FC_OK);
            int32_t code = FC_RESULT_EMPTY;
            EXPECT_EQ(calcText(0, &code), shape.value);
            EXPECT_EQ(code, FC_OK);
            const char* listing = nullptr;
            EXPECT_EQ(FC_GetPseudocodeListing(0, &listing), FC_OK);
        });
    }
}

}  // namespace
}  // namespace tarvenix_robustness
