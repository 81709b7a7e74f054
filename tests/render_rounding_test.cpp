// Rounding of reals to integers, as every screen value, texture column and
// fixed-point coordinate is made: the nearest integer with ties to even,
// saturating beyond the 32-bit range, 0 for not-a-number.
#include <cmath>
#include <cstdint>
#include <limits>
#include <random>

#include <gtest/gtest.h>

#include "common/numbers.h"

namespace {

// What the rounding must give: std::nearbyint (default rounding mode, ties
// to even), then held at the 32-bit limits.
int32_t Nearest(double value) {
    if (std::isnan(value)) return 0;
    const double r = std::nearbyint(value);
    if (r >= 2147483647.0) return INT32_MAX;
    if (r <= -2147483648.0) return INT32_MIN;
    return static_cast<int32_t>(r);
}

TEST(Rounding, TiesGoToTheEvenNeighbour) {
    struct Case {
        double value;
        int32_t expected;
    };
    const Case cases[] = {
        {0.5, 0},
        {1.5, 2},
        {2.5, 2},
        {-0.5, 0},
        {-1.5, -2},
        {-2.5, -2},
        {0.49999999999999994, 0},
        {174.5, 174},
        {175.5, 176},
        {-0.0, 0},
        {1e-300, 0},
        {2147483646.5, 2147483646},
        {-2147483647.5, INT32_MIN},
        {2147483646.6, INT32_MAX},
        {2147483647.0, INT32_MAX},
        {-2147483648.0, INT32_MIN},
        {1e20, INT32_MAX},
        {-1e20, INT32_MIN},
        {std::numeric_limits<double>::infinity(), INT32_MAX},
        {-std::numeric_limits<double>::infinity(), INT32_MIN},
        {std::numeric_limits<double>::quiet_NaN(), 0},
    };
    for (const Case& k : cases) EXPECT_EQ(RoundToInt32(k.value), k.expected) << k.value;
}

// Across the range and beyond it, at halves and next to them, the same as
// std::nearbyint.
TEST(Rounding, SameAsNearbyintEverywhere) {
    std::mt19937_64 random(3);
    for (int n = 0; n < 200000; ++n) {
        double value;
        switch (n % 4) {
        case 0:  // any magnitude up to 2^40
            value =
                std::ldexp(static_cast<double>(random() >> 11), -53) * std::ldexp(1.0, static_cast<int>(random() % 41));
            break;
        case 1:  // halves
            value = static_cast<double>(static_cast<int64_t>(random() % 8589934592ull) - 4294967296ll) + 0.5;
            break;
        case 2:  // one step beside a half
            value = std::nextafter(static_cast<double>(static_cast<int32_t>(random())) + 0.5,
                                   (random() & 1) ? 1e300 : -1e300);
            break;
        default:  // small, with fractions
            value = (static_cast<double>(random() % 2000001) - 1000000.0) / 1024.0;
            break;
        }
        if (random() & 1) value = -value;
        ASSERT_EQ(RoundToInt32(value), Nearest(value)) << std::hexfloat << value;
    }
}

}  // namespace
