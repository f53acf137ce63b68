// Allocation counters: live arrays, text blocks and values for the memory report, and the bytes of
// the values' texts for a memory budget.
#pragma once

#include <cstdint>

// The counters are touched by every construction, so they must cost what a plain global does:
// the initial-exec model reaches them at a fixed offset from the thread pointer, without a call.
// The library is linked at load time, where that model always has room for three numbers.
#if defined(__ELF__) && (defined(__GNUC__) || defined(__clang__))
#define TARVENIX_FAST_TLS __attribute__((tls_model("initial-exec")))
#else
#define TARVENIX_FAST_TLS
#endif

namespace tarvenix {

// A set of live counts: of the process, or of one engine of the engine interface.
struct AllocationCounts {
    int32_t dynArrays = 0;
    int32_t strings = 0;
    int32_t datums = 0;
    // The bytes of the texts the values own, terminating zeros included.
    int64_t textBytes = 0;
    // The most bytes the values and their texts may take; 0 for no budget. Only an engine of the
    // engine interface has one, set by its host.
    int64_t budget = 0;
};

// The counts of everything made outside an engine of the engine interface: the process-wide
// engine, which the FC_ interface serves from one thread at a time (whichever thread that is),
// and the values made for the process. Only one thread at a time touches them: engines of the
// engine interface count in counts of their own.
extern AllocationCounts processCounts;

// Where the constructions and destructions of this thread count right now: processCounts, or
// while a call of the engine interface runs, that engine's counts, set by a CountsScope. So
// engines on different threads never touch the same counter, each engine's report shows what it
// holds, and the FC_ roads count as plainly as ever.
extern constinit thread_local AllocationCounts* liveCounts TARVENIX_FAST_TLS;

// The counts of owner, or of the process for null.
inline const AllocationCounts& currentCounts(const AllocationCounts* owner) {
    return owner != nullptr ? *owner : processCounts;
}

// Makes owner (null: the process) the one this thread counts for.
inline void countFor(AllocationCounts* owner) {
    liveCounts = owner != nullptr ? owner : &processCounts;
}

// While it lives, this thread counts into owner (null: the process); the counts in use before
// come back when it goes. Scopes nest, also for the same owner (an export opens one and so may
// the road it takes) and for owners in turn (a host function may use another engine).
class CountsScope {
  public:
    explicit CountsScope(AllocationCounts* owner) : previous_(liveCounts) { countFor(owner); }
    ~CountsScope() { liveCounts = previous_; }
    CountsScope(const CountsScope&) = delete;
    CountsScope& operator=(const CountsScope&) = delete;

  private:
    AllocationCounts* previous_;
};

}  // namespace tarvenix
