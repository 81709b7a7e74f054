// Wall preparation: view transform, supporting line, near-line clipping,
// projection of the corners and the screen edge lines.
#include <cmath>
#include <cstring>
#include <random>

#include <gtest/gtest.h>

#include "world/angles.h"
#include "render/prepare.h"
#include "world/world.h"
#include "tests/program_fixture.h"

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

// Preparing the whole table a group at a time leaves every record as
// preparing each wall on its own does, over random walls of every count
// (a part group at the end), walls behind and crossing the viewer, walls of
// constant view X, and walls left over from an earlier frame.
TEST_F(PrepareTest, AllWallsAtOnceAsOneByOne) {
    std::mt19937 random(5);
    const auto below = [&random](uint32_t n) { return static_cast<int>(random() % n); };
    int behind = 0, drawn = 0;
    for (int scene = 0; scene < 200; ++scene) {
        SCOPED_TRACE(testing::Message() << "scene " << scene);
        wallCount = static_cast<int16_t>(1 + below(scene % 3 == 0 ? 250 : 9));
        for (int16_t i = 1; i <= wallCount; ++i) {
            Wall(5.0f * below(64), 5.0f * below(40), 5.0f * below(64), 5.0f * below(40), i);
            if (below(5) == 0) WallTable[i].mapX2 = WallTable[i].mapX1;
        }
        playerX = 5.0f * below(64) + 0.25f * below(20);
        playerY = 5.0f * below(40) + 0.25f * below(20);
        viewAngle = static_cast<int16_t>(below(361));
        eyeHeight = -30.0f + below(90);
        focalLength = 10.0f + below(900);
        World oneByOne = program.world;
        for (int16_t i = 1; i <= wallCount; ++i) ::PrepareWall(oneByOne.WallTable[i], program.scene);
        PrepareWalls(program.world, program.scene);
        for (int16_t i = 1; i <= wallCount; ++i) {
            behind += WallTable[i].behind;
            drawn += !WallTable[i].behind;
            ASSERT_EQ(std::memcmp(&WallTable[i], &oneByOne.WallTable[i], sizeof(WallRecord)), 0) << "wall " << i;
        }
    }
    EXPECT_GT(behind, 1000);
    EXPECT_GT(drawn, 1000);
}

}  // namespace
