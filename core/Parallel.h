#pragma once

#include <algorithm>
#include <system_error>
#include <thread>
#include <vector>

// Threads that live for one call: the exports that use them run once per capture, so nothing is
// kept between calls. Every caller goes through runOnThreads() so that all of them survive a
// system that refuses to start another thread.
namespace Parallel {

inline int hardwareThreads() {
    return int(std::clamp(std::thread::hardware_concurrency(), 1u, 64u));
}

// Runs `work` on `threads` threads, the caller's included, and returns when all are done. If the
// system refuses more threads, the ones that did start share the work, so `work` must take its
// share from a common counter rather than assume how many run it. `work` must not throw.
template <class Work> void runOnThreads(int threads, Work &&work) {
    std::vector<std::thread> helpers;
    for (int i = 1; i < threads; ++i) {
        try {
            helpers.emplace_back(work);
        } catch (const std::system_error &) {
            break;
        }
    }
    work();
    for (std::thread &helper : helpers)
        helper.join();
}

} // namespace Parallel
