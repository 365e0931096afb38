#include "Memory.h"

#include <cstdlib> // defines __GLIBC__ where it is glibc
#include <cstring>
#include <fstream>
#include <string>

#if defined(__GLIBC__)
#include <malloc.h>
#include <unistd.h>
#endif

namespace {

// glibc raises its threshold for mapping a block of its own to the size of
// each mapped block freed, up to 32 MiB: after one capture of a large screen
// every later buffer below that size came from the heap, and whether the
// heap shrank again depended on what was freed last. A fixed threshold keeps
// every large buffer in a mapping of its own.
[[maybe_unused]] constexpr int kMapOwnAbove = 256 * 1024;

// glibc reads its tunables once, at start, from this variable; the one below
// makes it advise huge pages for every block it maps (glibc 2.35 and later;
// older ones ignore it).
[[maybe_unused]] constexpr const char *kTunables = "GLIBC_TUNABLES";
[[maybe_unused]] constexpr const char *kHugeBlocks = "glibc.malloc.hugetlb=";

// The kernel hands out huge pages to memory that asks for them ("madvise")
// or to all of it ("always"), unless they are off ("never").
[[maybe_unused]] bool systemOffersHugePages() {
    std::ifstream file("/sys/kernel/mm/transparent_hugepage/enabled");
    std::string modes;
    std::getline(file, modes);
    return modes.find("[always]") != std::string::npos ||
           modes.find("[madvise]") != std::string::npos;
}

} // namespace

namespace Memory {

void preferHugePages(char **argv) {
#if defined(__GLIBC__) && !defined(__SANITIZE_ADDRESS__)
    const char *tunables = std::getenv(kTunables);
    // Set already, by the first start or by the user, whose choice stands.
    if (tunables && std::strstr(tunables, kHugeBlocks))
        return;
    if (!systemOffersHugePages())
        return;
    std::string wanted = std::string(kHugeBlocks) + "1";
    if (tunables && *tunables)
        wanted = std::string(tunables) + ":" + wanted;
    const std::string before = tunables ? tunables : "";
    if (setenv(kTunables, wanted.c_str(), 1) != 0)
        return;
    // By its own name, not /proc/self/exe: the process's name is taken from
    // the file started, and `pgrep stillmark` must still find it.
    char self[4096];
    const ssize_t length = readlink("/proc/self/exe", self, sizeof self - 1);
    if (length > 0) {
        self[length] = '\0';
        execv(self, argv);
    }
    // Still here: no /proc, or the file is gone. Go on as we are.
    if (tunables)
        setenv(kTunables, before.c_str(), 1);
    else
        unsetenv(kTunables);
#else
    (void)argv;
#endif
}

bool hugePages() {
#if defined(__GLIBC__) && !defined(__SANITIZE_ADDRESS__)
    const char *tunables = std::getenv(kTunables);
    const char *setting = tunables ? std::strstr(tunables, kHugeBlocks) : nullptr;
    return setting && setting[std::strlen(kHugeBlocks)] == '1' && systemOffersHugePages();
#else
    return false;
#endif
}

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
