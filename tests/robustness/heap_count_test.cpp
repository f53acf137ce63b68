// The heap count behind the formula fuzz target's growth bound: it must see what the process
// holds, large blocks mapped on their own included, natively, under a malloc that replaces
// glibc's (valgrind's, when this test runs under it), and on Windows.
#include <gtest/gtest.h>

#include <cstddef>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "fuzz_checks.h"

namespace {

using tarvenix_fuzz::heapBytes;

// Holds the blocks where the compiler cannot prove them unused.
std::vector<void*>* volatile kept = nullptr;

struct HeldBlocks {
    std::vector<void*> blocks;
    HeldBlocks(std::size_t count, std::size_t size) {
        kept = &blocks;
        for (std::size_t i = 0; i < count; ++i) {
            void* block = std::malloc(size);
            std::memset(block, 1, size);
            blocks.push_back(block);
        }
    }
    ~HeldBlocks() {
        for (void* block : blocks) std::free(block);
        kept = nullptr;
    }
};

struct Shape {
    const char* what;
    std::size_t count;
    std::size_t size;
};

TEST(HeapCount, SeesBlocksHeldAndFreed) {
    const Shape shapes[] = {
        {"one large block, mapped on its own", 1, 8u << 20},
        {"a few blocks above the mapping threshold", 4, 1u << 20},
        {"many small blocks in the arena", 4096, 1024},
    };
    for (const Shape& shape : shapes) {
        SCOPED_TRACE(shape.what);
        const std::size_t total = shape.count * shape.size;
        const std::size_t before = heapBytes();
        ASSERT_NE(before, 0u) << "the heap count tells nothing here";
        std::size_t held = 0;
        {
            HeldBlocks blocks(shape.count, shape.size);
            held = heapBytes();
        }
        const std::size_t after = heapBytes();
        EXPECT_GE(held, before + total);
        EXPECT_LT(after, held - total / 2) << "the freed blocks still count";
    }
}

}  // namespace
