#pragma once

#include <time.h>

// Milliseconds on the monotonic clock: the same clock for the moment a
// command starts and the moment the server shows its effect, untouched by
// changes of the wall clock.
inline double monotonicMs() {
    timespec now{};
    clock_gettime(CLOCK_MONOTONIC, &now);
    return double(now.tv_sec) * 1000.0 + double(now.tv_nsec) / 1e6;
}

// Sleeps a fraction of a millisecond between two polls, so the probe
// leaves the shared cores to the program it measures.
inline void pause(double ms) {
    const auto ns = long(ms * 1e6);
    const timespec wait{ns / 1000000000L, ns % 1000000000L};
    nanosleep(&wait, nullptr);
}
