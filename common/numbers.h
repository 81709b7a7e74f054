// Number conventions shared by the program: reals are stored as 32-bit
// floats and evaluated in double; a real becomes an integer by rounding to
// the nearest, ties to even, as a 32-bit value that saturates at its limits.
#pragma once
#include <cmath>
#include <cstdint>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

// Nearest integer, ties to even; NaN gives 0; beyond int32 saturates.
inline int32_t RoundToInt32(double value) {
    if (!(value == value)) return 0;
    if (value >= 2147483647.0) return INT32_MAX;
    if (value <= -2147483648.0) return INT32_MIN;
    // Within these bounds, adding 1.5 x 2^52 rounds to the nearest integer
    // with ties to even (the sum's last bit is worth 1) and taking it away
    // again is exact: the same as std::nearbyint, without a library call.
    constexpr double Shifter = 6755399441055744.0;
    return static_cast<int32_t>((value + Shifter) - Shifter);
}

#if defined(__SSE2__)
// RoundToInt32 of both lanes held to low .. high (whole numbers, low <= 0
// <= high), as doubles, without a branch: NaN gives 0, and holding before
// the rounding gives what holding after it gives, as whole numbers round
// to themselves.
inline __m128d HeldRound2(__m128d value, double low, double high) {
    const __m128d shifter = _mm_set1_pd(6755399441055744.0);
    value = _mm_and_pd(value, _mm_cmpord_pd(value, value));
    value = _mm_min_pd(_mm_max_pd(value, _mm_set1_pd(low)), _mm_set1_pd(high));
    return _mm_sub_pd(_mm_add_pd(value, shifter), shifter);
}
#endif

// The low 16 bits of a 32-bit value, as a signed 16-bit field receives them.
inline int16_t Low16(int32_t value) {
    return static_cast<int16_t>(static_cast<uint16_t>(static_cast<uint32_t>(value) & 0xFFFFu));
}

// A 32-bit value brought into a 16-bit field by saturation.
inline int16_t Saturate16(int32_t value) {
    if (value > INT16_MAX) return INT16_MAX;
    if (value < INT16_MIN) return INT16_MIN;
    return static_cast<int16_t>(value);
}

// Rounds a double to the 32-bit float it is stored as.
inline float Store(double value) { return static_cast<float>(value); }

// True when value lies between the bounds, both included, in either order.
inline bool Between(float value, float boundA, float boundB) {
    return (value >= boundA && value <= boundB) || (value <= boundA && value >= boundB);
}
