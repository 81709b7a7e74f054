// The column pass: ceiling, texture and floor rows from the edge lines, the
// texture slot of a wall, the fixed-point texture rows, the texture column
// and samples that fall outside the image or its buffer.
#include <algorithm>
#include <cmath>
#include <cstring>
#include <functional>
#include <vector>

#include <gtest/gtest.h>

#include "app/program.h"
#include "display/textures.h"
#include "render/columns.h"
#include "render/depth.h"
#include "render/prepare.h"
#include "world/world.h"

namespace {

constexpr uint8_t Unwritten = 0xEE;
constexpr uint8_t OutsideImage = 0xBB;

class ColumnsTest : public ::testing::Test {
protected:
    void SetUp() override {
        savedFrame = FrameBuffer;
        std::memcpy(savedTextures, TextureTable, sizeof TextureTable);
        std::memcpy(savedWalls, WallTable, sizeof WallTable);
        saved = {playerX, playerY, eyeHeight, focalLength};

        frame.assign(64000, Unwritten);
        FrameBuffer = frame.data();
        std::memset(WallTable, 0, sizeof WallTable);
        for (int slot = 1; slot <= 6; ++slot) Uniform(slot, 4, 4, static_cast<uint8_t>(10 * slot));
        playerX = 160.0f;
        playerY = 100.0f;
        eyeHeight = 9.52f;
        focalLength = 165.993f;
        for (DepthEntry& entry : DepthBuffer) entry = DepthEntry{EmptyDepth, 0};
    }
    void TearDown() override {
        FrameBuffer = savedFrame;
        std::memcpy(TextureTable, savedTextures, sizeof TextureTable);
        std::memcpy(WallTable, savedWalls, sizeof WallTable);
        playerX = saved.x;
        playerY = saved.y;
        eyeHeight = saved.eye;
        focalLength = saved.focal;
    }

    // A slot buffer of exactly the slot's capacity; bytes past the image
    // hold a marker.
    void Texture(int slot, uint32_t width, uint32_t height, const std::function<uint8_t(int row, int col)>& pixel) {
        std::vector<uint8_t>& buffer = buffers[slot];
        buffer.assign(TextureCapacity(slot), OutsideImage);
        buffer[0] = static_cast<uint8_t>((width - 1) & 0xFF);
        buffer[1] = static_cast<uint8_t>((width - 1) >> 8);
        buffer[2] = static_cast<uint8_t>((height - 1) & 0xFF);
        buffer[3] = static_cast<uint8_t>((height - 1) >> 8);
        for (uint32_t r = 0; r < height; ++r) {
            for (uint32_t col = 0; col < width; ++col) {
                size_t index = 4 + r * width + col;
                if (index < buffer.size()) buffer[index] = pixel(static_cast<int>(r), static_cast<int>(col));
            }
        }
        TextureTable[slot] = TextureSlot{buffer.data(), static_cast<uint16_t>(width), static_cast<uint16_t>(height)};
    }
    void Uniform(int slot, uint32_t width, uint32_t height, uint8_t colour) {
        Texture(slot, width, height, [colour](int, int) { return colour; });
    }

    // A wall across the view at depth 20 owning column c, with its top and
    // foot rows on that column given by the edge lines.
    WallRecord& WallOnColumn(int16_t w, int c, float topSlope, float topOffset, float bottomSlope,
                             float bottomOffset) {
        WallRecord& wall = WallTable[w];
        wall.viewX1 = wall.fullX1 = 150.0f;
        wall.viewX2 = wall.fullX2 = 170.0f;
        wall.lineSlope = 0.0f;
        wall.lineOffset = 120.0f;
        wall.depthBase = static_cast<float>(120.0 * focalLength);
        wall.depthStep = 0.0f;
        wall.topSlope = topSlope;
        wall.topOffset = topOffset;
        wall.bottomSlope = bottomSlope;
        wall.bottomOffset = bottomOffset;
        DepthBuffer[c + 160] = DepthEntry{120.0f, w};
        return wall;
    }

    // The fixed-point rig for the centre column: focal length 512 and the
    // hit d deeper than the viewer make m = d / 512; the eye at 5.44 gives
    // vStart = 0.34 on row 100, that is v = 174. fullX1 and fullX2 place the
    // texture column at the centre column's hit point, view X 160.
    WallRecord& RigWall(int16_t w, float d, float fullX1, float fullX2) {
        focalLength = 512.0f;
        eyeHeight = 5.44f;
        WallRecord& wall = WallTable[w];
        wall.viewX1 = 150.0f;
        wall.viewX2 = 170.0f;
        wall.fullX1 = fullX1;
        wall.fullX2 = fullX2;
        wall.lineSlope = 0.0f;
        wall.depthBase = static_cast<float>((100.0 + d) * (512.0 + 0.001));
        wall.depthStep = 0.0f;
        return wall;
    }

    uint8_t Pixel(int x, int y) const { return frame[y * 320 + x]; }

    // Texture rows that a column shows from row 100 on, for v and step.
    static int TexRow(uint16_t v, uint16_t step, int y) {
        return static_cast<uint16_t>(v + step * (y - 99)) >> 9;
    }

    std::vector<uint8_t> frame;
    std::vector<uint8_t> buffers[7];

private:
    uint8_t* savedFrame;
    TextureSlot savedTextures[7];
    WallRecord savedWalls[MaxWalls + 1];
    struct {
        float x, y, eye, focal;
    } saved;
};

TEST_F(ColumnsTest, EmptyAndBehindColumnsSplitAtTheHorizon) {
    WallOnColumn(1, 5, 0, -50, 0, 50).behind = true;
    DrawColumns();
    for (int x = 0; x < 320; ++x) {
        for (int y = 0; y < 200; ++y) {
            ASSERT_EQ(Pixel(x, y), y < 100 ? CeilingColour : FloorColour) << x << "," << y;
        }
    }
}

TEST_F(ColumnsTest, RowsFromTheEdgeLines) {
    struct Case {
        const char* name;
        int c;
        float topSlope, topOffset, bottomSlope, bottomOffset;
        int firstTexture, firstFloor;  // ceiling above, texture, floor from firstFloor
    };
    const Case cases[] = {
        {"cut by both screen edges", 0, 0, -135, 0, 150, 0, 199},
        {"top below the foot", 0, 0, 20, 0, -20, 80, 120},
        {"top equal to foot", 0, 0, 50, 0, 50, 150, 150},
        {"half rows to even", 0, 0, -97.5f, 0, 50.5f, 2, 150},
        {"odd half rows to even", 0, 0, -96.5f, 0, 51.5f, 4, 152},
        {"sloped edges on column 10", 10, 0.5f, -50, -0.25f, 52.5f, 55, 150},
        {"far outside the screen", -3, 1e20f, -1e20f, 0, 1e20f, 0, 199},
        {"wholly above", 0, 0, -1e20f, 0, -500, 0, 0},
        {"wholly below", 0, 0, 500, 0, 1e20f, 199, 199},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.name);
        std::fill(frame.begin(), frame.end(), Unwritten);
        WallOnColumn(1, k.c, k.topSlope, k.topOffset, k.bottomSlope, k.bottomOffset);
        DrawColumns();
        const int x = k.c + 160;
        for (int y = 0; y < 200; ++y) {
            uint8_t expected = y < k.firstTexture ? CeilingColour : y < k.firstFloor ? 20 : FloorColour;
            ASSERT_EQ(Pixel(x, y), expected) << "row " << y;
        }
        DepthBuffer[x] = DepthEntry{EmptyDepth, 0};
    }
}

TEST_F(ColumnsTest, WallIndexPicksTheTextureSlot) {
    struct Case {
        int16_t wall;
        int slot;
    };
    const Case cases[] = {{1, 2}, {3, 4}, {5, 6}, {6, 1}, {7, 2}, {12, 1}, {250, 5}};
    int c = -100;
    for (const Case& k : cases) {
        WallOnColumn(k.wall, c, 0, -50, 0, 50);
        c += 10;
    }
    DrawColumns();
    c = -100;
    for (const Case& k : cases) {
        EXPECT_EQ(Pixel(c + 160, 100), 10 * k.slot) << "wall " << k.wall;
        c += 10;
    }
}

// v = 174 and step = 100: the step is added before the first sample, so
// the textured rows use v = 274, 374, 474 (texture row 0) and then 574
// (texture row 1).
TEST_F(ColumnsTest, FixedPointTextureRows) {
    Texture(2, 1, 136, [](int row, int) { return static_cast<uint8_t>(row); });  // texScale 10
    RigWall(1, 10.0f, 150.0f, 170.0f);
    DrawWallSpan(0, 100, 199, 1);
    EXPECT_EQ(Pixel(160, 100), 0);
    EXPECT_EQ(Pixel(160, 101), 0);
    EXPECT_EQ(Pixel(160, 102), 0);
    EXPECT_EQ(Pixel(160, 103), 1);
    for (int y = 100; y < 200; ++y) EXPECT_EQ(Pixel(160, y), TexRow(174, 100, y)) << y;
    for (int y = 0; y < 100; ++y) EXPECT_EQ(Pixel(160, y), Unwritten);
}

// The vertical start uses the double 13.6: with the eye at 5.44082069,
// vStart x 512 is 174.5002 (with the float 13.6000004 it would be the tie
// 174.5, giving 174), so v = 175 and with step 337 the first row is at 512.
TEST_F(ColumnsTest, VerticalStartUsesTheDouble13Point6) {
    Texture(2, 1, 136, [](int row, int) { return static_cast<uint8_t>(row); });
    RigWall(1, 33.7f, 150.0f, 170.0f);
    eyeHeight = 5.44082069f;
    DrawWallSpan(0, 100, 199, 1);
    EXPECT_EQ(Pixel(160, 100), 1);
    for (int y = 100; y < 200; ++y) EXPECT_EQ(Pixel(160, y), TexRow(175, 337, y)) << y;
}

// The column pass picks its depth formula by the clipped view X ends, not by
// the slope: ends 0.001 or more apart use the line (whatever the slope),
// closer ends use the constant-X line through viewX2.
TEST_F(ColumnsTest, DepthFormulaFollowsTheViewXEnds) {
    Texture(2, 1, 136, [](int row, int) { return static_cast<uint8_t>(row); });
    RigWall(1, 10.0f, 150.0f, 170.0f).lineSlope = SentinelSlope;
    DrawWallSpan(0, 100, 199, 1);
    for (int y = 100; y < 200; ++y) ASSERT_EQ(Pixel(160, y), TexRow(174, 100, y)) << y;

    std::vector<uint8_t> shown[2];
    for (int n = 0; n < 2; ++n) {
        WallRecord& wall = RigWall(1, n == 0 ? 10.0f : 50.0f, 150.0f, 170.0f);
        wall.viewX1 = 160.0f;
        wall.viewX2 = 160.0009f;
        std::fill(frame.begin(), frame.end(), Unwritten);
        DrawWallSpan(0, 100, 199, 1);
        for (int y = 100; y < 200; ++y) shown[n].push_back(Pixel(160, y));
    }
    EXPECT_EQ(shown[0], shown[1]);
    EXPECT_NE(shown[0][1], TexRow(174, 100, 101));
}

// A coordinate below 0 wraps to the rows near 127; one past 2^16 wraps to 0.
TEST_F(ColumnsTest, VerticalCoordinateWrapsModulo65536) {
    Texture(2, 1, 136, [](int row, int) { return static_cast<uint8_t>(row); });
    RigWall(1, 10.0f, 150.0f, 170.0f);
    eyeHeight = 4.6f;  // vStart = -0.5, v = -256 = 65280
    DrawWallSpan(0, 100, 110, 1);
    EXPECT_EQ(Pixel(160, 100), 127);  // 65380
    EXPECT_EQ(Pixel(160, 101), 127);  // 65480
    EXPECT_EQ(Pixel(160, 102), 0);    // 65580 - 65536 = 44
}

// The texture column follows the hit point over the whole wall, fixed to its
// unclipped ends; with ends closer than 0.0001 every column shows column 0.
TEST_F(ColumnsTest, TextureColumnAcrossTheWall) {
    Texture(2, 20, 4, [](int, int col) { return static_cast<uint8_t>(100 + col); });
    struct Case {
        float fullX1, fullX2;
        int c;
        uint8_t colour;
    };
    // Depth 120 - 7e-4: m = 0.120483 per column, hit X = 160 + c m.
    const Case cases[] = {
        {150, 170, 0, 110},      // hit 160: u = 20 * 10 / 20
        {150, 170, 41, 115},     // hit 164.94
        {150, 170, -41, 105},    // hit 155.06
        {150, 170, -83, 100},    // hit 149.99996: u = 0
        {100, 170, 0, 117},      // clipped left end: u = N(20 * 60 / 70) = 17
        {170, 150, 0, 110},      // ends reversed: u = N(20 * -10 / -20)
        {170, 170, 41, 100},     // zero length
        {150, 150.00005f, 41, 100},  // ends 0.0000458 apart
        {170, 170.00005f, -41, 100},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(testing::Message() << k.fullX1 << ".." << k.fullX2 << " column " << k.c);
        WallRecord& wall = WallOnColumn(1, k.c, 0, -50, 0, 50);
        wall.fullX1 = k.fullX1;
        wall.fullX2 = k.fullX2;
        DrawColumns();
        for (int y = 50; y < 150; ++y) ASSERT_EQ(Pixel(k.c + 160, y), k.colour) << y;
        DepthBuffer[k.c + 160] = DepthEntry{EmptyDepth, 0};
    }
}

// Index 4 + row W + u is read as it stands while it lies in the image, also
// when u is outside 0 .. W - 1 (it then falls into a neighbouring row); an
// index outside the image takes the nearest image pixel.
TEST_F(ColumnsTest, SamplesBesideAndOutsideTheImage) {
    auto value = [](int row, int col) { return static_cast<uint8_t>(16 * row + col + 1); };
    Texture(2, 4, 4, value);
    auto expected = [&](int u, int row) {
        int index = u + row * 4;
        if (index >= 0 && index < 16) return value(index / 4, index % 4);
        return value(std::min(row, 3), std::clamp(u, 0, 3));
    };
    struct Case {
        float fullX1, fullX2;
        int u;
    };
    // u = N(4 (160 - fullX1) / (fullX2 - fullX1)) on the centre column.
    const Case cases[] = {
        {160, 180, 0}, {145, 165, 3}, {140, 160, 4},  {140, 156, 5},
        {165, 185, -1}, {150, 155, 8}, {260, 264, -100}, {150, 150.001f, 40330},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(testing::Message() << "u " << k.u);
        std::fill(frame.begin(), frame.end(), Unwritten);
        RigWall(1, 340.0f, k.fullX1, k.fullX2);  // step 100
        DrawWallSpan(0, 100, 199, 1);
        for (int y = 100; y < 200; ++y) {
            ASSERT_EQ(Pixel(160, y), expected(k.u, TexRow(174, 100, y))) << "row " << y;
        }
    }
}

// A header that claims more pixels than the slot's buffer holds: rows past
// the buffer take the last row that fits (slot 3 holds 12000 bytes).
TEST_F(ColumnsTest, SamplesNeverLeaveTheSlotBuffer) {
    struct Case {
        int16_t wall;
        int slot;
        float fullX1, fullX2;
        int u;
        int lastRow;   // the last row of texture column u inside the buffer
        int fallback;  // the byte shown for the rows past it
    };
    const Case cases[] = {
        {1, 2, 160, 180, 0, 99, 4 + 99 * 100},
        {1, 2, 150, 170, 50, 99, 4 + 50 + 99 * 100},
        {2, 3, 160, 180, 0, 119, 4 + 119 * 100},
        // u = W reads the next row's column 0 while that lies in the buffer;
        // past it, column 99 of the last row that fits.
        {2, 3, 140, 160, 100, 118, 4 + 99 + 118 * 100},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(testing::Message() << "slot " << k.slot << " u " << k.u);
        std::vector<uint8_t>& buffer = buffers[k.slot];
        Texture(k.slot, 100, 128, [](int, int) { return 0; });
        for (size_t i = 4; i < buffer.size(); ++i) buffer[i] = static_cast<uint8_t>(i % 251);
        std::fill(frame.begin(), frame.end(), Unwritten);
        RigWall(k.wall, 106.25f, k.fullX1, k.fullX2);  // texScale 9.41: step 1000
        DrawWallSpan(0, 100, 199, k.wall);
        bool sawClampedRow = false;
        for (int y = 100; y < 200; ++y) {
            int row = TexRow(174, 1000, y);
            sawClampedRow |= row > k.lastRow;
            int index = row > k.lastRow ? k.fallback : 4 + k.u + row * 100;
            ASSERT_EQ(Pixel(160, y), buffer[index]) << "row " << y;
        }
        EXPECT_TRUE(sawClampedRow);
    }
}

TEST_F(ColumnsTest, OnePixelImageOnEveryRow) {
    Texture(2, 1, 1, [](int, int) { return 0x42; });
    RigWall(1, 340.0f, 140.0f, 160.0f);  // u = 1 = W
    DrawWallSpan(0, 100, 199, 1);
    for (int y = 100; y < 200; ++y) ASSERT_EQ(Pixel(160, y), 0x42) << y;
}

TEST_F(ColumnsTest, ImageWithoutPixelsGivesColourZero) {
    struct Case {
        const char* name;
        uint32_t width, height;
        bool data;
    };
    const Case cases[] = {
        {"width 0", 0, 4, true},
        {"height 0", 4, 0, true},
        {"no buffer", 4, 4, false},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.name);
        std::fill(frame.begin(), frame.end(), Unwritten);
        Uniform(2, k.width, k.height, 9);
        if (!k.data) TextureTable[2].data = nullptr;
        RigWall(1, 340.0f, 150.0f, 170.0f);
        DrawWallSpan(0, 120, 150, 1);
        for (int y = 0; y < 200; ++y) {
            ASSERT_EQ(Pixel(160, y), y >= 120 && y <= 150 ? 0 : Unwritten) << y;
        }
    }
}

// A wall of constant view X on the centre column: its depth uses c + 0.001
// and the column is still painted in full.
TEST_F(ColumnsTest, ConstantXWallOnTheCentreColumn) {
    WallRecord& wall = WallOnColumn(1, 0, 0, -30, 0, 30);
    wall.viewX1 = wall.viewX2 = wall.fullX1 = wall.fullX2 = 170.0f;
    wall.lineSlope = SentinelSlope;
    wall.lineOffset = -SentinelSlope;
    DrawColumns();
    for (int y = 0; y < 200; ++y) {
        ASSERT_EQ(Pixel(160, y), y < 70 ? CeilingColour : y < 130 ? 20 : FloorColour) << y;
    }
}

}  // namespace
