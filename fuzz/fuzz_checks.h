// Shared by the fuzz targets: the failure report, the input reader and the engine-life leak check.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <string>

#include "tarvenix.h"
#if defined(TARVENIX_BUILDING)
#include "execution/numeric_plan.h"
#endif

#if defined(__SANITIZE_ADDRESS__)
#define TARVENIX_FUZZ_ASAN 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
#define TARVENIX_FUZZ_ASAN 1
#endif
#endif

#if defined(TARVENIX_FUZZ_ASAN)
// The sanitizer runtime's interface, declared here: GCC installs no header for it.
extern "C" std::size_t __sanitizer_get_current_allocated_bytes();
#elif defined(__GLIBC__) || defined(_WIN32)
#include <malloc.h>
#endif

namespace tarvenix_fuzz {

#if !defined(TARVENIX_FUZZ_ASAN) && defined(__GLIBC__)
// Bytes in use by a malloc that replaced glibc's, as valgrind's does: glibc's own counters
// (mallinfo2) then stay at zero, but the replacement answers the older mallinfo for its own
// heap. Its fields are ints; read as unsigned they cover 4 GiB, far past any growth bound.
inline std::size_t replacedMallocBytes() {
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wdeprecated-declarations"
    struct mallinfo info = mallinfo();
#pragma GCC diagnostic pop
    return static_cast<unsigned>(info.uordblks) + static_cast<unsigned>(info.hblkhd);
}
#endif

// Bytes the process holds on the heap now, or 0 where the platform does not tell.
inline std::size_t heapBytes() {
#if defined(TARVENIX_FUZZ_ASAN)
    return __sanitizer_get_current_allocated_bytes();
#elif defined(__GLIBC__)
    // Large blocks are mapped on their own and counted apart from the arena's.
    struct mallinfo2 info = mallinfo2();
    if (info.arena != 0 || info.hblkhd != 0) return info.uordblks + info.hblkhd;
    return replacedMallocBytes();
#elif defined(_WIN32)
    // The C runtime tells no total, but walks its heap: the blocks in use, large ones included.
    _HEAPINFO entry{};
    std::size_t used = 0;
    while (_heapwalk(&entry) == _HEAPOK) {
        if (entry._useflag == _USEDENTRY) used += entry._size;
    }
    return used;
#else
    return 0;
#endif
}

// A broken promise of the library: reported like a crash, so the fuzzer keeps the input.
[[noreturn]] inline void fail(const char* what, const std::string& detail = std::string()) {
    std::fprintf(stderr, "tarvenix fuzz check failed: %s %s\n", what, detail.c_str());
    std::fflush(stderr);
    std::abort();
}

inline void check(bool holds, const char* what, const std::string& detail = std::string()) {
    if (!holds) fail(what, detail);
}

// A text handed out must never be null and must be readable to its terminating zero; the read
// itself is what the address sanitizer watches.
inline std::string readText(const char* text, const char* what) {
    check(text != nullptr, what, "handed out a null text");
    return std::string(text, std::strlen(text));
}

struct Counts {
    int arrays = 0;
    int strings = 0;
    int data = 0;
    bool operator==(const Counts&) const = default;
};

inline Counts memoryCounts() {
    const char* report = nullptr;
    check(FC_GetMemoryReport(&report) == FC_OK, "FC_GetMemoryReport did not answer 0");
    Counts c;
    int read = std::sscanf(readText(report, "memory report").c_str(),
                           "Tarvenix memory report:\nAllocated DynArray: %d\nAllocated String: "
                           "%d\nAllocated Datum: %d\n",
                           &c.arrays, &c.strings, &c.data);
    check(read == 3, "memory report unreadable", report);
    return c;
}

inline std::string describe(const Counts& c) {
    return std::to_string(c.arrays) + " arrays, " + std::to_string(c.strings) + " strings, " +
           std::to_string(c.data) + " values";
}

// Ends every start still open, so that the next input begins without an engine.
inline void finishAll() {
    for (int guard = 0; FC_Finish() > 0; ++guard) check(guard < 1000000, "FC_Finish never ends");
}

// Runs one whole engine life and demands that the live counts come back to where they were.
// The first use of a type's shrink default creates a value that lives for the process, so a
// difference is only a leak when running the same input again shows it once more.
template <typename Run>
void checkEngineLife(Run&& run) {
    finishAll();
    for (int attempt = 0;; ++attempt) {
        Counts before = memoryCounts();
        run();
        finishAll();
        Counts after = memoryCounts();
        if (after == before) return;
        if (attempt == 1) fail("live counts grew", describe(before) + " -> " + describe(after));
    }
}

// Reads the fuzz input from the front; past the end every read gives zeros and empty texts.
class Reader {
  public:
    Reader(const uint8_t* data, std::size_t size) : data_(data), size_(size) {}

    bool done() const { return at_ >= size_; }
    uint8_t byte() { return at_ < size_ ? data_[at_++] : 0; }
    // Up to n bytes as a text; a zero byte ends the text early, as it would for the library.
    std::string text(std::size_t n) {
        std::string out;
        while (n-- > 0 && at_ < size_) out += static_cast<char>(data_[at_++]);
        return std::string(out.c_str());
    }
    int32_t int32() {
        uint32_t v = 0;
        for (int i = 0; i < 4; ++i) v = (v << 8) | byte();
        return static_cast<int32_t>(v);
    }
    double real() {
        uint64_t bits = 0;
        for (int i = 0; i < 8; ++i) bits = (bits << 8) | byte();
        double v;
        std::memcpy(&v, &bits, sizeof v);
        return v;
    }

  private:
    const uint8_t* data_;
    std::size_t size_;
    std::size_t at_ = 0;
};

// The pieces of an input split at zero bytes: "x+1\0i5\0s7" is three pieces.
inline std::string piece(const uint8_t* data, std::size_t size, std::size_t& at) {
    std::string out;
    while (at < size && data[at] != 0) out += static_cast<char>(data[at++]);
    if (at < size) ++at;
    return out;
}

// POSIX rules need no zone files: with daylight saving time, west of UTC, and UTC itself.
// Every other input runs the plans of several steps as machine code from their first
// calculation, the rest step by step, so that the checks of every target reach both roads. The
// replays of findings, built against the installed interface, keep the library's setting.
inline void alternateMachineCode() {
#if defined(TARVENIX_BUILDING)
    static uint64_t inputs = 0;
    tarvenix::NumericPlan::setCalculationsBeforeMachineCode(inputs++ % 2 == 0 ? 1 : 0);
#endif
}

inline const char* timeZone(unsigned which) {
    static const char* const zones[] = {"UTC0", "CET-1CEST,M3.5.0,M10.5.0/3",
                                        "EST5EDT,M3.2.0,M11.1.0"};
    return zones[which % 3];
}

// Sets TZ and makes the C runtime read it again.
inline void useTimeZone(const char* zone) {
#if defined(_WIN32)
    _putenv_s("TZ", zone);
    _tzset();
#else
    setenv("TZ", zone, 1);
    tzset();
#endif
}

}  // namespace tarvenix_fuzz
