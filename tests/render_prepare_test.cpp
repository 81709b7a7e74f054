// Wall preparation: view transform, supporting line, near-line clipping,
// projection of the corners and the screen edge lines.
#include <bit>
#include <cmath>
#include <cstring>
#include <iterator>
#include <limits>
#include <random>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "world/angles.h"
#include "render/prepare.h"
#include "world/world.h"
#include "tests/each_target.h"
#include "tests/program_fixture.h"
#include "tests/random_walls.h"

namespace {

// Puts the viewer at its start values with the view turned by viewAngle 0,
// so that view coordinates equal map coordinates; restores the world after.
class PrepareTest : public ProgramTest {
protected:
    void SetUp() override {
        playerX = 160.0f;
        playerY = 100.0f;
        eyeHeight = 9.52f;
        focalLength = 165.993f;
        viewAngle = 0;
    }

    WallRecord& Wall(float x1, float y1, float x2, float y2, int16_t i = 1) {
        WallRecord& wall = WallTable[i];
        wall.mapX1 = x1;
        wall.mapY1 = y1;
        wall.mapX2 = x2;
        wall.mapY2 = y2;
        return wall;
    }

private:
    struct {
        float x, y, eye, focal;
        int16_t angle;
    } saved;
};

TEST_F(PrepareTest, WallStraightAheadAcrossTheView) {
    WallRecord& wall = Wall(150, 120, 170, 120);
    PrepareWall(1);
    EXPECT_FALSE(wall.behind);
    EXPECT_EQ(wall.viewX1, 150.0f);
    EXPECT_EQ(wall.viewY1, 120.0f);
    EXPECT_EQ(wall.fullX1, 150.0f);
    EXPECT_EQ(wall.fullX2, 170.0f);
    EXPECT_EQ(wall.lineSlope, 0.0f);
    EXPECT_EQ(wall.lineOffset, 120.0f);
    EXPECT_FLOAT_EQ(wall.depthBase, 19919.16f);  // 120 * 165.993
    EXPECT_EQ(wall.depthStep, 0.0f);
    // t = 165.993 / 20 = 8.29965: -10 t = -82.9965, -4.08 t = -33.86, 9.52 t = 79.01.
    EXPECT_EQ(wall.screenX1, -83);
    EXPECT_EQ(wall.screenX2, 83);
    EXPECT_EQ(wall.topY1, -34);
    EXPECT_EQ(wall.topY2, -34);
    EXPECT_EQ(wall.bottomY1, 79);
    EXPECT_EQ(wall.bottomY2, 79);
    EXPECT_EQ(wall.topSlope, 0.0f);
    EXPECT_EQ(wall.topOffset, -34.0f);
    EXPECT_EQ(wall.bottomSlope, 0.0f);
    EXPECT_EQ(wall.bottomOffset, 79.0f);
}

TEST_F(PrepareTest, SlantedWallEdgeLines) {
    WallRecord& wall = Wall(150, 120, 170, 140);
    PrepareWall(1);
    EXPECT_EQ(wall.lineSlope, 1.0f);
    EXPECT_EQ(wall.lineOffset, -30.0f);
    EXPECT_FLOAT_EQ(wall.depthBase, 21579.09f);  // (160 - 30) * 165.993
    EXPECT_EQ(wall.depthStep, 100.0f);
    // Depths 20 and 40: t = 8.29965 and 4.149825.
    EXPECT_EQ(wall.screenX1, -83);
    EXPECT_EQ(wall.screenX2, 41);
    EXPECT_EQ(wall.topY1, -34);
    EXPECT_EQ(wall.topY2, -17);
    EXPECT_EQ(wall.bottomY1, 79);
    EXPECT_EQ(wall.bottomY2, 40);
    // wallSpan = 124 + 0.01.
    EXPECT_NEAR(wall.topSlope, 17 / 124.01, 1e-6);
    EXPECT_NEAR(wall.topOffset, -34 + 83 * (17 / 124.01), 1e-4);
    EXPECT_NEAR(wall.bottomSlope, -39 / 124.01, 1e-6);
    EXPECT_NEAR(wall.bottomOffset, 79 - 83 * (39 / 124.01), 1e-4);
}

// The near line lies at view Y 101. A moved endpoint slides along the wall's
// line (here view Y = 0.5 view X + 25.5, so view Y 101 is view X 151).
TEST_F(PrepareTest, NearLineClippingTable) {
    struct Case {
        const char* name;
        float x1, y1, x2, y2;
        bool behind;
        float viewX1, viewY1, viewX2, viewY2;
    };
    const Case cases[] = {
        {"both beyond", 150, 120, 170, 130, false, 150, 120, 170, 130},
        {"endpoint 1 before", 150, 100.5f, 170, 110.5f, false, 151, 101, 170, 110.5f},
        {"endpoint 2 before", 170, 110.5f, 150, 100.5f, false, 170, 110.5f, 151, 101},
        {"endpoint 1 on the line", 150, 101, 170, 111, true, 150, 101, 170, 111},
        {"endpoint 2 on the line", 170, 111, 150, 101, true, 170, 111, 150, 101},
        {"both before", 150, 100.5f, 170, 90, true, 150, 100.5f, 170, 90},
        {"before and on", 150, 99, 170, 101, true, 150, 99, 170, 101},
        {"both on", 150, 101, 170, 101, true, 150, 101, 170, 101},
        {"wholly behind", 150, 60, 170, 80, true, 150, 60, 170, 80},
        {"constant X crossing", 165, 90, 165, 130, false, 165, 101, 165, 130},
        {"constant X crossing, reversed", 165, 130, 165, 90, false, 165, 130, 165, 101},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        WallRecord& wall = Wall(c.x1, c.y1, c.x2, c.y2);
        wall.screenX1 = 7;
        wall.topSlope = 7.0f;
        PrepareWall(1);
        EXPECT_EQ(wall.behind, c.behind);
        EXPECT_EQ(wall.viewX1, c.viewX1);
        EXPECT_EQ(wall.viewY1, c.viewY1);
        EXPECT_EQ(wall.viewX2, c.viewX2);
        EXPECT_EQ(wall.viewY2, c.viewY2);
        EXPECT_EQ(wall.fullX1, c.x1);
        EXPECT_EQ(wall.fullX2, c.x2);
        if (c.behind) {
            // Nothing projected: the screen fields keep what they held.
            EXPECT_EQ(wall.screenX1, 7);
            EXPECT_EQ(wall.topSlope, 7.0f);
        }
    }
}

TEST_F(PrepareTest, ConstantXLineGetsTheSentinel) {
    // A map-horizontal wall seen with heading 0 runs straight away from the
    // viewer; its far end lies beyond the near line, its near end before it.
    viewAngle = 90;
    WallRecord& wall = Wall(150, 80, 200, 80);
    PrepareWall(1);
    EXPECT_EQ(wall.lineSlope, 1000000.0f);
    EXPECT_EQ(wall.lineOffset, -1000000.0f);
    EXPECT_FALSE(wall.behind);
    EXPECT_EQ(wall.viewY1, 101.0f);
    EXPECT_EQ(wall.viewX1, wall.fullX1);
    EXPECT_NEAR(wall.viewX1, 180.0f, 1e-4f);
    EXPECT_EQ(wall.viewY2, 140.0f);
    EXPECT_FLOAT_EQ(wall.depthBase, static_cast<float>((1e6 * 160 - 1e6) * 165.993f));
    EXPECT_EQ(wall.depthStep, 1e8f);
}

TEST_F(PrepareTest, LevelWallEnteredRightToLeftHasNegativeZeroSlope) {
    WallRecord& wall = Wall(170, 120, 150, 120);
    PrepareWall(1);
    EXPECT_EQ(wall.lineSlope, 0.0f);
    EXPECT_TRUE(std::signbit(wall.lineSlope));
    EXPECT_EQ(wall.lineOffset, 120.0f);
    Wall(150, 120, 170, 120);
    PrepareWall(1);
    EXPECT_FALSE(std::signbit(wall.lineSlope));
}

TEST_F(PrepareTest, ZeroLengthWall) {
    WallRecord& wall = Wall(170, 140, 170, 140);
    PrepareWall(1);
    EXPECT_EQ(wall.lineSlope, 1000000.0f);
    EXPECT_FALSE(wall.behind);
    EXPECT_EQ(wall.screenX1, wall.screenX2);
    EXPECT_EQ(wall.topY1, wall.topY2);
    EXPECT_EQ(wall.topSlope, 0.0f);
    EXPECT_EQ(wall.topOffset, static_cast<float>(wall.topY1));

    Wall(170, 100.5f, 170, 100.5f);
    PrepareWall(1);
    EXPECT_TRUE(wall.behind);
}

// Both ends on the centre column, at depths 100 and 170: tops -6.77 and
// -3.98 round to -7 and -4, three rows apart over a span of 0.01.
TEST_F(PrepareTest, EndsInTheSameColumnGiveSteepEdgeLines) {
    WallRecord& wall = Wall(160, 200, 160, 270);
    PrepareWall(1);
    EXPECT_EQ(wall.screenX1, 0);
    EXPECT_EQ(wall.screenX2, 0);
    EXPECT_EQ(wall.topY1, -7);
    EXPECT_EQ(wall.topY2, -4);
    EXPECT_EQ(wall.bottomY1, 16);
    EXPECT_EQ(wall.bottomY2, 9);
    EXPECT_EQ(wall.topSlope, 300.0f);
    EXPECT_EQ(wall.topOffset, -7.0f);
    EXPECT_EQ(wall.bottomSlope, -700.0f);
}

TEST_F(PrepareTest, ProjectionRoundsHalvesToEven) {
    focalLength = 100.0f;  // at depth 100, t = 1
    eyeHeight = 9.5f;
    struct Case {
        float x, height;
        int16_t column, row;
    };
    const Case cases[] = {
        {162.5f, 7.0f, 2, 2},     // 2.5 -> 2
        {163.5f, 6.0f, 4, 4},     // 3.5 -> 4
        {157.5f, 12.0f, -2, -2},  // -2.5 -> -2
        {156.5f, 13.0f, -4, -4},  // -3.5 -> -4
        {160.0f, 9.5f, 0, 0},
    };
    for (const Case& c : cases) {
        int16_t column = 99, row = 99;
        ProjectCorner(c.x, c.height, 200.0f, column, row);
        EXPECT_EQ(column, c.column) << c.x;
        EXPECT_EQ(row, c.row) << c.height;
    }
}

// The top is projected from the float wall height 13.6000004: at these
// depths the double 13.6 would round the row the other way.
TEST_F(PrepareTest, ProjectionUsesTheFloatWallHeight) {
    struct Case {
        float y;
        int16_t row;
    };
    const Case cases[] = {
        {101.204002f, -563},  // -562.500044 (with 13.6: -562.499992)
        {293.500397f, -4},    // -3.50000003 (with 13.6: -3.4999997)
    };
    for (const Case& c : cases) {
        int16_t column = 99, row = 99;
        ProjectCorner(160.0f, WallHeight, c.y, column, row);
        EXPECT_EQ(column, 0);
        EXPECT_EQ(row, c.row) << c.y;
    }
}

TEST_F(PrepareTest, ProjectionBeyondSixteenBitsHoldsItsSide) {
    struct Case {
        float x, y, focal;
        int16_t column, row;
    };
    const Case cases[] = {
        // Just beyond the near line and far to the side: t = 165.83, so the
        // column is about +-165827 while the row, 1578.7, still fits.
        {1160.0f, 101.001f, 165.993f, 32767, 1579},
        {-840.0f, 101.001f, 165.993f, -32768, 1579},
        // A huge focal length leaves the 32-bit range as well.
        {170.0f, 120.0f, 1e30f, 32767, 32767},
        {150.0f, 120.0f, 1e30f, -32768, 32767},
    };
    for (const Case& c : cases) {
        focalLength = c.focal;
        int16_t column = 0, row = 0;
        ProjectCorner(c.x, 0.0f, c.y, column, row);
        EXPECT_EQ(column, c.column) << c.x;
        EXPECT_EQ(row, c.row) << c.x;
        ProjectCorner(c.x, 1e30f, c.y, column, row);
        EXPECT_EQ(row, -32768) << c.x;
    }
}

// Heading 0 travels toward larger map X. A wall above the viewer on the
// editor's picture (smaller map Y) lies to the right, one below to the left.
TEST_F(PrepareTest, HandednessWithHeadingZero) {
    viewAngle = 90;
    WallRecord& above = Wall(200, 50, 200, 80, 1);
    WallRecord& below = Wall(200, 120, 200, 150, 2);
    WallRecord& ahead = Wall(200, 90, 200, 110, 3);
    for (int16_t i = 1; i <= 3; ++i) PrepareWall(i);

    EXPECT_FALSE(above.behind);
    EXPECT_GT(above.viewX1, playerX);
    EXPECT_NEAR(above.viewY1, 140.0f, 1e-4f);
    EXPECT_GT(above.screenX1, 0);
    EXPECT_GT(above.screenX2, 0);
    EXPECT_EQ(above.screenX1, 207);  // 50 * 165.993 / 40
    EXPECT_EQ(above.screenX2, 83);   // 20 * 165.993 / 40

    EXPECT_LT(below.screenX1, 0);
    EXPECT_LT(below.screenX2, 0);

    // Drawn downward in the editor: it runs from right to left on the screen.
    EXPECT_GT(ahead.screenX1, 0);
    EXPECT_LT(ahead.screenX2, 0);
}

TEST_F(PrepareTest, NothingAccumulatesFromFrameToFrame) {
    WallRecord& wall = Wall(150, 100.5f, 170, 110.5f);
    PrepareWall(1);
    const WallRecord first = wall;
    PrepareWall(1);
    EXPECT_EQ(std::memcmp(&first, &wall, sizeof wall), 0);
}

}  // namespace

namespace {

// The whole table prepared at once must leave every record, byte for byte,
// as preparing each wall on its own leaves it: NaN payloads, infinities and
// -0 included, and the screen fields of walls behind the viewer left as an
// earlier frame wrote them.
class AllWallsTest : public PrepareTest {
protected:
    // Compares PrepareWalls on every vector target with PrepareWall over
    // the table as it stands, and counts what the walls went through.
    void ExpectAllAtOnceAsOneByOne() {
        World oneByOne = world;
        for (int16_t i = 1; i <= wallCount; ++i) ::PrepareWall(oneByOne.WallTable[i], scene);
        const World before = world;
        const auto check = [&] {
            world = before;
            PrepareWalls(world, scene);
            for (int16_t i = 1; i <= wallCount; ++i) {
                const WallRecord& wall = WallTable[i];
                ASSERT_EQ(std::memcmp(&wall, &oneByOne.WallTable[i], sizeof(WallRecord)), 0)
                    << "wall " << i << " of " << wallCount << ": " << Differences(wall, oneByOne.WallTable[i]);
            }
        };
        ForEachVectorTarget([&](const VectorTarget&) { check(); });
        // Then every target prepares the walls turned half round the viewer
        // (those ahead now behind it and the other way round), and the
        // walls again, the narrowest target first: no target may find its
        // working space as another left it for the same walls.
        World turned = before;
        for (int16_t i = 1; i <= wallCount; ++i) {
            WallRecord& wall = turned.WallTable[i];
            for (float* x : {&wall.mapX1, &wall.mapX2}) *x = 2.0f * playerX - *x;
            for (float* y : {&wall.mapY1, &wall.mapY2}) *y = 2.0f * playerY - *y;
        }
        ForEachVectorTarget([&](const VectorTarget&) {
            world = turned;
            PrepareWalls(world, scene);
        });
        const std::vector<VectorTarget> targets = AvailableVectorTargets();
        const std::string chosen = ChosenVectorTarget().name;
        for (auto target = targets.rbegin(); target != targets.rend(); ++target) {
            std::string error;
            ASSERT_TRUE(ChooseVectorTarget(target->name, error)) << error;
            SCOPED_TRACE("target " + target->name);
            check();
        }
        std::string error;
        ASSERT_TRUE(ChooseVectorTarget(chosen, error)) << error;
        for (int16_t i = 1; i <= wallCount; ++i) {
            const WallRecord& wall = oneByOne.WallTable[i];
            ++(wall.behind ? behind : drawn);
            sentinel += wall.lineSlope == SentinelSlope;
            clipped += !wall.behind && (wall.viewY1 != wall.mapY1 || wall.viewY2 != wall.mapY2) && viewAngle == 0;
            nonFinite += !std::isfinite(wall.viewX1) || !std::isfinite(wall.topSlope);
        }
    }

    // A wall of random kind: on a grid round the viewer, with an end on the
    // near line or of constant X (for heading straight along Y), huge, or
    // not finite.
    void RandomWall(std::mt19937& random, int16_t i) {
        const auto below = [&random](uint32_t n) { return static_cast<int>(random() % n); };
        std::uniform_real_distribution<float> unit(-1.0f, 1.0f);
        Wall(5.0f * below(64), 5.0f * below(40), 5.0f * below(64), 5.0f * below(40), i);
        WallRecord& wall = WallTable[i];
        float* const ends[4] = {&wall.mapX1, &wall.mapY1, &wall.mapX2, &wall.mapY2};
        const float odd[] = {1e30f,
                             -1e30f,
                             3e38f,
                             -3e38f,
                             std::numeric_limits<float>::infinity(),
                             -std::numeric_limits<float>::infinity(),
                             std::numeric_limits<float>::quiet_NaN(),
                             -std::numeric_limits<float>::quiet_NaN(),
                             std::bit_cast<float>(0x7fc12345u),
                             std::bit_cast<float>(0xffa5a5a5u),
                             1e-40f,
                             -0.0f};
        switch (below(10)) {
        case 0:  // constant X
            wall.mapX2 = wall.mapX1;
            break;
        case 1:  // an end on the near line (exactly so at view angle 0)
            *ends[1 + 2 * below(2)] = playerY + NearDistance;
            break;
        case 2:  // both ends on it
            wall.mapY1 = wall.mapY2 = playerY + NearDistance;
            break;
        case 3:  // something odd in one coordinate
            *ends[below(4)] = odd[below(std::size(odd))];
            break;
        case 4:  // a short wall very close to the viewer
            wall.mapX1 = playerX + 3.0f * unit(random);
            wall.mapY1 = playerY + NearDistance + 0.01f * unit(random);
            wall.mapX2 = wall.mapX1 + 0.002f * unit(random);
            wall.mapY2 = wall.mapY1 + 3.0f * unit(random);
            break;
        default: break;
        }
    }

    // The fields that differ, as bits.
    static std::string Differences(const WallRecord& a, const WallRecord& b) {
        std::string text;
        const auto field = [&](const char* name, const auto& x, const auto& y) {
            if (std::memcmp(&x, &y, sizeof x) == 0) return;
            text += std::string(name) + " " + std::to_string(Bits(x)) + "/" + std::to_string(Bits(y)) + " ";
        };
        field("viewX1", a.viewX1, b.viewX1);
        field("viewX2", a.viewX2, b.viewX2);
        field("viewY1", a.viewY1, b.viewY1);
        field("viewY2", a.viewY2, b.viewY2);
        field("fullX1", a.fullX1, b.fullX1);
        field("fullX2", a.fullX2, b.fullX2);
        field("screenX1", a.screenX1, b.screenX1);
        field("screenX2", a.screenX2, b.screenX2);
        field("topY1", a.topY1, b.topY1);
        field("bottomY1", a.bottomY1, b.bottomY1);
        field("bottomY2", a.bottomY2, b.bottomY2);
        field("topY2", a.topY2, b.topY2);
        field("topSlope", a.topSlope, b.topSlope);
        field("topOffset", a.topOffset, b.topOffset);
        field("bottomSlope", a.bottomSlope, b.bottomSlope);
        field("bottomOffset", a.bottomOffset, b.bottomOffset);
        field("lineSlope", a.lineSlope, b.lineSlope);
        field("lineOffset", a.lineOffset, b.lineOffset);
        field("depthBase", a.depthBase, b.depthBase);
        field("depthStep", a.depthStep, b.depthStep);
        field("behind", a.behind, b.behind);
        return text;
    }
    static uint32_t Bits(float x) { return std::bit_cast<uint32_t>(x); }
    static uint32_t Bits(int16_t x) { return static_cast<uint16_t>(x); }
    static uint32_t Bits(bool x) { return x; }

    int behind = 0, drawn = 0, sentinel = 0, clipped = 0, nonFinite = 0;
};

// Random walls of every count (part groups and single walls included) and
// kind, seen from random viewers (some straight along Y, so that view
// coordinates are map coordinates and the near line is met exactly), over
// records left from an earlier frame.
TEST_F(AllWallsTest, RandomScenes) {
    std::mt19937 random(5);
    const auto below = [&random](uint32_t n) { return static_cast<int>(random() % n); };
    for (int scene = 0; scene < 600; ++scene) {
        SCOPED_TRACE(testing::Message() << "scene " << scene);
        playerX = 5.0f * below(64) + 0.25f * below(20);
        playerY = 5.0f * below(40) + 0.25f * below(20);
        viewAngle = static_cast<int16_t>(below(3) == 0 ? 0 : below(361));
        eyeHeight = -30.0f + below(90);
        focalLength = below(20) == 0 ? 1e30f : 10.0f + below(900);
        wallCount = static_cast<int16_t>(scene % 3 == 0 ? 1 + below(250) : below(10));
        for (int16_t i = 1; i <= wallCount; ++i) {
            RandomWall(random, i);
            // What an earlier frame left in the screen fields.
            WallRecord& wall = WallTable[i];
            wall.screenX1 = static_cast<int16_t>(random());
            wall.topY2 = static_cast<int16_t>(random());
            wall.topSlope = std::bit_cast<float>(static_cast<uint32_t>(random()));
            wall.bottomOffset = std::bit_cast<float>(static_cast<uint32_t>(random()));
        }
        ExpectAllAtOnceAsOneByOne();
    }
    EXPECT_GT(behind, 5000);
    EXPECT_GT(drawn, 5000);
    EXPECT_GT(sentinel, 1000);
    EXPECT_GT(clipped, 1000);
    EXPECT_GT(nonFinite, 100);
}

// The test scenes of the other fast paths: short walls round the viewer and
// walls crossing its position, from every view angle.
TEST_F(AllWallsTest, WallsRoundTheViewer) {
    std::mt19937 random(11);
    for (int scene = 0; scene < 400; ++scene) {
        SCOPED_TRACE(testing::Message() << "scene " << scene);
        viewAngle = static_cast<int16_t>(random() % 361);
        LayWallsRoundTheViewer(random, scene % 2 ? WallLayout::ShortWalls : WallLayout::CrossingTheViewer, world,
                               program.scene);
        ExpectAllAtOnceAsOneByOne();
    }
    EXPECT_GT(behind, 5000);
    EXPECT_GT(drawn, 5000);
}

// Ends on either side of the near line, on it, and walls whose slope works
// out to exactly the sentinel value (their clipped end keeps its X, as a
// wall of constant X does), each alone and in a table of them.
TEST_F(AllWallsTest, NearLineAndSentinelCases) {
    const float nearY = playerY + NearDistance;  // 101
    const float cases[][4] = {
        {150, nearY, 170, 120},
        {150, 120, 170, nearY},
        {150, nearY, 170, nearY},
        {150, 100.5f, 170, 120},
        {150, 120, 170, 100.5f},
        {165, 90, 165, 130},
        {165, 130, 165, 90},
        {165, 90, 165.0005f, 130},
        {150, 50, 170, 60},
        // 3906.25 / 2^-8 = 10^6: the quotient is the sentinel.
        {160, 100.5f, 160.00390625f, 4006.75f},
        {160.00390625f, 4006.75f, 160, 100.5f},
        {160, 200, 160.00390625f, 4106.25f},
        {160, 100.5f, 160, 100.5f},
        {160, 200, 160, 200},
    };
    for (size_t n = 0; n < std::size(cases); ++n) {
        SCOPED_TRACE(n);
        wallCount = 1;
        Wall(cases[n][0], cases[n][1], cases[n][2], cases[n][3]);
        ExpectAllAtOnceAsOneByOne();
    }
    for (size_t n = 0; n < std::size(cases); ++n)
        Wall(cases[n][0], cases[n][1], cases[n][2], cases[n][3], static_cast<int16_t>(n + 1));
    wallCount = static_cast<int16_t>(std::size(cases));
    ExpectAllAtOnceAsOneByOne();
    EXPECT_EQ(WallTable[10].lineSlope, SentinelSlope);
    EXPECT_EQ(WallTable[10].viewY1, nearY);
    EXPECT_EQ(WallTable[10].viewX1, 160.0f);
    EXPECT_GE(sentinel, 8);
}

}  // namespace
