// The column set-up on every vector target against its plain form, run by
// run: random walls, viewers, runs, depths and slots, and quotients that
// fall exactly on a rounding boundary (a float half-way between two floats,
// a texture column half-way between two whole ones), where a quotient
// taken any other way than by dividing rounds the other way.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <random>
#include <vector>

#include "common/screen.h"
#include "render/depth.h"
#include "render/kernels/column_setup_kernels.h"
#include "render/prepare.h"
#include "render/reference/column_setup_reference.h"
#include "tests/each_target.h"
#include "tests/random_walls.h"
#include "world/world.h"

namespace {

struct SetUpOutput {
    int16_t v[ScreenWidth], step[ScreenWidth], top[ScreenWidth], bottom[ScreenWidth], u[ScreenWidth], slot[ScreenWidth];
    ColumnEdges edges;

    SampledLaneArrays Lanes() { return SampledLaneArrays{v, step, top, bottom, u, slot}; }
};

// Everything the set-up reads, and the check of every target against the
// plain form.
struct SetUpCase {
    World world;
    SceneState scene;
    SlotColumns slots[7];
    float depths[ScreenWidth + SetUpDepthPadding] = {};
    ColumnRuns runs;

    ColumnSetUpInput Input() const {
        return ColumnSetUpInput{.walls = world.WallTable,
                                .scene = &scene,
                                .slots = slots,
                                .depths = depths,
                                .wallHeight = 13.6,
                                .eyeBias = 8.5};
    }

    // Runs of the given walls and lengths, the last reaching the screen's
    // end.
    void SetRuns(const std::vector<std::pair<int16_t, int32_t>>& wallsAndLengths) {
        runs.count = 0;
        int32_t x = 0;
        for (const auto& [w, length] : wallsAndLengths) {
            if (x >= ScreenWidth) break;
            runs.runs[runs.count++] = WallRun{x, w};
            x += length;
        }
        runs.runs[runs.count] = WallRun{ScreenWidth, 0};
    }

    // Whether every target gives the plain form's bytes; the columns that
    // differ go into the failure.
    void ExpectSameOnEveryTarget() const {
        static SetUpOutput expected, got;
        std::memset(static_cast<void*>(&expected), 0, sizeof expected);
        const ColumnSetUpInput input = Input();
        for (int32_t r = 0; r < runs.count; ++r) {
            SetUpRunReference(input, runs.runs[r], runs.runs[r + 1].x0, expected.Lanes(), expected.edges);
        }
        ForEachVectorTarget([&](const VectorTarget&) {
            std::memset(static_cast<void*>(&got), 0xA5, sizeof got);
            std::memset(got.edges.others, 0, sizeof got.edges.others);
            SetUpColumns(input, runs, got.Lanes(), got.edges);
            const auto same = [&](int32_t x) {
                return got.v[x] == expected.v[x] && got.step[x] == expected.step[x] && got.top[x] == expected.top[x] &&
                       got.bottom[x] == expected.bottom[x] && got.u[x] == expected.u[x] &&
                       got.slot[x] == expected.slot[x] && got.edges.top[x] == expected.edges.top[x] &&
                       got.edges.bottom[x] == expected.edges.bottom[x] && got.edges.u[x] == expected.edges.u[x];
            };
            int32_t x = 0;
            while (x < ScreenWidth && same(x)) ++x;
            if (x < ScreenWidth) {
                ADD_FAILURE() << "first at column " << x << ": v " << got.v[x] << " / " << expected.v[x] << ", step "
                              << got.step[x] << " / " << expected.step[x] << ", u " << got.edges.u[x] << " / "
                              << expected.edges.u[x] << ", rows " << got.edges.top[x] << " .. " << got.edges.bottom[x]
                              << " / " << expected.edges.top[x] << " .. " << expected.edges.bottom[x]
                              << " (got / plain)";
            }
            EXPECT_EQ(std::memcmp(got.edges.others, expected.edges.others, sizeof got.edges.others), 0);
        });
    }
};

float RandomFloatBits(std::mt19937& random) {
    const uint32_t bits = static_cast<uint32_t>(random());
    float value;
    std::memcpy(&value, &bits, sizeof value);
    return value;
}

// Random rooms from random places, with runs of random walls (some behind
// the viewer or of no wall), slots of any width and usual end, depths
// worked out from the walls or of any bits, and now and then an edge line,
// end or view X of any bits.
TEST(ColumnSetUpTest, EveryTargetSetsUpAsThePlainForm) {
    std::mt19937 random(5);
    auto below = [&random](uint32_t n) { return static_cast<int32_t>(random() % n); };
    static SetUpCase c;
    for (int scene = 0; scene < 300; ++scene) {
        SCOPED_TRACE(testing::Message() << "scene " << scene);
        c.scene = SceneState{};
        c.scene.playerX = 5.0f * below(64) + 0.25f * below(20);
        c.scene.playerY = 5.0f * below(40) + 0.25f * below(20);
        c.scene.viewAngle = static_cast<int16_t>(below(361));
        c.scene.eyeHeight = below(3) == 0 ? -30.0f + below(90) : 9.52f;
        c.scene.focalLength = below(3) == 0 ? 1.0f + below(900) + 0.125f * below(8) : 165.993f;
        c.world = World{};
        LayWallsRoundTheViewer(random, scene % 2 == 0 ? WallLayout::ShortWalls : WallLayout::CrossingTheViewer, c.world,
                               c.scene);
        PrepareWalls(c.world, c.scene);
        for (int n = below(4) == 0 ? 1 + below(4) : 0; n > 0; --n) {
            WallRecord& wall = c.world.WallTable[1 + below(c.world.wallCount)];
            float* const fields[] = {&wall.topSlope, &wall.topOffset, &wall.bottomSlope, &wall.bottomOffset,
                                     &wall.fullX1,   &wall.fullX2,    &wall.viewX1,      &wall.viewX2};
            *fields[below(8)] = RandomFloatBits(random);
        }
        for (int s = 1; s <= 6; ++s) {
            c.slots[s].width = 1 + below(below(4) == 0 ? 70000 : 260);
            c.slots[s].texScale512 = (0.05 + below(400) / 100.0) * 512;
            c.slots[s].usualEnd = below(4) == 0 ? 0 : std::min<int32_t>(below(300), 32767);
        }
        std::vector<std::pair<int16_t, int32_t>> runs;
        for (int32_t x = 0; x < ScreenWidth;) {
            const int32_t length = 1 + below(below(3) == 0 ? 8 : 64);
            runs.emplace_back(static_cast<int16_t>(below(c.world.wallCount + 1)), length);
            x += length;
        }
        c.SetRuns(runs);
        const bool rawDepths = below(4) == 0;
        for (int32_t r = 0; r < c.runs.count; ++r) {
            const WallRun& run = c.runs.runs[r];
            const int32_t end = c.runs.runs[r + 1].x0;
            if (rawDepths) {
                for (int32_t x = run.x0; x < end; ++x) c.depths[x] = RandomFloatBits(random);
            } else if (run.w != 0) {
                const WallRecord& wall = c.world.WallTable[run.w];
                WallDepths(wall, c.scene, ConstantXDepths(wall), run.x0 - CentreColumn, end - run.x0,
                           c.depths + run.x0);
            }
        }
        c.ExpectSameOnEveryTarget();
        if (HasFailure()) return;
    }
}

// A wall across the whole view, rows 80 .. 120 on every column.
void OneWallAcross(SetUpCase& c, float fullX1, float fullX2) {
    c.world = World{};
    c.world.wallCount = 1;
    WallRecord& wall = c.world.WallTable[1];
    wall.topSlope = 0.0f;
    wall.topOffset = -20.0f;
    wall.bottomSlope = 0.0f;
    wall.bottomOffset = 20.0f;
    wall.fullX1 = fullX1;
    wall.fullX2 = fullX2;
    c.SetRuns({{1, ScreenWidth}});
}

// m = (depth - viewerY) / focal exactly half-way between two floats: a
// focal length f of at most 23 significant bits times a float midpoint M
// (25 bits) fits in 48 bits, the high 24 of them the depth and the rest
// viewerY. The scenes are those where M times the reciprocal of f, rounded,
// lies beside M and so rounds to the other float; the step shows m's last
// bit.
TEST(ColumnSetUpTest, SizeOfAPixelHalfWayBetweenTwoFloats) {
    static SetUpCase c;
    for (int s = 1; s <= 6; ++s) c.slots[s] = SlotColumns{64.0, 512.0, 64};
    OneWallAcross(c, -1000.0f, 1000.0f);
    std::mt19937 random(3);
    int32_t scenes = 0;
    for (int tries = 0; tries < 100000 && scenes < 64; ++tries) {
        const float f = 100.0f + static_cast<float>(random() % (1u << 16)) / 1024.0f;
        const int scale = static_cast<int>(random() % 4);
        const double half = std::ldexp(static_cast<double>((1 << 24) + 2 * (random() % (1 << 23)) + 1), scale - 25);
        const double a = half * f;
        const float depth = static_cast<float>(a);
        const float viewerY = static_cast<float>(depth - a);
        if (static_cast<double>(depth) - viewerY != a) continue;
        if (static_cast<float>(a / f) == static_cast<float>(a * (1.0 / f))) continue;
        SCOPED_TRACE(testing::Message() << "depth " << depth << ", viewerY " << viewerY << ", focal length " << f);
        // The step, m 2^(24 - scale), is m's 24 bits as a whole number:
        // its last bit shows in the step's.
        for (int s = 1; s <= 6; ++s) c.slots[s].texScale512 = std::ldexp(1.0, 24 - scale);
        c.scene = SceneState{};
        c.scene.focalLength = f;
        c.scene.playerX = 3.0f;
        c.scene.playerY = viewerY;
        c.scene.eyeHeight = 9.52f;
        std::fill(std::begin(c.depths), std::end(c.depths), depth);
        c.ExpectSameOnEveryTarget();
        ++scenes;
    }
    EXPECT_EQ(scenes, 64);
}

// The texture column width (hitX - fullX1) / span half-way between two
// whole numbers: where depth = viewerY, m = 0 and hitX = viewerX; with
// span = width, the quotient is viewerX - fullX1 = k + 0.5 when the wall
// starts at -k and the viewer stands at X 0.5.
TEST(ColumnSetUpTest, TextureColumnHalfWayBetweenTwoWholeOnes) {
    static SetUpCase c;
    for (const double width : {3.0, 5.0, 7.0, 11.0, 13.0, 25.0, 49.0, 99.0, 207.0, 248.0}) {
        for (int s = 1; s <= 6; ++s) c.slots[s] = SlotColumns{width, 512.0, 300};
        for (int32_t k = 0; k < 300; k += 1 + k / 16) {
            SCOPED_TRACE(testing::Message() << "width " << width << ", k = " << k);
            OneWallAcross(c, static_cast<float>(-k), static_cast<float>(width - k));
            c.scene = SceneState{};
            c.scene.focalLength = 165.993f;
            c.scene.playerX = 0.5f;
            c.scene.playerY = 40.0f;
            c.scene.eyeHeight = 9.52f;
            std::fill(std::begin(c.depths), std::end(c.depths), 40.0f);
            c.ExpectSameOnEveryTarget();
        }
    }
}

}  // namespace
