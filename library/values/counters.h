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

// The counts of one owner: an engine, or the process-wide engine with everything else.
struct AllocationCounts {
    int32_t dynArrays = 0;
    int32_t strings = 0;
    int32_t datums = 0;
};

// The counts the constructions and destructions of this thread go to. An engine's export swaps
// its owner's counts in for its run (CountsScope), so that engines on different threads never
// touch the same counter and each engine's report shows what it holds.
extern constinit thread_local int32_t liveDynArrayCount TARVENIX_FAST_TLS;
extern constinit thread_local int32_t liveStringCount TARVENIX_FAST_TLS;
extern constinit thread_local int32_t liveDatumCount TARVENIX_FAST_TLS;

// While it lives, this thread counts into owner; the counts the thread had before come back
// when it goes. Scopes nest (a host function may use another engine).
class CountsScope {
public:
    explicit CountsScope(AllocationCounts& owner)
        : owner_(owner), saved_{liveDynArrayCount, liveStringCount, liveDatumCount} {
        liveDynArrayCount = owner.dynArrays;
        liveStringCount = owner.strings;
        liveDatumCount = owner.datums;
    }
    ~CountsScope() {
        owner_ = {liveDynArrayCount, liveStringCount, liveDatumCount};
        liveDynArrayCount = saved_.dynArrays;
        liveStringCount = saved_.strings;
        liveDatumCount = saved_.datums;
    }
    CountsScope(const CountsScope&) = delete;
    CountsScope& operator=(const CountsScope&) = delete;

private:
    AllocationCounts& owner_;
    AllocationCounts saved_;
};

}  // namespace tarvenix
