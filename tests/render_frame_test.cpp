// One frame's off-screen picture from prepared walls: depth fill and column
// pass together.
#include <cstring>
#include <vector>

#include <gtest/gtest.h>

#include "display/textures.h"
#include "world/angles.h"
#include "render/columns.h"
#include "render/depth.h"
#include "render/frame.h"
#include "render/prepare.h"
#include "world/world.h"
#include "tests/program_fixture.h"

namespace {

class FrameTest : public ProgramTest {
protected:
    void SetUp() override {
        frame.assign(64000, 0xEE);
        FrameBuffer = frame.data();
        for (int slot = 1; slot <= 6; ++slot) {
            buffers[slot].assign(TextureCapacity(slot), static_cast<uint8_t>(slot));
            buffers[slot][0] = 63;  // 64 x 64
            buffers[slot][1] = 0;
            buffers[slot][2] = 63;
            buffers[slot][3] = 0;
            TextureTable[slot] = TextureSlot{buffers[slot].data(), 64, 64};
        }
        wallCount = 0;
        playerX = 160.0f;
        playerY = 100.0f;
        eyeHeight = 9.52f;
        focalLength = 165.993f;
        viewAngle = 0;  // view coordinates are map coordinates
    }

    void AddWall(float x1, float y1, float x2, float y2) {
        WallRecord& wall = WallTable[++wallCount];
        wall.mapX1 = x1;
        wall.mapY1 = y1;
        wall.mapX2 = x2;
        wall.mapY2 = y2;
    }
    void Frame() {
        for (int16_t i = 1; i <= wallCount; ++i) PrepareWall(i);
        RenderWorld();
    }
    uint8_t Pixel(int x, int y) const { return frame[y * 320 + x]; }
    // The first row of a column that is not ceiling, and the first floor row.
    void ColumnRows(int x, int& firstWall, int& firstFloor) const {
        firstWall = 0;
        while (firstWall < 200 && Pixel(x, firstWall) == CeilingColour) ++firstWall;
        firstFloor = firstWall;
        while (firstFloor < 200 && Pixel(x, firstFloor) != FloorColour) ++firstFloor;
    }

    std::vector<uint8_t> frame;
    std::vector<uint8_t> buffers[7];

private:
    struct {
        float x, y, eye, focal;
        int16_t angle;
    } saved;
};

TEST_F(FrameTest, NoWallsGiveCeilingAndFloorOnly) {
    Frame();
    for (const DepthEntry& entry : DepthBuffer) EXPECT_EQ(entry.wall, 0);
    for (int y = 0; y < 200; ++y) {
        for (int x = 0; x < 320; ++x) ASSERT_EQ(Pixel(x, y), y < 100 ? CeilingColour : FloorColour);
    }
}

// A wall 20 ahead from view X 150 to 170 covers columns -83 .. 83, with its
// top on row 100 - 34 and its foot on row 100 + 79.
TEST_F(FrameTest, WallStraightAhead) {
    AddWall(150, 120, 170, 120);
    Frame();
    for (uint8_t pixel : frame) ASSERT_NE(pixel, 0xEE);
    for (int x : {160 - 83, 160, 160 + 83}) {
        int firstWall, firstFloor;
        ColumnRows(x, firstWall, firstFloor);
        EXPECT_EQ(firstWall, 66) << x;
        EXPECT_EQ(firstFloor, 179) << x;
        for (int y = firstWall; y < firstFloor; ++y) ASSERT_EQ(Pixel(x, y), 2) << x << "," << y;  // wall 1: slot 2
    }
    for (int x : {160 - 84, 160 + 84}) {
        EXPECT_EQ(Pixel(x, 99), CeilingColour);
        EXPECT_EQ(Pixel(x, 100), FloorColour);
    }
}

// The nearer of two overlapping walls owns the shared columns whatever the
// order in the table; a wall behind the viewer owns none.
TEST_F(FrameTest, NearerWallHidesTheFartherOne) {
    AddWall(100, 160, 220, 160);  // wall 1, depth 60, slot 2
    AddWall(150, 120, 170, 120);  // wall 2, depth 20, slot 3
    AddWall(140, 60, 180, 60);    // wall 3, behind the viewer
    Frame();
    EXPECT_TRUE(WallTable[3].behind);
    EXPECT_EQ(DepthBuffer[160].wall, 2);
    EXPECT_EQ(DepthBuffer[160 + 100].wall, 1);
    EXPECT_EQ(Pixel(160, 100), 3);
    EXPECT_EQ(Pixel(160 + 100, 100), 2);
}

// The frame count is the 32-bit counter it is: past 2^31 - 1 frames it goes
// on from -2^31 (and the sanitizer build sees no overflow).
TEST_F(FrameTest, FrameCountWrapsAsA32BitCounter) {
    StartMachine();
    frameCount = INT32_MAX;
    RunFrame();
    EXPECT_EQ(frameCount, INT32_MIN);
    RunFrame();
    EXPECT_EQ(frameCount, INT32_MIN + 1);
}

}  // namespace
