// Allocation counters: live arrays, text blocks and values, read only by the memory report.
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

// The counts of one engine of the engine interface.
struct AllocationCounts {
    int32_t dynArrays = 0;
    int32_t strings = 0;
    int32_t datums = 0;
};

// The counts the constructions and destructions of this thread go to: the thread's own, which
// hold the process-wide engine and everything made outside an engine of the engine interface,
// or while a call of the engine interface runs, that engine's, swapped in by a CountsScope. So
// engines on different threads never touch the same counter, each engine's report shows what it
// holds, and the FC_ roads count as plainly as ever.
extern constinit thread_local int32_t liveDynArrayCount TARVENIX_FAST_TLS;
extern constinit thread_local int32_t liveStringCount TARVENIX_FAST_TLS;
extern constinit thread_local int32_t liveDatumCount TARVENIX_FAST_TLS;

// The owner whose counts the live counters hold right now; null for the thread itself.
extern constinit thread_local AllocationCounts* countingOwner TARVENIX_FAST_TLS;

// The thread's own counts while an owner counts.
extern constinit thread_local AllocationCounts threadCounts TARVENIX_FAST_TLS;

// The counts of owner (null: the thread) as they are right now: the live counters while it
// counts.
inline AllocationCounts currentCounts(const AllocationCounts* owner) {
    if (countingOwner != owner) return owner != nullptr ? *owner : threadCounts;
    return {liveDynArrayCount, liveStringCount, liveDatumCount};
}

// Makes owner (null: the thread itself) the counting one: the live counters go to the owner they
// belong to, and the new owner's come in.
inline void countFor(AllocationCounts* owner) {
    AllocationCounts& from = countingOwner != nullptr ? *countingOwner : threadCounts;
    from = {liveDynArrayCount, liveStringCount, liveDatumCount};
    const AllocationCounts& to = owner != nullptr ? *owner : threadCounts;
    liveDynArrayCount = to.dynArrays;
    liveStringCount = to.strings;
    liveDatumCount = to.datums;
    countingOwner = owner;
}

// While it lives, this thread counts into owner (null: the thread itself); the owner counting
// before comes back when it goes. Scopes nest, also for the same owner (an export opens one and so may the road it takes)
// and for owners in turn (a host function may use another engine): a switch stores the live
// counters into the owner they belong to and loads the other's.
class CountsScope {
public:
    explicit CountsScope(AllocationCounts* owner) : owner_(owner), previous_(countingOwner) {
        if (previous_ != owner_) countFor(owner_);
    }
    ~CountsScope() {
        if (previous_ != owner_) countFor(previous_);
    }
    CountsScope(const CountsScope&) = delete;
    CountsScope& operator=(const CountsScope&) = delete;

private:
    AllocationCounts* owner_;
    AllocationCounts* previous_;
};

}  // namespace tarvenix
