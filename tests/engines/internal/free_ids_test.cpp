// FreeIds against a plain scan: the lowest slot not compiled, or the slot count.
#include "api/free_ids.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <random>
#include <vector>

namespace {

using tarvenix::FreeIds;

// The scan that FreeIds replaces.
int32_t scanLowest(const std::vector<bool>& compiled) {
    for (std::size_t id = 0; id < compiled.size(); ++id) {
        if (!compiled[id]) return static_cast<int32_t>(id);
    }
    return static_cast<int32_t>(compiled.size());
}

// Slots grow to each id compiled, as the slot table does.
class Model {
  public:
    void set(int32_t id, bool compiled) {
        if (static_cast<std::size_t>(id) >= compiled_.size()) {
            ids_.reserve(id + 1);
            compiled_.resize(static_cast<std::size_t>(id) + 1, false);
        }
        compiled_[static_cast<std::size_t>(id)] = compiled;
        ids_.setCompiled(id, compiled);
    }
    void check(const char* what) const { ASSERT_EQ(ids_.lowest(), scanLowest(compiled_)) << what; }

  private:
    FreeIds ids_;
    std::vector<bool> compiled_;
};

TEST(FreeIdsTest, NoSlotsGiveZero) {
    FreeIds ids;
    EXPECT_EQ(ids.lowest(), 0);
    ids.reserve(10);
    EXPECT_EQ(ids.lowest(), 0);
}

TEST(FreeIdsTest, FillingInOrderGivesTheCountAcrossEveryLevel) {
    Model model;
    // 64, 64^2 and 64^3 are where a word, then a level fills up.
    for (int32_t id = 0; id < 64 * 64 * 64 + 70; ++id) {
        model.set(id, true);
        if (id % 997 == 0 || id == 63 || id == 64 || id == 4095 || id == 4096 || id == 262143) {
            model.check("in order");
        }
    }
    model.check("all compiled");
    model.set(262143, false);
    model.check("a hole at the end of a level");
    model.set(5, false);
    model.check("a lower hole");
    model.set(5, true);
    model.set(262143, true);
    model.check("holes filled");
}

TEST(FreeIdsTest, RandomCompilesAndReleasesMatchTheScan) {
    std::mt19937 random(18);
    for (int32_t range : {10, 130, 5000, 300000}) {
        Model model;
        std::uniform_int_distribution<int32_t> id(0, range - 1);
        for (int step = 0; step < 20000; ++step) {
            // Mostly compiles, so that long compiled runs with scattered holes appear.
            model.set(id(random), random() % 4 != 0);
            model.check("random");
        }
    }
}

}  // namespace
