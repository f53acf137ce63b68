// Bulk calculation: every block of the bulk plan, with each instruction set, gives to the bit what
// the numeric plan gives point by point, and a bulk calculation what the setters and
// FC_CalcNumber give in order, with its threads, its fallbacks and the state it leaves.
#include "execution/bulk_plan.h"

#include <gtest/gtest.h>

#include <bit>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <limits>
#include <random>
#include <string>
#include <vector>

#include "api/bulk_calculation.h"
#include "api/engine.h"
#include "performance/plan/plan_formulas.h"
#include "tarvenix.h"

namespace {

using tarvenix::BulkIsa;
using tarvenix::BulkPlan;

uint64_t bitsOf(double x) {
    uint64_t bits;
    std::memcpy(&bits, &x, sizeof bits);
    return bits;
}

const double kInf = std::numeric_limits<double>::infinity();
const double kNaN = std::numeric_limits<double>::quiet_NaN();

using tarvenix_test::kMinusNaN;
using tarvenix_test::kMinusPayloadNaN;
using tarvenix_test::kPayloadNaN;
// The bits the plan declines with, which a host may give too.
const double kNoNumberNaN = tarvenix::NumericPlan::kNoNumber;

// Values where the rules of the steps part: signed zeros, infinities, NaNs, subnormals, ties,
// the bounds of the integers, negative arguments of roots and logarithms.
const double kSpecialValues[] = {0.0,
                                 -0.0,
                                 1.0,
                                 -1.0,
                                 0.5,
                                 -2.5,
                                 2.5,
                                 3.0,
                                 1e300,
                                 -1e300,
                                 1e-310,
                                 -1e-310,
                                 kInf,
                                 -kInf,
                                 kNaN,
                                 3.141592653589793,
                                 1e10,
                                 2147483647.0,
                                 -2147483648.0,
                                 4294967296.5,
                                 0.1,
                                 2.0,
                                 7.0,
                                 -3.0,
                                 kMinusNaN,
                                 kPayloadNaN,
                                 kMinusPayloadNaN,
                                 kNoNumberNaN};

// Three columns of n points: the special values in shifted orders, so that each meets every
// other, then random values of both signs and of a small and a wide range.
struct Columns {
    explicit Columns(int32_t n, uint32_t seed = 7) {
        const std::size_t special = std::size(kSpecialValues);
        std::mt19937 random(seed);
        std::uniform_real_distribution<double> small(-4.0, 4.0);
        std::uniform_real_distribution<double> exponent(-300.0, 300.0);
        for (auto& column : values) column.resize(static_cast<std::size_t>(n));
        for (int32_t i = 0; i < n; ++i) {
            std::size_t at = static_cast<std::size_t>(i);
            for (std::size_t k = 0; k < 3; ++k) {
                double x = small(random);
                if (at < special * special) {
                    x = kSpecialValues[(at / (k == 0 ? 1 : special) + at * k * 5) % special];
                } else if (at % 3 == 0) {
                    x = std::pow(10.0, exponent(random)) * (at % 2 == 0 ? 1.0 : -1.0);
                } else if (at % 7 == 0) {
                    x = std::round(x);  // equal values, whole numbers
                }
                values[k][at] = x;
            }
        }
        for (std::size_t k = 0; k < 3; ++k) pointers[k] = values[k].data();
    }
    std::vector<double> values[3];
    const double* pointers[3];
};

class BulkPlanTest : public ::testing::Test {
  protected:
    void SetUp() override { ASSERT_EQ(FC_Start(), FC_OK); }
    void TearDown() override {
        tarvenix::useBulkIsa(tarvenix::bestBulkIsa());
        FC_Finish();
    }

    tarvenix::ExprSlot& slot() { return tarvenix::engine->slots.at(0); }

    // A bulk calculation on the process-wide engine.
    static int32_t bulk(int32_t id, int32_t n, const double* const* columns, double* out,
                        int32_t threads) {
        return tarvenix::calculateBulk(*tarvenix::engine, id, n, columns, out, threads);
    }

    // The columns by variable id of slot 0, for the variables x, y and z.
    std::vector<const double*> columnsOf(const Columns& columns) {
        std::vector<const double*> byVariable(static_cast<std::size_t>(FC_GetTableSize(0)),
                                              nullptr);
        const char* names[] = {"x", "y", "z"};
        for (int k = 0; k < 3; ++k) {
            int32_t var = FC_GetVarID(0, names[k]);
            if (var >= 0) byVariable[static_cast<std::size_t>(var)] = columns.pointers[k];
        }
        return byVariable;
    }

    // What the setters and FC_CalcNumber give at each point, in order, with NaN for an empty or
    // error result, and how many of those there are.
    struct Expected {
        std::vector<double> out;
        int32_t empty = 0;
        std::string lastMessage;
    };
    Expected pointByPoint(const std::vector<const double*>& columns, int32_t n) {
        Expected expected;
        expected.out.resize(static_cast<std::size_t>(n));
        for (int32_t i = 0; i < n; ++i) {
            for (std::size_t k = 0; k < columns.size(); ++k) {
                if (columns[k] != nullptr)
                    FC_SetVarNumber(0, static_cast<int32_t>(k), columns[k][i]);
            }
            double& out = expected.out[static_cast<std::size_t>(i)];
            if (FC_CalcNumber(0, &out) != FC_OK) {
                out = kNaN;
                ++expected.empty;
            }
        }
        const char* message = nullptr;
        FC_GetLastMessage(&message);
        expected.lastMessage = message;
        return expected;
    }

    void expectSameBits(const std::vector<double>& out, const std::vector<double>& expected,
                        const std::string& trace) {
        ASSERT_EQ(out.size(), expected.size());
        int failures = 0;
        for (std::size_t i = 0; i < out.size() && failures < 5; ++i) {
            if (bitsOf(out[i]) == bitsOf(expected[i])) continue;
            ++failures;
            ADD_FAILURE() << trace << " at point " << i << ": " << out[i] << " against "
                          << expected[i];
        }
    }
};

// Each block road against the numeric plan of the same slot, point by point: the same bits
// wherever the plan gives a number, NaNs included (the last step notes whether it writes one),
// and kNoNumber wherever it declines; the inputs without a column read the registers. The points
// are several blocks of either length, the long blocks of short formulas and the blocks of long
// ones, and a part of one.
TEST_F(BulkPlanTest, EveryInstructionSetGivesWhatThePlanGives) {
    const int32_t n = 2 * BulkPlan::kLongBlock + 37;
    Columns columns(n);
    int planned = 0;
    for (const char* formula : tarvenix_test::kPlanFormulas) {
        if (FC_Compile(0, formula) != FC_OK || slot().plan == nullptr) continue;
        ++planned;
        const BulkPlan* bulk = slot().plan->bulkPlan();
        ASSERT_NE(bulk, nullptr) << formula;
        for (bool allColumns : {true, false}) {
            std::vector<const double*> byVariable = columnsOf(columns);
            std::vector<double> unchanged(byVariable.size(), 0.0);
            if (!allColumns && !byVariable.empty()) {
                byVariable.back() = nullptr;
                unchanged.back() = -0.75;
                FC_SetVarNumber(0, static_cast<int32_t>(byVariable.size()) - 1, -0.75);
            }
            std::vector<double> expected(static_cast<std::size_t>(n));
            for (int32_t i = 0; i < n; ++i) {
                for (std::size_t k = 0; k < byVariable.size(); ++k) {
                    if (byVariable[k] != nullptr)
                        FC_SetVarNumber(0, static_cast<int32_t>(k), byVariable[k][i]);
                }
                expected[static_cast<std::size_t>(i)] = slot().plan->calculate();
            }
            for (BulkIsa isa : {BulkIsa::Portable, BulkIsa::Avx2, BulkIsa::Avx512}) {
                if (!tarvenix::bulkIsaAvailable(isa)) continue;
                std::vector<double> out(static_cast<std::size_t>(n), 12345.0);
                tarvenix::BulkScratch scratch;
                int32_t declinedCount =
                    bulk->run(byVariable.data(), unchanged.data(), 0, n, out.data(), scratch, isa);
                // The points the plan declines, and those alone, are declined: NaN results the
                // plan vouches for come out as its own.
                int32_t expectedDeclined = 0;
                for (double x : expected) expectedDeclined += tarvenix::NumericPlan::isNoNumber(x);
                std::string trace = std::string(formula) + " with instruction set " +
                                    std::to_string(static_cast<int>(isa)) +
                                    (allColumns ? "" : ", last input without a column");
                EXPECT_EQ(declinedCount, expectedDeclined) << trace;
                expectSameBits(out, expected, trace);
            }
        }
    }
    EXPECT_GT(planned, 200) << "the formulas of every step kind have plans";
}

// A copy of a column whose point 0 is at the start of a 64-byte line, the widest vector's: the
// column and the results are then placed a chosen number of doubles off that line.
struct LineAligned {
    explicit LineAligned(const double* values, std::size_t n) : storage(n + 8) {
        std::size_t skip = 0;
        while (reinterpret_cast<std::uintptr_t>(storage.data() + skip) % 64 != 0) ++skip;
        start = storage.data() + skip;
        if (values != nullptr) std::memcpy(start, values, n * sizeof(double));
    }
    std::vector<double> storage;
    double* start;
};

// Sums whose terms are products by constants, which the bulk plan adds as factors of the sum:
// the factors' signs, zeros, a product read twice, one that is the result, and the folds of
// more operands.
const char* const kSumsOfScaledTerms[] = {
    "x*y+3*x-y/2",  "3*x+2*y+z/4",   "x-3*y-z*0",     "0*x+y-z*0",     "-x*2+y",
    "y-x/8+z*(-3)", "x*3+(x*3)",     "x*3+y*x*3",     "x*2-y*3+z/4-1", "x/4-y*(-2)-z*3+x*5",
    "x*3",          "x*3+y*2 < z*4", "(x*3+y)*(z*2)", "1e308*x+y*10",  "x*1e-300-y*0.5+z",
};

// The whole bulk road with each instruction set chosen (useBulkIsa) against the setters and
// FC_CalcNumber point by point, over the formulas of every step kind: random points, NaNs of
// either sign and payload, signed zeros, infinities and subnormals, in calls whose columns and
// results start off the vectors' lines and whose lengths end in a part of a vector, of one
// block and of several, on one thread and on several.
TEST_F(BulkPlanTest, EveryInstructionSetIsTheOrdinaryRoad) {
    struct Call {
        int64_t first;  // the doubles the columns and results start off a line
        int32_t n;
        int32_t threads;
    };
    const Call calls[] = {{0, 2 * BulkPlan::kOneStepBlock + 11, 3},
                          {1, BulkPlan::kOneStepBlock + 3, 1},
                          {3, BulkPlan::kLongBlock + 5, 1},
                          {5, 7, 1},
                          {2, 1, 1}};
    const int32_t points = calls[0].n + 8;
    Columns columns(points, 13);
    std::vector<LineAligned> aligned;
    for (const auto& column : columns.values) aligned.emplace_back(column.data(), column.size());
    std::vector<const char*> formulas(std::begin(tarvenix_test::kPlanFormulas),
                                      std::end(tarvenix_test::kPlanFormulas));
    formulas.insert(formulas.end(), std::begin(kSumsOfScaledTerms), std::end(kSumsOfScaledTerms));
    for (const char* formula : formulas) {
        if (FC_Compile(0, formula) != FC_OK) continue;  // the few that are compile errors
        std::vector<const double*> byVariable = columnsOf(columns);
        const Expected expected = pointByPoint(byVariable, points);
        for (BulkIsa isa : {BulkIsa::Portable, BulkIsa::Avx2, BulkIsa::Avx512}) {
            if (!tarvenix::bulkIsaAvailable(isa)) continue;
            tarvenix::useBulkIsa(isa);
            for (const Call& call : calls) {
                std::vector<const double*> table(byVariable.size(), nullptr);
                for (std::size_t k = 0; k < table.size(); ++k) {
                    for (std::size_t c = 0; c < 3; ++c) {
                        if (byVariable[k] == columns.pointers[c])
                            table[k] = aligned[c].start + call.first;
                    }
                }
                LineAligned out(nullptr, static_cast<std::size_t>(points));
                std::fill_n(out.start, points, 12345.0);
                bulk(0, call.n, table.data(), out.start + call.first, call.threads);
                const auto from = expected.out.begin() + call.first;
                const std::string trace = std::string(formula) + " with instruction set " +
                                          std::to_string(static_cast<int>(isa)) + ", " +
                                          std::to_string(call.n) + " points from " +
                                          std::to_string(call.first);
                expectSameBits(
                    std::vector<double>(out.start + call.first, out.start + call.first + call.n),
                    std::vector<double>(from, from + call.n), trace);
                EXPECT_EQ(out.start[call.first + call.n], 12345.0) << trace;
            }
        }
    }
}

// The last step of a short formula notes the NaNs it writes in its long blocks, so that a block
// without one is not looked at again: a NaN in a later block and in the part of one at the end
// is still declined where the plan leaves NaN results to the pseudocode, and kept as it is
// where the plan vouches for them, on every instruction set.
TEST_F(BulkPlanTest, TheLastStepTellsOfItsNaNsInLongBlocks) {
    struct Case {
        const char* formula;
        bool vouched;  // the plan gives its NaN results
    } cases[] = {{"x*y", false}, {"x-y", true}, {"x*y+1", false}};
    const int32_t n = 2 * BulkPlan::kLongBlock + 37;
    const std::size_t nanAt[] = {BulkPlan::kLongBlock + 5, static_cast<std::size_t>(n) - 2};
    std::vector<double> x(static_cast<std::size_t>(n), 1.5);
    std::vector<double> y(static_cast<std::size_t>(n), 0.5);
    for (std::size_t i : nanAt) x[i] = kNaN;
    for (const Case& c : cases) {
        ASSERT_EQ(FC_Compile(0, c.formula), FC_OK) << c.formula;
        ASSERT_NE(slot().plan, nullptr) << c.formula;
        ASSERT_EQ(slot().plan->nanResults(), c.vouched) << c.formula;
        const BulkPlan* plan = slot().plan->bulkPlan();
        ASSERT_NE(plan, nullptr) << c.formula;
        std::vector<const double*> byVariable(2, nullptr);
        byVariable[static_cast<std::size_t>(FC_GetVarID(0, "x"))] = x.data();
        byVariable[static_cast<std::size_t>(FC_GetVarID(0, "y"))] = y.data();
        const std::vector<double> unchanged(2, 0.0);
        for (BulkIsa isa : {BulkIsa::Portable, BulkIsa::Avx2, BulkIsa::Avx512}) {
            if (!tarvenix::bulkIsaAvailable(isa)) continue;
            std::vector<double> out(static_cast<std::size_t>(n), 12345.0);
            tarvenix::BulkScratch scratch;
            int32_t declined =
                plan->run(byVariable.data(), unchanged.data(), 0, n, out.data(), scratch, isa);
            std::string trace = std::string(c.formula) + " with instruction set " +
                                std::to_string(static_cast<int>(isa));
            EXPECT_EQ(declined, c.vouched ? 0 : 2) << trace;
            for (std::size_t i : nanAt) {
                EXPECT_TRUE(std::isnan(out[i])) << trace << " at " << i;
                EXPECT_EQ(tarvenix::NumericPlan::isNoNumber(out[i]), !c.vouched)
                    << trace << " at " << i;
            }
            EXPECT_FALSE(std::isnan(out[static_cast<std::size_t>(n) - 1])) << trace;
        }
    }
}

// A part of the points, as a thread calculates it, writes only its own places.
TEST_F(BulkPlanTest, APartWritesOnlyItsOwnPoints) {
    ASSERT_EQ(FC_Compile(0, "x*y+sin(z)"), FC_OK);
    const int32_t n = 5 * BulkPlan::kBlock;
    Columns columns(n);
    std::vector<const double*> byVariable = columnsOf(columns);
    std::vector<double> unchanged(byVariable.size(), 0.0);
    std::vector<double> whole(static_cast<std::size_t>(n));
    std::vector<double> parts(static_cast<std::size_t>(n), 99.0);
    tarvenix::BulkScratch scratch;
    const BulkPlan* bulk = slot().plan->bulkPlan();
    bulk->run(byVariable.data(), unchanged.data(), 0, n, whole.data(), scratch, BulkIsa::Portable);
    const int64_t first = BulkPlan::kBlock + 3;
    const int64_t count = 2 * BulkPlan::kBlock + 5;
    bulk->run(byVariable.data(), unchanged.data(), first, count, parts.data(), scratch,
              tarvenix::bestBulkIsa());
    for (int64_t i = 0; i < n; ++i) {
        double expected =
            i >= first && i < first + count ? whole[static_cast<std::size_t>(i)] : 99.0;
        ASSERT_EQ(bitsOf(parts[static_cast<std::size_t>(i)]), bitsOf(expected)) << i;
    }
}

// calculateBulk against the setters and FC_CalcNumber in order, on one thread and on several:
// formulas with a plan, with points the plan leaves to the pseudocode (NaNs, an if without a
// default), and formulas without a plan (locals, texts, errors, a random number).
TEST_F(BulkPlanTest, ABulkCalculationIsTheOrdinaryRoadInOrder) {
    const char* formulas[] = {
        "x*y+3*x-y/2",
        "sqrt(x*x+y*y)",
        "if(x<0.7, x*2, y-x)",
        "x+1",
        "if(x<y, x)",
        "sqrt(x)+log(y)",
        "(x+1)*(x-1)/(x*x+1)",
        "7",
        "sqrt(x*x+y*y)*sin(x)+cos(y)/(1+x*x)-exp(-x/4)*abs(x-y)+max(x,y)*min(x,2*y)-log(1+x*y)"
        "+tg(x/3)^2+(x+1)*(y-1)/(x*y+2)-3*x^2+y^3/7+if(x<y, x, y)",
        "a := x*2, a + y",
        "\"a\" & x",
        "if(x<0, \"neg\", x)",
        "x/\"0\"",
        "sqrt() + x",
        "rand(10) + x",
        "mod(x, y) + z",
    };
    const int32_t n = 6000;
    Columns columns(n, 11);
    for (const char* formula : formulas) {
        for (int32_t threads : {1, 3, 8}) {
            ASSERT_EQ(FC_Compile(0, formula), FC_OK) << formula;
            std::vector<const double*> byVariable = columnsOf(columns);
            tarvenix::RandomGenerator random = tarvenix::engine->random;
            Expected expected = pointByPoint(byVariable, n);
            tarvenix::engine->random = random;
            ASSERT_EQ(FC_Compile(0, formula), FC_OK) << formula;  // the state before, again
            std::vector<double> out(static_cast<std::size_t>(n), 12345.0);
            int32_t empty = bulk(0, n, byVariable.data(), out.data(), threads);
            std::string trace =
                std::string(formula) + " on " + std::to_string(threads) + " threads";
            EXPECT_EQ(empty, expected.empty) << trace;
            expectSameBits(out, expected.out, trace);
            const char* message = nullptr;
            FC_GetLastMessage(&message);
            EXPECT_EQ(message, expected.lastMessage) << trace;
            for (std::size_t k = 0; k < byVariable.size(); ++k) {
                double value = 0.0;
                FC_GetVarNumber(0, static_cast<int32_t>(k), &value);
                EXPECT_EQ(bitsOf(value), bitsOf(byVariable[k][n - 1]))
                    << trace << " variable " << k;
            }
        }
    }
}

// The last point decides the state after the call: its error is the last message, and a later
// calculation sees its values.
TEST_F(BulkPlanTest, TheLastPointLeavesTheState) {
    ASSERT_EQ(FC_Compile(0, "if(x > 0, x*y, sqrt())"), FC_OK);
    const double xs[] = {1.0, 2.0, -1.0};
    const double ys[] = {3.0, 4.0, 5.0};
    const double* columns[] = {xs, ys};
    double out[3] = {};
    ASSERT_EQ(bulk(0, 3, columns, out, 1), 1);
    EXPECT_EQ(out[0], 3.0);
    EXPECT_EQ(out[1], 8.0);
    EXPECT_TRUE(std::isnan(out[2]));
    const char* message = nullptr;
    EXPECT_EQ(FC_GetLastMessage(&message), FC_OK);
    ASSERT_EQ(FC_Compile(0, "x*y"), FC_OK);
    ASSERT_NE(slot().plan, nullptr);
    ASSERT_EQ(bulk(0, 2, columns, out, 1), 0);
    EXPECT_EQ(FC_GetLastMessage(&message), FC_NOT_AN_ERROR);
    double number = 0.0;
    ASSERT_EQ(FC_CalcNumber(0, &number), FC_OK);
    EXPECT_EQ(number, 8.0);
}

// A variable without a column keeps what it holds: a number, an integer, a text that the plan
// cannot read (then the points take the ordinary road), or nothing at all.
TEST_F(BulkPlanTest, AVariableWithoutAColumnKeepsItsValue) {
    struct Case {
        const char* what;
        int32_t (*set)(int32_t var);  // null: never set
        double expected[2];           // NaN: empty
        int32_t empty;
    };
    const Case cases[] = {
        {"a number", [](int32_t var) { return FC_SetVarNumber(0, var, 0.5); }, {1.5, 2.5}, 0},
        {"an integer", [](int32_t var) { return FC_SetVarInteger(0, var, 3); }, {4.0, 5.0}, 0},
        {"a numeric text",
         [](int32_t var) { return FC_SetVarString(0, var, "2.5kg"); },
         {3.5, 4.5},
         0},
        {"a text", [](int32_t var) { return FC_SetVarString(0, var, "abc"); }, {1.0, 2.0}, 0},
        {"nothing", nullptr, {kNaN, kNaN}, 2},
    };
    const double xs[] = {1.0, 2.0};
    for (const Case& c : cases) {
        ASSERT_EQ(FC_Compile(0, "x+y"), FC_OK);
        int32_t y = FC_GetVarID(0, "y");
        if (c.set != nullptr) {
            ASSERT_EQ(c.set(y), FC_OK) << c.what;
        }
        std::vector<const double*> columns(2, nullptr);
        columns[static_cast<std::size_t>(FC_GetVarID(0, "x"))] = xs;
        double out[2] = {-1.0, -1.0};
        EXPECT_EQ(bulk(0, 2, columns.data(), out, 4), c.empty) << c.what;
        for (int i = 0; i < 2; ++i) {
            EXPECT_EQ(bitsOf(out[i]), bitsOf(c.expected[i])) << c.what << " at " << i;
        }
    }
}

// The codes of the other exports, and nothing changed where a call fails.
TEST_F(BulkPlanTest, BadArgumentsGiveCodes) {
    ASSERT_EQ(FC_Compile(0, "x*2"), FC_OK);
    const double xs[] = {1.0};
    const double* columns[] = {xs};
    double out[1] = {-1.0};
    EXPECT_EQ(bulk(1, 1, columns, out, 1), FC_BAD_EXPR_ID);
    EXPECT_EQ(bulk(-1, 1, columns, out, 1), FC_BAD_EXPR_ID);
    EXPECT_EQ(bulk(0, -1, columns, out, 1), tarvenix::kBadBulkArgument);
    EXPECT_EQ(bulk(0, 1, columns, nullptr, 1), tarvenix::kBadBulkArgument);
    EXPECT_EQ(out[0], -1.0);
    EXPECT_EQ(bulk(0, 0, columns, nullptr, 1), 0);
    // No columns at all: every point reads the variables as they are.
    FC_SetVarNumber(0, 0, 4.0);
    EXPECT_EQ(bulk(0, 1, nullptr, out, 0), 0);
    EXPECT_EQ(out[0], 8.0);
}

}  // namespace
