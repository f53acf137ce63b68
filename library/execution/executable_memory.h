// Executable memory: the machine code of many plans in shared regions, each page written while it
// cannot run and run once it can no longer be written.
#pragma once

#include <cstddef>
#include <cstdint>
#include <list>
#include <memory>
#include <mutex>
#include <vector>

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
// a range of whole pages of one sealed (executable, no longer writable); a range of sealed pages
// that no code is in any more given back to the system, the pages staying mapped (false where
// the system keeps them, which costs memory only); such a range made writable again, not
// executable; a mapping given back whole. Each is false (null) where the system refuses.
// systemPages() is this system's, a table whose every call refuses where there is no executable
// memory; a test gives a space calls of its own.
struct PageCalls {
    std::byte* (*map)(std::size_t bytes);
    bool (*seal)(std::byte* at, std::size_t bytes);
    bool (*discard)(std::byte* at, std::size_t bytes);
    bool (*reopen)(std::byte* at, std::size_t bytes);
    bool (*unmap)(std::byte* at, std::size_t bytes);
    std::size_t pageBytes;
};
const PageCalls& systemPages();

class MachineCode;

// The code of one owner (an engine) in the last page it sealed that has room left, which its next
// code shares. An owner's plans never run while one of them writes its code: an owner is used by
// one thread at a time, and machine code calls nothing that writes code. So its pieces may move,
// which the code space does for the owner's pieces only.
class CodeTail {
  public:
    CodeTail() = default;
    CodeTail(const CodeTail&) = delete;
    CodeTail& operator=(const CodeTail&) = delete;

    // What the writer of the owner's machine code keeps from one piece to the next (its
    // assembler and buffers), made by the writer for its first piece; null until then.
    struct Writer {
        virtual ~Writer() = default;
    };
    std::unique_ptr<Writer> writer;

  private:
    friend class CodeSpace;
    std::byte* page_ = nullptr;
    std::size_t used_ = 0;              // bytes of the page written, from its start
    std::vector<MachineCode*> pieces_;  // the live ones in the page
    // The page the tail left last, which no code is in, for the next one; it holds its region
    // while the tail has pieces.
    std::byte* spare_ = nullptr;
    void* spareRegion_ = nullptr;
};

// Regions of pages that hold the machine code of the plans of every engine, each piece at an
// alignment of 16 (the code's table of constants, after the code, is read by packed operations).
//
// Never writable and executable at once: a region is mapped writable; code is written only into
// pages that hold no code: taken from its part never sealed, or left by every piece that was in
// them (below); they are sealed at once, before any of their code can run, and a page with code in
// it is never written. A region goes when no code in it is left. So that pieces do not take a
// page each, an owner's next code that fits into the room left in its tail page is written into
// another page together with a copy of the tail page (the code is position-independent), that
// page is sealed, the tail's pieces move there (each told its new entry), and the old page, its
// contents given back to the system, is the one the next such code is written into, made
// writable again while no code is in it.
//
// Every member takes the lock: plans of engines on different threads write and release code at
// the same time. A region whose unmap the system refuses stays in the list, empty, and every
// later write or release tries again.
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

    // Pages are taken from the open region while it has room. A region is this large, so that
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
        std::size_t used = 0;    // the pages before this are taken
        std::size_t pieces = 0;  // the codes in it that have not gone
        std::list<Region>::iterator self;
    };
    bool write(MachineCode& piece, CodeTail* tail, const void* code, std::size_t bytes);
    bool writeAfterTail(MachineCode& piece, CodeTail& tail, const void* code, std::size_t bytes);
    bool writeAlone(MachineCode& piece, CodeTail* tail, const void* code, std::size_t bytes);
    void release(MachineCode& piece);
    std::byte* takePages(std::size_t bytes, Region*& region);
    std::byte* reuseSpare(CodeTail& tail, Region*& region);
    void dropSpare(CodeTail& tail);
    Region* newRegion(std::size_t bytes);
    void dropPiece(Region& region);  // and the region with its last piece
    bool unmap(Region& region);      // false, the region kept, where the system refuses
    void unmapEmpty();               // every region without code, after refused unmaps

    const PageCalls& calls_;
    mutable std::mutex mutex_;
    std::list<Region> regions_;
    Region* open_ = nullptr;       // where pages are taken
    std::size_t unmapFailed_ = 0;  // regions left empty because the system refused their unmap
};

// One piece of machine code in a code space, sealed and runnable from its writing until it goes;
// it may move while its owner writes other code, and then calls moved with its new entry.
class MachineCode {
  public:
    using Moved = void (*)(const void* owner, std::byte* entry);
    MachineCode(Moved moved, const void* owner) : moved_(moved), owner_(owner) {}
    ~MachineCode() { release(); }
    MachineCode(const MachineCode&) = delete;
    MachineCode& operator=(const MachineCode&) = delete;

    // Copies the bytes of position-independent code into the space, beside the other code of
    // tail's owner (null: an owner of its own), and seals it; false, holding nothing, where the
    // space has no room and the system gives none, or refuses to seal.
    bool write(CodeSpace& space, CodeTail* tail, const void* code, std::size_t bytes);
    // Where the code starts, else null. Not const: a function pointer is made from it, and the
    // sealed pages can no longer be written anyway.
    std::byte* entry() const { return at_; }
    // Gives its space back.
    void release();

  private:
    friend class CodeSpace;
    Moved moved_;
    const void* owner_;
    CodeSpace* space_ = nullptr;
    CodeSpace::Region* region_ = nullptr;
    CodeTail* tail_ = nullptr;  // where it is one of the pieces
    std::byte* at_ = nullptr;
};

}  // namespace tarvenix
