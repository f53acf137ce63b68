// Machine code: when a plan's steps are written out as machine code, and that the code reads the
// places of bound variables as they are at each calculation; what each kind computes is compared
// with the pseudocode by the numeric plan tests, on both roads.
#include <gtest/gtest.h>

#if defined(_WIN32)
#ifndef WIN32_LEAN_AND_MEAN
#define WIN32_LEAN_AND_MEAN
#endif
#include <windows.h>
#endif

#include <bit>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "api/engine.h"
#include "api/own_engine.h"
#include "execution/executable_memory.h"
#include "execution/numeric_plan.h"
#include "tarvenix.h"
#include "tarvenix_engine.h"

namespace {

using tarvenix::CodeSpace;
using tarvenix::MachineCode;
using tarvenix::NumericPlan;

constexpr int32_t kDefaultCalculations = 1000;

uint64_t bitsOf(double x) {
    uint64_t bits;
    std::memcpy(&bits, &x, sizeof bits);
    return bits;
}

class MachineCodeTest : public ::testing::Test {
  protected:
    void SetUp() override { ASSERT_EQ(FC_Start(), FC_OK); }
    void TearDown() override {
        FC_Finish();
        NumericPlan::setCalculationsBeforeMachineCode(kDefaultCalculations);
    }
    const NumericPlan* plan() { return tarvenix::engine->slots.at(0).plan; }
    double calculate(double x, double y, double z) {
        const char* names[] = {"x", "y", "z"};
        const double values[] = {x, y, z};
        for (int k = 0; k < 3; ++k) {
            int32_t var = FC_GetVarID(0, names[k]);
            if (var >= 0) FC_SetVarNumber(0, var, values[k]);
        }
        double result = 0.0;
        EXPECT_EQ(FC_CalcNumber(0, &result), FC_OK);
        return result;
    }
};

// The lines of /proc/self/maps: the mappings of the process, each counting towards the system's
// limit; those writable and executable at once; the executable ones of no file, which only
// machine code makes.
struct Mappings {
    std::size_t count = 0;
    std::size_t writableAndExecutable = 0;
    std::size_t anonymousExecutable = 0;
};
#if defined(_WIN32)
// The regions of pages of the same state and protection, as VirtualQuery walks them: private
// ones are anonymous.
Mappings mappings() {
    Mappings found;
    MEMORY_BASIC_INFORMATION region;
    for (const char* at = nullptr; VirtualQuery(at, &region, sizeof region) == sizeof region;
         at = static_cast<const char*>(region.BaseAddress) + region.RegionSize) {
        if (region.State != MEM_COMMIT) continue;
        ++found.count;
        const DWORD writableAndExecutable = PAGE_EXECUTE_READWRITE | PAGE_EXECUTE_WRITECOPY;
        const DWORD executable = PAGE_EXECUTE | PAGE_EXECUTE_READ | writableAndExecutable;
        if ((region.Protect & writableAndExecutable) != 0) ++found.writableAndExecutable;
        if ((region.Protect & executable) != 0 && region.Type == MEM_PRIVATE) {
            ++found.anonymousExecutable;
        }
    }
    return found;
}
#else
Mappings mappings() {
    Mappings found;
    std::ifstream maps("/proc/self/maps");
    for (std::string line; std::getline(maps, line);) {
        ++found.count;
        // address perms offset device inode [path]
        char perms[5] = {};
        unsigned long inode = 1;
        char path[2] = {};
        int fields = std::sscanf(line.c_str(), "%*s %4s %*s %*s %lu %1s", perms, &inode, path);
        if (std::strcmp(perms, "rwxp") == 0) ++found.writableAndExecutable;
        if (perms[2] == 'x' && inode == 0 && fields < 3) ++found.anonymousExecutable;
    }
    return found;
}
#endif

// Every kind the code computes itself and every kind it calls, in plans of several steps.
const char* const kFormulas[] = {
    "x*y+3*x-y/2",
    "(x+1)*(x-1)/(x*x+1)",
    "sin(x)^2+cos(x)^2",
    "if(x<0.7, x*2, y-x)",
    "abs(x-y)+max(x,y)-min(x,y)",
    "exp(-x*x/2)/sqrt(2*pi)",
    "x^y+1",
    "x^3-y",
    "mod(x, y)+1",
    "log(x)+1",
    "log(x, y)+z",
    "x<y<z",
    "x <> y < z",
    "if(x<y, 1, 2.5)*z",
    "(x, 2)*y",
    "max(x, y, z)+min(x, y, z)",
    "x and y and z",
    "not x or y",
    "-x+y-z+2",
    "x/y*z/2",
    "sqrt(x*x+y*y+z*z)",
    "x >= y = z",
    "if(x<y, 7)+1",
};

// With machine code allowed from the first calculation, every plan of several steps runs it
// from then on; with none allowed, none does.
TEST_F(MachineCodeTest, PlansOfSeveralStepsRunMachineCodeWhereAllowed) {
    for (int32_t count : {1, 0}) {
        NumericPlan::setCalculationsBeforeMachineCode(count);
        for (const char* formula : kFormulas) {
            ASSERT_EQ(FC_Compile(0, formula), FC_OK) << formula;
            ASSERT_NE(plan(), nullptr) << formula;
            calculate(0.5, 2.0, 3.0);
            bool expected = count > 0 && tarvenix::kExecutableMemory;
            EXPECT_EQ(plan()->runsMachineCode(), expected) << formula << " allowed after " << count;
        }
    }
}

// The steps run one by one until the count of calculations is reached, then as machine code,
// with the same results; a compile starts the count again, and a plan of one step keeps its
// own runner.
TEST_F(MachineCodeTest, TheCountOfCalculationsDecidesWhenTheCodeIsWritten) {
    if (!tarvenix::kExecutableMemory) GTEST_SKIP() << "no executable memory on this system";
    NumericPlan::setCalculationsBeforeMachineCode(3);
    ASSERT_EQ(FC_Compile(0, "x*y+3*x-y/2"), FC_OK);
    double first = calculate(0.75, 2.25, 0.0);
    calculate(0.75, 2.25, 0.0);
    EXPECT_FALSE(plan()->runsMachineCode());
    double third = calculate(0.75, 2.25, 0.0);
    EXPECT_TRUE(plan()->runsMachineCode());
    EXPECT_EQ(bitsOf(first), bitsOf(third));
    ASSERT_EQ(FC_Compile(0, "x*y-z"), FC_OK);
    calculate(1.0, 2.0, 3.0);
    EXPECT_FALSE(plan()->runsMachineCode()) << "a new build counts from the start";
    ASSERT_EQ(FC_Compile(0, "x+1"), FC_OK);
    for (int i = 0; i < 5; ++i) calculate(1.0, 0.0, 0.0);
    EXPECT_FALSE(plan()->runsMachineCode()) << "one step needs no machine code";
}

// An engine's own count (TVX_SetMachineCodeAfter) decides for the slots it compiles afterwards,
// whatever the process-wide count is: 0 keeps the steps, a count writes the code after that many
// calculations; slots compiled before keep what they had, and the results are the same.
TEST(MachineCodeAfter, AnEnginesCountDecidesForItsSlotsCompiledAfterwards) {
    if (!tarvenix::kExecutableMemory) GTEST_SKIP() << "no executable memory on this system";
    NumericPlan::setCalculationsBeforeMachineCode(1);
    TVX_Engine* e = TVX_NewEngine();
    auto plan = [e](int32_t id) { return e->core.slots.at(id).plan; };
    auto calculate = [e](int32_t id, double x) {
        TVX_SetVarNumber(e, id, 0, x);
        double result = 0.0;
        EXPECT_EQ(TVX_CalcNumber(e, id, &result), TVX_OK);
        return result;
    };
    const char* formula = "x*x+3*x-x/2";
    ASSERT_EQ(TVX_Compile(e, 0, formula), TVX_OK);
    ASSERT_EQ(TVX_SetMachineCodeAfter(e, 0), TVX_OK);
    ASSERT_EQ(TVX_Compile(e, 1, formula), TVX_OK);
    ASSERT_EQ(TVX_SetMachineCodeAfter(e, 3), TVX_OK);
    ASSERT_EQ(TVX_Compile(e, 2, formula), TVX_OK);
    for (int i = 0; i < 5; ++i) {
        const double x = 0.75 + i;
        EXPECT_EQ(bitsOf(calculate(1, x)), bitsOf(calculate(0, x))) << i;
        EXPECT_EQ(bitsOf(calculate(2, x)), bitsOf(calculate(0, x))) << i;
        EXPECT_TRUE(plan(0)->runsMachineCode()) << "compiled before the setting, " << i;
        EXPECT_FALSE(plan(1)->runsMachineCode()) << "never, " << i;
        EXPECT_EQ(plan(2)->runsMachineCode(), i >= 2) << "after three, " << i;
    }
    EXPECT_EQ(TVX_SetMachineCodeAfter(e, -1), TVX_BAD_ARGUMENT);
    EXPECT_EQ(TVX_SetMachineCodeAfter(nullptr, 1), TVX_NO_ENGINE);
    TVX_FreeEngine(e);
    NumericPlan::setCalculationsBeforeMachineCode(kDefaultCalculations);
}

// A plan that its slot no longer uses (compiled again with a formula that has none) keeps no
// code, and the slot's next plan writes its own.
TEST_F(MachineCodeTest, APlanNoLongerUsedKeepsNoCode) {
    if (!tarvenix::kExecutableMemory) GTEST_SKIP() << "no executable memory on this system";
    NumericPlan::setCalculationsBeforeMachineCode(1);
    ASSERT_EQ(FC_Compile(0, "x*y+3*x-y/2"), FC_OK);
    calculate(1.0, 2.0, 0.0);
    ASSERT_TRUE(plan()->runsMachineCode());
    ASSERT_EQ(FC_Compile(0, "\"a\" & x"), FC_OK);
    const NumericPlan* spare = tarvenix::engine->slots.at(0).sparePlan;
    ASSERT_NE(spare, nullptr);
    EXPECT_FALSE(spare->runsMachineCode());
    ASSERT_EQ(FC_Compile(0, "(x+1)*(x-1)/(x*x+1)"), FC_OK);
    EXPECT_EQ(calculate(3.0, 0.0, 0.0), 0.8);
    EXPECT_TRUE(plan()->runsMachineCode());
}

// The listing of a formula's machine code: one line for each part, each step's after its index
// and its kind; its bytes add up to the size it names, and the table of constants that the code
// carries holds the sign mask, 1.0 and the formula's constants, 16 bytes each.
struct Listing {
    std::string header;
    std::vector<std::string> kinds;  // by step
    std::vector<std::string> parts;  // every part's name, in order
    std::size_t bytes = 0;           // listed, over all parts
    std::string constants;           // the table's bytes, as listed
};

Listing readListing(const std::string& text) {
    Listing listing;
    std::istringstream lines(text);
    std::getline(lines, listing.header);
    for (std::string line; std::getline(lines, line);) {
        std::size_t colon = line.find(':');
        if (colon == std::string::npos) continue;
        std::string name = line.substr(0, colon);
        std::string hex = line.substr(colon + 1);
        listing.parts.push_back(name);
        listing.bytes += hex.size() / 3;
        if (name == "constants") listing.constants = hex;
        std::size_t space = name.find(' ');
        if (space != std::string::npos) listing.kinds.push_back(name.substr(space + 1));
    }
    return listing;
}

// The listed bytes of a real, twice, as an entry of the table holds it.
std::string entryOf(double value) {
    std::string hex;
    for (int half = 0; half < 2; ++half) {
        for (int k = 0; k < 8; ++k) {
            char byte[4];
            const unsigned bits = static_cast<unsigned>((bitsOf(value) >> (8 * k)) & 0xFF);
            std::snprintf(byte, sizeof byte, " %02x", bits);
            hex += byte;
        }
    }
    return hex;
}

TEST_F(MachineCodeTest, TheListingShowsEachStepsKindAndTheConstantsTheCodeCarries) {
    if (!tarvenix::kExecutableMemory) GTEST_SKIP() << "no executable memory on this system";
    struct Case {
        const char* formula;
        std::vector<std::string> kinds;
        std::vector<double> constants;  // beyond the sign mask and 1.0
    };
    const Case cases[] = {
        {"x*y+3*x-y/2", {"Multiply", "Multiply", "Scale", "SumMinusC", "EndOnLast"}, {3.0, 0.5}},
        {"if(x<y, 7)+1", {"Less", "IfFlagged", "PlusA", "EndOnLast"}, {}},
        {"sqrt(x*x+y*y)*2.5-z", {"Hypot", "MultiplyA", "AddPMA", "EndOnLast"}, {2.5}},
    };
    const std::string convention =
#if defined(_WIN64)
        "x86-64 Win64, ";
#else
        "x86-64 System V, ";
#endif
    NumericPlan::setCalculationsBeforeMachineCode(0);
    ASSERT_EQ(FC_Compile(0, "x*y+3*x-y/2"), FC_OK);
    calculate(1.0, 2.0, 3.0);
    EXPECT_EQ(plan()->machineCodeListing(), "") << "the steps run one by one";
    NumericPlan::setCalculationsBeforeMachineCode(1);
    for (const Case& c : cases) {
        ASSERT_EQ(FC_Compile(0, c.formula), FC_OK) << c.formula;
        calculate(0.5, 2.0, 3.0);
        ASSERT_TRUE(plan()->runsMachineCode()) << c.formula;
        const std::string text = plan()->machineCodeListing();
        Listing listing = readListing(text);
        EXPECT_EQ(listing.kinds, c.kinds) << text;
        EXPECT_EQ(listing.parts.front(), "prologue") << text;
        EXPECT_EQ(listing.parts.at(listing.parts.size() - 2), "epilogue") << text;
        EXPECT_EQ(listing.header, convention + std::to_string(listing.bytes) + " bytes") << text;
        const double signMask = std::bit_cast<double>(uint64_t{0x7fffffffffffffff});
        std::string table = entryOf(signMask) + entryOf(1.0);
        for (double constant : c.constants) table += entryOf(constant);
        EXPECT_EQ(listing.constants, table) << text;
    }
}

// Variables bound after the code was written, bound again elsewhere and set again read their
// places at every calculation, as on the road of the steps.
TEST(MachineCodeBindings, BoundPlacesAreReadAtEveryCalculation) {
    double results[2][4];
    for (int32_t count : {1, 0}) {
        NumericPlan::setCalculationsBeforeMachineCode(count);
        TVX_Engine* e = TVX_NewEngine();
        ASSERT_NE(e, nullptr);
        ASSERT_EQ(TVX_Compile(e, 0, "x*y+3*x-y/2+sqrt(x)"), TVX_OK);
        int32_t vx = TVX_GetVarID(e, 0, "x");
        int32_t vy = TVX_GetVarID(e, 0, "y");
        TVX_SetVarNumber(e, 0, vx, 1.0);
        TVX_SetVarNumber(e, 0, vy, 2.0);
        double* out = results[count];
        TVX_CalcNumber(e, 0, &out[0]);
        double x = 0.25, y = 4.0, other = 9.0;
        TVX_BindNumber(e, 0, vx, &x);
        TVX_BindNumber(e, 0, vy, &y);
        TVX_CalcNumber(e, 0, &out[1]);
        TVX_BindNumber(e, 0, vx, &other);
        x = 100.0;
        TVX_CalcNumber(e, 0, &out[2]);
        TVX_SetVarNumber(e, 0, vx, 16.0);
        y = -1.0;
        TVX_CalcNumber(e, 0, &out[3]);
        TVX_FreeEngine(e);
    }
    NumericPlan::setCalculationsBeforeMachineCode(kDefaultCalculations);
    const double expected[4] = {
        1.0 * 2.0 + 3.0 * 1.0 - 2.0 / 2 + 1.0, 0.25 * 4.0 + 3.0 * 0.25 - 4.0 / 2 + 0.5,
        9.0 * 4.0 + 3.0 * 9.0 - 4.0 / 2 + 3.0, 16.0 * -1.0 + 3.0 * 16.0 - -1.0 / 2 + 4.0};
    for (int k = 0; k < 4; ++k) {
        EXPECT_EQ(bitsOf(results[1][k]), bitsOf(expected[k])) << "machine code, calculation " << k;
        EXPECT_EQ(bitsOf(results[0][k]), bitsOf(expected[k])) << "steps, calculation " << k;
    }
}

// 140,000 slots, each calculated until it runs machine code before the next is, share a few
// regions: far below the system's limit of mappings (vm.max_map_count, 65,530 by default), also
// once every other slot is freed; no page is writable and executable; each slot's code takes its
// own bytes, not a page; and once every slot is freed nothing is left mapped.
TEST(MachineCodeSpace, ManySlotsShareTheRegionsOfTheirCode) {
    if (!tarvenix::kExecutableMemory) GTEST_SKIP() << "no executable memory on this system";
    constexpr int32_t kSlots = 140000;
    constexpr std::size_t kFarBelowTheLimit = 10000;
    NumericPlan::setCalculationsBeforeMachineCode(1);
    const std::size_t before = mappings().anonymousExecutable;
    TVX_Engine* e = TVX_NewEngine();
    ASSERT_NE(e, nullptr);
    auto expected = [](int32_t id) { return 3.0 * 4.0 + 3 * 3.0 - 4.0 / (id % 1000 + 2); };
    auto calculate = [&](int32_t id) {
        TVX_SetVarNumber(e, id, 0, 3.0);
        TVX_SetVarNumber(e, id, 1, 4.0);
        double result = 0.0;
        EXPECT_EQ(TVX_CalcNumber(e, id, &result), TVX_OK);
        return result;
    };
    for (int32_t id = 0; id < kSlots; ++id) {
        std::string formula = "x*y+3*x-y/" + std::to_string(id % 1000 + 2);
        ASSERT_EQ(TVX_Compile(e, id, formula.c_str()), TVX_OK) << formula;
        ASSERT_EQ(calculate(id), expected(id)) << id;
        ASSERT_TRUE(e->core.slots.at(id).plan->runsMachineCode()) << id;
    }
    EXPECT_LT(CodeSpace::shared().mappedBytes(), std::size_t{kSlots} * 1024)
        << "a few hundred bytes a slot";
    for (int32_t id = 1; id < kSlots; id += 2) TVX_FreeExpr(e, id);
    Mappings half = mappings();
    EXPECT_LT(half.count, kFarBelowTheLimit);
    EXPECT_GT(half.anonymousExecutable, 0u);
    EXPECT_EQ(half.writableAndExecutable, 0u);
    for (int32_t id = 0; id < kSlots; id += 2) ASSERT_EQ(calculate(id), expected(id)) << id;
    for (int32_t id = 0; id < kSlots; id += 2) TVX_FreeExpr(e, id);
    EXPECT_EQ(CodeSpace::shared().regionCount(), 0u);
    TVX_FreeEngine(e);
    NumericPlan::setCalculationsBeforeMachineCode(kDefaultCalculations);
    EXPECT_EQ(mappings().anonymousExecutable, before) << "nothing left mapped";
}

// The slots of one engine written in turn share pages: each code lies after the one before it,
// and the earlier ones, moved, still give their results; a slot of another engine takes pages
// of its own. Freed, compiled again and freed, nothing is left.
TEST(MachineCodeSpace, TheSlotsOfAnEngineShareTheirPages) {
    if (!tarvenix::kExecutableMemory) GTEST_SKIP() << "no executable memory on this system";
    NumericPlan::setCalculationsBeforeMachineCode(1);
    TVX_Engine* e = TVX_NewEngine();
    TVX_Engine* other = TVX_NewEngine();
    const char* const formulas[] = {"x*y+3*x-y/2", "(x+1)*(x-1)/(x*x+1)", "sqrt(x*x+y*y)*2.5-x",
                                    "sin(x)^2+cos(x)^2", "if(x<y, 7)+1"};
    auto calculate = [](TVX_Engine* engine, int32_t id) {
        TVX_SetVarNumber(engine, id, 0, 0.75);
        if (TVX_GetTableSize(engine, id) > 1) TVX_SetVarNumber(engine, id, 1, 2.0);
        double result = 0.0;
        EXPECT_EQ(TVX_CalcNumber(engine, id, &result), TVX_OK);
        return result;
    };
    std::vector<double> first;
    std::vector<uintptr_t> entries;
    for (int32_t id = 0; id < 5; ++id) {
        ASSERT_EQ(TVX_Compile(e, id, formulas[id]), TVX_OK);
        first.push_back(calculate(e, id));
        ASSERT_EQ(TVX_Compile(other, id, formulas[id]), TVX_OK);
        calculate(other, id);
    }
    for (int32_t id = 0; id < 5; ++id) {
        const NumericPlan* plan = e->core.slots.at(id).plan;
        ASSERT_TRUE(plan->runsMachineCode()) << formulas[id];
        EXPECT_EQ(bitsOf(calculate(e, id)), bitsOf(first[static_cast<std::size_t>(id)]))
            << formulas[id];
        entries.push_back(plan->machineCodeAddress());
    }
    for (std::size_t k = 1; k < entries.size(); ++k) {
        EXPECT_GT(entries[k], entries[k - 1]) << "after the code before it";
        EXPECT_LT(entries[k] - entries[0], 4096u) << "in the same page";
    }
    for (int32_t id = 0; id < 5; ++id) TVX_FreeExpr(e, id);
    TVX_FreeEngine(e);
    TVX_FreeEngine(other);
    NumericPlan::setCalculationsBeforeMachineCode(kDefaultCalculations);
    EXPECT_EQ(CodeSpace::shared().regionCount(), 0u);
}

// Pages the system counts for a space of a test, which refuses what the test asks: a region
// mapped, sealed or unmapped; and which pages were given back.
struct FakeSystem {
    static inline int mapsRefused = 0;    // the next maps that fail
    static inline int unmapsRefused = 0;  // the next unmaps that fail
    static inline int sealsRefused = 0;   // the next seals that fail
    static inline int mapped = 0;         // regions held
    static inline std::vector<std::byte*> discarded;
    static std::byte* map(std::size_t bytes) {
        if (mapsRefused > 0) {
            --mapsRefused;
            return nullptr;
        }
        ++mapped;
        return static_cast<std::byte*>(::operator new (bytes, std::align_val_t{4096}));
    }
    static bool seal(std::byte*, std::size_t) {
        if (sealsRefused > 0) {
            --sealsRefused;
            return false;
        }
        return true;
    }
    static bool discard(std::byte* at, std::size_t) {
        discarded.push_back(at);
        return true;
    }
    // Only a page given back, whose code has all gone, is made writable again.
    static bool reopen(std::byte* at, std::size_t) {
        EXPECT_FALSE(discarded.empty());
        if (!discarded.empty()) {
            EXPECT_EQ(discarded.back(), at) << "the page left last";
        }
        ++reopened;
        return true;
    }
    static inline int reopened = 0;
    static bool unmap(std::byte* at, std::size_t) {
        if (unmapsRefused > 0) {
            --unmapsRefused;
            return false;
        }
        --mapped;
        ::operator delete (at, std::align_val_t{4096});
        return true;
    }
};
const tarvenix::PageCalls kFakePages{&FakeSystem::map,    &FakeSystem::seal,  &FakeSystem::discard,
                                     &FakeSystem::reopen, &FakeSystem::unmap, 4096};

// Where a piece said it moved to.
void noteMove(const void* owner, std::byte* entry) {
    *static_cast<std::byte**>(const_cast<void*>(owner)) = entry;
}

// The code of one owner shares a page: each piece is written with a copy of the page before it
// into a page without code (a fresh one, then the one the tail left, given back first), and the
// pieces there move with their bytes; a piece that does not fit starts a page of its own; pieces
// without an owner take pages of their own. An empty region goes at once, a refused unmap keeps
// the region counted until a later release gives it back; without a region, or where the seal
// is refused, no code is written.
TEST(CodeSpaceTest, AnOwnersPiecesShareAPageWrittenOnlyWithoutCode) {
    CodeSpace space(kFakePages);
    tarvenix::CodeTail tail;
    std::vector<std::byte> code(100);
    std::byte* whereA = nullptr;
    std::byte* whereB = nullptr;
    MachineCode a(&noteMove, &whereA), b(&noteMove, &whereB), c(&noteMove, nullptr);
    code[0] = std::byte{1};
    ASSERT_TRUE(a.write(space, &tail, code.data(), code.size()));
    std::byte* firstPage = a.entry();
    code[0] = std::byte{2};
    ASSERT_TRUE(b.write(space, &tail, code.data(), code.size()));
    EXPECT_EQ(whereA, a.entry()) << "told where it moved";
    EXPECT_EQ(a.entry() - firstPage, 4096) << "into the next page";
    EXPECT_EQ(b.entry() - a.entry(), 112) << "the next piece at an alignment of 16";
    ASSERT_EQ(FakeSystem::discarded.size(), 1u);
    EXPECT_EQ(FakeSystem::discarded[0], firstPage) << "the old page's memory given back";
    EXPECT_EQ(FakeSystem::reopened, 0);
    code[0] = std::byte{3};
    ASSERT_TRUE(c.write(space, &tail, code.data(), code.size()));
    EXPECT_EQ(FakeSystem::reopened, 1);
    EXPECT_EQ(a.entry(), firstPage) << "back into the page the tail left";
    EXPECT_EQ(whereA, a.entry());
    EXPECT_EQ(whereB, b.entry());
    EXPECT_EQ(c.entry() - b.entry(), 112);
    EXPECT_EQ(a.entry()[0], std::byte{1});
    EXPECT_EQ(b.entry()[0], std::byte{2});
    EXPECT_EQ(c.entry()[0], std::byte{3});
    MachineCode alone(&noteMove, nullptr);
    ASSERT_TRUE(alone.write(space, nullptr, code.data(), code.size()));
    EXPECT_EQ(alone.entry() - firstPage, 2 * 4096) << "a page of its own, past the two";
    MachineCode d(&noteMove, nullptr);
    ASSERT_TRUE(d.write(space, &tail, std::vector<std::byte>(4000).data(), 4000));
    EXPECT_EQ(d.entry() - alone.entry(), 4096) << "too large for the room left";
    EXPECT_EQ(space.regionCount(), 1u);

    MachineCode large(&noteMove, nullptr);
    ASSERT_TRUE(large.write(space, &tail,
                            std::vector<std::byte>(CodeSpace::kSharedCodeBytes + 1).data(),
                            CodeSpace::kSharedCodeBytes + 1));
    EXPECT_EQ(space.regionCount(), 2u) << "large code has a region of its own";
    FakeSystem::unmapsRefused = 1;
    large.release();
    EXPECT_EQ(space.regionCount(), 2u) << "a refused unmap keeps the region counted";
    a.release();
    EXPECT_EQ(space.regionCount(), 1u) << "the next release gave it back";
    for (MachineCode* piece : {&b, &c, &alone, &d}) piece->release();
    EXPECT_EQ(space.regionCount(), 0u);
    EXPECT_EQ(FakeSystem::mapped, 0);

    FakeSystem::mapsRefused = 1;
    EXPECT_FALSE(a.write(space, &tail, code.data(), code.size()));
    EXPECT_EQ(a.entry(), nullptr);
    FakeSystem::sealsRefused = 1;
    EXPECT_FALSE(a.write(space, &tail, code.data(), code.size()));
    EXPECT_EQ(a.entry(), nullptr);
    EXPECT_EQ(space.regionCount(), 0u);
    EXPECT_EQ(FakeSystem::mapped, 0);
}

}  // namespace
