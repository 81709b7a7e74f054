// The byte fill on every vector target: exactly the bytes of the run take
// the value, from any start within a cache line and for any length (none,
// shorter than a vector, a few vectors and a ragged end, half a picture),
// and no byte on either side of it changes.
#include <gtest/gtest.h>

#include <cstring>

#include "render/kernels/fill_kernels.h"
#include "tests/each_target.h"

namespace {

constexpr std::size_t Margin = 256;
constexpr std::size_t Longest = 32000;

struct Bytes {
    alignas(64) uint8_t at[Longest + 2 * Margin + 64];
};

TEST(FillBytesTest, FillsExactlyTheRunOnEveryTarget) {
    const std::size_t lengths[] = {0,  1,  7,   15,  16,  17,  31,  32,   33,    63,
                                   64, 65, 127, 128, 129, 255, 256, 1000, 32000, Longest - 1};
    static Bytes got, expected;
    for (std::size_t i = 0; i < sizeof expected.at; ++i) expected.at[i] = static_cast<uint8_t>(i * 7 + 1);
    ForEachVectorTarget([&](const VectorTarget&) {
        for (const std::size_t length : lengths) {
            for (std::size_t start = Margin; start < Margin + 64; ++start) {
                SCOPED_TRACE(testing::Message() << "length " << length << ", start " << start % 64);
                std::memcpy(got.at, expected.at, sizeof got.at);
                FillBytes(got.at + start, 0x35, length);
                std::memset(expected.at + start, 0x35, length);
                const bool same = std::memcmp(got.at, expected.at, sizeof got.at) == 0;
                for (std::size_t i = start; i < start + length; ++i) expected.at[i] = static_cast<uint8_t>(i * 7 + 1);
                ASSERT_TRUE(same);
            }
        }
    });
}

}  // namespace
