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
// A mapping goes whole: VirtualFree releases all that its VirtualAlloc reserved.
bool unmapPages(std::byte* at, std::size_t) { return VirtualFree(at, 0, MEM_RELEASE) != 0; }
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
bool unmapPages(std::byte* at, std::size_t bytes) { return munmap(at, bytes) == 0; }
std::size_t systemPageBytes() { return static_cast<std::size_t>(sysconf(_SC_PAGESIZE)); }

#else

std::byte* mapPages(std::size_t) { return nullptr; }
bool sealPages(std::byte*, std::size_t) { return false; }
bool unmapPages(std::byte*, std::size_t) { return false; }
std::size_t systemPageBytes() { return 4096; }

#endif

std::size_t roundUp(std::size_t bytes, std::size_t unit) { return (bytes + unit - 1) / unit * unit; }

}  // namespace

const PageCalls& systemPages() {
    static const PageCalls calls{&mapPages, &sealPages, &unmapPages, systemPageBytes()};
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

CodeSpace::Region* CodeSpace::place(const void* code, std::size_t bytes, std::byte*& at) {
    std::lock_guard<std::mutex> lock(mutex_);
    if (unmapFailed_ > 0) unmapEmpty();
    const std::size_t needed = roundUp(bytes, kAlignment);
    Region* region = open_;
    if (needed > kSharedCodeBytes) {
        region = newRegion(roundUp(needed, calls_.pageBytes));
    } else if (region == nullptr || region->used + needed > region->bytes) {
        region = newRegion(kRegionBytes);
        if (region != nullptr) open_ = region;
    }
    if (region == nullptr) return nullptr;
    at = region->base + region->used;
    std::memcpy(at, code, bytes);
    region->used += needed;
    ++region->pieces;
    return region;
}

bool CodeSpace::seal(Region& region, const std::byte* end) {
    std::lock_guard<std::mutex> lock(mutex_);
    const std::size_t upTo = roundUp(static_cast<std::size_t>(end - region.base), calls_.pageBytes);
    if (upTo <= region.sealed) return true;
    if (!calls_.seal(region.base + region.sealed, upTo - region.sealed)) return false;
    region.sealed = upTo;
    if (region.used < upTo) region.used = upTo;
    return true;
}

void CodeSpace::release(Region& region) {
    std::lock_guard<std::mutex> lock(mutex_);
    if (unmapFailed_ > 0) unmapEmpty();
    if (--region.pieces == 0) {
        if (&region == open_) open_ = nullptr;
        if (!unmap(region)) ++unmapFailed_;
    }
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

bool MachineCode::place(CodeSpace& space, const void* code, std::size_t bytes) {
    release();
    std::byte* at = nullptr;
    CodeSpace::Region* region = space.place(code, bytes, at);
    if (region == nullptr) return false;
    space_ = &space;
    region_ = region;
    at_ = at;
    bytes_ = bytes;
    return true;
}

bool MachineCode::seal() {
    if (region_ == nullptr) return false;
    if (!sealed_ && !space_->seal(*region_, at_ + bytes_)) {
        release();
        return false;
    }
    sealed_ = true;
    return true;
}

void MachineCode::release() {
    if (region_ == nullptr) return;
    space_->release(*region_);
    space_ = nullptr;
    region_ = nullptr;
    at_ = nullptr;
    bytes_ = 0;
    sealed_ = false;
}

}  // namespace tarvenix
