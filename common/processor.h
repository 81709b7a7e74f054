// What the processor the program runs on offers beyond the instructions
// every x86-64 has, asked once: the paths that need more are picked by it
// when the program runs.
#pragma once

#if defined(__x86_64__) && defined(__GNUC__)
// The 256-bit integer and double lanes of AVX2.
inline bool ProcessorHasAvx2() {
    static const bool has = [] {
        __builtin_cpu_init();
        return __builtin_cpu_supports("avx2") != 0;
    }();
    return has;
}

// The byte shuffle of SSSE3.
inline bool ProcessorHasSsse3() {
    static const bool has = [] {
        __builtin_cpu_init();
        return __builtin_cpu_supports("ssse3") != 0;
    }();
    return has;
}
#endif
