#include "Memory.h"

#include <cstdlib> // defines __GLIBC__ where it is glibc

#if defined(__GLIBC__)
#include <malloc.h>
#endif

namespace {

// glibc raises its threshold for mapping a block of its own to the size of
// each mapped block freed, up to 32 MiB: after one capture of a large screen
// every later buffer below that size came from the heap, and whether the
// heap shrank again depended on what was freed last. A fixed threshold keeps
// every large buffer in a mapping of its own.
[[maybe_unused]] constexpr int kMapOwnAbove = 256 * 1024;

} // namespace

namespace Memory {

void tuneAllocator() {
#if defined(__GLIBC__)
    mallopt(M_MMAP_THRESHOLD, kMapOwnAbove);
#endif
}

void releaseFreed() {
#if defined(__GLIBC__)
    malloc_trim(0);
#endif
}

} // namespace Memory
