#include "Memory.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <fstream>
#include <string>
#include <vector>

namespace {

#if defined(__SANITIZE_ADDRESS__) || !defined(__GLIBC__)
constexpr bool kOwnAllocator = false; // the sanitizer's allocator, or not glibc's
#else
constexpr bool kOwnAllocator = true;
#endif

constexpr long kMiB = 1024L * 1024;

// Resident anonymous memory of this process, in bytes.
long residentAnonymous() {
    std::ifstream status("/proc/self/status");
    std::string line;
    while (std::getline(status, line))
        if (line.rfind("RssAnon:", 0) == 0)
            return std::stol(line.substr(8)) * 1024;
    return -1;
}

void *touched(size_t bytes) {
    void *block = std::malloc(bytes);
    std::memset(block, 0x5a, bytes);
    // The pages must really be written, though nothing reads them back.
    asm volatile("" : : "r"(block) : "memory");
    return block;
}

// The small blocks a capture leaves freed between a few that live on: free()
// alone gives back only the top of the heap, so these pages stay.
TEST(Memory, FreedPagesBetweenLiveBlocksGoBack) {
    if (!kOwnAllocator)
        GTEST_SKIP() << "not glibc's allocator";
    constexpr size_t kBlock = 512;
    constexpr size_t kBlocks = 96 * kMiB / kBlock;
    std::vector<void *> blocks(kBlocks);
    for (void *&block : blocks)
        block = touched(kBlock);
    for (size_t i = 0; i < kBlocks; ++i) {
        if (i % 1024 != 0) {
            std::free(blocks[i]);
            blocks[i] = nullptr;
        }
    }
    const long before = residentAnonymous();
    Memory::releaseFreed();
    const long after = residentAnonymous();
    for (void *block : blocks)
        std::free(block);
    EXPECT_GT(before - after, 64 * kMiB) << before << " -> " << after;
}

// Once a large buffer has been freed, a smaller one made after it must still
// go back to the system when it is freed.
TEST(Memory, BigBuffersGoBackAsSoonAsTheyAreFreed) {
    if (!kOwnAllocator)
        GTEST_SKIP() << "not glibc's allocator";
    Memory::tuneAllocator();
    std::free(touched(24 * kMiB));
    void *smaller = touched(8 * kMiB);
    const long held = residentAnonymous();
    std::free(smaller);
    const long freed = residentAnonymous();
    EXPECT_GT(held - freed, 6 * kMiB) << held << " -> " << freed;
}

} // namespace
