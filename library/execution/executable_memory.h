// Executable memory: the machine code of many plans in shared regions, each page written while it
// cannot run and run once it can no longer be written.
#pragma once

#include <cstddef>
#include <cstdint>
#include <list>
#include <mutex>

namespace tarvenix {

// Whether this build can make executable memory at all: 64-bit x86 on Linux and the other
// systems with mmap and mprotect, and on 64-bit Windows with VirtualAlloc and VirtualProtect;
// elsewhere no region is ever mapped.
#if defined(__x86_64__) && defined(__unix__) && !defined(__CYGWIN__)
#define TARVENIX_EXECUTABLE_MEMORY 1
#elif defined(__x86_64__) && defined(_WIN64)
#define TARVENIX_EXECUTABLE_MEMORY 1
#else
#define TARVENIX_EXECUTABLE_MEMORY 0
#endif
inline constexpr bool kExecutableMemory = TARVENIX_EXECUTABLE_MEMORY != 0;

// What a code space asks of the system: whole mappings, writable and not executable when made;
// a range of whole pages of one sealed (executable, no longer writable); a mapping given back
// whole. Each is false (null) where the system refuses. systemPages() is this system's, a
// table whose every call refuses where there is no executable memory; a test gives a space
// calls of its own.
struct PageCalls {
    std::byte* (*map)(std::size_t bytes);
    bool (*seal)(std::byte* at, std::size_t bytes);
    bool (*unmap)(std::byte* at, std::size_t bytes);
    std::size_t pageBytes;
};
const PageCalls& systemPages();

// Regions of pages that hold the code of many plans, placed one after another at an alignment of
// 16 (the code's table of constants, after the code, is read by packed operations).
//
// Never writable and executable at once: a region is mapped writable; code is copied into it
// only past its sealed pages; a piece of code is made runnable by sealing every page from the
// region's first unsealed one to the page of its end, which seals the code placed beside it too
// (complete, as copies happen under the lock), and code placed later goes past those pages. A
// sealed page is never written again, and goes only with its whole region, when no code in it
// is left. So a plan places its code a while before it first runs it, and other plans place
// theirs beside it meanwhile; the plan that seals first seals them all.
//
// Every member takes the lock: plans of engines on different threads place, seal and release at
// the same time. A region whose unmap the system refuses stays in the list, empty, and every
// later place or release tries again.
class CodeSpace {
public:
    explicit CodeSpace(const PageCalls& calls = systemPages()) : calls_(calls) {}
    // Gives back every region left (only a test's space goes: the process's lives to the end).
    ~CodeSpace();
    CodeSpace(const CodeSpace&) = delete;
    CodeSpace& operator=(const CodeSpace&) = delete;

    // The space of every plan in the process.
    static CodeSpace& shared();

    // The regions mapped, and their bytes, code or not.
    std::size_t regionCount() const;
    std::size_t mappedBytes() const;

    // Code is placed into the open region while it has room. A region is this large, so that
    // thousands of plans share a few mappings (the system allows some 65,000 a process, for all
    // of the host's needs); code larger than a share of it gets a region of its own.
    static constexpr std::size_t kRegionBytes = std::size_t{1} << 20;
    static constexpr std::size_t kSharedCodeBytes = kRegionBytes / 8;
    static constexpr std::size_t kAlignment = 16;

private:
    friend class MachineCode;
    struct Region {
        std::byte* base = nullptr;
        std::size_t bytes = 0;
        std::size_t used = 0;      // the next code goes here
        std::size_t sealed = 0;    // the pages before this are executable
        std::size_t pieces = 0;    // the codes in it that have not gone
        std::list<Region>::iterator self;
    };
    Region* place(const void* code, std::size_t bytes, std::byte*& at);
    bool seal(Region& region, const std::byte* end);
    void release(Region& region);
    Region* newRegion(std::size_t bytes);
    bool unmap(Region& region);  // false, the region kept, where the system refuses
    void unmapEmpty();           // every region without code, after refused unmaps

    const PageCalls& calls_;
    mutable std::mutex mutex_;
    std::list<Region> regions_;
    Region* open_ = nullptr;      // where small code goes
    std::size_t unmapFailed_ = 0; // regions left empty because the system refused their unmap
};

// One piece of machine code in a code space: placed, then sealed, then run until it goes.
class MachineCode {
public:
    MachineCode() = default;
    ~MachineCode() { release(); }
    MachineCode(const MachineCode&) = delete;
    MachineCode& operator=(const MachineCode&) = delete;

    // Copies the bytes of position-independent code into the space; false, holding nothing,
    // where the space has no room and the system gives none.
    bool place(CodeSpace& space, const void* code, std::size_t bytes);
    // Makes the code runnable, sealing its pages if no other code has; false, holding nothing,
    // where the system refuses.
    bool seal();
    // Where the code starts once sealed, else null. Not const: a function pointer is made from
    // it, and the sealed pages can no longer be written anyway.
    std::byte* entry() const { return sealed_ ? at_ : nullptr; }
    bool placed() const { return region_ != nullptr; }
    // Gives its space back, sealed or not.
    void release();

private:
    CodeSpace* space_ = nullptr;
    CodeSpace::Region* region_ = nullptr;
    std::byte* at_ = nullptr;
    std::size_t bytes_ = 0;
    bool sealed_ = false;
};

}  // namespace tarvenix
