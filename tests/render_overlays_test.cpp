// The overlays drawn straight onto the screen through the graphics library:
// a wall's outline, its top-down line and the centre marker.
#include <cstring>
#include <vector>

#include <gtest/gtest.h>

#include "platform/graphics.h"
#include "platform/graphics_library.h"
#include "platform/pc.h"
#include "render/overlays.h"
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
        {"far right", -40, -30, 20, 32767, 60, -90,
         {{120, 70}, {120, 120}, {32767, 160}, {32767, 10}, {120, 70}}},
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
