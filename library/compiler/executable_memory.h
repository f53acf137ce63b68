// Executable memory: pages that are written while they cannot run and run once they can no
// longer be written.
#pragma once

#include <cstddef>
#include <cstdint>

namespace tarvenix {

// Whether this build can make executable memory at all: 64-bit x86 on Linux and the other
// systems with mmap and mprotect; elsewhere every allocate gives nothing.
#if defined(__x86_64__) && defined(__unix__) && !defined(__CYGWIN__)
#define TARVENIX_EXECUTABLE_MEMORY 1
#else
#define TARVENIX_EXECUTABLE_MEMORY 0
#endif
inline constexpr bool kExecutableMemory = TARVENIX_EXECUTABLE_MEMORY != 0;

class ExecutableMemory {
public:
    // Writable pages of at least size bytes, or an empty block (data() null) where the system
    // gives none: a policy that forbids executable memory, or no memory.
    explicit ExecutableMemory(std::size_t size);
    ~ExecutableMemory();
    ExecutableMemory(const ExecutableMemory&) = delete;
    ExecutableMemory& operator=(const ExecutableMemory&) = delete;

    std::byte* data() const { return data_; }
    std::size_t size() const { return size_; }
    // Makes the pages executable and no longer writable; false, the block then unusable, where
    // the system refuses.
    bool seal();

private:
    std::byte* data_ = nullptr;
    std::size_t size_ = 0;
};

}  // namespace tarvenix
