// Graphics start-up, numbers as text, the text box and the frame-rate meter.
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "display/graphics_start.h"
#include "display/text.h"
#include "platform/graphics.h"
#include "platform/machine.h"
#include "platform/pc.h"
#include "tests/test_host.h"

namespace {

// No box, text or fill in these tests stores this colour (they use 0, 7, 14 and 255), so a pixel
// that still holds it was not drawn on.
constexpr uint8_t Background = 99;

std::vector<uint8_t> Screen() { return std::vector<uint8_t>(machine::Video(), machine::Video() + 64000); }
uint8_t Pixel(int x, int y) { return machine::Video()[y * 320 + x]; }
void FillScreen(uint8_t colour) { std::memset(VideoMemory(), colour, VideoMemorySize); }

// Ties go to the even neighbour, 24.5 to 24 and 25.5 to 26, and the rounded number then wraps to
// 16 bits: 40000 - 65536 = -25536 and -32769 + 65536 = 32767. A value that rounds to zero from
// below shows no minus sign.
TEST(NumberTextTest, NearestIntegerTiesToEvenAsSigned16Bit) {
    struct Case {
        float value;
        const char* text;
    } cases[] = {
        {25.5f, "26"},        {24.5f, "24"},   {3.0f, "3"},          {0.0f, "0"},         {-0.4f, "0"},
        {-1.5f, "-2"},        {-2.5f, "-2"},   {59.99f, "60"},       {32767.0f, "32767"}, {32768.0f, "-32768"},
        {40000.0f, "-25536"}, {65536.0f, "0"}, {-32769.0f, "32767"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.value);
        EXPECT_STREQ(NumberText(c.value).text, c.text);
    }
}

class GraphicsStartTest : public ::testing::Test {
protected:
    void SetUp() override { AttachTestMachine(host); }
    TestHost host;
};

TEST_F(GraphicsStartTest, EntersTheModeInTheLibraryDefaults) {
    // The screen is dirtied first, so the all-zero picture checked below shows that start-up
    // cleared it.
    FillScreen(Background);
    EXPECT_EQ(machine::Run([] { StartGraphics(0, ""); }), 0);
    EXPECT_TRUE(machine::GraphicsMode());
    EXPECT_TRUE(host.console.empty());
    EXPECT_EQ(GetColor(), 255);
    EXPECT_EQ(GetX(), 0);
    EXPECT_EQ(GetY(), 0);
    FillSettingsType fill;
    GetFillSettings(fill);
    EXPECT_EQ(fill.Pattern, static_cast<int16_t>(SolidFill));
    EXPECT_EQ(fill.Color, 255);
    EXPECT_EQ(Screen(), std::vector<uint8_t>(64000, 0));
    EXPECT_EQ(DetectUserDriver(), 0);
}

TEST_F(GraphicsStartTest, NoDisplayStopsWithOneLineAndExitCode1) {
    host.displayAvailable = false;
    // StartGraphics has to end the program itself here: if it returned, WriteLine would add a
    // second console line and the size check below would fail.
    EXPECT_EQ(machine::Run([] {
                  StartGraphics(0, "");
                  WriteLine("drawn after start-up");
              }),
              1);
    ASSERT_EQ(host.console.size(), 1u);
    EXPECT_EQ(host.console[0].rfind("Graphics mode not available: ", 0), 0u) << host.console[0];
    EXPECT_FALSE(machine::GraphicsMode());
}

TEST_F(GraphicsStartTest, RefusedDriverStopsWithItsLineBeforeTheModeChanges) {
    EXPECT_EQ(machine::Run([] {
                  // Fill the library's table of user drivers.
                  char name[16];
                  for (int i = 0; i < 100; ++i) {
                      std::snprintf(name, sizeof name, "other%d", i);
                      // A negative number means that the table is full. Each name is new, because
                      // a known name gets its old number back and takes no further entry.
                      if (InstallUserDriver(name, DetectUserDriver) < 0) break;
                  }
                  // Reading the result resets it, so the refusal that ended the loop is not still
                  // pending when StartGraphics runs.
                  GraphResult();
                  StartGraphics(0, "");
              }),
              1);
    EXPECT_EQ(host.console, std::vector<std::string>{"Error installing TestDriver"});
    EXPECT_FALSE(machine::GraphicsMode());
}

class TextBoxTest : public GraphicsStartTest {
protected:
    void SetUp() override {
        GraphicsStartTest::SetUp();
        StartGraphics(0, "");
        FillScreen(Background);
    }
    // The screen as the text alone draws it on the background, in colour.
    std::vector<uint8_t> TextAlone(int16_t x, int16_t y, const char* text, uint16_t colour) {
        // The picture is saved and put back around the drawing, but the text colour stays at the
        // one passed in, so a caller that needs another sets it afterwards.
        std::vector<uint8_t> saved = Screen();
        FillScreen(Background);
        SetColor(colour);
        OutTextXY(x, y, text);
        std::vector<uint8_t> drawn = Screen();
        std::memcpy(VideoMemory(), saved.data(), saved.size());
        return drawn;
    }
};

TEST_F(TextBoxTest, BoxCoversTheTextPlusOneColumnAndRowAndFillIsRestored) {
    SetFillStyle(HatchFill, 7);
    std::vector<uint8_t> glyphs = TextAlone(280, 20, "42", 14);
    SetColor(14);
    DrawTextBox(280, 20, "42");
    for (int y = 0; y < 200; ++y) {
        for (int x = 0; x < 320; ++x) {
            // Two characters are 16 pixels wide and 8 high. The corners are inclusive, so the box
            // runs from 280 to 296 and from 20 to 28, which is 17 by 9 pixels.
            bool inBox = x >= 280 && x <= 296 && y >= 20 && y <= 28;
            uint8_t expected = !inBox ? Background : glyphs[y * 320 + x] == 14 ? 14 : 0;
            ASSERT_EQ(Pixel(x, y), expected) << x << "," << y;
        }
    }
    FillSettingsType fill;
    GetFillSettings(fill);
    EXPECT_EQ(fill.Pattern, static_cast<int16_t>(HatchFill));
    EXPECT_EQ(fill.Color, 7);
}

TEST_F(TextBoxTest, CurrentPositionIsTheTopLeftCorner) {
    std::vector<uint8_t> expected = Screen();
    // Eight characters take 64 pixels and the extra column makes 65; rows 0 to 8 are the 8 text
    // rows and the extra one.
    for (int y = 0; y <= 8; ++y) std::memset(expected.data() + y * 320, 0, 65);
    std::vector<uint8_t> glyphs = TextAlone(0, 0, "HATA (2)", 255);
    for (size_t i = 0; i < glyphs.size(); ++i) {
        if (glyphs[i] == 255) expected[i] = 255;
    }
    DrawTextAtCurrentPosition("HATA (2)");
    EXPECT_EQ(Screen(), expected);
    EXPECT_EQ(GetX(), 0);
    EXPECT_EQ(GetY(), 0);
}

class MeterTest : public TextBoxTest {
protected:
    void SetUp() override {
        TextBoxTest::SetUp();
        SetColor(14);
    }
    // The leading :: is needed because this member hides the free function of the same name.
    void UpdateFrameRateMeter() { ::UpdateFrameRateMeter(meter, frameCount); }

    FrameRateMeter meter;
    // These references alias the fields of meter, which must stay declared before them so that it
    // exists when they bind.
    float& lastMeterTime = meter.lastMeterTime;
    int32_t& lastMeterFrameCount = meter.lastMeterFrameCount;
    int32_t frameCount = 0;
    void SetClock(uint32_t hundredths) {
        host.startTimeOfDay = hundredths;
        host.nowUs = 0;
    }
};

TEST_F(MeterTest, SecondsOfDayFromTheClock) {
    struct Case {
        uint32_t hundredths;
        float seconds;
    } cases[] = {
        {0, 0.0f},
        {1040, 10.4f},
        {12 * 360000 + 3456, 43234.56f},
        {8639999, 86399.99f},
    };
    for (const Case& c : cases) {
        SetClock(c.hundredths);
        // 12 * 360000 + 3456 hundredths are 12 hours and 34.56 s, so 43234.56. The comparison is
        // exact: the result has to be the same float as the literal.
        EXPECT_EQ(SecondsOfDay(), c.seconds) << c.hundredths;
    }
}

TEST_F(MeterTest, UpdatesOnlyWhenMoreThanPointFourSecondsHavePassed) {
    struct Case {
        float last;
        uint32_t clock;
        bool updates;
        float newLast;
    } cases[] = {
        {10.0f, 1040, false, 10.0f},                                  // 10.4 as a float is just below 10.4
        {10.0f, 1041, true, 10.41f},     {0.0f, 40, true, 0.4f},      // 0.4 as a float is just above 0.4
        {0.0f, 30, false, 0.0f},         {86399.9f, 50, true, 0.5f},  // midnight passed: 0.6 s
        {86399.9f, 20, false, 86399.9f},                              // midnight passed: 0.3 s
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.clock);
        FillScreen(Background);
        SetClock(c.clock);
        lastMeterTime = c.last;
        lastMeterFrameCount = 5;
        frameCount = 9;
        UpdateFrameRateMeter();
        EXPECT_EQ(Pixel(280, 28) == 0, c.updates);  // the box's bottom row
        EXPECT_EQ(lastMeterTime, c.newLast);
        EXPECT_EQ(lastMeterFrameCount, c.updates ? 9 : 5);
    }
}

TEST_F(MeterTest, ShowsFramesPerSecondSinceTheLastUpdate) {
    struct Case {
        float last;
        uint32_t clock;
        int32_t frames;
        const char* text;
    } cases[] = {
        {10.0f, 1050, 30, "60"},
        {10.0f, 1045, 31, "69"},      // 68.9
        {86399.75f, 25, 35, "70"},    // across midnight: 0.5 s
        {0.0f, 12 * 360000, 0, "0"},  // the first frame
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        FillScreen(Background);
        SetClock(c.clock);
        lastMeterTime = c.last;
        // 30 frames in 0.5 s make 60, and 31 in 0.45 s make 68.9, shown as 69. Starting at 1000
        // shows that the difference of the counts is used and not the count itself.
        lastMeterFrameCount = 1000;
        frameCount = 1000 + c.frames;
        UpdateFrameRateMeter();
        std::vector<uint8_t> shown = Screen();
        FillScreen(Background);
        DrawTextBox(280, 20, c.text);
        EXPECT_EQ(shown, Screen());
    }
}

}  // namespace
