// Heap allocations around calculation: none for a numeric result, only the result's text for a
// text, and the text buffer's block only when the buffer has to go back to its first size.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <iterator>
#include <string>
#include <vector>

#include "tarvenix.h"
#include "tarvenix_engine.h"

// Every heap allocation of the process passes one hook: the sanitizer's allocator hook under
// AddressSanitizer, else malloc itself, replaced here and forwarded to the C library's allocator
// (operator new and the library's std::malloc both end there).
namespace {

constexpr int kMaxRecorded = 64;

bool counting = false;
int allocations = 0;
std::size_t recorded[kMaxRecorded];

void noteAllocation(std::size_t size) {
    if (!counting) return;
    if (allocations < kMaxRecorded) recorded[allocations] = size;
    ++allocations;
}

}  // namespace

#if defined(__has_feature)
#if __has_feature(address_sanitizer)
#define TARVENIX_TEST_ASAN 1
#endif
#endif
#if defined(__SANITIZE_ADDRESS__)
#define TARVENIX_TEST_ASAN 1
#endif

#if defined(TARVENIX_TEST_ASAN)
// The sanitizer runtime's hook interface, declared here: GCC installs no header for it.
extern "C" int __sanitizer_install_malloc_and_free_hooks(void (*onMalloc)(const volatile void*,
                                                                          std::size_t),
                                                         void (*onFree)(const volatile void*));

namespace {

void onMalloc(const volatile void*, std::size_t size) {
    noteAllocation(size);
}
void onFree(const volatile void*) {}

const int hooksInstalled = __sanitizer_install_malloc_and_free_hooks(onMalloc, onFree);

}  // namespace
#else
extern "C" {
void* __libc_malloc(std::size_t size);
void* __libc_calloc(std::size_t count, std::size_t size);
void* __libc_realloc(void* block, std::size_t size);
void __libc_free(void* block);

void* malloc(std::size_t size) {
    noteAllocation(size);
    return __libc_malloc(size);
}
void* calloc(std::size_t count, std::size_t size) {
    noteAllocation(count * size);
    return __libc_calloc(count, size);
}
void* realloc(void* block, std::size_t size) {
    noteAllocation(size);
    return __libc_realloc(block, size);
}
void free(void* block) {
    __libc_free(block);
}
}
#endif

namespace {

// The allocations of one run of work, by size.
template <typename Work>
std::vector<std::size_t> allocationsOf(Work work) {
    allocations = 0;
    counting = true;
    work();
    counting = false;
    int kept = allocations < kMaxRecorded ? allocations : kMaxRecorded;
    std::vector<std::size_t> sizes(recorded, recorded + kept);
    sizes.resize(static_cast<std::size_t>(allocations), 0);
    return sizes;
}

class AllocationTest : public ::testing::Test {
  protected:
    void SetUp() override { ASSERT_EQ(FC_Start(), FC_OK); }
    void TearDown() override { FC_Finish(); }

    // Compiles into slot 0 and sets every variable named x, y or z.
    void compile(const char* formula, double x = 1.5, double y = -2.25, double z = 3.0) {
        ASSERT_EQ(FC_Compile(0, formula), FC_OK) << formula;
        set(x, y, z);
    }
    void set(double x, double y, double z) {
        const char* names[] = {"x", "y", "z"};
        const double values[] = {x, y, z};
        for (int k = 0; k < 3; ++k) {
            int32_t var = FC_GetVarID(0, names[k]);
            if (var >= 0) FC_SetVarNumber(0, var, values[k]);
        }
    }
};

// A numeric formula of every kind of call node calculates without any allocation, however often
// and whichever export reads it.
TEST_F(AllocationTest, NumericCalculationAllocatesNothing) {
    const char* formulas[] = {
        "x+1",
        "x*y+3*x-y/2",
        "-x+y-z",
        "sin(x)^2+cos(x)^2",
        "sqrt(x*x+y*y+z*z)/exp(-x*x/2)",
        "x^3-2*x^2+x-5",
        "if(x<y, x*2, y*3)+1",
        "log(x)+abs(y-z)*2+round(z)",
        "max(x,y)-min(y,z)",
        "x<y and y<z or not (1 < x <= 10)",
        "a := x*2, b := a+y, a*b",
        "((x+1)*(y-2)+(z*3-x/4))*((y+5)/(z+6)-(x-7)*(y+8))+(x*y-z)/(x+y+z+9)",
    };
    for (const char* formula : formulas) {
        compile(formula);
        double number = 0.0;
        int32_t integer = 0;
        ASSERT_EQ(FC_CalcNumber(0, &number), FC_OK) << formula;  // a first calculation settles
        std::vector<std::size_t> sizes = allocationsOf([&] {
            for (int i = 0; i < 100; ++i) {
                set(0.5 + i * 0.01, i * 0.125 - 3.0, 1.0 + i * 0.03);
                FC_CalcNumber(0, &number);
                FC_CalcInteger(0, &integer);
            }
        });
        EXPECT_TRUE(sizes.empty()) << formula << ": " << sizes.size() << " allocations";
    }
}

// A result that is the plain empty value allocates nothing either; an error allocates only the
// copy of its message that the last message keeps (its count, the text and the zero).
TEST_F(AllocationTest, EmptyAndErrorResultsAllocateOnlyTheMessage) {
    ASSERT_EQ(FC_Compile(0, "x + 1"), FC_OK);  // x is never set: the plain empty value
    ASSERT_EQ(FC_Compile(1, "sqrt()"), FC_OK);
    double number = 0.0;
    EXPECT_EQ(FC_CalcNumber(1, &number), FC_RESULT_EMPTY);
    EXPECT_EQ(allocationsOf([&] { EXPECT_EQ(FC_CalcNumber(0, &number), FC_RESULT_EMPTY); }),
              std::vector<std::size_t>{});
    const std::size_t message = sizeof(int32_t) + std::strlen("Missing function argument") + 1;
    EXPECT_EQ(allocationsOf([&] { EXPECT_EQ(FC_CalcNumber(1, &number), FC_RESULT_EMPTY); }),
              std::vector<std::size_t>{message});
    EXPECT_EQ(allocationsOf([&] { EXPECT_EQ(FC_CalcNumber(0, &number), FC_RESULT_EMPTY); }),
              std::vector<std::size_t>{});
}

// A concatenation allocates its text once, at its full length, and nothing more: not as a number,
// and not as a text, where the buffer keeps its block.
TEST_F(AllocationTest, TextResultAllocatesOnlyItsText) {
    ASSERT_EQ(FC_Compile(0, "\"12.5kg of \" & t"), FC_OK);
    ASSERT_EQ(FC_SetVarString(0, 0, "flour"), FC_OK);
    const std::size_t textSize = std::strlen("12.5kg of flour") + 1;
    const char* text = nullptr;
    ASSERT_EQ(FC_CalcString(0, &text), FC_OK);  // the buffer is in its first size from here on
    double number = 0.0;
    EXPECT_EQ(allocationsOf([&] { EXPECT_EQ(FC_CalcNumber(0, &number), FC_OK); }),
              std::vector<std::size_t>{textSize});
    EXPECT_EQ(number, 12.5);
    EXPECT_EQ(allocationsOf([&] { EXPECT_EQ(FC_CalcString(0, &text), FC_OK); }),
              std::vector<std::size_t>{textSize});
    EXPECT_STREQ(text, "12.5kg of flour");
}

// A number handed out as a text allocates its digits, the text of the result, and nothing else.
TEST_F(AllocationTest, NumberAsTextAllocatesOnlyItsText) {
    compile("x*y+3*x-y/2", 1.5, 2.0);
    const char* text = nullptr;
    ASSERT_EQ(FC_CalcString(0, &text), FC_OK);
    std::vector<std::size_t> sizes = allocationsOf([&] { FC_CalcString(0, &text); });
    EXPECT_STREQ(text, "6.5");
    EXPECT_EQ(sizes, std::vector<std::size_t>{std::strlen("6.5") + 1});
}

// A numeric formula compiled again into its slot takes the blocks the slot kept, the numeric
// plan and its block included, and allocates nothing.
TEST_F(AllocationTest, RecompileAllocatesNothing) {
    const char* formulas[] = {"x+1",
                              "x*y+3*x-y/2",
                              "if(x<y, x*2, y*3)+1",
                              "sqrt(x*x+y*y+z*z)",
                              "max(x,y)-min(y,z)",
                              "sin(x)^2+cos(x)^2",
                              "exp(-x*x/2)/2.506628274631"};  // a real literal read again
    for (const char* formula : formulas) {
        compile(formula);
        std::vector<std::size_t> sizes =
            allocationsOf([&] { ASSERT_EQ(FC_Compile(0, formula), FC_OK); });
        EXPECT_TRUE(sizes.empty()) << formula << ": " << sizes.size() << " allocations";
    }
}

// The room a plan is built in stays between compiles of a long formula, and goes once a compile
// of a short one has used little of it: the long one's next compile allocates that room again,
// beside what any compile of it allocates (its 2,000 tokens stay within what the compile
// workspace keeps).
TEST_F(AllocationTest, ALongFormulasPlanRoomGoesAfterAShortFormula) {
    std::string sum = "x";
    for (int i = 0; i < 500; ++i) sum += "+x*" + std::to_string(i % 10);
    auto compileLong = [&] { ASSERT_EQ(FC_Compile(0, sum.c_str()), FC_OK); };
    compileLong();
    std::vector<std::size_t> again = allocationsOf(compileLong);
    ASSERT_EQ(FC_Compile(1, "x*y+3*x-y/2"), FC_OK);
    std::vector<std::size_t> afterShort = allocationsOf(compileLong);
    std::sort(again.begin(), again.end());
    std::sort(afterShort.begin(), afterShort.end());
    std::vector<std::size_t> more;
    std::set_difference(afterShort.begin(), afterShort.end(), again.begin(), again.end(),
                        std::back_inserter(more));
    ASSERT_EQ(more.size(), 1u) << "the plan's room, and no more";
    EXPECT_GT(more[0], std::size_t{64} << 10);
}

// FC_CalcString puts the text buffer back to its first size: a buffer that grew for a long text
// gets a fresh block of 4004 characters (with its count and terminating zero) once, and from then
// on its block is reused.
TEST_F(AllocationTest, GrownBufferGetsOneFreshBlock) {
    const std::string longText(5000, 'a');
    ASSERT_EQ(FC_Compile(0, "t & \"\""), FC_OK);
    ASSERT_EQ(FC_SetVarString(0, 0, longText.c_str()), FC_OK);
    const char* text = nullptr;
    ASSERT_EQ(FC_CalcString(0, &text), FC_OK);  // the buffer grows to hold the long text
    ASSERT_EQ(std::string(text), longText);
    ASSERT_EQ(FC_SetVarString(0, 0, "short"), FC_OK);
    const std::size_t block = sizeof(int32_t) + 4004 + 1;
    EXPECT_EQ(allocationsOf([&] { FC_CalcString(0, &text); }),
              (std::vector<std::size_t>{std::strlen("short") + 1, block}));
    EXPECT_STREQ(text, "short");
    EXPECT_EQ(allocationsOf([&] { FC_CalcString(0, &text); }),
              std::vector<std::size_t>{std::strlen("short") + 1});
    EXPECT_STREQ(text, "short");
}

}  // namespace

// A bulk calculation of a numeric slot allocates nothing once its engine has calculated that slot
// in bulk before, on one thread or on several, and a bound calculation nothing at all.
TEST_F(AllocationTest, BulkAndBoundCalculationAllocateNothing) {
    TVX_Engine* e = TVX_NewEngine();
    ASSERT_NE(e, nullptr);
    const int32_t n = 100000;
    std::vector<double> xs(n);
    std::vector<double> ys(n);
    for (int32_t i = 0; i < n; ++i) {
        xs[static_cast<std::size_t>(i)] = 0.5 + i * 1e-5;
        ys[static_cast<std::size_t>(i)] = 2.0 + i * 5e-6;
    }
    std::vector<double> out(n);
    for (const char* formula :
         {"x*y+3*x-y/2", "sqrt(x*x+y*y)*sin(x)+if(x<y, x, y)", "if(x<1, y)"}) {
        ASSERT_EQ(TVX_Compile(e, 0, formula), TVX_OK) << formula;
        const double* columns[] = {xs.data(), ys.data()};
        for (int32_t threads : {1, 8}) {
            TVX_CalcBulkThreads(e, 0, n, columns, out.data(), threads);
            std::vector<std::size_t> sizes =
                allocationsOf([&] { TVX_CalcBulkThreads(e, 0, n, columns, out.data(), threads); });
            EXPECT_TRUE(sizes.empty())
                << formula << " on " << threads << " threads: " << sizes.size() << " allocations";
        }
        double x = 0.75;
        double y = 2.25;
        ASSERT_EQ(TVX_BindNumber(e, 0, 0, &x), TVX_OK);
        ASSERT_EQ(TVX_BindNumber(e, 0, 1, &y), TVX_OK);
        double number = 0.0;
        TVX_CalcNumber(e, 0, &number);
        std::vector<std::size_t> sizes = allocationsOf([&] {
            for (int i = 0; i < 100; ++i) {
                x = 0.5 + i * 0.01;
                TVX_CalcNumber(e, 0, &number);
            }
        });
        EXPECT_TRUE(sizes.empty()) << formula << " bound: " << sizes.size() << " allocations";
    }
    TVX_FreeEngine(e);
}
