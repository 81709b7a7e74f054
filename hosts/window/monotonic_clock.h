// The monotonic clock the window host paces the program's clock to, shared
// by the program's thread and the sound device's.
#pragma once
#include <time.h>

#include <atomic>
#include <cstdint>

inline uint64_t MonotonicNs() {
    timespec now;
    clock_gettime(CLOCK_MONOTONIC, &now);
    return static_cast<uint64_t>(now.tv_sec) * 1000000000ull + static_cast<uint64_t>(now.tv_nsec);
}

// Program time now by real time, program time 0 being originNs on the
// monotonic clock.
inline uint64_t RealProgramUs(const std::atomic<uint64_t>& originNs) {
    uint64_t now = MonotonicNs();
    uint64_t origin = originNs.load(std::memory_order_relaxed);
    return now > origin ? (now - origin) / 1000 : 0;
}
