// Tests of DynArray: chunks and the table of chunk pointers, the default elements, live counts.
#include "values/dyn_array.h"

#include <gtest/gtest.h>

#include <new>
#include <string>
#include <vector>

#include "values/counters.h"
#include "values/datum.h"
#include "values/named_value.h"

namespace tarvenix {
namespace {

struct SizeCase {
    int32_t chunkSize, tableCapacity;  // as given
    int32_t expectedChunk, expectedCapacity;
};

TEST(DynArrayConstruction, TakesSizesNotGivenFromTheChunkSize) {
    // A chunk size below 1 becomes 1, and a table capacity below 1 takes the chunk size after that
    // correction, so {-5, 0} gives 1 and 1.
    const SizeCase cases[] = {
        {20, 0, 20, 20},  {0, 0, 1, 1}, {-5, 0, 1, 1}, {10, 3, 10, 3},
        {10, -1, 10, 10}, {1, 1, 1, 1}, {0, 8, 1, 8},  {64, 64, 64, 64},
    };
    for (const SizeCase& c : cases) {
        SCOPED_TRACE(std::to_string(c.chunkSize) + ", " + std::to_string(c.tableCapacity));
        DynArray<int32_t> a(c.chunkSize, c.tableCapacity);
        EXPECT_EQ(a.chunkSize(), c.expectedChunk);
        EXPECT_EQ(a.tableCapacity(), c.expectedCapacity);
        EXPECT_EQ(a.count(), 0);
        EXPECT_FALSE(a.hasTable());
    }
}

TEST(DynArrayConstruction, AllocatesNothingButTheDefaultElement) {
    int32_t datums = liveCounts->datums;
    int32_t arrays = liveCounts->dynArrays;
    {
        DynArray<Datum> a(20);
        EXPECT_EQ(liveCounts->datums, datums + 1);
        EXPECT_EQ(liveCounts->dynArrays, arrays + 1);
        // An index outside 0 to count - 1 answers with the array's own default element instead of
        // failing.
        EXPECT_EQ(&a.at(0), &a.defaultElement());
        EXPECT_EQ(&a.at(-1), &a.defaultElement());
    }
    EXPECT_EQ(liveCounts->datums, datums);
    EXPECT_EQ(liveCounts->dynArrays, arrays);
}

// A chunk constructs all its elements at once, so the live Datum count shows every chunk made.
// The Datum that shrink resets to lives for the whole run; it is made before counting starts.
class DatumArray : public ::testing::Test {
  protected:
    // The 1 taken off is the default element of the one array that each test of this fixture
    // makes.
    int32_t madeSinceStart() const { return liveCounts->datums - start_ - 1; }

    // The comma runs staticDefault first, so its Datum is already in the count that start_ keeps.
    int32_t start_ = (staticDefault<Datum>(), liveCounts->datums);
};

TEST_F(DatumArray, GrowMakesTheTableAndTheFirstChunk) {
    DynArray<Datum> a(64);
    a.grow(1);
    EXPECT_EQ(a.count(), 1);
    EXPECT_TRUE(a.hasTable());
    EXPECT_EQ(a.tableCapacity(), 64);
    EXPECT_EQ(madeSinceStart(), 64);
    EXPECT_NE(&a.at(0), &a.defaultElement());
    EXPECT_TRUE(a.at(0).isEmpty());
    EXPECT_FALSE(a.at(0).isError());
    // Index 1 lies in the chunk just made but not below the count, so it still gives the default
    // element.
    EXPECT_EQ(&a.at(1), &a.defaultElement());
}

struct GrowthStep {
    int32_t count;   // setSize to this
    int32_t chunks;  // chunks that exist afterwards
};

TEST_F(DatumArray, KeepsOneChunkMoreThanAFullCountNeeds) {
    // The number of chunks is count / 20 + 1 for a count above 0, so 19 needs one, 20 already two
    // and 60 four. Going down frees chunks by the same formula, and a count of 0 frees the table
    // too.
    const GrowthStep steps[] = {{20, 2}, {21, 2}, {39, 2}, {40, 3}, {41, 3}, {25, 2},
                                {20, 2}, {19, 1}, {1, 1},  {0, 0},  {60, 4}};
    DynArray<Datum> a(20);
    for (const GrowthStep& step : steps) {
        SCOPED_TRACE(step.count);
        a.setSize(step.count);
        EXPECT_EQ(a.count(), step.count);
        EXPECT_EQ(madeSinceStart(), step.chunks * 20);
        EXPECT_EQ(a.hasTable(), step.count > 0);
    }
}

TEST(DynArrayGrowth, DoublesTheTableAndNeverMovesAnElement) {
    DynArray<int32_t> a(10, 10);
    a.setSize(95);  // 10 chunks: the table is full
    std::vector<int32_t*> addresses;
    for (int32_t i = 0; i < 95; ++i) {
        a.at(i) = i * 3;
        addresses.push_back(&a.at(i));
    }
    EXPECT_EQ(a.tableCapacity(), 10);
    a.grow(5);  // 100 elements need 11 chunks
    EXPECT_EQ(a.tableCapacity(), 20);
    // Only the table of pointers is replaced; the chunks stay where they are, so references to
    // elements outlast a growth.
    for (int32_t i = 0; i < 95; ++i) {
        EXPECT_EQ(&a.at(i), addresses[static_cast<std::size_t>(i)]);
        EXPECT_EQ(a.at(i), i * 3);
    }
    for (int32_t i = 95; i < 100; ++i) EXPECT_EQ(a.at(i), 0);

    DynArray<int32_t> single(1, 1);
    single.grow(10);  // 11 chunks: 1, 2, 4, 8, 16
    EXPECT_EQ(single.tableCapacity(), 16);
}

TEST(DynArrayGrowth, NewElementsOfPlainTypesAreZero) {
    {
        DynArray<int32_t> used(10);  // leaves memory full of -1 for the next chunk to reuse
        used.grow(19);
        for (int32_t i = 0; i < 19; ++i) used.at(i) = -1;
    }
    DynArray<int32_t> operands(10);
    operands.grow(3);
    operands.grow(16);
    for (int32_t i = 0; i < 19; ++i) EXPECT_EQ(operands.at(i), 0) << i;
}

TEST(DynArrayGrowth, AppendAddsOneElementAtTheEnd) {
    DynArray<int32_t> a(2);
    a.append() = 5;
    a.append() = 6;
    a.append() = 7;
    EXPECT_EQ(a.count(), 3);
    EXPECT_EQ(a.at(0) + a.at(1) + a.at(2), 18);
}

TEST_F(DatumArray, ShrinkResetsTheRemovedElementsAndKeepsTheLastChunk) {
    DynArray<Datum> a(10);
    a.grow(25);
    for (int32_t i = 0; i < 25; ++i) a.at(i).setTextCopy(std::to_string(i).c_str());
    // 20 elements still call for 20 / 10 + 1 = 3 chunks, so elements 20 to 24 stay in memory and
    // have to be reset; otherwise the growth to 22 would show the texts 20 and 21 again.
    a.shrink(5);
    EXPECT_EQ(a.count(), 20);
    EXPECT_EQ(madeSinceStart(), 30);  // no chunk freed
    EXPECT_STREQ(a.at(19).asText(), "19");
    a.grow(2);
    EXPECT_TRUE(a.at(20).isEmpty());
    EXPECT_TRUE(a.at(21).isEmpty());
    a.shrink(7);
    EXPECT_EQ(a.count(), 15);
    EXPECT_EQ(madeSinceStart(), 20);
    EXPECT_STREQ(a.at(14).asText(), "14");
}

TEST(DynArrayShrink, RemovingEverythingKeepsTheTableCapacity) {
    DynArray<int32_t> a(1, 1);
    a.grow(5);
    EXPECT_EQ(a.tableCapacity(), 8);
    // Removing more than there is empties the array. The table goes, but its capacity of 8,
    // reached by doubling from 1 for the 6 chunks of 5 elements, is kept for the next table.
    a.shrink(100);
    EXPECT_EQ(a.count(), 0);
    EXPECT_FALSE(a.hasTable());
    EXPECT_EQ(a.tableCapacity(), 8);
    EXPECT_EQ(&a.at(0), &a.defaultElement());
    a.grow(1);
    EXPECT_EQ(a.tableCapacity(), 8);
    EXPECT_EQ(a.at(0), 0);
}

TEST(DynArrayShrink, DoesNothingToAnArrayWithoutTable) {
    DynArray<int32_t> a(4);
    a.shrink(3);
    a.setSize(0);
    a.setSize(-7);
    EXPECT_EQ(a.count(), 0);
    EXPECT_FALSE(a.hasTable());
    a.grow(6);
    a.setSize(INT32_MIN);  // a negative size empties the array
    EXPECT_EQ(a.count(), 0);
    EXPECT_FALSE(a.hasTable());
}

// Removed elements take the per-type default value, never the array's own default element.
TEST(DynArrayShrink, ResetsToTheTypesDefaultNotTheArraysOwn) {
    DynArray<NamedValue> a(4);
    a.grow(2);
    a.at(1).name.set("x");
    a.at(1).value.setInteger(9);
    // Index 5 is outside the count of 2, so this writes into the array's default element, where
    // the value stays and shows at other bad indexes.
    a.at(5).name.set("written through a bad index");
    a.at(5).value.setInteger(-1);
    EXPECT_STREQ(a.at(-3).name.text(), "written through a bad index");
    a.shrink(1);
    // Element 1 is back in the count with what shrink put there. A reset from the array's own
    // element would bring the name just written through the bad index.
    a.grow(1);
    EXPECT_TRUE(a.at(1).name.isNull());
    EXPECT_TRUE(a.at(1).value.isEmpty());
    EXPECT_EQ(a.at(7).value.integer(), -1);
}

struct Counted {
    static int made;
    Counted() { ++made; }
};

int Counted::made = 0;

TEST(DynArrayShrink, MakesTheTypesDefaultOnceOnFirstUse) {
    DynArray<Counted> a(2);
    a.grow(3);
    // Five are made so far: the default element and two chunks of two.
    int before = Counted::made;
    a.shrink(1);
    EXPECT_EQ(Counted::made, before + 1);
    a.shrink(1);
    DynArray<Counted> b(2);
    b.grow(1);
    b.shrink(1);
    EXPECT_EQ(Counted::made, before + 1 + 1 + 2);  // b's default element and its first chunk
}

TEST(DynArrayFind, FindsTheFirstNameIgnoringLetterCase) {
    DynArray<NamedValue> a(2);
    const char* names[] = {"Alpha", "beta", "ALPHA", nullptr, "Gamma"};
    for (const char* name : names) a.append().name.set(name);
    EXPECT_EQ(a.find("alpha"), 0);
    EXPECT_EQ(a.find("ALPHA"), 0);
    EXPECT_EQ(a.find("BETA"), 1);
    EXPECT_EQ(a.find("gamma"), 4);
    EXPECT_EQ(a.find(""), 3);  // an element without a name counts as ""
    EXPECT_EQ(a.find(nullptr), 3);
    EXPECT_EQ(a.find("delta"), -1);
    EXPECT_EQ(a.find("alph"), -1);

    DynArray<NamedValue> empty(2);
    EXPECT_EQ(empty.find("alpha"), -1);
}

struct Holder {
    DynArray<int32_t> inner{3};
};

TEST(DynArrayCount, CountsArraysWhereverTheyLie) {
    int32_t arrays = liveCounts->dynArrays;
    {
        DynArray<Holder> a(4);
        EXPECT_EQ(liveCounts->dynArrays, arrays + 2);  // the array and its default element's array
        a.grow(1);
        EXPECT_EQ(liveCounts->dynArrays, arrays + 2 + 4);  // a chunk of four holders
        // The inner arrays hold integers, so their growth makes chunks but no further arrays.
        a.at(0).inner.grow(10);
        a.at(1).inner.setSize(50);
        // Three holders fit in the first chunk, as 3 / 4 + 1 = 1, while five need a second one
        // with four more. Nothing of type Holder is removed here, since a shrink would make the
        // type's default holder, whose array would stay in the count.
        a.grow(2);
        EXPECT_EQ(liveCounts->dynArrays, arrays + 2 + 4);
        a.grow(2);
        EXPECT_EQ(liveCounts->dynArrays, arrays + 2 + 8);
    }
    EXPECT_EQ(liveCounts->dynArrays, arrays);
}

TEST(DynArrayCount, GrowAndShrinkLeaveTheCountAlone) {
    int32_t arrays = liveCounts->dynArrays;
    DynArray<NamedValue> a(3);
    a.grow(10);
    a.shrink(4);
    a.setSize(20);
    a.setSize(0);
    EXPECT_EQ(liveCounts->dynArrays, arrays + 1);
}

TEST_F(DatumArray, DestructionFreesEveryChunkAndText) {
    {
        DynArray<Datum> a(7);
        a.grow(30);
        for (int32_t i = 0; i < 30; ++i) a.at(i).setTextCopy("owned by the element");
    }
    EXPECT_EQ(madeSinceStart(), -1);  // the default element went too
}

// An element whose construction fails after a given number of successes.
struct Fragile {
    static int budget;  // constructions left before one throws; negative: no limit
    static int live;
    int value = 0;

    Fragile() {
        // The throw comes before live is raised, because the destructor does not run for an object
        // whose constructor failed.
        if (budget == 0) throw std::bad_alloc();
        if (budget > 0) --budget;
        ++live;
    }
    // A copy also ends in the destructor that lowers live, so it has to raise it; assignment makes
    // no object and leaves it alone.
    Fragile(const Fragile& other) : value(other.value) { ++live; }
    Fragile& operator=(const Fragile&) = default;
    ~Fragile() { --live; }
};

int Fragile::budget = -1;
int Fragile::live = 0;

class FragileArray : public ::testing::Test {
  protected:
    // budget is static, so a limit left behind by one test would reach the next.
    void TearDown() override { Fragile::budget = -1; }
};

struct FailureCase {
    const char* why;
    int32_t prefill;  // elements before the failing growth
    int32_t grow;
    int budget;
};

// When memory runs out, grow throws and leaves the array exactly as it was.
TEST_F(FragileArray, AFailedGrowthLeavesTheArrayAsItWas) {
    // Chunk size and table capacity are 4. Going from 6 to 16 elements takes 5 chunks, more than
    // the table holds: three are new, and a budget of 5 completes the first and fails within the
    // second. Going from 6 to 10 adds one chunk, which fails at its third element. The last row
    // fails at its first construction.
    const FailureCase cases[] = {
        {"the table is replaced", 6, 10, 5},
        {"the table is kept", 6, 4, 2},
        {"the first chunk of a new table", 0, 1, 0},
    };
    for (const FailureCase& c : cases) {
        SCOPED_TRACE(c.why);
        DynArray<Fragile> a(4, 4);
        a.setSize(c.prefill);
        for (int32_t i = 0; i < c.prefill; ++i) a.at(i).value = i + 1;
        int32_t count = a.count();
        int liveBefore = Fragile::live;
        Fragile* first = count > 0 ? &a.at(0) : nullptr;

        // The limit is set only around grow, since the array itself and its first elements also
        // need constructions.
        Fragile::budget = c.budget;
        EXPECT_THROW(a.grow(c.grow), std::bad_alloc);
        Fragile::budget = -1;

        EXPECT_EQ(a.count(), count);
        EXPECT_EQ(a.tableCapacity(), 4);
        // Elements built before the throw, in finished and half-made chunks, must have been
        // destroyed again.
        EXPECT_EQ(Fragile::live, liveBefore);
        if (count > 0) {
            EXPECT_EQ(&a.at(0), first);
        }
        for (int32_t i = 0; i < count; ++i) EXPECT_EQ(a.at(i).value, i + 1);
        a.grow(c.grow);  // and it still grows afterwards
        EXPECT_EQ(a.count(), count + c.grow);
    }
    EXPECT_EQ(Fragile::live, 0);
}

TEST(DynArrayGrowth, ACountBeyond32BitsIsRefused) {
    DynArray<int32_t> a(10);
    a.grow(1);
    // 1 + INT32_MAX does not fit in 32 bits, so the sum has to be checked before the count
    // changes.
    EXPECT_THROW(a.grow(INT32_MAX), std::bad_alloc);
    EXPECT_EQ(a.count(), 1);
    a.grow(0);
    // Negative amounts do nothing: grow does not remove and shrink does not add.
    a.grow(-4);
    a.shrink(0);
    a.shrink(-4);
    EXPECT_EQ(a.count(), 1);
}

}  // namespace
}  // namespace tarvenix
