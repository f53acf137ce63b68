// Bulk calculation when memory runs out: the scratch of a thread that cannot grow, a worker that
// cannot be started, any single allocation of the call refused, or every one from some point on;
// and an engine that cannot make its quick tables of slots and plans.
// The results stay to the bit those of the setters and TVX_CalcNumber, the count of empty points
// stays right, the next call without a failure is right again, and the engine leaves nothing
// behind. The program's operator new refuses what the test asks it to.
#include <gtest/gtest.h>

#include <atomic>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <limits>
#include <new>
#include <string>
#include <thread>
#include <vector>

#include "tarvenix_engine.h"

namespace {

// What operator new refuses while a test asks for it.
enum class Refuse {
    Nothing,
    OtherThreads,  // every allocation on another thread than the caller's: the workers' scratch
    LargeBlocks,   // every block of kLargeBlock bytes or more: the rows of every scratch
    OneCall,       // the allocation numbered `at`, counting from 0 when armed, and no other
    FromCall,      // the allocation numbered `at` and every later one
    SizeOf,        // every block of `at` bytes
};

// A scratch's rows hold a block of 256 points for each row of the plan (2048 bytes and more);
// the tables of the columns and of the inputs without one are a few pointers long.
constexpr std::size_t kLargeBlock = 2048;

struct Injection {
    std::atomic<Refuse> refuse{Refuse::Nothing};
    std::thread::id caller;
    std::atomic<int64_t> at{0};
    std::atomic<int64_t> seen{0};     // allocations asked for while armed
    std::atomic<int64_t> refused{0};  // of them refused
    std::atomic<int64_t> live{0};     // blocks handed out and not yet given back
};

Injection injection;

bool refuses(std::size_t size) {
    Refuse refuse = injection.refuse.load(std::memory_order_relaxed);
    if (refuse == Refuse::Nothing) return false;
    int64_t number = injection.seen.fetch_add(1, std::memory_order_relaxed);
    switch (refuse) {
        case Refuse::OtherThreads:
            return std::this_thread::get_id() != injection.caller;
        case Refuse::LargeBlocks:
            return size >= kLargeBlock;
        case Refuse::OneCall:
            return number == injection.at.load(std::memory_order_relaxed);
        case Refuse::FromCall:
            return number >= injection.at.load(std::memory_order_relaxed);
        case Refuse::SizeOf:
            return static_cast<int64_t>(size) == injection.at.load(std::memory_order_relaxed);
        case Refuse::Nothing:
            break;
    }
    return false;
}

void* allocate(std::size_t size) {
    if (refuses(size)) {
        injection.refused.fetch_add(1, std::memory_order_relaxed);
        throw std::bad_alloc();
    }
    void* block = std::malloc(size == 0 ? 1 : size);
    if (block == nullptr) throw std::bad_alloc();
    injection.live.fetch_add(1, std::memory_order_relaxed);
    return block;
}

void release(void* block) noexcept {
    if (block == nullptr) return;
    injection.live.fetch_sub(1, std::memory_order_relaxed);
    std::free(block);
}

}  // namespace

// The replaced allocation functions of the program, which the libraries' own calls reach too.
void* operator new(std::size_t size) {
    return allocate(size);
}
void* operator new[](std::size_t size) {
    return allocate(size);
}
void* operator new(std::size_t size, const std::nothrow_t&) noexcept {
    try {
        return allocate(size);
    } catch (...) {
        return nullptr;
    }
}
void* operator new[](std::size_t size, const std::nothrow_t& nothrow) noexcept {
    return operator new(size, nothrow);
}
void operator delete(void* block) noexcept {
    release(block);
}
void operator delete[](void* block) noexcept {
    release(block);
}
void operator delete(void* block, std::size_t) noexcept {
    release(block);
}
void operator delete[](void* block, std::size_t) noexcept {
    release(block);
}
void operator delete(void* block, const std::nothrow_t&) noexcept {
    release(block);
}
void operator delete[](void* block, const std::nothrow_t&) noexcept {
    release(block);
}

namespace {

constexpr int32_t kPoints = 20000;  // enough for every thread to get a part
const double kNaN = std::numeric_limits<double>::quiet_NaN();

// Purely numeric formulas, short and long; the second has empty points (no true condition).
const char* const kFormulas[] = {
    "sqrt(x*x + y*y) - z",
    "if(x < y, x * z) + y",
    "exp(-x*x/2) / (1 + y*y) + sin(x) * cos(y) - z * abs(x - y) + max(x, y, z) * min(x, 2*y)"
    " + (x + 1) * (y - 1) / (x*y + 2) - 3*x^2 + y^3/7",
};

struct Points {
    std::vector<double> xs, ys;
    Points() {
        for (int32_t i = 0; i < kPoints; ++i) {
            xs.push_back((i % 97) * 0.37 - 12.0);
            ys.push_back((i % 89) * -0.21 + 6.5);
        }
        xs[11] = kNaN;
    }
};

// An engine of its own with formula compiled into slot 0 and z set, or null.
TVX_Engine* engineWith(const char* formula) {
    TVX_Engine* e = TVX_NewEngine();
    if (e == nullptr) return nullptr;
    if (TVX_Compile(e, 0, formula) != TVX_OK) {
        TVX_FreeEngine(e);
        return nullptr;
    }
    TVX_SetVarNumber(e, 0, TVX_GetVarID(e, 0, "z"), 0.5);
    return e;
}

// One bulk calculation on an engine of its own, with z set and no column for it.
struct Outcome {
    std::vector<double> out = std::vector<double>(kPoints, -1.0);
    std::vector<double> again = std::vector<double>(kPoints, -1.0);  // the next call, not armed
    int32_t empty = -100;
    int32_t emptyAgain = -100;
    double last = -1.0;      // TVX_CalcNumber afterwards
    int64_t refused = 0;     // allocations refused in the armed call
    int64_t leftBehind = 0;  // blocks the engine did not give back
    bool made = false;
};

// Compiles, sets z, calculates once (so that the point-by-point road has settled), then arms the
// injection for one bulk call, and calls once more unarmed. Calls nothing that allocates
// between the engine's making and its end but the engine itself.
void runOnce(const char* formula, const Points& points, int32_t threads, Refuse refuse, int64_t at,
             Outcome& run) {
    int64_t liveBefore = injection.live.load();
    TVX_Engine* e = engineWith(formula);
    if (e == nullptr) return;
    const double* columns[3] = {nullptr, nullptr, nullptr};
    columns[TVX_GetVarID(e, 0, "x")] = points.xs.data();
    columns[TVX_GetVarID(e, 0, "y")] = points.ys.data();
    TVX_CalcNumber(e, 0, &run.last);

    injection.caller = std::this_thread::get_id();
    injection.at = at;
    injection.seen = 0;
    injection.refused = 0;
    injection.refuse = refuse;
    run.empty = TVX_CalcBulkThreads(e, 0, kPoints, columns, run.out.data(), threads);
    injection.refuse = Refuse::Nothing;
    run.refused = injection.refused;

    if (TVX_CalcNumber(e, 0, &run.last) != TVX_OK) run.last = kNaN;
    run.emptyAgain = TVX_CalcBulkThreads(e, 0, kPoints, columns, run.again.data(), threads);
    TVX_FreeEngine(e);
    run.leftBehind = injection.live.load() - liveBefore;
    run.made = true;
}

// The setters and TVX_CalcNumber of slot 0 at every point, in order, into out; NaN for an empty
// or error result, whose count it returns. before(i) runs before point i.
template <typename Before>
int32_t calculatePoints(TVX_Engine* e, const Points& points, std::vector<double>& out,
                        Before before) {
    int32_t x = TVX_GetVarID(e, 0, "x");
    int32_t y = TVX_GetVarID(e, 0, "y");
    int32_t empty = 0;
    for (int32_t i = 0; i < kPoints; ++i) {
        before(i);
        TVX_SetVarNumber(e, 0, x, points.xs[i]);
        TVX_SetVarNumber(e, 0, y, points.ys[i]);
        if (TVX_CalcNumber(e, 0, &out[i]) != TVX_OK) {
            out[i] = kNaN;
            ++empty;
        }
    }
    return empty;
}

// The same on an engine of its own.
std::vector<double> pointByPoint(const char* formula, const Points& points, int32_t& empty) {
    std::vector<double> out(kPoints);
    TVX_Engine* e = engineWith(formula);
    EXPECT_NE(e, nullptr) << formula;
    if (e == nullptr) return out;
    empty = calculatePoints(e, points, out, [](int32_t) {});
    TVX_FreeEngine(e);
    return out;
}

// Whether the library writes machine code on this system (x86-64 with mmap), where a translation
// asks for memory.
constexpr bool tarvenixWritesMachineCode() {
#if defined(__x86_64__) && defined(__unix__)
    return true;
#else
    return false;
#endif
}

bool sameBits(const std::vector<double>& a, const std::vector<double>& b) {
    return a.size() == b.size() && std::memcmp(a.data(), b.data(), a.size() * sizeof(double)) == 0;
}

class ScratchFailureTest : public ::testing::Test {
  protected:
    static void SetUpTestSuite() {
        // What the first engine of the process makes once, before any count is taken.
        TVX_FreeEngine(TVX_NewEngine());
    }

    // Every outcome of a run against the point-by-point road.
    void expectRight(const Outcome& run, const std::vector<double>& expected, int32_t empty) {
        ASSERT_TRUE(run.made);
        EXPECT_EQ(run.empty, empty);
        EXPECT_TRUE(sameBits(run.out, expected));
        EXPECT_EQ(std::memcmp(&run.last, &expected.back(), sizeof run.last), 0);
        EXPECT_EQ(run.emptyAgain, empty);
        EXPECT_TRUE(sameBits(run.again, expected));
        EXPECT_EQ(run.leftBehind, 0);
    }

    Points points_;
};

// The workers' scratch cannot grow, or nobody's can: their points take the ordinary road.
TEST_F(ScratchFailureTest, AScratchThatCannotGrowGivesTheSameResults) {
    struct Case {
        Refuse refuse;
        int32_t threads;
        const char* what;
    };
    const Case cases[] = {
        {Refuse::OtherThreads, 4, "the workers' scratch"},
        {Refuse::OtherThreads, 2, "the one worker's scratch"},
        {Refuse::LargeBlocks, 1, "the calling thread's scratch"},
        {Refuse::LargeBlocks, 4, "every thread's scratch"},
    };
    for (const Case& c : cases) {
        for (const char* formula : kFormulas) {
            SCOPED_TRACE(std::string(c.what) + ", " + formula);
            int32_t empty = 0;
            std::vector<double> expected = pointByPoint(formula, points_, empty);
            Outcome run;
            runOnce(formula, points_, c.threads, c.refuse, 0, run);
            EXPECT_GT(run.refused, 0);  // the failure did happen
            expectRight(run, expected, empty);
        }
    }
}

// Each allocation of a first bulk call refused in turn, alone or with every later one: the
// tables of the calling thread, the workers' start, every scratch.
TEST_F(ScratchFailureTest, AnyAllocationOfTheCallMayFail) {
    const Refuse refusals[] = {Refuse::OneCall, Refuse::FromCall};
    const int32_t threadCounts[] = {1, 4};
    const char* formula = kFormulas[2];
    int32_t empty = 0;
    std::vector<double> expected = pointByPoint(formula, points_, empty);
    for (Refuse refuse : refusals) {
        for (int32_t threads : threadCounts) {
            bool refusedAny = true;
            int64_t at = 0;
            for (; refusedAny && at < 500; ++at) {
                SCOPED_TRACE((refuse == Refuse::OneCall ? "allocation " : "allocations from ") +
                             std::to_string(at) + " refused, " + std::to_string(threads) +
                             " threads");
                Outcome run;
                runOnce(formula, points_, threads, refuse, at, run);
                refusedAny = run.refused > 0;
                expectRight(run, expected, empty);
            }
            EXPECT_GT(at, 3) << "the first call allocates its scratch";
            EXPECT_LT(at, 500) << "the call never got through";
        }
    }
}

// An engine of its own makes its quick tables of slots and plans (1024 of each, 16 KiB) on its
// first compile; without memory for them it keeps none, and every call takes the general road:
// the same results and codes, the bound and bulk roads too, and nothing left behind.
TEST_F(ScratchFailureTest, AnEngineWithoutItsQuickTablesCalculatesTheSame) {
    constexpr int64_t kQuickTablesSize = 2 * 1024 * sizeof(void*);
    const char* formula = kFormulas[0];
    int32_t empty = 0;
    std::vector<double> expected = pointByPoint(formula, points_, empty);
    std::vector<double> out(kPoints);
    std::vector<double> bulk(kPoints, -1.0);
    int64_t liveBefore = injection.live.load();
    injection.at = kQuickTablesSize;
    injection.refused = 0;
    injection.refuse = Refuse::SizeOf;
    TVX_Engine* e = engineWith(formula);
    ASSERT_NE(e, nullptr);
    calculatePoints(e, points_, out, [](int32_t) {});
    EXPECT_TRUE(sameBits(out, expected));
    int32_t x = TVX_GetVarID(e, 0, "x");
    int32_t y = TVX_GetVarID(e, 0, "y");
    double bound[2] = {points_.xs[7], points_.ys[7]};
    TVX_BindNumber(e, 0, x, &bound[0]);
    TVX_BindNumber(e, 0, y, &bound[1]);
    double result = -1.0;
    EXPECT_EQ(TVX_CalcNumber(e, 0, &result), TVX_OK);
    EXPECT_EQ(std::memcmp(&result, &expected[7], sizeof result), 0);
    const double* columns[3] = {nullptr, nullptr, nullptr};
    columns[x] = points_.xs.data();
    columns[y] = points_.ys.data();
    EXPECT_EQ(TVX_CalcBulkThreads(e, 0, kPoints, columns, bulk.data(), 2), empty);
    EXPECT_TRUE(sameBits(bulk, expected));
    EXPECT_EQ(TVX_CalcNumber(e, 1, &result), TVX_BAD_EXPR_ID);
    TVX_FreeEngine(e);
    injection.refuse = Refuse::Nothing;
    EXPECT_GT(injection.refused.load(), 0);  // the tables were asked for, and refused
    EXPECT_EQ(injection.live.load() - liveBefore, 0);
    // The empty tables that every fresh engine starts from were not written.
    TVX_Engine* next = TVX_NewEngine();
    ASSERT_NE(next, nullptr);
    EXPECT_EQ(TVX_CalcNumber(next, 0, &result), TVX_BAD_EXPR_ID);
    EXPECT_EQ(TVX_SetVarNumber(next, 0, 0, 1.0), TVX_BAD_EXPR_ID);
    TVX_FreeEngine(next);
}

// A slot's plan is written out as machine code at its thousandth calculation; without memory for
// the translation the steps go on as they are, for that calculation and every later one, with
// the same results, and nothing is left behind.
TEST_F(ScratchFailureTest, AMachineCodeWithoutMemoryLeavesTheSteps) {
    constexpr int32_t kArmedFrom = 900, kArmedTo = 1100;  // around the thousandth
    const char* formula = kFormulas[0];
    int32_t empty = 0;
    std::vector<double> expected = pointByPoint(formula, points_, empty);
    std::vector<double> out(kPoints);
    int64_t liveBefore = injection.live.load();
    TVX_Engine* e = engineWith(formula);
    ASSERT_NE(e, nullptr);
    injection.caller = std::this_thread::get_id();
    injection.at = 0;
    injection.refused = 0;
    calculatePoints(e, points_, out, [](int32_t i) {
        if (i == kArmedFrom) injection.refuse = Refuse::FromCall;
        if (i == kArmedTo) injection.refuse = Refuse::Nothing;
    });
    TVX_FreeEngine(e);
    EXPECT_TRUE(sameBits(out, expected));
    if (tarvenixWritesMachineCode()) {
        EXPECT_GT(injection.refused.load(), 0) << "the translation asked for memory";
    }
    EXPECT_EQ(injection.live.load() - liveBefore, 0);
}

}  // namespace
