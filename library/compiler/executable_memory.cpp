// Executable memory: anonymous mappings, written and then sealed, never writable and executable
// at once.
#include "compiler/executable_memory.h"

#if TARVENIX_EXECUTABLE_MEMORY
#include <sys/mman.h>
#include <unistd.h>
#endif

namespace tarvenix {

#if TARVENIX_EXECUTABLE_MEMORY

ExecutableMemory::ExecutableMemory(std::size_t size) {
    const std::size_t page = static_cast<std::size_t>(sysconf(_SC_PAGESIZE));
    // With 4096-byte pages, 5000 becomes 8192; 0 stays 0, which mmap refuses, leaving the block
    // empty.
    const std::size_t rounded = (size + page - 1) / page * page;
    void* pages = mmap(nullptr, rounded, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
    // MAP_FAILED is not null, so data_ must keep its own null, which the destructor and seal()
    // test.
    if (pages == MAP_FAILED) return;
    data_ = static_cast<std::byte*>(pages);
    size_ = rounded;
}

ExecutableMemory::~ExecutableMemory() {
    if (data_ != nullptr) munmap(data_, size_);
}

bool ExecutableMemory::seal() {
    // Omitting PROT_WRITE ends writing in the same call, so the code must be copied in first.
    return data_ != nullptr && mprotect(data_, size_, PROT_READ | PROT_EXEC) == 0;
}

#else

// data_ stays null, so there is nothing to unmap.
ExecutableMemory::ExecutableMemory(std::size_t) {}
ExecutableMemory::~ExecutableMemory() = default;
bool ExecutableMemory::seal() { return false; }

#endif

}  // namespace tarvenix
