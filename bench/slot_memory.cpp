// Slot memory benchmarks: many slots of one formula compiled in an engine of their own and each
// calculated until its plan runs as machine code, against as many ExprTk expressions over one
// symbol table; the growth of the heap (glibc's mallinfo2) and of the resident executable pages
// (/proc/self/smaps), divided by the slots.
#include "slot_memory.h"

#include <benchmark/benchmark.h>

#include <cstdint>
#include <cstdio>
#include <map>
#include <string>
#include <vector>

#if defined(__GLIBC__)
#include <malloc.h>
#endif

#include "exprtk_peer.h"
#include "harness.h"
#include "tarvenix_engine.h"

namespace bench {

namespace {

// Enough slots that the engine's own tables and the last partly filled pages weigh little per
// slot, few enough that the group takes a second or two.
constexpr int kSlots = 10000;
// Calculations of each slot: past the count at which a plan of several steps is written out as
// machine code (1000 by default).
constexpr int kHotCalculations = 1024;

// x+1, a formula of ten terms and the harness's formula of 47 operations.
struct MemoryCase {
    const char* label;
    const char* formula;
};
const MemoryCase kCases[] = {
    {"plus1", "x+1"},
    {"ten", "x*y+3*x-y/2+x*x-2*y+x/3+y*y/4-5*x*y+6-x/y"},
    {"long47",
     "sqrt(x*x+y*y)*sin(x)+cos(y)/(1+x*x)-exp(-x/4)*abs(x-y)+max(x,y)*min(x,2*y)-log(1+x*y)"
     "+tg(x/3)^2+(x+1)*(y-1)/(x*y+2)-3*x^2+y^3/7+if(x<y, x, y)"},
};
// ExprTk's spelling of the same formulas.
const char* exprtkText(const MemoryCase& c) {
    static const std::map<std::string, std::string> spelled = {
        {"long47",
         "sqrt(x*x+y*y)*sin(x)+cos(y)/(1+x*x)-exp(-x/4)*abs(x-y)+max(x,y)*min(x,2*y)-log(1+x*y)"
         "+tan(x/3)^2+(x+1)*(y-1)/(x*y+2)-3*x^2+y^3/7+if(x<y, x, y)"}};
    auto found = spelled.find(c.label);
    return found != spelled.end() ? found->second.c_str() : c.formula;
}

std::map<std::string, SlotBytes>& measured() {
    static std::map<std::string, SlotBytes> kept;
    return kept;
}

// Bytes of the heap in use, their headers included; -1 without glibc.
double heapBytes() {
#if defined(__GLIBC__)
    struct mallinfo2 info = mallinfo2();
    return static_cast<double>(info.uordblks + info.hblkhd);
#else
    return -1.0;
#endif
}

// Resident bytes of the anonymous executable mappings, where machine code lives; 0 where the
// system does not tell.
double executableBytes() {
    std::FILE* smaps = std::fopen("/proc/self/smaps", "r");
    if (smaps == nullptr) return 0.0;
    char line[512];
    bool executable = false;
    double total = 0.0;
    while (std::fgets(line, sizeof line, smaps) != nullptr) {
        unsigned long long low = 0, high = 0, kb = 0;
        char perms[8] = {};
        char path[256] = {};
        if (std::sscanf(line, "%llx-%llx %7s %*s %*s %*s %255s", &low, &high, perms, path) >= 3) {
            executable = perms[2] == 'x' && path[0] == '\0';
        } else if (executable && std::sscanf(line, "Rss: %llu kB", &kb) == 1) {
            total += static_cast<double>(kb) * 1024.0;
        }
    }
    std::fclose(smaps);
    return total;
}

void note(benchmark::State& state, const std::string& key, double heap, double code) {
    measured()[key] = SlotBytes{heap / kSlots, code / kSlots};
    state.counters["heap_per_slot"] = heap / kSlots;
    state.counters["code_per_slot"] = code / kSlots;
}

// Every slot compiled, its inputs set and calculated kHotCalculations times.
void tarvenixSlots(benchmark::State& state, const MemoryCase* c) {
    for (auto _ : state) {
        TVX_Engine* e = TVX_NewEngine();
        double heap = heapBytes();
        double code = executableBytes();
        double total = 0.0;
        for (int32_t id = 0; id < kSlots; ++id) {
            if (TVX_Compile(e, id, c->formula) != 0) {
                state.SkipWithError("the formula did not compile");
                break;
            }
            int32_t x = TVX_GetVarID(e, id, "x");
            int32_t y = TVX_GetVarID(e, id, "y");
            for (int i = 0; i < kHotCalculations; ++i) {
                TVX_SetVarNumber(e, id, x, 0.5 + i * 0.001);
                if (y >= 0) TVX_SetVarNumber(e, id, y, 2.0 + i * 0.0005);
                double result = 0.0;
                TVX_CalcNumber(e, id, &result);
                total += result;
            }
        }
        benchmark::DoNotOptimize(total);
        note(state, std::string("memory/") + c->label + "/tarvenix", heapBytes() - heap,
             executableBytes() - code);
        TVX_FreeEngine(e);
    }
}

void exprtkSlots(benchmark::State& state, const MemoryCase* c) {
    if (!exprtkBuilt()) {
        state.SkipWithError("built without ExprTk");
        return;
    }
    for (auto _ : state) {
        double heap = heapBytes();
        ExprtkMany held(exprtkText(*c), kSlots);
        if (!held.ok()) {
            state.SkipWithError("ExprTk did not compile the formula");
            break;
        }
        note(state, std::string("memory/") + c->label + "/exprtk", heapBytes() - heap, 0.0);
    }
}

}  // namespace

void registerSlotMemoryBenchmarks() {
    for (const MemoryCase& c : kCases) {
        benchmark::RegisterBenchmark((std::string("memory/") + c.label + "/tarvenix").c_str(),
                                     tarvenixSlots, &c)
            ->Iterations(1)
            ->Unit(benchmark::kMillisecond);
        benchmark::RegisterBenchmark((std::string("memory/") + c.label + "/exprtk").c_str(),
                                     exprtkSlots, &c)
            ->Iterations(1)
            ->Unit(benchmark::kMillisecond);
    }
}

std::vector<std::string> slotMemoryLabels() {
    std::vector<std::string> labels;
    for (const MemoryCase& c : kCases) labels.emplace_back(c.label);
    return labels;
}

SlotBytes slotBytes(const std::string& label, const std::string& engine) {
    auto found = measured().find("memory/" + label + "/" + engine);
    return found != measured().end() ? found->second : SlotBytes{};
}

}  // namespace bench
