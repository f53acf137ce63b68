// The start count at its limit: reached through the core, since 2^31 real FC_Start calls take
// seconds each run.
#include <gtest/gtest.h>

#include <cstdint>
#include <limits>

#include "api/engine.h"
#include "support/memory_report.h"
#include "tarvenix.h"

namespace {

using tarvenix_test::Counts;
using tarvenix_test::memoryCounts;

constexpr int32_t kLargestCount = std::numeric_limits<int32_t>::max();

class StartCountTest : public ::testing::Test {
  protected:
    void TearDown() override {
        while (FC_Finish() > 0) {
        }
    }
};

// One engine life that compiles and calculates slot 0: the first life also makes the few values
// that live for the process.
void compileTheAnswer() {
    ASSERT_EQ(FC_Start(), FC_OK);
    ASSERT_EQ(FC_Compile(0, "40+2"), FC_OK);
}

TEST_F(StartCountTest, StartsPastTheLargestCountOnlyCountAndKeepTheEngine) {
    compileTheAnswer();
    int32_t value = 0;
    ASSERT_EQ(FC_CalcInteger(0, &value), FC_OK);
    ASSERT_EQ(FC_Finish(), FC_OK);
    Counts before = memoryCounts();
    compileTheAnswer();
    tarvenix::Engine* running = tarvenix::engine;
    Counts started = memoryCounts();

    tarvenix::startCount = kLargestCount - 1;
    for (int call = 0; call < 3; ++call) EXPECT_EQ(FC_Start(), FC_NOT_AN_ERROR) << call;

    EXPECT_EQ(tarvenix::engine, running);
    EXPECT_EQ(tarvenix::startCount, kLargestCount);
    EXPECT_EQ(memoryCounts(), started) << "a start past the limit made something";
    EXPECT_EQ(FC_CalcInteger(0, &value), FC_OK);
    EXPECT_EQ(value, 42);

    // As if all but one of the counted starts had been finished: the two starts beyond the
    // count still need a finish each before the last one ends the engine.
    tarvenix::startCount = 1;
    EXPECT_EQ(FC_Finish(), FC_NOT_AN_ERROR);
    EXPECT_EQ(FC_Finish(), FC_NOT_AN_ERROR);
    EXPECT_EQ(FC_CalcInteger(0, &value), FC_OK);
    EXPECT_EQ(FC_Finish(), FC_OK);
    EXPECT_EQ(tarvenix::engine, nullptr);
    EXPECT_EQ(FC_Finish(), FC_NO_ENGINE);
    EXPECT_EQ(memoryCounts(), before) << "the engine was not freed";
}

TEST_F(StartCountTest, AStartAtTheLargestCountIsMatchedByItsFinish) {
    ASSERT_EQ(FC_Start(), FC_OK);
    tarvenix::startCount = kLargestCount;
    EXPECT_EQ(FC_Start(), FC_NOT_AN_ERROR);
    EXPECT_EQ(FC_Finish(), FC_NOT_AN_ERROR);
    EXPECT_EQ(tarvenix::startCount, kLargestCount) << "the finish took a counted start";
    tarvenix::startCount = 1;
    EXPECT_EQ(FC_Finish(), FC_OK);
}

}  // namespace
