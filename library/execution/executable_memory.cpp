// Executable memory: anonymous mappings shared by the code of many plans, written and then sealed
// page by page, never writable and executable at once.
#include "execution/executable_memory.h"

#include <cstring>
#include <new>

#if TARVENIX_EXECUTABLE_MEMORY && defined(_WIN64)
#ifndef WIN32_LEAN_AND_MEAN
#define WIN32_LEAN_AND_MEAN
#endif
#ifndef NOMINMAX
#define NOMINMAX
#endif
#include <windows.h>
#elif TARVENIX_EXECUTABLE_MEMORY
#include <sys/mman.h>
#include <unistd.h>
#endif

namespace tarvenix {

namespace {

#if TARVENIX_EXECUTABLE_MEMORY && defined(_WIN64)

// Committed pages, readable and writable; sealed pages are executable and readable only, and the
// processor is told that the code there is new.
std::byte* mapPages(std::size_t bytes) {
    return static_cast<std::byte*>(
        VirtualAlloc(nullptr, bytes, MEM_RESERVE | MEM_COMMIT, PAGE_READWRITE));
}
bool sealPages(std::byte* at, std::size_t bytes) {
    DWORD before = 0;
    return VirtualProtect(at, bytes, PAGE_EXECUTE_READ, &before) != 0 &&
           FlushInstructionCache(GetCurrentProcess(), at, bytes) != 0;
}
bool discardPages(std::byte* at, std::size_t bytes) {
    return VirtualAlloc(at, bytes, MEM_RESET, PAGE_NOACCESS) != nullptr;
}
bool reopenPages(std::byte* at, std::size_t bytes) {
    DWORD before = 0;
    return VirtualProtect(at, bytes, PAGE_READWRITE, &before) != 0;
}
// A mapping goes whole: VirtualFree releases all that its VirtualAlloc reserved.
bool unmapPages(std::byte* at, std::size_t) {
    return VirtualFree(at, 0, MEM_RELEASE) != 0;
}
std::size_t systemPageBytes() {
    SYSTEM_INFO system;
    GetSystemInfo(&system);
    return system.dwPageSize;
}

#elif TARVENIX_EXECUTABLE_MEMORY

std::byte* mapPages(std::size_t bytes) {
    void* pages = mmap(nullptr, bytes, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
    return pages == MAP_FAILED ? nullptr : static_cast<std::byte*>(pages);
}
bool sealPages(std::byte* at, std::size_t bytes) {
    return mprotect(at, bytes, PROT_READ | PROT_EXEC) == 0;
}
bool discardPages(std::byte* at, std::size_t bytes) {
    return madvise(at, bytes, MADV_DONTNEED) == 0;
}
bool reopenPages(std::byte* at, std::size_t bytes) {
    return mprotect(at, bytes, PROT_READ | PROT_WRITE) == 0;
}
bool unmapPages(std::byte* at, std::size_t bytes) {
    return munmap(at, bytes) == 0;
}
std::size_t systemPageBytes() {
    return static_cast<std::size_t>(sysconf(_SC_PAGESIZE));
}

#else

std::byte* mapPages(std::size_t) {
    return nullptr;
}
bool sealPages(std::byte*, std::size_t) {
    return false;
}
bool discardPages(std::byte*, std::size_t) {
    return false;
}
bool reopenPages(std::byte*, std::size_t) {
    return false;
}
bool unmapPages(std::byte*, std::size_t) {
    return false;
}
std::size_t systemPageBytes() {
    return 4096;
}

#endif

std::size_t roundUp(std::size_t bytes, std::size_t unit) {
    return (bytes + unit - 1) / unit * unit;
}

}  // namespace

const PageCalls& systemPages() {
    static const PageCalls calls{&mapPages,    &sealPages,  &discardPages,
                                 &reopenPages, &unmapPages, systemPageBytes()};
    return calls;
}

CodeSpace& CodeSpace::shared() {
    // Never destroyed: a plan of the process-wide engine may give its code back after the
    // static destructors have run.
    alignas(CodeSpace) static std::byte storage[sizeof(CodeSpace)];
    static CodeSpace* const space = new (storage) CodeSpace(systemPages());
    return *space;
}

CodeSpace::~CodeSpace() {
    for (Region& region : regions_) calls_.unmap(region.base, region.bytes);
}

std::size_t CodeSpace::regionCount() const {
    std::lock_guard<std::mutex> lock(mutex_);
    return regions_.size();
}

std::size_t CodeSpace::mappedBytes() const {
    std::lock_guard<std::mutex> lock(mutex_);
    std::size_t total = 0;
    for (const Region& region : regions_) total += region.bytes;
    return total;
}

CodeSpace::Region* CodeSpace::newRegion(std::size_t bytes) {
    // The entry first, so that a mapping is never made that the list could not hold.
    try {
        regions_.emplace_back();
    } catch (const std::bad_alloc&) {
        return nullptr;
    }
    Region& region = regions_.back();
    region.base = calls_.map(bytes);
    if (region.base == nullptr) {
        regions_.pop_back();
        return nullptr;
    }
    region.bytes = bytes;
    region.self = std::prev(regions_.end());
    return &region;
}

bool CodeSpace::write(MachineCode& piece, CodeTail* tail, const void* code, std::size_t bytes) {
    std::lock_guard<std::mutex> lock(mutex_);
    if (unmapFailed_ > 0) unmapEmpty();
    try {
        if (tail != nullptr) tail->pieces_.reserve(tail->pieces_.size() + 1);
    } catch (const std::bad_alloc&) {
        return false;
    }
    if (tail != nullptr && tail->page_ != nullptr &&
        tail->used_ + roundUp(bytes, kAlignment) <= calls_.pageBytes) {
        return writeAfterTail(piece, *tail, code, bytes);
    }
    return writeAlone(piece, tail, code, bytes);
}

// The tail page copied whole into another page, the code after it, the page sealed, and the
// tail's pieces moved there; the old page keeps none, and is the spare from then on.
bool CodeSpace::writeAfterTail(MachineCode& piece, CodeTail& tail, const void* code,
                               std::size_t bytes) {
    const std::size_t page = calls_.pageBytes;
    Region* region = nullptr;
    std::byte* fresh = reuseSpare(tail, region);
    if (fresh == nullptr) {
        fresh = takePages(page, region);
        if (fresh == nullptr) return false;
        ++region->pieces;  // the new piece, or until the region goes when the seal fails
    }
    std::memcpy(fresh, tail.page_, tail.used_);
    std::memcpy(fresh + tail.used_, code, bytes);
    if (!calls_.seal(fresh, page)) {
        dropPiece(*region);
        return false;
    }
    std::byte* old = tail.page_;
    Region& oldRegion = *tail.pieces_.front()->region_;
    calls_.discard(old, page);
    ++oldRegion.pieces;  // held by the spare
    for (MachineCode* moving : tail.pieces_) {
        Region& from = *moving->region_;
        moving->at_ = fresh + (moving->at_ - old);
        moving->region_ = region;
        ++region->pieces;
        moving->moved_(moving->owner_, moving->at_);
        dropPiece(from);
    }
    tail.spare_ = old;
    tail.spareRegion_ = &oldRegion;
    piece.at_ = fresh + tail.used_;
    piece.region_ = region;
    piece.tail_ = &tail;
    tail.page_ = fresh;
    tail.used_ += roundUp(bytes, kAlignment);
    tail.pieces_.push_back(&piece);
    return true;
}

// The tail's spare page made writable, its hold on the region the new piece's; null where there
// is none or the system refuses.
std::byte* CodeSpace::reuseSpare(CodeTail& tail, Region*& region) {
    std::byte* spare = tail.spare_;
    if (spare == nullptr) return nullptr;
    region = static_cast<Region*>(tail.spareRegion_);
    tail.spare_ = nullptr;
    tail.spareRegion_ = nullptr;
    if (calls_.reopen(spare, calls_.pageBytes)) return spare;
    dropPiece(*region);
    return nullptr;
}

// The tail's spare page given up, with its hold on the region.
void CodeSpace::dropSpare(CodeTail& tail) {
    if (tail.spare_ == nullptr) return;
    tail.spare_ = nullptr;
    dropPiece(*static_cast<Region*>(tail.spareRegion_));
    tail.spareRegion_ = nullptr;
}

// The code at the start of pages of its own, which become the tail when it leaves room in its
// last one.
bool CodeSpace::writeAlone(MachineCode& piece, CodeTail* tail, const void* code,
                           std::size_t bytes) {
    const std::size_t page = calls_.pageBytes;
    const std::size_t pages = roundUp(bytes, page);
    Region* region = nullptr;
    std::byte* at = takePages(pages, region);
    if (at == nullptr) return false;
    ++region->pieces;  // the new piece, or until the region goes when the seal fails
    std::memcpy(at, code, bytes);
    if (!calls_.seal(at, pages)) {
        dropPiece(*region);
        return false;
    }
    piece.at_ = at;
    piece.region_ = region;
    const std::size_t used = roundUp(bytes, kAlignment);
    if (tail != nullptr && used < page) {
        for (MachineCode* left : tail->pieces_) left->tail_ = nullptr;
        tail->pieces_.clear();
        tail->pieces_.push_back(&piece);
        tail->page_ = at;
        tail->used_ = used;
        piece.tail_ = tail;
    }
    return true;
}

std::byte* CodeSpace::takePages(std::size_t bytes, Region*& region) {
    if (bytes > kSharedCodeBytes) {
        region = newRegion(bytes);
    } else if (open_ == nullptr || open_->used + bytes > open_->bytes) {
        region = newRegion(kRegionBytes);
        if (region != nullptr) open_ = region;
    } else {
        region = open_;
    }
    if (region == nullptr) return nullptr;
    std::byte* at = region->base + region->used;
    region->used += bytes;
    return at;
}

void CodeSpace::release(MachineCode& piece) {
    std::lock_guard<std::mutex> lock(mutex_);
    if (unmapFailed_ > 0) unmapEmpty();
    if (CodeTail* tail = piece.tail_) {
        std::erase(tail->pieces_, &piece);
        if (tail->pieces_.empty()) {
            tail->page_ = nullptr;
            tail->used_ = 0;
            dropSpare(*tail);
        }
    }
    dropPiece(*piece.region_);
}

void CodeSpace::dropPiece(Region& region) {
    if (--region.pieces > 0) return;
    if (&region == open_) open_ = nullptr;
    if (!unmap(region)) ++unmapFailed_;
}

bool CodeSpace::unmap(Region& region) {
    if (!calls_.unmap(region.base, region.bytes)) return false;
    regions_.erase(region.self);
    return true;
}

void CodeSpace::unmapEmpty() {
    std::size_t failed = 0;
    for (auto it = regions_.begin(); it != regions_.end();) {
        Region& region = *it++;
        if (region.pieces == 0 && &region != open_ && !unmap(region)) ++failed;
    }
    unmapFailed_ = failed;
}

bool MachineCode::write(CodeSpace& space, CodeTail* tail, const void* code, std::size_t bytes) {
    release();
    if (!space.write(*this, tail, code, bytes)) return false;
    space_ = &space;
    return true;
}

void MachineCode::release() {
    if (space_ == nullptr) return;
    space_->release(*this);
    space_ = nullptr;
    region_ = nullptr;
    tail_ = nullptr;
    at_ = nullptr;
}

}  // namespace tarvenix
