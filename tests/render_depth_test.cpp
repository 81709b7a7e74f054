// The column depth buffer: spans, clamping, the two depth formulas, ties and
// the viewer's own depth.
#include <algorithm>
#include <cmath>
#include <cstring>
#include <limits>
#include <random>
#include <vector>

#include <gtest/gtest.h>

#include "common/numbers.h"
#include "world/angles.h"
#include "tests/program_fixture.h"
#include "render/depth.h"
#include "render/prepare.h"
#include "tests/random_walls.h"
#include "tests/each_target.h"
#include "world/world.h"

namespace {

class DepthTest : public ProgramTest {
protected:
    void SetUp() override {
        playerX = 160.0f;
        playerY = 100.0f;
        focalLength = 165.993f;
        ClearDepthBuffer();
    }

    // A wall on the line view Y = depth across the view, over a span.
    WallRecord& LevelWall(int16_t i, float depth, int16_t x1, int16_t x2) {
        WallRecord& wall = WallTable[i];
        wall.viewX1 = 150.0f;
        wall.viewX2 = 170.0f;
        wall.lineSlope = 0.0f;
        wall.lineOffset = depth;
        wall.depthBase = static_cast<float>(static_cast<double>(depth) * focalLength);
        wall.depthStep = 0.0f;
        wall.screenX1 = x1;
        wall.screenX2 = x2;
        return wall;
    }

    // A wall of constant view X.
    WallRecord& ConstantXWall(int16_t i, float viewX, int16_t x1, int16_t x2) {
        WallRecord& wall = WallTable[i];
        wall.viewX1 = viewX;
        wall.viewX2 = viewX;
        wall.lineSlope = SentinelSlope;
        wall.lineOffset = -SentinelSlope;
        wall.depthBase = 123.0f;  // not used by the constant-X formula
        wall.depthStep = 456.0f;
        wall.screenX1 = x1;
        wall.screenX2 = x2;
        return wall;
    }

    std::vector<int> OwnedColumns(int16_t w) {
        std::vector<int> columns;
        for (int c = -160; c < 160; ++c) {
            if (DepthBuffer[c + 160].wall == w) columns.push_back(c);
        }
        return columns;
    }

    static std::vector<int> Range(int first, int last) {
        std::vector<int> columns;
        for (int c = first; c <= last; ++c) columns.push_back(c);
        return columns;
    }
};

TEST_F(DepthTest, ClearedBufferIsEmpty) {
    LevelWall(1, 120.0f, -160, 159);
    FillDepthForWall(1);
    ClearDepthBuffer();
    for (const DepthEntry& entry : DepthBuffer) {
        EXPECT_EQ(entry.depth, 1e10f);
        EXPECT_EQ(entry.wall, 0);
    }
}

TEST_F(DepthTest, SpanOrderAndClamping) {
    struct Case {
        int16_t x1, x2;
        std::vector<int> tested;
    };
    const Case cases[] = {
        {-12, 40, Range(-12, 40)},   {40, -12, Range(-12, 40)}, {-300, -200, {-160}}, {150, 400, Range(150, 159)},
        {400, 150, Range(150, 159)}, {200, 300, {159}},         {0, 0, {0}},          {-32768, 32767, Range(-160, 159)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.x1 << ".." << c.x2);
        ClearDepthBuffer();
        LevelWall(1, 120.0f, c.x1, c.x2);
        FillDepthForWall(1);
        EXPECT_EQ(OwnedColumns(1), c.tested);
    }
}

TEST_F(DepthTest, LevelWallDepthOnItsLine) {
    const WallRecord& wall = LevelWall(1, 120.0f, -10, 10);
    FillDepthForWall(1);
    // depthBase / (f + 0.001) on every column of a level wall.
    const float expected = static_cast<float>(wall.depthBase / (165.993f + 0.001));
    EXPECT_EQ(DepthBuffer[160 - 10].depth, expected);
    EXPECT_EQ(DepthBuffer[160 + 10].depth, expected);
    EXPECT_LT(expected, 120.0f);
}

TEST_F(DepthTest, NearerWallReplacesAndEqualDepthKeepsTheLowerIndex) {
    LevelWall(1, 140.0f, -50, 50);
    LevelWall(2, 120.0f, 0, 100);     // nearer: takes 0..50 from wall 1
    LevelWall(3, 120.0f, -20, 20);    // same depth as wall 2: takes only -20..-1
    LevelWall(4, 160.0f, -160, 159);  // farther: only what nobody holds
    for (int16_t w = 1; w <= 4; ++w) FillDepthForWall(w);
    EXPECT_EQ(OwnedColumns(1), Range(-50, -21));
    EXPECT_EQ(OwnedColumns(2), Range(0, 100));
    EXPECT_EQ(OwnedColumns(3), Range(-20, -1));
    std::vector<int> rest = Range(-160, -51);
    for (int c = 101; c <= 159; ++c) rest.push_back(c);
    EXPECT_EQ(OwnedColumns(4), rest);
}

TEST_F(DepthTest, DepthAtOrBehindTheViewerIsNotEntered) {
    struct Case {
        const char* name;
        float viewX;
        bool entered;
    };
    // Constant X through the viewer: depth playerY + f * 0 / (c + 0.001),
    // exactly playerY on every column. Left of the viewer on columns > 0:
    // behind. Right of it: ahead.
    const Case cases[] = {
        {"through the viewer", 160.0f, false},
        {"left of the viewer", 150.0f, false},
        {"right of the viewer", 170.0f, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ClearDepthBuffer();
        ConstantXWall(1, c.viewX, 5, 5);
        FillDepthForWall(1);
        EXPECT_EQ(DepthBuffer[165].wall, c.entered ? 1 : 0);
    }
    // A level wall whose line lies at the viewer's own depth.
    ClearDepthBuffer();
    playerY = 0.0f;
    LevelWall(1, 0.0f, -5, 5);
    FillDepthForWall(1);
    EXPECT_TRUE(OwnedColumns(1).empty());
}

// A wall of constant view X right of the viewer: visible on columns > 0,
// very deep on the centre column, behind the viewer on columns < 0.
TEST_F(DepthTest, ConstantXWallRightOfTheViewer) {
    ConstantXWall(1, 180.0f, -160, 159);
    FillDepthForWall(1);
    EXPECT_EQ(OwnedColumns(1), Range(0, 159));
    EXPECT_EQ(DepthBuffer[160].depth, static_cast<float>(100 + 165.993f * 20.0 / 0.001));
    EXPECT_EQ(DepthBuffer[160 + 40].depth, static_cast<float>(100 + 165.993f * 20.0 / (40 + 0.001)));
    EXPECT_NEAR(DepthBuffer[160 + 40].depth, 183.0f, 0.01f);
}

// The formula follows the stored slope: a computed slope of exactly 1e6 is
// treated as a wall of constant view X.
TEST_F(DepthTest, SlopeOfExactlyOneMillionUsesTheConstantXFormula) {
    WallRecord& wall = LevelWall(1, 120.0f, 10, 10);
    wall.lineSlope = 1000000.0f;
    wall.viewX1 = 100.0f;  // only viewX2 is read
    wall.viewX2 = 180.0f;
    FillDepthForWall(1);
    EXPECT_EQ(DepthBuffer[170].depth, static_cast<float>(100 + 165.993f * 20.0 / (10 + 0.001)));

    ClearDepthBuffer();
    wall.lineSlope = 999999.94f;  // the float below: the line formula
    wall.depthBase = 0.0f;
    wall.depthStep = 1e8f;
    FillDepthForWall(1);
    EXPECT_NEAR(DepthBuffer[170].depth, 100.0017f, 1e-4f);
    EXPECT_EQ(DepthBuffer[170].depth, static_cast<float>((wall.depthBase - 10.0 * wall.depthStep) /
                                                         (165.993f - 10.0 * wall.lineSlope + 0.001)));
}

// Walls not drawn this frame still enter the buffer over the span they hold:
// 0..0 for a wall that was never projected.
TEST_F(DepthTest, BehindWallsAreEnteredToo) {
    WallRecord& wall = LevelWall(1, 120.0f, 0, 0);
    wall.behind = true;
    FillDepthForWall(1);
    EXPECT_EQ(OwnedColumns(1), std::vector<int>{0});
}

TEST_F(DepthTest, SingleClampedColumnStillReplacesANearerEntry) {
    LevelWall(1, 140.0f, -160, 159);
    LevelWall(2, 120.0f, 300, 400);
    FillDepthForWall(1);
    FillDepthForWall(2);
    EXPECT_EQ(OwnedColumns(2), std::vector<int>{159});
}

// The whole fill leaves out a wall that lies deeper than every entry, and
// a block that lies deeper than the block's deepest entry: a wall as deep
// as that entry is still entered, since with a lower index it takes the
// column. Here walls 2 and 3 (entered first, being nearer) fill the buffer
// with depths below +0.0 but for column 0, where wall 2 is at +0.0; wall 1,
// level at +0.0, ties there and takes it.
TEST_F(DepthTest, WholeFillGivesATieAtTheDeepestEntryToTheLowerIndex) {
    playerY = -5.0f;
    LevelWall(1, 0.0f, 0, 159);
    LevelWall(2, 0.0f, 0, 159).depthStep = 1.0f;  // depth -c / (f + 0.001)
    LevelWall(3, -1.0f, -160, -1);
    wallCount = 3;
    for (int16_t w = 1; w <= 3; ++w) FillDepthForWall(w);
    ASSERT_EQ(OwnedColumns(1), std::vector<int>{0});
    ASSERT_EQ(OwnedColumns(2), Range(1, 159));
    ASSERT_EQ(OwnedColumns(3), Range(-160, -1));
    DepthSpans spans;
    SplitSpans(world, spans);
    ForEachVectorTarget([&](const VectorTarget&) {
        for (DepthEntry& entry : DepthBuffer) entry = DepthEntry{-1.0f, 77};
        FillDepthNearestFirst(DepthBuffer, world, program.scene, spans);
        EXPECT_EQ(OwnedColumns(1), std::vector<int>{0});
        EXPECT_EQ(OwnedColumns(2), Range(1, 159));
        EXPECT_EQ(OwnedColumns(3), Range(-160, -1));
    });
}

// The fill written the plain way: one depth evaluation and one test per
// column. The fill itself works out a whole span's depths first, as vector
// code; the buffer must come out the same to the bit.
void PlainFill(const ProgramState& program, int16_t w, DepthEntry* buffer) {
    const WallRecord* const WallTable = program.world.WallTable;
    const float playerX = program.scene.playerX;
    const float playerY = program.scene.playerY;
    const float focalLength = program.scene.focalLength;
    const WallRecord& wall = WallTable[w];
    int32_t x1 = std::min(wall.screenX1, wall.screenX2);
    int32_t x2 = std::max(wall.screenX1, wall.screenX2);
    x1 = std::min(std::max(x1, -160), 159);
    x2 = std::min(std::max(x2, -160), 159);
    for (int32_t c = x1; c <= x2; ++c) {
        float depth;
        if (wall.lineSlope == SentinelSlope) {
            depth = static_cast<float>(playerY + static_cast<double>(focalLength) *
                                                     (static_cast<double>(wall.viewX2) - playerX) / (c + 0.001));
        } else {
            depth = static_cast<float>(
                (static_cast<double>(wall.depthBase) - c * static_cast<double>(wall.depthStep)) /
                (static_cast<double>(focalLength) - c * static_cast<double>(wall.lineSlope) + 0.001));
        }
        DepthEntry& entry = buffer[c + 160];
        if (depth < entry.depth && depth > playerY) entry = DepthEntry{depth, w};
    }
}

// Random walls from random places, turned and zoomed; walls behind the
// viewer keep the spans they last had, and some spans are set at random.
TEST_F(DepthTest, SameBufferAsThePlainFill) {
    const int16_t savedCount = wallCount;
    const int16_t savedAngle = viewAngle;
    const float savedEye = eyeHeight;
    BuildAngleTables();
    std::mt19937 random(11);
    auto below = [&random](uint32_t n) { return static_cast<int>(random() % n); };
    // Scenes 400 on: many short walls round the viewer, or walls crossing
    // the viewer's position.
    for (int scene = 0; scene < 600; ++scene) {
        SCOPED_TRACE(testing::Message() << "scene " << scene);
        wallCount = static_cast<int16_t>(1 + below(below(3) == 0 ? 250 : 30));
        for (int16_t i = 1; i <= wallCount; ++i) {
            WallRecord& wall = WallTable[i];
            wall.mapX1 = 5.0f * below(64);
            wall.mapY1 = 5.0f * below(40);
            wall.mapX2 = below(4) == 0 ? wall.mapX1 : 5.0f * below(64);
            wall.mapY2 = below(4) == 0 ? wall.mapY1 : 5.0f * below(40);
        }
        playerX = 5.0f * below(64) + 0.25f * below(20);
        playerY = 5.0f * below(40) + 0.25f * below(20);
        if (scene >= 400) {
            LayWallsRoundTheViewer(random, scene % 2 == 0 ? WallLayout::ShortWalls : WallLayout::CrossingTheViewer,
                                   program.world, program.scene);
        }
        viewAngle = static_cast<int16_t>(below(361));
        focalLength = below(3) == 0 ? 1.0f + below(2000) : 165.993f;
        for (int16_t i = 1; i <= wallCount; ++i) {
            PrepareWall(i);
            if (below(10) == 0) {
                WallTable[i].screenX1 = static_cast<int16_t>(below(1200) - 600);
                WallTable[i].screenX2 = static_cast<int16_t>(below(1200) - 600);
            }
        }
        DepthEntry expected[320];
        for (DepthEntry& entry : expected) entry = DepthEntry{EmptyDepth, 0};
        ClearDepthBuffer();
        for (int16_t i = 1; i <= wallCount; ++i) {
            PlainFill(program, i, expected);
            FillDepthForWall(i);
        }
        for (int c = 0; c < 320; ++c) {
            ASSERT_EQ(std::memcmp(&DepthBuffer[c].depth, &expected[c].depth, sizeof(float)), 0)
                << "column " << c - 160 << ": " << DepthBuffer[c].depth << " " << expected[c].depth;
            ASSERT_EQ(DepthBuffer[c].wall, expected[c].wall) << "column " << c - 160;
        }
    }
    wallCount = savedCount;
    viewAngle = savedAngle;
    eyeHeight = savedEye;
}

// The plain fill's buffer of this frame's walls, and every way of filling
// it: on every target, each order of entering the walls and the one the
// frame picks, over the leftovers of another frame, which must not show.
void ExpectEveryFillAsThePlainOne(ProgramState& program) {
    DepthEntry expected[320];
    for (DepthEntry& entry : expected) entry = DepthEntry{EmptyDepth, 0};
    for (int16_t i = 1; i <= program.world.wallCount; ++i) PlainFill(program, i, expected);
    DepthSpans spans;
    SplitSpans(program.world, spans);
    const struct {
        const char* name;
        void (*fill)(DepthBuffer&, const World&, const SceneState&, const DepthSpans&);
    } orders[] = {
        {"chosen", nullptr}, {"index order", FillDepthInIndexOrder}, {"nearest first", FillDepthNearestFirst}};
    ForEachVectorTarget([&](const VectorTarget&) {
        for (const auto& order : orders) {
            SCOPED_TRACE(order.name);
            for (DepthEntry& entry : program.depth) entry = DepthEntry{-1.0f, 77};
            if (order.fill != nullptr) {
                order.fill(program.depth, program.world, program.scene, spans);
            } else {
                FillDepthBuffer(program.depth, program.world, program.scene);
            }
            for (int c = 0; c < 320; ++c) {
                ASSERT_EQ(std::memcmp(&program.depth[c].depth, &expected[c].depth, sizeof(float)), 0)
                    << "column " << c - 160 << ": " << program.depth[c].depth << " " << expected[c].depth;
                ASSERT_EQ(program.depth[c].wall, expected[c].wall) << "column " << c - 160;
            }
        }
    });
}

// The whole fill enters the walls in index order over their whole spans,
// or in an order of its own (nearest first) leaving out runs of columns by
// bounds of their depths; every order, and the one it picks itself, must
// leave the buffer the plain fill leaves, wall by wall in index order, to
// the bit. Besides walls from random places, the scenes hold the cases where
// the order shows: walls of one line over different spans (equal depths
// where they overlap, entered out of index order), copies of a wall, depths
// of +0.0 and -0.0 beyond a viewer at negative depth, walls exactly at the
// empty depth, walls of constant X (also by the slope's sentinel value on a
// wall that was not made that way), zero-length walls, walls wholly behind
// the viewer, and records with infinite or NaN fields. The fill splits the
// walls by their spans eight at a time (the rest one by one) and works out
// bounds and depths two walls at a time, so the scenes also hold every
// wall count from 1 to 16, walls of one column crowding a few columns at
// equal depths (ties among them and with wider walls), and spans at the
// ends of the 16-bit range.
TEST_F(DepthTest, WholeFillSameAsThePlainFill) {
    BuildAngleTables();
    std::mt19937 random(29);
    auto below = [&random](uint32_t n) { return static_cast<int>(random() % n); };
    const float odd[] = {std::numeric_limits<float>::infinity(),
                         -std::numeric_limits<float>::infinity(),
                         std::numeric_limits<float>::quiet_NaN(),
                         0.0f,
                         -0.0f,
                         1e30f,
                         -1e30f,
                         1e-30f};
    for (int scene = 0; scene < 4000; ++scene) {
        SCOPED_TRACE(testing::Message() << "scene " << scene);
        const int kind = scene % 8;
        playerX = 5.0f * below(64) + 0.25f * below(20);
        playerY = 5.0f * below(40) + 0.25f * below(20);
        focalLength = below(3) == 0 ? 1.0f + below(2000) : 165.993f;
        viewAngle = static_cast<int16_t>(below(361));
        if (kind == 4) {
            LayWallsRoundTheViewer(random, below(2) == 0 ? WallLayout::ShortWalls : WallLayout::CrossingTheViewer,
                                   program.world, program.scene);
        } else {
            wallCount = static_cast<int16_t>(1 + below(below(3) == 0 ? 250 : 40));
            if (kind == 7) wallCount = static_cast<int16_t>(1 + (scene / 8) % 16);
            for (int16_t i = 1; i <= wallCount; ++i) {
                WallRecord& wall = WallTable[i];
                wall = WallRecord{};
                wall.mapX1 = 5.0f * below(64);
                wall.mapY1 = 5.0f * below(40);
                wall.mapX2 = below(5) == 0 ? wall.mapX1 : 5.0f * below(64);
                wall.mapY2 = below(5) == 0 ? wall.mapY1 : 5.0f * below(40);
            }
        }
        for (int16_t i = 1; i <= wallCount; ++i) PrepareWall(i);
        for (int16_t i = 1; i <= wallCount; ++i) {
            WallRecord& wall = WallTable[i];
            const WallRecord& other = WallTable[1 + below(wallCount)];
            auto span = [&] {
                wall.screenX1 = static_cast<int16_t>(below(below(4) == 0 ? 1200 : 330) - (below(4) == 0 ? 600 : 165));
                wall.screenX2 = static_cast<int16_t>(wall.screenX1 + below(200) - 40);
            };
            switch (kind) {
            case 1:  // another wall's line, over a span of its own
                if (below(2) == 0) {
                    wall.lineSlope = other.lineSlope;
                    wall.depthBase = other.depthBase;
                    wall.depthStep = other.depthStep;
                    wall.viewX2 = other.viewX2;
                    span();
                }
                break;
            case 2:  // copies of whole walls
                if (below(3) == 0) wall = other;
                break;
            case 3:  // level walls at +0.0, -0.0 or the empty depth, the viewer at negative depth
                wall.lineSlope = below(2) == 0 ? 0.0f : -0.0f;
                wall.depthStep = below(2) == 0 ? 0.0f : -0.0f;
                wall.depthBase = below(3) == 0 ? Store(1e10 * (static_cast<double>(focalLength) + 0.001))
                                               : (below(2) == 0 ? 0.0f : -0.0f);
                if (below(3) == 0) wall.depthBase = 0.25f * below(200);
                playerY = -5.0f;
                span();
                break;
            case 5:  // constant X, odd fields
                if (below(3) == 0) wall.lineSlope = SentinelSlope;
                if (below(4) == 0) {
                    float* fields[] = {&wall.depthBase, &wall.depthStep, &wall.lineSlope, &wall.viewX2};
                    *fields[below(4)] = odd[below(8)];
                }
                if (below(3) == 0) span();
                break;
            case 6:  // walls of one column on a few columns, some at one depth
                if (below(4) != 0) {
                    const int16_t column = static_cast<int16_t>(below(2) == 0 ? 0 : below(6) * 64 - 160);
                    wall.screenX1 = wall.screenX2 = column;
                    if (below(3) == 0) {
                        wall.lineSlope = 0.0f;
                        wall.depthStep = 0.0f;
                        wall.depthBase = Store((100.0 + below(3)) * (static_cast<double>(focalLength) + 0.001));
                    }
                } else if (below(2) == 0) {
                    span();
                }
                break;
            case 7: {  // spans at the ends of the 16-bit range
                const int16_t ends[] = {INT16_MIN, INT16_MIN + 1, -161, -160, 159, 160, INT16_MAX - 1, INT16_MAX};
                if (below(2) == 0) wall.screenX1 = ends[below(8)];
                if (below(2) == 0) wall.screenX2 = ends[below(8)];
                break;
            }
            default:
                if (below(10) == 0) span();
                break;
            }
        }
        ExpectEveryFillAsThePlainOne(program);
        if (HasFatalFailure()) return;
    }
}

// Rooms as the program mostly shows them: a few walls meeting at their
// ends round the viewer (neighbours share their end columns), some behind
// the viewer keeping the spans of an earlier view, the viewer now and then
// outside the room or on one of its corners. Each order and both kinds of
// lanes leave the plain fill's buffer.
TEST_F(DepthTest, RoomsSameAsThePlainFill) {
    BuildAngleTables();
    std::mt19937 random(53);
    std::uniform_real_distribution<float> unit(0.0f, 1.0f);
    for (int scene = 0; scene < 1500; ++scene) {
        SCOPED_TRACE(testing::Message() << "room " << scene);
        playerX = 160.0f + 0.25f * static_cast<float>(random() % 40);
        playerY = 100.0f + 0.25f * static_cast<float>(random() % 40);
        focalLength = random() % 3 == 0 ? 1.0f + static_cast<float>(random() % 2000) : 165.993f;
        const int sides = 3 + static_cast<int>(random() % 18);
        const float centreX = playerX + (random() % 4 == 0 ? 80.0f : 10.0f) * (unit(random) - 0.5f);
        const float centreY = playerY + (random() % 4 == 0 ? 80.0f : 10.0f) * (unit(random) - 0.5f);
        const float radius = 20.0f + 130.0f * unit(random);
        const float turn = 6.2831853f * unit(random);
        float xs[20];
        float ys[20];
        for (int i = 0; i < sides; ++i) {
            const float angle = turn + 6.2831853f * static_cast<float>(i) / static_cast<float>(sides);
            // Whole or quarter units, as drawn walls mostly end.
            xs[i] = std::round(4.0f * (centreX + radius * std::cos(angle))) / 4.0f;
            ys[i] = std::round(4.0f * (centreY + radius * std::sin(angle))) / 4.0f;
        }
        if (random() % 8 == 0) {
            xs[0] = playerX;
            ys[0] = playerY;
        }
        wallCount = static_cast<int16_t>(sides);
        for (int16_t i = 1; i <= wallCount; ++i) {
            WallRecord& wall = WallTable[i];
            wall = WallRecord{};
            wall.mapX1 = xs[i - 1];
            wall.mapY1 = ys[i - 1];
            wall.mapX2 = xs[i % sides];
            wall.mapY2 = ys[i % sides];
        }
        // An earlier view first: the walls behind the viewer now keep its
        // spans.
        for (const int angle : {static_cast<int>(random() % 361), static_cast<int>(random() % 361)}) {
            viewAngle = static_cast<int16_t>(angle);
            for (int16_t i = 1; i <= wallCount; ++i) PrepareWall(i);
        }
        ExpectEveryFillAsThePlainOne(program);
        if (HasFatalFailure()) return;
    }
}

// Nearly level walls whose depths wobble by an ulp of the quotient round a
// flat line, so that a middle column's depth lies beyond both end depths:
// the bounds of a run, worked out from its end columns, must still hold
// every depth of it (their margin), and the whole fill must still enter
// such a wall when the viewer stands at its end depths.
struct WobblingWall {
    float depthBase, depthStep, lineSlope;
    int16_t x1, x2;  // the span; a middle column lies beyond both ends
};
constexpr WobblingWall WobblingWalls[] = {
    {0x1.fa2102p+3f, -0x1.501456p-27f, -0x1.b8e494p-24f, 18, 35},
    {0x1.fa2102p+6f, 0x1.338998p-26f, 0x1.93731p-26f, -75, -59},
    {0x1.fa2102p+8f, -0x1.fac1d4p-23f, -0x1.4c666cp-24f, -63, -47},
};

TEST_F(DepthTest, RangeOfARunHoldsAMiddleDepthBeyondBothEnds) {
    for (const WobblingWall& c : WobblingWalls) {
        SCOPED_TRACE(testing::Message() << "span " << c.x1 << ".." << c.x2);
        WallRecord& wall = LevelWall(1, 0.0f, c.x1, c.x2);
        wall.depthBase = c.depthBase;
        wall.depthStep = c.depthStep;
        wall.lineSlope = c.lineSlope;
        float depths[320];
        const int32_t count = c.x2 - c.x1 + 1;
        WallDepths(wall, program.scene, false, c.x1, count, depths);
        const float endsMost = std::max(depths[0], depths[count - 1]);
        // The case itself: some middle depth beyond both ends.
        ASSERT_GT(*std::max_element(depths, depths + count), endsMost);
        const DepthRange range = RangeOver(wall, c.x1, c.x2, program.scene);
        for (int32_t n = 0; n < count; ++n) {
            EXPECT_LE(range.least, depths[n]) << "column " << c.x1 + n;
            EXPECT_GE(range.greatest, depths[n]) << "column " << c.x1 + n;
        }
        // The viewer at the end depths: only the middle columns beyond them
        // take the wall.
        playerY = endsMost;
        wallCount = 1;
        struct DepthBuffer expected;
        FillDepthBufferReference(expected, world, program.scene);
        ASSERT_EQ(expected[c.x1 + 160].wall, 0);
        DepthSpans spans;
        SplitSpans(world, spans);
        ForEachVectorTarget([&](const VectorTarget&) {
            FillDepthNearestFirst(DepthBuffer, world, program.scene, spans);
            for (int x = 0; x < 320; ++x) {
                ASSERT_EQ(DepthBuffer[x].wall, expected[x].wall) << "column " << x - 160;
                ASSERT_EQ(DepthBuffer[x].depth, expected[x].depth) << "column " << x - 160;
            }
        });
        playerY = 100.0f;
    }
}
}  // namespace
