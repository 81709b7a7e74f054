// The overlays drawn straight onto the screen through the graphics library:
// a wall's outline, its top-down line and the centre marker.
#include <cmath>
#include <cstring>
#include <limits>
#include <random>
#include <vector>

#include <gtest/gtest.h>

#include "common/numbers.h"
#include "platform/graphics.h"
#include "platform/graphics_library.h"
#include "platform/pc.h"
#include "render/kernels/top_down_kernels.h"
#include "render/overlays.h"
#include "render/reference/top_down_reference.h"
#include "tests/each_target.h"
#include "tests/test_host.h"
#include "world/world.h"
#include "tests/program_fixture.h"

namespace {

using Screen = std::vector<uint8_t>;

int16_t DetectMode0() { return 0; }

class OverlaysTest : public ProgramTest {
protected:
    void SetUp() override {
        playerX = 160.0f;
        playerY = 100.0f;
        AttachTestMachine(host);
        ResetGraphicsLibrary();
        InstallUserDriver("svga256", DetectMode0);
        int16_t driver = Detect, mode = 0;
        InitGraph(driver, mode, "");
        ASSERT_EQ(GraphResult(), grOk);
    }

    static Screen Capture() { return Screen(VideoMemory(), VideoMemory() + VideoMemorySize); }
    static void Clear() { std::memset(VideoMemory(), 0, VideoMemorySize); }

private:
};

TEST_F(OverlaysTest, OutlineOfTheFourCorners) {
    struct Case {
        const char* name;
        int16_t screenX1, topY1, bottomY1, screenX2, bottomY2, topY2;
        PointType points[5];
    };
    const Case cases[] = {
        {"on screen", -40, -30, 20, 90, 60, -90, {{120, 70}, {120, 120}, {250, 160}, {250, 10}, {120, 70}}},
        // Offsets at the 16-bit limit stay on their side of the screen.
        {"far right", -40, -30, 20, 32767, 60, -90, {{120, 70}, {120, 120}, {32767, 160}, {32767, 10}, {120, 70}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        WallRecord& wall = WallTable[1];
        wall.screenX1 = c.screenX1;
        wall.topY1 = c.topY1;
        wall.bottomY1 = c.bottomY1;
        wall.screenX2 = c.screenX2;
        wall.bottomY2 = c.bottomY2;
        wall.topY2 = c.topY2;

        Clear();
        SetColor(15);
        DrawPoly(5, c.points);
        const Screen expected = Capture();

        Clear();
        SetColor(3);
        SetFillStyle(HatchFill, 7);
        DrawWallOutline(1, 1, 1);
        EXPECT_TRUE(Capture() == expected);
        EXPECT_EQ(GetColor(), 15);
        FillSettingsType fill;
        GetFillSettings(fill);
        EXPECT_EQ(fill.Pattern, SolidFill);
        EXPECT_EQ(fill.Color, 1);
    }
}

// View offsets rounded to the nearest integer, halves to even; view +Y up.
TEST_F(OverlaysTest, TopDownLineFromTheViewCoordinates) {
    struct Case {
        float viewX1, viewY1, viewX2, viewY2;
        int16_t x1, y1, x2, y2;
    };
    const Case cases[] = {
        {162.5f, 110.5f, 163.5f, 93.5f, 162, 90, 164, 106},
        {150.0f, 101.0f, 170.0f, 140.0f, 150, 99, 170, 60},  // clipped at the near line
        {140.0f, 60.0f, 180.0f, 80.0f, 140, 140, 180, 120},  // behind: below the centre
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.viewX1 << "," << c.viewY1);
        WallRecord& wall = WallTable[2];
        wall.viewX1 = c.viewX1;
        wall.viewY1 = c.viewY1;
        wall.viewX2 = c.viewX2;
        wall.viewY2 = c.viewY2;

        Clear();
        SetColor(23);
        Line(c.x1, c.y1, c.x2, c.y2);
        const Screen expected = Capture();

        Clear();
        SetColor(3);
        DrawTopDownLine(2);
        EXPECT_TRUE(Capture() == expected);
        EXPECT_EQ(GetColor(), 23);
    }
}

// The map coordinate in its plain form: the offset times the scale rounded
// to the nearest (ties to even, NaN 0, held at the 32-bit limits), moved to
// the centre and held at the 16-bit limits.
int16_t PlainMapCoordinate(float view, float player, double scale, int64_t centre) {
    const int64_t value = int64_t{RoundToInt32((static_cast<double>(view) - player) * scale)} + centre;
    return static_cast<int16_t>(value > INT16_MAX ? INT16_MAX : value < INT16_MIN ? INT16_MIN : value);
}

// View ends where the rounding and the limits decide the pixels: halves
// (ties go to even), just either side of them, both 16-bit limits after the
// centre is added, far beyond them, the 32-bit limits, infinities and NaN,
// against the plain form, on a background the line must leave alone.
TEST_F(OverlaysTest, TopDownLineRoundsAndHoldsLikeThePlainForm) {
    const float inf = std::numeric_limits<float>::infinity();
    const float nan = std::numeric_limits<float>::quiet_NaN();
    const float hard[] = {160.5f,    161.5f,     159.5f,        100.5f,         99.5f,    101.5f,    -0.5f,
                          0.5f,      160.49998f, 160.50002f,    32767.0f,       32607.0f, 32607.5f,  32608.0f,
                          32608.5f,  -32608.0f,  -32608.5f,     -32609.0f,      32867.0f, 32867.5f,  32868.0f,
                          -32667.0f, -32668.0f,  -32668.5f,     65536.0f,       65696.0f, -65536.0f, -65376.0f,
                          1.0e9f,    -1.0e9f,    2147483648.0f, -2147483648.0f, 3.0e38f,  -3.0e38f,  inf,
                          -inf,      nan,        -nan,          0.0f,           -0.0f};
    const int hardCount = sizeof hard / sizeof hard[0];
    std::mt19937 random(23);
    // Mostly the hard values, mixed; then ordinary ends in quarter steps.
    auto pick = [&](int n) {
        if (n < 4 * hardCount) return hard[random() % hardCount];
        return static_cast<float>(random() % 2000) - 1000.0f + static_cast<float>(random() % 4) * 0.25f;
    };
    Screen background(VideoMemorySize);
    for (auto& pixel : background) pixel = static_cast<uint8_t>(random());
    for (int n = 0; n < 6 * hardCount; ++n) {
        WallRecord& wall = WallTable[2];
        wall.viewX1 = pick(n);
        wall.viewY1 = pick(n);
        wall.viewX2 = pick(n);
        wall.viewY2 = pick(n);
        SCOPED_TRACE(testing::Message() << wall.viewX1 << ", " << wall.viewY1 << " to " << wall.viewX2 << ", "
                                        << wall.viewY2);
        std::memcpy(VideoMemory(), background.data(), VideoMemorySize);
        SetColor(23);
        Line(PlainMapCoordinate(wall.viewX1, playerX, 1.0, 160), PlainMapCoordinate(wall.viewY1, playerY, -1.0, 100),
             PlainMapCoordinate(wall.viewX2, playerX, 1.0, 160), PlainMapCoordinate(wall.viewY2, playerY, -1.0, 100));
        const Screen expected = Capture();
        bool same = true;
        ForEachVectorTarget([&](const VectorTarget&) {
            std::memcpy(VideoMemory(), background.data(), VideoMemorySize);
            SetColor(3);
            DrawTopDownLine(2);
            EXPECT_TRUE(Capture() == expected);
            same = same && Capture() == expected;
            // The same wall among all walls' lines at once.
            std::memcpy(VideoMemory(), background.data(), VideoMemorySize);
            ::DrawTopDownLines(&WallTable[2], 1, scene);
            EXPECT_TRUE(Capture() == expected);
            same = same && Capture() == expected;
        });
        ASSERT_TRUE(same);
    }
}

// The ends of many walls at once, on every target, against the plain form:
// hard values mixed with ordinary ones, in batches of every size up to past
// two blocks of walls, so that a batch ends at every lane of a vector.
TEST_F(OverlaysTest, TopDownEndsOfManyWallsMatchThePlainForm) {
    const float inf = std::numeric_limits<float>::infinity();
    const float nan = std::numeric_limits<float>::quiet_NaN();
    const float hard[] = {160.5f,   161.5f,    99.5f,  100.5f,   -0.5f, 32607.5f, 32608.5f, -32608.5f, -32668.5f,
                          65536.0f, -65536.0f, 1.0e9f, -3.0e38f, inf,   -inf,     nan,      0.0f,      -0.0f};
    std::mt19937 random(31);
    for (int i = 1; i <= MaxWalls; ++i) {
        auto pick = [&]() {
            return random() % 3 == 0 ? hard[random() % (sizeof hard / sizeof hard[0])]
                                     : static_cast<float>(random() % 1200) - 500.0f + 0.5f * (random() % 2);
        };
        WallTable[i].viewX1 = pick();
        WallTable[i].viewY1 = pick();
        WallTable[i].viewX2 = pick();
        WallTable[i].viewY2 = pick();
    }
    scene.playerX = 0.25f;
    scene.playerY = -0.75f;
    std::vector<int32_t> counts;
    for (int32_t count = 1; count <= 140; ++count) counts.push_back(count);
    counts.push_back(MaxWalls);
    ForEachVectorTarget([&](const VectorTarget&) {
        for (int32_t count : counts) {
            SCOPED_TRACE(testing::Message() << count << " walls");
            std::vector<TopDownEnds> expected(static_cast<size_t>(count) + 1, TopDownEnds{7, 7, 7, 7});
            std::vector<TopDownEnds> ends = expected;
            TopDownEndsReference(&WallTable[1], count, scene, expected.data());
            TopDownEndsOfWalls(&WallTable[1], count, scene, ends.data());
            for (size_t i = 0; i < ends.size(); ++i) {
                ASSERT_EQ(ends[i].X1, expected[i].X1) << "wall " << i;
                ASSERT_EQ(ends[i].Y1, expected[i].Y1) << "wall " << i;
                ASSERT_EQ(ends[i].X2, expected[i].X2) << "wall " << i;
                ASSERT_EQ(ends[i].Y2, expected[i].Y2) << "wall " << i;
            }
        }
    });
}

// All the walls' lines at once leave the same bytes as wall by wall, in
// both write modes (the lines cross: under XORPut a pixel lit twice goes
// back), over a background they must leave alone elsewhere. Counts beyond
// the table draw what the table holds; none draws nothing.
TEST_F(OverlaysTest, TopDownLinesOfAllWallsAsOneWallAtATime) {
    std::mt19937 random(29);
    for (int i = 1; i <= MaxWalls; ++i) {
        WallRecord& wall = WallTable[i];
        auto coordinate = [&]() {
            return random() % 5 == 0
                       ? static_cast<float>(random() % 80000) - 40000.0f
                       : static_cast<float>(random() % 600) - 150.0f + 0.5f * static_cast<float>(random() % 2);
        };
        wall.viewX1 = coordinate();
        wall.viewY1 = coordinate();
        wall.viewX2 = random() % 4 == 0 ? wall.viewX1 : coordinate();
        wall.viewY2 = random() % 4 == 0 ? wall.viewY1 : coordinate();
    }
    Screen background(VideoMemorySize);
    for (auto& pixel : background) pixel = static_cast<uint8_t>(random());
    for (int16_t mode : {CopyPut, XORPut}) {
        for (int16_t count : {int16_t{0}, int16_t{1}, int16_t{7}, MaxWalls}) {
            SCOPED_TRACE(testing::Message() << (mode == XORPut ? "XOR " : "copy ") << count << " walls");
            SetWriteMode(mode);
            std::memcpy(VideoMemory(), background.data(), VideoMemorySize);
            for (int16_t i = 1; i <= count; ++i) DrawTopDownLine(i);
            const Screen expected = Capture();
            ForEachVectorTarget([&](const VectorTarget&) {
                std::memcpy(VideoMemory(), background.data(), VideoMemorySize);
                SetColor(3);
                ::DrawTopDownLines(&WallTable[1], count, scene);
                EXPECT_TRUE(Capture() == expected);
                EXPECT_EQ(GetColor(), 23);
            });
        }
    }
    std::memcpy(VideoMemory(), background.data(), VideoMemorySize);
    SetWriteMode(CopyPut);
    ::DrawTopDownLines(&WallTable[1], MaxWalls, scene);
    const Screen all = Capture();
    std::memcpy(VideoMemory(), background.data(), VideoMemorySize);
    ::DrawTopDownLines(&WallTable[1], MaxWalls + 5, scene);
    EXPECT_TRUE(Capture() == all);
    std::memcpy(VideoMemory(), background.data(), VideoMemorySize);
    ::DrawTopDownLines(&WallTable[1], -3, scene);
    EXPECT_TRUE(Capture() == background);
}

// The marker fills with the fill settings, not the drawing colour: the
// library's default (solid 255) until an outline has set solid colour 1.
TEST_F(OverlaysTest, CentreMarkerUsesTheCurrentFill) {
    for (uint8_t fillColour : {255, 1}) {
        SCOPED_TRACE(static_cast<int>(fillColour));
        if (fillColour == 1) DrawWallOutline(1, 1, 1);
        Clear();
        DrawCentreMarker();
        EXPECT_EQ(GetColor(), 14);
        for (int y = 0; y < 200; ++y) {
            for (int x = 0; x < 320; ++x) {
                bool inside = x >= 158 && x <= 162 && y >= 98 && y <= 102;
                ASSERT_EQ(VideoMemory()[y * 320 + x], inside ? fillColour : 0) << x << "," << y;
            }
        }
    }
}

}  // namespace
