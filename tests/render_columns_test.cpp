// The column pass: ceiling, texture and floor rows from the edge lines, the
// texture slot of a wall, the fixed-point texture rows, the texture column
// and samples that fall outside the image or its buffer.
#include <algorithm>
#include <cmath>
#include <cstring>
#include <functional>
#include <iterator>
#include <random>
#include <vector>

#include <gtest/gtest.h>

#include "common/numbers.h"
#include "display/textures.h"
#include "render/column_samples.h"
#include "render/columns.h"
#include "render/depth.h"
#include "world/angles.h"
#include "render/prepare.h"
#include "tests/each_target.h"
#include "tests/column_lanes.h"
#include "tests/each_target.h"
#include "tests/random_walls.h"
#include "world/world.h"
#include "tests/program_fixture.h"

namespace {

constexpr uint8_t Unwritten = 0xEE;
constexpr uint8_t OutsideImage = 0xBB;

class ColumnsTest : public ProgramTest {
protected:
    void SetUp() override {
        frame.assign(64000, Unwritten);
        FrameBuffer = frame.data();
        for (int slot = 1; slot <= 6; ++slot) Uniform(slot, 4, 4, static_cast<uint8_t>(10 * slot));
        playerX = 160.0f;
        playerY = 100.0f;
        eyeHeight = 9.52f;
        focalLength = 165.993f;
        for (DepthEntry& entry : DepthBuffer) entry = DepthEntry{EmptyDepth, 0};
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
        MakeTextureColumns(program.textures);
    }
    void Uniform(int slot, uint32_t width, uint32_t height, uint8_t colour) {
        Texture(slot, width, height, [colour](int, int) { return colour; });
    }

    // A wall across the view at depth 20 owning column c, with its top and
    // foot rows on that column given by the edge lines.
    WallRecord& WallOnColumn(int16_t w, int c, float topSlope, float topOffset, float bottomSlope, float bottomOffset) {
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
    static int TexRow(uint16_t v, uint16_t step, int y) { return static_cast<uint16_t>(v + step * (y - 99)) >> 9; }

    std::vector<uint8_t> frame;
    std::vector<uint8_t> buffers[7];

private:
};

TEST_F(ColumnsTest, EmptyAndBehindColumnsSplitAtTheHorizon) {
    for (const bool behindWall : {false, true}) {
        SCOPED_TRACE(behindWall ? "a wall behind the viewer" : "no wall");
        if (behindWall) WallOnColumn(1, 5, 0, -50, 0, 50).behind = true;
        std::fill(frame.begin(), frame.end(), Unwritten);
        DrawColumns();
        for (int x = 0; x < 320; ++x) {
            for (int y = 0; y < 200; ++y) {
                ASSERT_EQ(Pixel(x, y), y < 100 ? CeilingColour : FloorColour) << x << "," << y;
            }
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
        {"infinite top", 7, 0, -INFINITY, 0.5f, 47, 0, 150},
        {"infinite slope on the centre column", 0, INFINITY, -20, 0, 30, 100, 130},
        {"top not a number", 5, NAN, -50, 0, 50, 100, 150},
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
        {150, 170, 0, 110},          // hit 160: u = 20 * 10 / 20
        {150, 170, 41, 115},         // hit 164.94
        {150, 170, -41, 105},        // hit 155.06
        {150, 170, -83, 100},        // hit 149.99996: u = 0
        {100, 170, 0, 117},          // clipped left end: u = N(20 * 60 / 70) = 17
        {170, 150, 0, 110},          // ends reversed: u = N(20 * -10 / -20)
        {170, 170, 41, 100},         // zero length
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
        {160, 180, 0}, {145, 165, 3},    {140, 160, 4},          {140, 156, 5},  {165, 185, -1},
        {150, 155, 8}, {260, 264, -100}, {150, 150.001f, 40330}, {169, 173, -9},  // rows 3 to 6 read the image's rows 0 to 3, from their right end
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

// ---------------------------------------------------------------- against the plain pass

// The column pass written the plain way, column by column: ceiling rows
// 0 .. top, the texture strip top .. bottom, then floor bottom .. 199, each
// texture column set up on its own with the single-column formulas. The
// pass itself writes the background by whole rows and sets columns up in
// runs; its picture must be this one to the byte.
namespace plain {

void Fill(uint8_t* frame, int c, int first, int last, uint8_t colour) {
    for (int y = first; y <= last; ++y) frame[y * 320 + c + 160] = colour;
}

uint8_t Sample(const TextureSlot& texture, int slot, int32_t u, uint16_t v) {
    const int64_t width = texture.width, height = texture.height;
    const int64_t capacity = TextureCapacity(slot);
    const int64_t imageEnd = std::min<int64_t>(4 + width * height, capacity);
    const int64_t row = v >> 9;
    const int64_t firstIndex = 4 + static_cast<int64_t>(u);
    if (u >= 0 && u < width && firstIndex < imageEnd) {
        // Inside the image: rows past the last one in the buffer take it.
        const int64_t lastRow = std::min<int64_t>(height - 1, (imageEnd - 1 - firstIndex) / width);
        return texture.data[firstIndex + std::min(row, lastRow) * width];
    }
    const int64_t index = 4 + u + row * width;
    if (index >= 4 && index < imageEnd) return texture.data[index];
    // The nearest image pixel inside the buffer.
    int64_t column = std::clamp<int64_t>(u, 0, width - 1);
    column = std::min<int64_t>(column, capacity - 5);
    const int64_t lastRow = std::min<int64_t>(height - 1, (capacity - 5 - column) / width);
    return texture.data[4 + column + std::min(row, lastRow) * width];
}

void WallSpan(const ProgramState& program, uint8_t* frame, int c, int top, int bottom, int16_t w) {
    const WallRecord* const WallTable = program.world.WallTable;
    const TextureSlot* const TextureTable = program.textures.TextureTable;
    const float playerX = program.scene.playerX;
    const float playerY = program.scene.playerY;
    const float eyeHeight = program.scene.eyeHeight;
    const float focalLength = program.scene.focalLength;
    const WallRecord& wall = WallTable[w];
    const int slot = w % 6 + 1;
    const TextureSlot& texture = TextureTable[slot];
    const float texScale = static_cast<float>(texture.height / 13.6);
    float h;
    if (std::fabs(static_cast<double>(wall.viewX2) - wall.viewX1) < 0.001) {
        h = static_cast<float>(playerY + static_cast<double>(focalLength) *
                                             (static_cast<double>(wall.viewX2) - playerX) / (c + 0.001));
    } else {
        h = static_cast<float>((static_cast<double>(wall.depthBase) - c * static_cast<double>(wall.depthStep)) /
                               (static_cast<double>(focalLength) - c * static_cast<double>(wall.lineSlope) + 0.001));
    }
    const float m = static_cast<float>((static_cast<double>(h) - playerY) / focalLength);
    const float hitX = static_cast<float>(playerX + c * static_cast<double>(m));
    int32_t u = 0;
    if (!(std::fabs(static_cast<double>(wall.fullX2) - wall.fullX1) <= 0.0001)) {
        u = RoundToInt32(texture.width * (static_cast<double>(hitX) - wall.fullX1) /
                         (static_cast<double>(wall.fullX2) - wall.fullX1));
    }
    const float vStart = static_cast<float>((top - 100) * static_cast<double>(m) + eyeHeight - 13.6 + 8.5);
    uint16_t v = static_cast<uint16_t>(Low16(RoundToInt32(static_cast<double>(vStart) * 512)));
    const uint16_t step = static_cast<uint16_t>(Low16(RoundToInt32(static_cast<double>(m) * texScale * 512)));
    for (int y = top; y <= bottom; ++y) {
        v = static_cast<uint16_t>(v + step);
        const bool pixels = texture.data != nullptr && texture.width != 0 && texture.height != 0;
        frame[y * 320 + c + 160] = pixels ? Sample(texture, slot, u, v) : 0;
    }
}

void Columns(const ProgramState& program, uint8_t* frame) {
    const WallRecord* const WallTable = program.world.WallTable;
    const ::DepthBuffer& DepthBuffer = program.depth;
    for (int c = -160; c < 160; ++c) {
        const int16_t w = DepthBuffer[c + 160].wall;
        if (w == 0 || WallTable[w].behind) {
            Fill(frame, c, 0, 100, CeilingColour);
            Fill(frame, c, 100, 199, FloorColour);
            continue;
        }
        const WallRecord& wall = WallTable[w];
        int64_t top = static_cast<int64_t>(RoundToInt32(c * static_cast<double>(wall.topSlope) + wall.topOffset)) + 100;
        int64_t bottom =
            static_cast<int64_t>(RoundToInt32(c * static_cast<double>(wall.bottomSlope) + wall.bottomOffset)) + 100;
        if (top > bottom) std::swap(top, bottom);
        top = std::clamp<int64_t>(top, 0, 199);
        bottom = std::clamp<int64_t>(bottom, 0, 199);
        Fill(frame, c, 0, static_cast<int>(top), CeilingColour);
        WallSpan(program, frame, c, static_cast<int>(top), static_cast<int>(bottom), w);
        Fill(frame, c, static_cast<int>(bottom), 199, FloorColour);
    }
}

}  // namespace plain

// Random rooms seen from random places, eye heights and zooms, over random
// textures (narrow, wide, taller than 128 rows, larger than their buffer, or
// missing), with some columns (the screen's end columns among them) handed
// to walls that are behind the viewer or do not lie on them, and some walls
// whose clipped ends and slope choose different depth formulas: every
// picture is the plain pass's picture, set up four columns at a time or
// one by one, with the depths worked out again and, once every entry holds
// its wall's own depth, with the depths from the buffer.
TEST_F(ColumnsTest, SamePictureAsThePlainColumnByColumnPass) {
    const int16_t savedCount = wallCount;
    const int16_t savedAngle = viewAngle;
    std::mt19937 random(7);
    auto below = [&random](uint32_t n) { return static_cast<int>(random() % n); };
    std::vector<uint8_t> expected(64000);
    int wallColumns = 0, raised = 0, lowered = 0, choicesDiffer = 0;
    // Scenes 300 on: many short walls round the viewer, or walls crossing
    // the viewer's position.
    for (int scene = 0; scene < 500; ++scene) {
        SCOPED_TRACE(testing::Message() << "scene " << scene);
        for (int slot = 1; slot <= 6; ++slot) {
            const uint32_t width = 1 + below(below(4) == 0 ? 8 : 260);
            const uint32_t height = 1 + below(below(4) == 0 ? 200 : 60);
            const uint8_t seed = static_cast<uint8_t>(below(256));
            Texture(slot, width, height,
                    [seed](int row, int col) { return static_cast<uint8_t>(seed + 7 * row + col); });
            if (below(20) == 0) TextureTable[slot].data = nullptr;
        }
        wallCount = static_cast<int16_t>(1 + below(below(3) == 0 ? 250 : 20));
        for (int16_t i = 1; i <= wallCount; ++i) {
            WallRecord& wall = WallTable[i];
            wall = WallRecord{};
            wall.mapX1 = 5.0f * below(64);
            wall.mapY1 = 5.0f * below(40);
            wall.mapX2 = below(3) == 0 ? wall.mapX1 : 5.0f * below(64);
            wall.mapY2 = 5.0f * below(40);
        }
        playerX = 5.0f * below(64) + 0.5f * below(10);
        playerY = 5.0f * below(40) + 0.5f * below(10);
        if (scene >= 300) {
            LayWallsRoundTheViewer(random, scene % 2 == 0 ? WallLayout::ShortWalls : WallLayout::CrossingTheViewer,
                                   program.world, program.scene);
        }
        viewAngle = static_cast<int16_t>(below(361));
        eyeHeight = below(3) == 0 ? -30.0f + below(90) : 9.52f + 2.0f * (below(7) - 3);
        focalLength = below(3) == 0 ? 10.0f + below(900) : 165.993f;
        for (int16_t i = 1; i <= wallCount; ++i) PrepareWall(i);
        // A line wall with its clipped ends closer than 0.001 in view X, or
        // the constant-X slope on ends further apart; an edge line that is
        // not finite.
        for (int n = below(3) == 0 ? 1 + below(3) : 0; n > 0; --n) {
            WallRecord& wall = WallTable[1 + below(wallCount)];
            if (wall.lineSlope != SentinelSlope) {
                wall.viewX1 = wall.viewX2 + 0.0009f * static_cast<float>(below(2));
            } else {
                wall.viewX1 = wall.viewX2 + 0.5f + below(5);
            }
        }
        if (below(10) == 0) {
            const float unusual[] = {INFINITY, -INFINITY, NAN};
            WallRecord& wall = WallTable[1 + below(wallCount)];
            (below(2) == 0 ? wall.bottomSlope : wall.topOffset) = unusual[below(3)];
        }
        ClearDepthBuffer();
        for (int16_t i = 1; i <= wallCount; ++i) FillDepthForWall(i);
        for (int n = below(4) == 0 ? below(40) : 0; n > 0; --n) {
            DepthBuffer[below(320)].wall = static_cast<int16_t>(below(wallCount + 1));
        }
        if (below(4) == 0) DepthBuffer[319 * below(2)].wall = static_cast<int16_t>(below(wallCount + 1));

        std::fill(expected.begin(), expected.end(), Unwritten);
        plain::Columns(program, expected.data());
        const auto compare = [&](ColumnOptions options) {
            SCOPED_TRACE(options.depths == ColumnDepths::FromBuffer ? "depths from the buffer"
                                                                    : "depths from the walls");
            std::fill(frame.begin(), frame.end(), Unwritten);
            ::DrawColumns(FrameBuffer, DepthBuffer, world, program.scene, textures, options);
            int differing = 0, first = -1;
            for (int i = 0; i < 64000; ++i) {
                if (frame[i] != expected[i]) {
                    if (first < 0) first = i;
                    ++differing;
                }
            }
            EXPECT_EQ(differing, 0) << "first at (" << first % 320 << ", " << first / 320 << ")";
            return differing == 0;
        };
        bool same = true;
        ForEachVectorTarget(
            [&](const VectorTarget&) { same = same && compare(ColumnOptions{ColumnDepths::FromWalls}); });
        ASSERT_TRUE(same);
        for (int x = 0; x < 320; ++x) {
            DepthEntry& entry = DepthBuffer[x];
            const WallRecord& wall = WallTable[entry.wall];
            if (entry.wall != 0)
                WallDepths(wall, program.scene, wall.lineSlope == SentinelSlope, x - 160, 1, &entry.depth);
        }
        ForEachVectorTarget(
            [&](const VectorTarget&) { same = same && compare(ColumnOptions{ColumnDepths::FromBuffer}); });
        ASSERT_TRUE(same);

        for (int x = 0; x < 320; ++x) {
            const int16_t w = DepthBuffer[x].wall;
            if (w == 0 || WallTable[w].behind) continue;
            ++wallColumns;
            const WallRecord& wall = WallTable[w];
            choicesDiffer += (std::fabs(static_cast<double>(wall.viewX2) - wall.viewX1) < 0.001) !=
                             (wall.lineSlope == SentinelSlope);
            raised += expected[x + 100 * 320] == CeilingColour;
            lowered += expected[x + 99 * 320] == FloorColour;
        }
    }
    // The scenes reach the columns that differ from the background across
    // the horizon both ways.
    EXPECT_GT(wallColumns, 10000);
    EXPECT_GT(raised, 100);
    EXPECT_GT(lowered, 100);
    EXPECT_GT(choicesDiffer, 1000);
    wallCount = savedCount;
    viewAngle = savedAngle;
}

}  // namespace

namespace {

// Columns whose slot shows another image than the one its columns were
// made from (the columns are not made again) are sampled from the image the
// slot shows.
TEST_F(ColumnsTest, ColumnsOfAnEarlierImageAreNotUsed) {
    std::mt19937 random(11);
    LayWallsRoundTheViewer(random, WallLayout::ShortWalls, program.world, program.scene);
    for (int16_t i = 1; i <= wallCount; ++i) PrepareWall(i);
    ClearDepthBuffer();
    for (int16_t i = 1; i <= wallCount; ++i) FillDepthForWall(i);
    for (int slot = 1; slot <= 6; ++slot) {
        Texture(slot, 24, 40, [slot](int row, int col) { return static_cast<uint8_t>(slot * 40 + row + 3 * col); });
    }
    // Slots 1 .. 3 get new buffers, slots 4 .. 6 other sizes, keeping their
    // buffers: neither matches the image the columns were made from.
    std::vector<uint8_t> others[7];
    for (int slot = 1; slot <= 6; ++slot) {
        if (slot <= 3) {
            others[slot] = buffers[slot];
            for (size_t i = 4; i < others[slot].size(); ++i) others[slot][i] = static_cast<uint8_t>(i * 7);
            TextureTable[slot].data = others[slot].data();
        } else {
            TextureTable[slot].height = 30;
        }
    }
    std::vector<uint8_t> expected(64000, Unwritten);
    plain::Columns(program, expected.data());
    std::fill(frame.begin(), frame.end(), Unwritten);
    DrawColumns();
    int wallColumns = 0;
    for (int x = 0; x < 320; ++x) wallColumns += DepthBuffer[x].wall != 0;
    EXPECT_GT(wallColumns, 200);
    EXPECT_TRUE(frame == expected);
}

}  // namespace

namespace {

// Blocks of eight columns with random lanes over random images: every way of
// sampling a block gives each shown row the sample of its column on its own
// (the plain pass's Sample), ceiling above it and floor below, and a column
// not sampled the background (ceiling on rows 0 .. 99, floor below). The
// lanes reach the cases the paths tell apart: steps about one and two
// texture rows a screen row, coordinates that wrap past 2^16, columns of
// more than 128 rows, images of fewer than 16 rows or more than 128, images
// too wide for TextureColumns or whose TextureColumns were made from an
// earlier image, columns not sampled, and blocks whose columns share no row.
TEST(ColumnSamplesTest, EveryPathGivesEachColumnsOwnSamples) {
    using namespace column_samples;
    std::mt19937 random(23);
    auto below = [&random](uint32_t n) { return static_cast<int>(random() % n); };
    TextureSet textures;
    std::vector<uint8_t> buffers[7];
    std::vector<uint8_t> frame;
    int nearOneRow = 0, nearTwoRows = 0, wrapped = 0, tallColumns = 0, staleColumns = 0, noSharedRow = 0;
    for (int round = 0; round < 400; ++round) {
        SCOPED_TRACE(testing::Message() << "round " << round);
        // Every other round every image has its TextureColumns, so that
        // whole blocks and pairs of them go by byte shuffles.
        const bool everyColumnMade = round % 2 == 0;
        const uint32_t heights[] = {1, 2, 7, 15, 16, 17, 31, 32, 47, 48, 49, 64, 100, 127, 128, 129, 200};
        for (int slot = 1; slot <= 6; ++slot) {
            const uint32_t height = heights[below(std::size(heights))];
            const uint32_t most = (TextureCapacity(slot) - 4) / height;
            const uint32_t width = 1 + below(std::min<uint32_t>(most, below(8) == 0 && !everyColumnMade ? 300 : 64));
            std::vector<uint8_t>& buffer = buffers[slot];
            buffer.assign(TextureCapacity(slot), 0);
            for (uint8_t& byte : buffer) byte = static_cast<uint8_t>(random());
            textures.TextureTable[slot] =
                TextureSlot{buffer.data(), static_cast<uint16_t>(width), static_cast<uint16_t>(height)};
        }
        MakeTextureColumns(textures);
        // Some slots show a shorter image in the same buffer, which their
        // columns were not made from.
        for (int slot = 1; slot <= 6; ++slot) {
            TextureSlot& texture = textures.TextureTable[slot];
            if (!everyColumnMade && below(5) == 0 && texture.height > 1) {
                texture.height = static_cast<uint16_t>(1 + below(texture.height - 1));
                ++staleColumns;
            }
        }
        SlotSampling slots[7];
        PrepareNoSlot(slots[NoSlot]);
        for (int slot = 1; slot <= 6; ++slot) PrepareSlot(textures, slot, slots[slot]);

        SampleLanes lanes;
        ClearLanes(lanes);
        const int layout = below(4);  // 0: rows anywhere, 1: whole columns, 2: short columns, 3: one row each
        for (int32_t x = 0; x < ScreenWidth; ++x) {
            if (below(everyColumnMade ? 40 : 12) == 0) continue;  // not sampled here
            const int16_t slot = static_cast<int16_t>(1 + below(6));
            int top, bottom;
            if (layout == 0) {
                top = below(200);
                bottom = top + below(200 - top);
            } else if (layout == 1) {
                top = below(3);
                bottom = 199 - below(3);
            } else if (layout == 2) {
                top = 80 + below(20);
                bottom = top + below(40);
            } else {
                top = bottom = below(200);
            }
            const int stepKind = below(5);
            int step = stepKind == 0   ? below(65536)
                       : stepKind == 1 ? 500 + below(25)
                       : stepKind == 2 ? 1012 + below(25)
                       : stepKind == 3 ? below(70)
                                       : 600 + below(400);
            const uint16_t v = static_cast<uint16_t>(random());
            nearOneRow += step >= 500 && step <= 524;
            nearTwoRows += step >= 1012 && step <= 1036;
            wrapped += static_cast<uint32_t>(v) + static_cast<uint32_t>(step) * (bottom - top + 1) >= 65536;
            tallColumns += bottom - top + 1 > 128;
            SetSampledColumn(lanes, x, top, bottom, v, step, below(slots[slot].width), slot);
        }

        std::vector<uint8_t> expected(64000);
        for (uint8_t& byte : expected) byte = static_cast<uint8_t>(random());
        const std::vector<uint8_t> before = expected;
        for (int32_t x = 0; x < ScreenWidth; ++x) {
            const int16_t slot = lanes.slot[x];
            const int ceilingEnd = slot == NoSlot ? 100 : lanes.top[x];
            for (int y = 0; y < 200; ++y) expected[y * 320 + x] = y < ceilingEnd ? CeilingColour : FloorColour;
            if (slot == NoSlot) continue;
            uint16_t v = static_cast<uint16_t>(lanes.v[x]);
            for (int y = lanes.top[x]; y <= lanes.bottom[x]; ++y) {
                v = static_cast<uint16_t>(v + lanes.step[x]);
                expected[y * 320 + x] = plain::Sample(textures.TextureTable[slot], slot, lanes.u[x], v);
            }
        }
        for (int32_t x0 = 0; x0 < ScreenWidth; x0 += SampleBlockWidth) {
            int sharedFirst = 0, sharedLast = 199;
            for (int32_t x = x0; x < x0 + SampleBlockWidth; ++x) {
                sharedFirst = std::max<int>(sharedFirst, lanes.top[x]);
                sharedLast = std::min<int>(sharedLast, lanes.bottom[x]);
            }
            noSharedRow += sharedFirst > sharedLast;
        }
        // The plain form, then every target's.
        frame = before;
        SampleBlocksReference(frame.data(), lanes, slots);
        ASSERT_TRUE(frame == expected) << "the plain form";
        ForEachVectorTarget([&](const VectorTarget&) {
            frame = before;
            SampleBlocks(frame.data(), lanes, slots);
            ASSERT_EQ(FrameDifference(frame, expected), "");
        });
        if (HasFatalFailure()) return;
    }
    EXPECT_GT(nearOneRow, 1000);
    EXPECT_GT(nearTwoRows, 1000);
    EXPECT_GT(wrapped, 1000);
    EXPECT_GT(tallColumns, 1000);
    EXPECT_GT(staleColumns, 50);
    EXPECT_GT(noSharedRow, 1000);
}

}  // namespace
