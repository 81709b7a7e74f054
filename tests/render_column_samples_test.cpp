// The column pass's sampling of neighbouring blocks in pairs, against the
// plain column-by-column form: short columns whose rows start and end
// anywhere in a window of 32 rows, columns reaching the top or bottom row of
// the screen, pairs whose columns span one, two or more windows, pairs whose
// columns all share one group count or mix several, and columns not
// sampled among the others.
#include <algorithm>
#include <cstdint>
#include <iterator>
#include <random>
#include <string>
#include <utility>
#include <vector>

#include <gtest/gtest.h>

#include "render/column_samples.h"
#include "render/reference/samples_reference.h"
#include "tests/column_lanes.h"
#include "tests/each_target.h"
#include "world/textures.h"

namespace {

using namespace column_samples;

// The frame's bytes after every block has been sampled one column after the
// other, one pixel at a time (every byte of it).
std::vector<uint8_t> PlainSamples(const std::vector<uint8_t>& frame, const SampleLanes& lanes,
                                  const SlotSampling* slots) {
    std::vector<uint8_t> expected = frame;
    SampleBlocksReference(expected.data(), lanes, slots);
    return expected;
}

// A frame of noise sampled on every target, each frame the plain form's.
void ExpectPlainSamplesOnEveryTarget(std::mt19937& random, const SampleLanes& lanes, const SlotSampling* slots,
                                     const std::string& context) {
    std::vector<uint8_t> frame(64000);
    for (uint8_t& byte : frame) byte = static_cast<uint8_t>(random());
    const std::vector<uint8_t> expected = PlainSamples(frame, lanes, slots);
    ForEachVectorTarget([&](const VectorTarget&) {
        std::vector<uint8_t> sampled = frame;
        SampleBlocks(sampled.data(), lanes, slots);
        ASSERT_EQ(FrameDifference(sampled, expected), "") << context;
    });
}

// Six slots of noise, slot s an image of the width and height size(s)
// gives, their TextureColumns made and each slot prepared for sampling.
struct NoiseSlots {
    TextureSet textures;
    std::vector<uint8_t> buffers[7];
    SlotSampling slots[7];
};

template <class Size>
void MakeNoiseSlots(std::mt19937& random, const Size& size, NoiseSlots& noise) {
    for (int slot = 1; slot <= 6; ++slot) {
        const auto [width, height] = size(slot);
        noise.buffers[slot].assign(TextureCapacity(slot), 0);
        for (uint8_t& byte : noise.buffers[slot]) byte = static_cast<uint8_t>(random());
        noise.textures.TextureTable[slot] =
            TextureSlot{noise.buffers[slot].data(), static_cast<uint16_t>(width), static_cast<uint16_t>(height)};
    }
    MakeTextureColumns(noise.textures);
    PrepareNoSlot(noise.slots[NoSlot]);
    for (int slot = 1; slot <= 6; ++slot) PrepareSlot(noise.textures, slot, noise.slots[slot]);
}

// Random textures whose heights all fall in one group count (1 .. 8 groups of
// 16 rows, or over 128 rows) or in any of them, and random lanes laid out as
// a room seen from inside (tops and bottoms drifting a row or so from column
// to column), as short columns anywhere, as columns of one row, or as tall
// ones reaching the top and bottom rows: every frame SampleBlocks gives is
// the plain form's, byte for byte, the ceiling and floor around the
// samples included.
TEST(ColumnPairsTest, PairsGiveEachColumnsOwnSamples) {
    std::mt19937 random(41);
    auto below = [&random](uint32_t n) { return static_cast<int>(random() % n); };
    TextureSet textures;
    std::vector<uint8_t> buffers[7];
    int sharedCount = 0, mixedCount = 0, oneWindow = 0, twoWindows = 0, moreWindows = 0, atTop = 0, atBottom = 0;
    int notSampled = 0, wrapped = 0, shortLastWindow = 0, longLastWindow = 0;
    for (int round = 0; round < 600; ++round) {
        SCOPED_TRACE(testing::Message() << "round " << round);
        const int groups = below(10);  // 0: any height; 9: over 128 rows
        for (int slot = 1; slot <= 6; ++slot) {
            uint32_t height;
            if (groups == 0) {
                height = 1 + below(200);
            } else if (groups == 9) {
                height = 129 + below(40);
            } else {
                height = 16 * (groups - 1) + 1 + below(16);
            }
            const uint32_t most = std::min<uint32_t>(256, (TextureCapacity(slot) - 4) / height);
            const uint32_t width = 1 + below(most);
            std::vector<uint8_t>& buffer = buffers[slot];
            buffer.assign(TextureCapacity(slot), 0);
            for (uint8_t& byte : buffer) byte = static_cast<uint8_t>(random());
            textures.TextureTable[slot] =
                TextureSlot{buffer.data(), static_cast<uint16_t>(width), static_cast<uint16_t>(height)};
        }
        MakeTextureColumns(textures);
        SlotSampling slots[7];
        PrepareNoSlot(slots[NoSlot]);
        for (int slot = 1; slot <= 6; ++slot) PrepareSlot(textures, slot, slots[slot]);
        (groups == 0 ? mixedCount : sharedCount) += 1;

        SampleLanes lanes;
        ClearLanes(lanes);
        const int layout = below(4);  // 0: a room, 1: short columns, 2: one row each, 3: tall columns
        const int wallSlot = 1 + below(6);
        // A room's walls show from 20 to 45 rows, anywhere on the screen.
        const auto wall = [&below](int& top, int& bottom) {
            top = below(200);
            bottom = std::min(199, top + 19 + below(26));
        };
        int top, bottom;
        wall(top, bottom);
        for (int32_t x = 0; x < ScreenWidth; ++x) {
            if (below(layout == 0 ? 50 : 10) == 0) {
                ++notSampled;
                continue;
            }
            if (layout == 0) {
                // Ends drift by up to a row a column, the wall now and
                // then meeting the next one.
                if (below(40) == 0) wall(top, bottom);
                top = std::clamp(top + below(3) - 1, 0, 199);
                bottom = std::clamp(bottom + below(3) - 1, top, 199);
            } else if (layout == 1) {
                top = below(200);
                bottom = std::min(199, top + below(48));
            } else if (layout == 2) {
                top = bottom = below(200);
            } else {
                top = below(4) == 0 ? 0 : below(40);
                bottom = below(4) == 0 ? 199 : 160 + below(40);
            }
            const int16_t slot = static_cast<int16_t>(layout == 0 && below(8) != 0 ? wallSlot : 1 + below(6));
            const int stepKind = below(4);
            const int step = stepKind == 0 ? below(65536) : stepKind == 1 ? 300 + below(800) : below(70);
            const uint16_t v = static_cast<uint16_t>(random());
            wrapped += static_cast<uint32_t>(v) + static_cast<uint32_t>(step) * (bottom - top + 1) >= 65536;
            SetSampledColumn(lanes, x, top, bottom, v, step, below(slots[slot].width), slot);
        }
        for (int32_t x0 = 0; x0 < ScreenWidth; x0 += 2 * SampleBlockWidth) {
            int first = 200, last = -1;
            for (int32_t x = x0; x < x0 + 2 * SampleBlockWidth; ++x) {
                if (lanes.slot[x] == NoSlot) continue;
                first = std::min<int>(first, lanes.top[x]);
                last = std::max<int>(last, lanes.bottom[x]);
            }
            if (last < 0) continue;
            const int span = last - first + 1;
            (span <= 32 ? oneWindow : span <= 64 ? twoWindows : moreWindows) += 1;
            // The rows left after the whole windows of 32 rows.
            ((span - 1) % 32 < 16 ? shortLastWindow : longLastWindow) += 1;
            atTop += first < 31 && span <= 32;
            atBottom += last == 199;
        }

        ExpectPlainSamplesOnEveryTarget(random, lanes, slots,
                                        "layout " + std::to_string(layout) + ", groups " + std::to_string(groups));
        if (HasFatalFailure()) return;
    }
    EXPECT_GT(sharedCount, 400);
    EXPECT_GT(mixedCount, 30);
    EXPECT_GT(oneWindow, 1000);
    EXPECT_GT(twoWindows, 1000);
    EXPECT_GT(moreWindows, 1000);
    EXPECT_GT(atTop, 100);
    EXPECT_GT(atBottom, 1000);
    EXPECT_GT(shortLastWindow, 1000);
    EXPECT_GT(longLastWindow, 1000);
    EXPECT_GT(notSampled, 1000);
    EXPECT_GT(wrapped, 10000);
}

// Every byte of the frame is written: pairs whose walls lie wholly below or
// wholly above the horizon, with columns not sampled among them (ceiling or
// floor on the rows between the walls and the horizon, by column), pairs
// with no column sampled beside pairs with walls reaching one end of the
// screen or none, each frame the plain form's from a frame of noise.
TEST(ColumnPairsTest, BackgroundAroundTheWalls) {
    std::mt19937 random(47);
    auto below = [&random](uint32_t n) { return static_cast<int>(random() % n); };
    NoiseSlots noise;
    MakeNoiseSlots(
        random,
        [](int) {
            return std::pair{64, 47};
        },
        noise);
    const SlotSampling* const slots = noise.slots;
    struct Layout {
        const char* name;
        int firstTop, topRange, rowsLeast, rowsRange;  // rows of a sampled column
        int notSampledIn;                              // one column in this many is not sampled
        int emptyPairIn;                               // one pair in this many has no column sampled
    };
    const Layout layouts[] = {
        {"below the horizon", 110, 60, 1, 30, 4, 0}, {"above the horizon", 5, 40, 1, 50, 4, 0},
        {"straddling it", 60, 30, 20, 40, 6, 3},     {"from the top row", 0, 1, 30, 80, 5, 4},
        {"to the bottom row", 150, 1, 50, 1, 5, 4},  {"one row each", 0, 200, 1, 1, 3, 2},
        {"no column sampled", 0, 1, 1, 1, 1, 0},
    };
    for (const Layout& layout : layouts) {
        SCOPED_TRACE(layout.name);
        for (int round = 0; round < 20; ++round) {
            SampleLanes lanes;
            ClearLanes(lanes);
            for (int32_t x = 0; x < ScreenWidth; ++x) {
                const bool emptyPair = layout.emptyPairIn != 0 && (x / SamplePairWidth) % layout.emptyPairIn == 0;
                if (emptyPair || below(layout.notSampledIn) == 0) continue;
                const int top = layout.firstTop + below(layout.topRange);
                const int bottom = std::min(199, top + layout.rowsLeast - 1 + below(layout.rowsRange));
                SetSampledColumn(lanes, x, top, bottom, static_cast<uint16_t>(random()), 300 + below(800), below(64),
                                 static_cast<int16_t>(1 + below(6)));
            }
            ExpectPlainSamplesOnEveryTarget(random, lanes, slots, "round " + std::to_string(round));
            if (HasFatalFailure()) return;
        }
    }
}

// A pair where one block has no column sampled, or one column whose image
// has no TextureColumns, is sampled block by block, the same bytes.
TEST(ColumnPairsTest, PairsThePairPathCannotTake) {
    std::mt19937 random(43);
    auto below = [&random](uint32_t n) { return static_cast<int>(random() % n); };
    // Slot 6 is too wide for TextureColumns, its image still inside its
    // buffer.
    NoiseSlots noise;
    MakeNoiseSlots(
        random,
        [](int slot) {
            return slot == 6 ? std::pair{300, 30} : std::pair{40, 48};
        },
        noise);
    const SlotSampling* const slots = noise.slots;
    ASSERT_TRUE(slots[6].imageFits);
    ASSERT_EQ(slots[6].columns, nullptr);
    for (int round = 0; round < 50; ++round) {
        SampleLanes lanes;
        ClearLanes(lanes);
        for (int32_t x = 0; x < ScreenWidth; ++x) {
            const int32_t pair = x / (2 * SampleBlockWidth);
            // Pairs 0, 3, 6 ..: the right block not sampled; 1, 4, 7 ..:
            // one column of slot 6; the others as usual.
            if (pair % 3 == 0 && x % (2 * SampleBlockWidth) >= SampleBlockWidth) continue;
            const int16_t slot = pair % 3 == 1 && below(16) == 0 ? 6 : static_cast<int16_t>(1 + below(5));
            lanes.top[x] = static_cast<int16_t>(80 + below(20));
            lanes.bottom[x] = static_cast<int16_t>(lanes.top[x] + below(40));
            lanes.v[x] = static_cast<int16_t>(random());
            lanes.step[x] = static_cast<int16_t>(400 + below(600));
            lanes.u[x] = static_cast<int16_t>(below(slots[slot].width));
            lanes.slot[x] = slot;
        }
        ExpectPlainSamplesOnEveryTarget(random, lanes, slots, "round " + std::to_string(round));
        if (HasFatalFailure()) return;
    }
}

}  // namespace
