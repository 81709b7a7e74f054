// The graphics library on the headless test host: opening the graphics system,
// its defaults and errors, lines and their clipping, the XOR rubber band and
// its presentation, bars, polygons and text.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <functional>
#include <random>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "platform/graphics/font8x8.h"
#include "platform/graphics.h"
#include "platform/graphics_library.h"
#include "platform/pc.h"
#include "tests/test_host.h"

namespace {

using Pixel = std::pair<int, int>;
using Screen = std::vector<uint8_t>;

Screen Capture() { return Screen(VideoMemory(), VideoMemory() + VideoMemorySize); }

// Writes the bytes straight into video memory, past the library's drawing calls. The screen passed
// in must hold at least VideoMemorySize bytes.
void Paint(const Screen& screen) { std::memcpy(VideoMemory(), screen.data(), VideoMemorySize); }

// A background where every pixel differs from its neighbours.
Screen Noise() {
    Screen screen(VideoMemorySize);
    // The seed is fixed, so each call gives the same picture and a failure can be repeated. The
    // pixel comes from bits 16 to 23 because the low bits of such a generator repeat after short
    // periods.
    uint32_t seed = 12345;
    for (auto& pixel : screen) {
        seed = seed * 1103515245u + 12345u;
        pixel = static_cast<uint8_t>(seed >> 16);
    }
    return screen;
}

// Lit means any byte other than 0, so callers clear the screen first and draw in a colour that is
// not 0.
std::set<Pixel> LitPixels() {
    std::set<Pixel> lit;
    const uint8_t* video = VideoMemory();
    for (int y = 0; y < 200; ++y)
        for (int x = 0; x < 320; ++x)
            if (video[y * 320 + x] != 0) lit.insert({x, y});
    return lit;
}

// The whole line, stepped from end to end with the running error term (a
// half step rounds towards the second end), keeping only pixels on screen.
std::set<Pixel> ReferenceLine(int x1, int y1, int x2, int y2) {
    // A line with equal spans counts as x-major. After the swap the major coordinate ascends, so
    // both orders of the ends give the same pixels, and dMajor below is never negative.
    bool xMajor = std::abs(x2 - x1) >= std::abs(y2 - y1);
    if ((xMajor && x1 > x2) || (!xMajor && y1 > y2)) {
        std::swap(x1, x2);
        std::swap(y1, y2);
    }
    int64_t dMajor = xMajor ? x2 - x1 : y2 - y1;
    int64_t dMinor = std::abs(xMajor ? y2 - y1 : x2 - x1);
    int minorStep = (xMajor ? y2 >= y1 : x2 >= x1) ? 1 : -1;
    int a = xMajor ? x1 : y1, b = xMajor ? y1 : x1;
    // From (0, 0) to (4, 2), dMajor is 4 and dMinor 2, so the term starts at 0 and the first step
    // already moves y. It then runs -4, 0, -4, 0, which gives y = 0, 1, 1, 2, 2 for x = 0 to 4.
    int64_t decision = 2 * dMinor - dMajor;
    std::set<Pixel> pixels;
    // The bound is inclusive, so a line has dMajor + 1 pixels, and a point, with dMajor 0, still
    // gets its one.
    for (int64_t k = 0; k <= dMajor; ++k) {
        int x = xMajor ? a : b, y = xMajor ? b : a;
        // Clipping drops single pixels while the error term runs on, so the visible part of a cut
        // line is the same as in the whole line. Moving the ends to the screen's edge and starting
        // afresh could shift it.
        if (x >= 0 && x < 320 && y >= 0 && y < 200) pixels.insert({x, y});
        if (decision >= 0) {
            b += minorStep;
            decision -= 2 * dMajor;
        }
        decision += 2 * dMinor;
        ++a;
    }
    return pixels;
}

int16_t DetectMode0() { return 0; }

// Each test gets its own host and a library put back to its initial state. The driver table and
// the drawing settings outlive a single call, so without the reset the driver numbers expected
// below, which start at 10, would depend on the tests that ran before.
class Graphics : public ::testing::Test {
protected:
    void SetUp() override {
        AttachTestMachine(host);
        ResetGraphicsLibrary();
    }
    // Opens the graphics system the way the program does.
    void Open() {
        // Installing the same name again returns the number it already has, so a test may call
        // this more than once without filling the table.
        InstallUserDriver("svga256", DetectMode0);
        int16_t driver = Detect, mode = 0;
        InitGraph(driver, mode, "");
        ASSERT_EQ(GraphResult(), grOk);
    }
    void ExpectDefaults() {
        EXPECT_EQ(GetColor(), 255);
        FillSettingsType fill;
        GetFillSettings(fill);
        EXPECT_EQ(fill.Pattern, SolidFill);
        EXPECT_EQ(fill.Color, 255);
        TextSettingsType text;
        GetTextSettings(text);
        EXPECT_EQ(text.Font, DefaultFont);
        EXPECT_EQ(text.Direction, HorizDir);
        EXPECT_EQ(text.CharSize, 1);
        EXPECT_EQ(text.Horiz, LeftText);
        EXPECT_EQ(text.Vert, TopText);
        EXPECT_EQ(GetX(), 0);
        // The cleared screen is checked before the write mode, because that check below draws a
        // pixel of its own and has to wipe it again.
        EXPECT_EQ(GetY(), 0);
        EXPECT_EQ(LitPixels().size(), 0u) << "screen not cleared";
        // CopyPut: a line stores its colour over whatever was there.
        VideoMemory()[5 * 320 + 7] = 0x0F;
        // A line from a point to itself lights one pixel. In colour 255 over 0x0F, a copy leaves
        // 255, while XOR would leave 0xF0, so the result tells the two modes apart.
        Line(7, 5, 7, 5);
        EXPECT_EQ(VideoMemory()[5 * 320 + 7], 255);
        VideoMemory()[5 * 320 + 7] = 0;
    }
    // Settings away from every default, and a dirty screen.
    void Disturb() {
        SetColor(3);
        SetFillStyle(HatchFill, 7);
        SetWriteMode(XORPut);
        SetTextJustify(CenterText, BottomText);
        Paint(Noise());
        // Shows that none of the settings above was refused, as a refused one would keep its
        // default and weaken the checks that follow. It also leaves no old result for the test to
        // read.
        ASSERT_EQ(GraphResult(), grOk);
    }
    TestHost host;
};

// ---- Opening the graphics system -------------------------------------------

std::vector<int> detectCalls;
// A negative answer means that the driver found nothing, and the search goes on to the next one.
// The number pushed records which routine was asked and in what order.
int16_t DetectFirst() {
    detectCalls.push_back(1);
    return -1;
}
int16_t DetectSecond() {
    detectCalls.push_back(2);
    return 0;
}
int16_t DetectThird() {
    detectCalls.push_back(3);
    return 0;
}

// The driver numbers follow the order of installation from 10 on. The first routine declines and
// the second answers with mode 0, so the third must not be called and driver 11 is chosen. Its
// name is in capitals, which shows that the built-in driver is found whatever the case.
TEST_F(Graphics, DetectAsksUserDriversInOrderAndTheFirstAnswerWins) {
    detectCalls.clear();
    EXPECT_EQ(InstallUserDriver("absent", DetectFirst), 10);
    EXPECT_EQ(InstallUserDriver("SVGA256", DetectSecond), 11);
    EXPECT_EQ(InstallUserDriver("svga256x", DetectThird), 12);
    EXPECT_EQ(GraphResult(), grOk);
    Disturb();

    // Both variables are written back by InitGraph: Detect becomes the number of the chosen
    // driver, and the 7 is replaced by the mode that the detect routine answered.
    int16_t driver = Detect, mode = 7;
    InitGraph(driver, mode, "no/such/folder");
    EXPECT_EQ(GraphResult(), grOk);
    EXPECT_EQ(detectCalls, (std::vector<int>{1, 2}));
    EXPECT_EQ(driver, 11);
    EXPECT_EQ(mode, 0);
    EXPECT_TRUE(machine::GraphicsMode());
    ExpectDefaults();
}

TEST_F(Graphics, SetGraphModeClearsTheScreenAndRestoresDefaults) {
    Open();
    Disturb();
    SetGraphMode(0);
    EXPECT_EQ(GraphResult(), grOk);
    ExpectDefaults();
}

TEST_F(Graphics, AnExplicitDriverNumberUsesTheGivenMode) {
    // A driver chosen by its number is not asked to detect anything, so a null routine is accepted
    // here and the mode comes from the caller's variable.
    int16_t number = InstallUserDriver("svga256", nullptr);
    int16_t driver = number, mode = 0;
    InitGraph(driver, mode, "");
    EXPECT_EQ(GraphResult(), grOk);
    EXPECT_EQ(driver, number);
    EXPECT_TRUE(machine::GraphicsMode());
}

int16_t DetectNothing() { return -1; }
int16_t DetectMode1() { return 1; }

// In each case InitGraph stores the error both in the library's result and in the driver variable.
// The number 3 is unknown because installed drivers start at 10, and the unoffered mode comes from
// the detect routine's answer of 1, not from the variable, which holds 0.
TEST_F(Graphics, FailuresShowInGraphResultOnceAndLeaveGraphicsClosed) {
    struct Case {
        const char* why;
        std::function<void(TestHost&)> setUp;
        int16_t driver;
        int16_t expected;
        const char* message;
    } cases[] = {
        {"no detect routine answers", [](TestHost&) { InstallUserDriver("svga256", DetectNothing); }, Detect,
         grNotDetected, "No graphics hardware found"},
        {"no display",
         [](TestHost& h) {
             h.displayAvailable = false;
             InstallUserDriver("svga256", DetectMode0);
         },
         Detect, grNotDetected, "No graphics hardware found: no display"},
        {"driver that is not built in", [](TestHost&) { InstallUserDriver("vga16", DetectMode0); }, Detect,
         grFileNotFound, "No driver file for vga16"},
        {"mode the driver lacks", [](TestHost&) { InstallUserDriver("svga256", DetectMode1); }, Detect, grInvalidMode,
         "Graphics mode not offered"},
        {"unknown driver number", [](TestHost&) { InstallUserDriver("svga256", DetectMode0); }, 3, grInvalidDriver,
         "Unknown graphics driver"},
        {"nothing registered", [](TestHost&) {}, Detect, grNotDetected, "No graphics hardware found"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.why);
        // A fresh host for each case keeps the missing display of one from reaching the next. The
        // library is reset as well, or the drivers of earlier cases would still be asked.
        TestHost caseHost;
        AttachTestMachine(caseHost);
        ResetGraphicsLibrary();
        c.setUp(caseHost);
        ASSERT_EQ(GraphResult(), grOk);
        int16_t driver = c.driver, mode = 0;
        InitGraph(driver, mode, "");
        // The result is read once into a variable, since a second read gives grOk, which is what
        // the check further down relies on.
        int16_t result = GraphResult();
        EXPECT_EQ(result, c.expected);
        EXPECT_EQ(driver, c.expected);
        EXPECT_NE(std::string(GraphErrorMsg(result)).find(c.message), std::string::npos) << GraphErrorMsg(result);
        EXPECT_EQ(GraphResult(), grOk) << "reading resets it";
        EXPECT_FALSE(machine::GraphicsMode());
        // After a failed start there is no open graphics system whose mode could be set, so this
        // has to report its own error.
        SetGraphMode(0);
        EXPECT_EQ(GraphResult(), grNoInitGraph);
    }
    // The last caseHost is gone by now, so the machine is attached to the fixture's host again and
    // does not go on using a destroyed one.
    AttachTestMachine(host);
}

TEST_F(Graphics, SetGraphModeRefusesOtherModes) {
    Open();
    // Colour 4 is not the default of 255, so finding it afterwards shows that the refused mode did
    // not reset the settings.
    SetColor(4);
    SetGraphMode(1);
    EXPECT_EQ(GraphResult(), grInvalidMode);
    EXPECT_EQ(GetColor(), 4);
}

TEST_F(Graphics, DriverTableKeepsNumbersAndRefusesWhenFull) {
    EXPECT_EQ(InstallUserDriver("svga256", DetectMode0), 10);
    EXPECT_EQ(InstallUserDriver("Svga256", DetectMode0), 10) << "same name, same number";
    // The table takes ten names: the first has number 10, and these nine get 11 to 19. The next
    // new name is refused with a negative number and grError, but a name already in the table is
    // still found.
    for (int i = 1; i < 10; ++i) {
        std::string name = "drv" + std::to_string(i);
        EXPECT_EQ(InstallUserDriver(name.c_str(), DetectNothing), 10 + i);
    }
    EXPECT_EQ(GraphResult(), grOk);
    EXPECT_LT(InstallUserDriver("onemore", DetectNothing), 0);
    EXPECT_EQ(GraphResult(), grError);
    EXPECT_EQ(GraphResult(), grOk);
    EXPECT_EQ(InstallUserDriver("svga256", DetectMode0), 10) << "a known name still answers";
    EXPECT_EQ(GraphResult(), grOk);
}

// ---- Lines -----------------------------------------------------------------

struct LineCase {
    const char* why;
    int16_t x1, y1, x2, y2;
};

// The ends reach both 16-bit limits, where a span is up to 65535 and no longer fits in 16 bits
// itself. The XOR test further down uses the same table.
const LineCase lineCases[] = {
    {"on screen, shallow", 10, 10, 300, 150},
    {"on screen, steep", 5, 190, 40, 3},
    {"on screen, diagonal", 0, 199, 199, 0},
    {"off left and top", -50, -20, 100, 80},
    {"off right and bottom", 250, 150, 400, 260},
    {"steep, off the right", 300, 0, 340, 199},
    {"steep, off the left", 20, 0, -20, 199},
    {"across the whole screen", -1000, -600, 1320, 800},
    {"wholly above", -10, -5, 330, -1},
    {"wholly right", 330, 0, 400, 100},
    {"past the top-right corner", 300, -30, 350, 20},
    {"huge diagonal", -32768, -32768, 32767, 32767},
    {"huge shallow", -32768, 100, 32767, 101},
    {"huge steep", 160, -32768, 161, 32767},
    {"huge, far off", -32768, 32767, 32767, 32767},
    {"row 0 past both sides", -5, 0, 400, 0},
    {"column 319 past both ends", 319, -100, 319, 300},
    {"a point", 5, 5, 5, 5},
    {"a point off screen", -1, 5, -1, 5},
};

TEST_F(Graphics, LinesLightTheirOwnPixelsOnlyAndClipWithoutChangingThem) {
    Open();
    SetColor(9);
    for (const LineCase& c : lineCases) {
        SCOPED_TRACE(c.why);
        std::set<Pixel> expected = ReferenceLine(c.x1, c.y1, c.x2, c.y2);
        // Drawing from either end has to light the same set. Line has to settle half steps by the
        // line's direction on the screen and not by the order of its arguments.
        for (bool reversed : {false, true}) {
            std::memset(VideoMemory(), 0, VideoMemorySize);
            if (reversed) {
                Line(c.x2, c.y2, c.x1, c.y1);
            } else {
                Line(c.x1, c.y1, c.x2, c.y2);
            }
            EXPECT_EQ(LitPixels(), expected) << (reversed ? "reversed" : "as given");
        }
        // Line leaves the current position alone, wherever its ends were.
        EXPECT_EQ(GetX(), 0);
        EXPECT_EQ(GetY(), 0);
    }
}

// Random lines of every length and direction, on the screen, crossing its
// edges and far off it, in both write modes: each lights the reference's
// pixels, and XOR twice gives back the screen.
TEST_F(Graphics, RandomLinesLightTheReferencePixels) {
    Open();
    SetColor(9);
    // The seed is fixed, and the standard defines the sequence of this generator, so each run
    // draws the same lines.
    std::mt19937 random(5);
    auto coordinate = [&random](int kind) {
        switch (kind) {
        case 0: return static_cast<int>(random() % 330) - 5;         // on and just off the screen
        case 1: return static_cast<int>(random() % 1400) - 500;      // a few screens around it
        default: return static_cast<int>(random() % 65536) - 32768;  // anywhere
        }
    };
    for (int n = 0; n < 3000; ++n) {
        const int kind = n % 3;
        int x1 = coordinate(kind), y1 = coordinate(kind);
        int x2 = coordinate(kind), y2 = coordinate(kind);
        if (n % 7 == 0) x2 = x1 + static_cast<int>(random() % 9) - 4;   // short and steep
        if (n % 11 == 0) y2 = y1 + static_cast<int>(random() % 9) - 4;  // short and shallow
        auto clamp16 = [](int value) { return std::clamp(value, -32768, 32767); };
        // The short offsets can pass the 16-bit range, and the casts below would then wrap: 32767
        // + 4 would become -32765 and turn a short line into a very long one.
        x1 = clamp16(x1), y1 = clamp16(y1), x2 = clamp16(x2), y2 = clamp16(y2);
        SCOPED_TRACE(testing::Message() << "(" << x1 << ", " << y1 << ") to (" << x2 << ", " << y2 << ")");
        std::memset(VideoMemory(), 0, VideoMemorySize);
        // On a cleared screen both modes light the same pixels, because 0 XOR 9 is 9, so one
        // reference serves for both.
        SetWriteMode(n % 2 == 0 ? CopyPut : XORPut);
        Line(static_cast<int16_t>(x1), static_cast<int16_t>(y1), static_cast<int16_t>(x2), static_cast<int16_t>(y2));
        ASSERT_EQ(LitPixels(), ReferenceLine(x1, y1, x2, y2));
        if (n % 2 == 1) {
            // The ends are swapped for the second drawing, so this also shows that a line can be
            // erased from its other end.
            Line(static_cast<int16_t>(x2), static_cast<int16_t>(y2), static_cast<int16_t>(x1),
                 static_cast<int16_t>(y1));
            ASSERT_TRUE(LitPixels().empty());
        }
    }
    SetWriteMode(CopyPut);
}

// The screen a line leaves on another: the reference's pixels stored in
// the colour, or each XORed with it once.
Screen ReferenceDrawing(Screen screen, int x1, int y1, int x2, int y2, uint8_t color, bool xorMode) {
    // The reference is a set, so it has each pixel once and the XOR is applied once to each. The
    // screen is taken by value, and the caller's background stays as it was.
    for (const Pixel& p : ReferenceLine(x1, y1, x2, y2)) {
        uint8_t& pixel = screen[p.second * 320 + p.first];
        pixel = xorMode ? static_cast<uint8_t>(pixel ^ color) : color;
    }
    return screen;
}

// Line from (x1, y1) to (x2, y2) over the background in the colour and write
// mode leaves every byte the reference leaves.
testing::AssertionResult LineMatchesReference(const Screen& background, int x1, int y1, int x2, int y2, uint8_t color,
                                              bool xorMode) {
    // Repaints the background and sets mode and colour on every call, so calls do not depend on
    // each other. The mode stays set afterwards, and the tests put CopyPut back when their loops
    // are done.
    Paint(background);
    SetWriteMode(xorMode ? XORPut : CopyPut);
    SetColor(color);
    Line(static_cast<int16_t>(x1), static_cast<int16_t>(y1), static_cast<int16_t>(x2), static_cast<int16_t>(y2));
    if (Capture() == ReferenceDrawing(background, x1, y1, x2, y2, color, xorMode)) return testing::AssertionSuccess();
    return testing::AssertionFailure() << "(" << x1 << ", " << y1 << ") to (" << x2 << ", " << y2 << ")"
                                       << (xorMode ? " XOR" : " copy");
}

// Every byte of the screen after a line over a noisy background, the line
// drawn by Line and as a polygon's edge, in both write modes, against the
// reference. The ends are picked where lines go wrong: at and next to the
// screen's edges, at the 16-bit limits, a few screens away, and from the
// other end by a short step (lengths 0 to 9 along either axis), besides
// lines as long as 16-bit ends allow (2^16 - 1 steps), whose first visible
// step lies up to 2^15 steps on.
TEST_F(Graphics, LinesMatchTheReferenceByteForByteOverABackground) {
    Open();
    const Screen background = Noise();
    std::mt19937 random(11);
    const int edges[] = {-32768, -32767, -20000, -1000, -321, -320, -201, -200, -2,  -1,  0,   1,    2,     100,
                         159,    160,    198,    199,   200,  201,  318,  319,  320, 321, 640, 1000, 32766, 32767};
    auto coordinate = [&]() {
        switch (random() % 4) {
        case 0: return edges[random() % (sizeof edges / sizeof edges[0])];
        case 1: return static_cast<int>(random() % 340) - 10;
        case 2: return static_cast<int>(random() % 2000) - 800;
        default: return static_cast<int>(random() % 65536) - 32768;
        }
    };
    auto clamp16 = [](int value) { return std::clamp(value, -32768, 32767); };
    for (int n = 0; n < 6000; ++n) {
        int x1 = coordinate(), y1 = coordinate(), x2 = coordinate(), y2 = coordinate();
        // A third of the lines get a second end at most 9 steps from the first along either axis.
        // Clamping keeps an end near the limits from wrapping to the other side.
        if (n % 3 == 0) {
            x2 = clamp16(x1 + static_cast<int>(random() % 19) - 9);
            y2 = clamp16(y1 + static_cast<int>(random() % 19) - 9);
        }
        // Together with the next line this goes through the four combinations: n % 4 of 0 is a
        // copied polygon, 1 an XOR line, 2 an XOR polygon and 3 a copied line.
        const bool xorMode = n % 4 == 1 || n % 4 == 2;
        const bool asPolygon = n % 2 == 0;
        // The range is 1 to 255. Colour 0 is left out because XOR with it changes nothing, so a
        // line that was not drawn would pass.
        const uint8_t color = static_cast<uint8_t>(1 + random() % 255);
        SCOPED_TRACE(testing::Message() << "(" << x1 << ", " << y1 << ") to (" << x2 << ", " << y2 << ")"
                                        << (xorMode ? " XOR" : " copy") << (asPolygon ? " polygon" : " line"));
        Paint(background);
        SetWriteMode(xorMode ? XORPut : CopyPut);
        SetColor(color);
        const int16_t sx1 = static_cast<int16_t>(x1), sy1 = static_cast<int16_t>(y1);
        const int16_t sx2 = static_cast<int16_t>(x2), sy2 = static_cast<int16_t>(y2);
        if (asPolygon) {
            // Two points make exactly one edge. DrawPoly adds no closing edge, which under XOR
            // would draw the line a second time and erase it.
            const PointType edge[2] = {{sx1, sy1}, {sx2, sy2}};
            DrawPoly(2, edge);
        } else {
            Line(sx1, sy1, sx2, sy2);
        }
        // The comparison is made inside ASSERT_TRUE so that a failure does not print two whole
        // screens; the trace above names the line.
        ASSERT_TRUE(Capture() == ReferenceDrawing(background, x1, y1, x2, y2, color, xorMode));
    }
    SetWriteMode(CopyPut);
}

// Lines along a row or a column go a way of their own (a row eight bytes
// at a time): every length from a point to past sixteen pixels and across
// the screen, at the screen's edges and corners, cut by an edge at either
// end, far off the screen and between the 16-bit limits, in both
// directions and write modes, byte for byte over a noisy background.
TEST_F(Graphics, RowsAndColumnsMatchTheReferenceByteForByte) {
    Open();
    const Screen background = Noise();
    // Serves both as the start along the line and as the fixed coordinate across it, so lines run
    // along the screen's edges, just outside them and at the 16-bit limits.
    const int places[] = {-32768, -40, -1, 0, 1, 7, 8, 99, 192, 199, 200, 311, 312, 318, 319, 320, 32767};
    std::vector<int> lengths;
    for (int length = 0; length <= 40; ++length) lengths.push_back(length);
    for (int length : {63, 64, 65, 198, 199, 200, 318, 319, 320, 321, 65535}) lengths.push_back(length);
    int n = 0;
    for (bool alongRow : {true, false}) {
        for (int along : places) {
            for (int across : places) {
                for (int length : lengths) {
                    const int start = std::clamp(along, -32768, 32767);
                    const int end = std::clamp(along + length, -32768, 32767);
                    // A line cut short by the 16-bit limit would repeat one of another length, so
                    // it is skipped: from 32767 a length of 40 ends at 32767 again. The length
                    // 65535 is kept although it is cut, so that the long lines run to the limit
                    // from every start.
                    if (end - start != length && length != 65535) continue;
                    // n is counted up here, before the next line reads it. XOR on every third line
                    // and swapped ends on every second one give all four combinations within six
                    // lines.
                    const bool xorMode = ++n % 3 == 0;
                    const bool reversed = n % 2 == 0;
                    int x1 = alongRow ? start : across, y1 = alongRow ? across : start;
                    int x2 = alongRow ? end : across, y2 = alongRow ? across : end;
                    if (reversed) {
                        std::swap(x1, x2);
                        std::swap(y1, y2);
                    }
                    const uint8_t color = static_cast<uint8_t>(1 + n % 255);
                    ASSERT_TRUE(LineMatchesReference(background, x1, y1, x2, y2, color, xorMode));
                }
            }
        }
    }
    SetWriteMode(CopyPut);
}

// A batch of lines leaves every byte Line leaves drawing them one after
// another, in both write modes (under XORPut a pixel two lines share goes
// back): lines crossing the screen's edges, far off it, points, rows and
// columns, a line repeated straight after itself (under XORPut the erase of
// a band, which presents as Line's does) and reversed.
TEST_F(Graphics, DrawLinesLeavesTheBytesOfLineOneByOne) {
    Open();
    const Screen background = Noise();
    std::mt19937 random(17);
    auto coordinate = [&]() {
        switch (random() % 4) {
        case 0: return static_cast<int16_t>(static_cast<int>(random() % 340) - 10);
        case 1: return static_cast<int16_t>(static_cast<int>(random() % 2000) - 800);
        // Keeps the low 16 bits, so the value lies anywhere in the range. The case below gives 159
        // to 161, which makes points and very short lines likely.
        case 2: return static_cast<int16_t>(random());
        default: return static_cast<int16_t>(static_cast<int>(random() % 3) + 159);
        }
    };
    std::vector<LineEndsType> lines;
    for (int n = 0; n < 400; ++n) {
        LineEndsType line = {coordinate(), coordinate(), coordinate(), coordinate()};
        // The rules are applied in turn and a later one wins: a line made into a column or a row
        // here may still be replaced by a copy of the line before it, as given or with its ends
        // swapped.
        if (n % 5 == 1) line.X2 = line.X1;
        if (n % 5 == 2) line.Y2 = line.Y1;
        if (n % 9 == 3 && !lines.empty()) line = lines.back();
        if (n % 9 == 4 && !lines.empty()) line = {lines.back().X2, lines.back().Y2, lines.back().X1, lines.back().Y1};
        lines.push_back(line);
    }
    for (int16_t mode : {CopyPut, XORPut}) {
        for (size_t count : {size_t{0}, size_t{1}, size_t{2}, size_t{63}, size_t{64}, size_t{65}, lines.size()}) {
            SCOPED_TRACE(testing::Message() << (mode == XORPut ? "XOR, " : "copy, ") << count << " lines");
            SetWriteMode(mode);
            SetColor(0x5A);
            Paint(background);
            // The host counts presents over its whole life, so both ways of drawing are compared
            // by the difference they add.
            const uint32_t before = host.presents;
            for (size_t i = 0; i < count; ++i) Line(lines[i].X1, lines[i].Y1, lines[i].X2, lines[i].Y2);
            const Screen expected = Capture();
            const uint32_t presents = host.presents - before;
            // Makes the library forget the last line. Without it, a batch of one XOR line would
            // look like the erase of the same line just drawn by Line, and would present once more
            // than the drawing it is compared with.
            machine::Poll();
            Paint(background);
            const uint32_t batchBefore = host.presents;
            DrawLines(static_cast<uint16_t>(count), lines.data());
            EXPECT_TRUE(Capture() == expected);
            EXPECT_EQ(host.presents - batchBefore, presents);
            machine::Poll();
        }
    }
    Paint(background);
    // A null list draws nothing, even with a count that is not 0.
    DrawLines(3, nullptr);
    EXPECT_TRUE(Capture() == background);
    SetWriteMode(CopyPut);
}

// Sloped lines are stored in groups of pixels that may overlap, chosen by
// how many steps are visible: every count from one step to past forty,
// along either axis, shallow, half and nearly diagonal, either way across,
// whole on the screen and cut by its edge, byte for byte over a noisy
// background, in both write modes.
TEST_F(Graphics, SlopedLinesOfEveryShortLengthMatchTheReference) {
    Open();
    const Screen background = Noise();
    int n = 0;
    for (bool alongRow : {true, false}) {
        for (int length = 1; length <= 44; ++length) {
            for (int across : {1, length / 2, length - 1}) {
                // A length of 1 gives 0 for both the half and the last value. That would be a line
                // along a row or a column, which the test before covers.
                if (across < 1) continue;
                for (int way : {1, -1}) {
                    // From 60 the longest line ends at 104, on the screen. From -7 lines of up to
                    // 6 steps stay outside, and longer ones are cut by the edge, so the number of
                    // visible steps differs from the length.
                    for (int start : {60, -7}) {
                        const bool xorMode = ++n % 3 == 0;
                        const int x1 = alongRow ? start : 100, y1 = alongRow ? 100 : start;
                        // The other coordinate starts at 100 and moves at most 43 either way, so
                        // it stays on the screen and the cut comes from start alone.
                        const int x2 = alongRow ? start + length : 100 + way * across;
                        const int y2 = alongRow ? 100 + way * across : start + length;
                        const uint8_t color = static_cast<uint8_t>(1 + n % 255);
                        ASSERT_TRUE(LineMatchesReference(background, x1, y1, x2, y2, color, xorMode));
                    }
                }
            }
        }
    }
    SetWriteMode(CopyPut);
}

TEST_F(Graphics, LineEndsAreLitWithOnePixelPerStep) {
    // The reference itself, checked where the answer is obvious.
    EXPECT_EQ(ReferenceLine(0, 0, 4, 2), (std::set<Pixel>{{0, 0}, {1, 1}, {2, 1}, {3, 2}, {4, 2}}));
    EXPECT_EQ(ReferenceLine(3, 3, 3, 6), (std::set<Pixel>{{3, 3}, {3, 4}, {3, 5}, {3, 6}}));
    Open();
    SetColor(1);
    Line(20, 30, 120, 63);
    std::set<Pixel> lit = LitPixels();
    // The line is 100 steps wide and 33 high, so it has one pixel in each of its 101 columns.
    EXPECT_EQ(lit.size(), 101u);
    EXPECT_TRUE(lit.count({20, 30}) && lit.count({120, 63}));
}

TEST_F(Graphics, XorLineDrawnTwiceLeavesTheScreenAsItWas) {
    Open();
    Screen before = Noise();
    Paint(before);
    SetWriteMode(XORPut);
    SetColor(15);
    // The lines that lie partly or wholly off the screen matter here too: both drawings must clip
    // alike, or pixels of one would be left behind.
    for (const LineCase& c : lineCases) {
        SCOPED_TRACE(c.why);
        Line(c.x1, c.y1, c.x2, c.y2);
        Line(c.x1, c.y1, c.x2, c.y2);
        EXPECT_TRUE(Capture() == before);
        Line(c.x1, c.y1, c.x2, c.y2);
        Line(c.x2, c.y2, c.x1, c.y1);
        EXPECT_TRUE(Capture() == before) << "reverse erases too";
    }
    Line(10, 10, 50, 20);
    // A Line that drew nothing would pass all the checks above, so a single drawing has to show in
    // the first pixel.
    EXPECT_EQ(VideoMemory()[10 * 320 + 10], before[10 * 320 + 10] ^ 15);
}

// ---- The rubber band's presentation ----------------------------------------

TEST_F(Graphics, RepeatedXorLinePresentsOnceBeforeItIsErased) {
    // The first drawing presents nothing. The second one, recognised as the erase, presents before
    // it touches the screen, so the last picture holds the band although video memory is already
    // clear. If it presented after the erase, the band would never be seen.
    Open();
    SetWriteMode(XORPut);
    SetColor(15);
    uint32_t before = host.presents;
    Line(100, 100, 200, 150);
    EXPECT_EQ(host.presents, before);
    Line(100, 100, 200, 150);
    ASSERT_EQ(host.presents, before + 1);
    EXPECT_EQ(host.lastPresented[100 * 320 + 100], 15) << "the band was on the presented picture";
    EXPECT_EQ(host.lastPresented[150 * 320 + 200], 15);
    EXPECT_EQ(LitPixels().size(), 0u) << "and is gone after the erase";
}

// A repeat has to match in ends, their order, colour and XOR mode, with no other drawing and no
// poll in between. The erase also ends the pair, which is why three drawings present once and four
// present twice.
TEST_F(Graphics, OnlyAnImmediateRepeatOfTheSameXorLinePresents) {
    using Steps = std::vector<std::function<void()>>;
    auto band = [] { Line(100, 100, 200, 150); };
    struct Case {
        const char* why;
        Steps steps;
        uint32_t presents;
    } cases[] = {
        {"draw and erase", {band, band}, 1},
        {"two passes, pointer still", {band, band, band, band}, 2},
        {"three draws: the third starts a new pair", {band, band, band}, 1},
        {"different line", {band, [] { Line(100, 100, 200, 151); }}, 0},
        {"reversed ends", {band, [] { Line(200, 150, 100, 100); }}, 0},
        {"other colour", {band, [] { SetColor(14); }, band}, 0},
        {"colour set again unchanged", {band, [] { SetColor(15); }, band}, 1},
        {"pixel between", {band, [] { PutPixel(0, 0, 1); }, band}, 0},
        {"bar between", {band, [] { Bar(0, 0, 1, 1); }, band}, 0},
        {"text between", {band, [] { OutTextXY(0, 0, "a"); }, band}, 0},
        {"polygon between",
         {band,
          [] {
              PointType p[2] = {{0, 0}, {3, 3}};
              DrawPoly(2, p);
          },
          band},
         0},
        {"copy line between",
         {band,
          [] {
              // The mode is back at XORPut before the band is drawn again, so it is the copy line
              // in between that breaks the pair and not a different mode.
              SetWriteMode(CopyPut);
              Line(0, 0, 1, 1);
              SetWriteMode(XORPut);
          },
          band},
         0},
        {"copy mode lines", {[] { SetWriteMode(CopyPut); }, band, band}, 0},
        {"a batch of copy lines between",
         {band,
          [] {
              SetWriteMode(CopyPut);
              const LineEndsType lines[2] = {{0, 0, 1, 1}, {5, 5, 9, 9}};
              DrawLines(2, lines);
              SetWriteMode(XORPut);
          },
          band},
         0},
        {"the erase in a batch",
         {band,
          [] {
              const LineEndsType lines[1] = {{100, 100, 200, 150}};
              DrawLines(1, lines);
          }},
         1},
        {"a batch of the band twice",
         {[] {
             // The erase is recognised within one batch as well, just as it is from a call of Line
             // to a batch in the case before.
             const LineEndsType lines[2] = {{100, 100, 200, 150}, {100, 100, 200, 150}};
             DrawLines(2, lines);
         }},
         1},
        // A poll between: time has passed, as between the editor's drawing of
        // a wall and the band of its next pass, which may be the same line.
        {"poll between", {band, [] { machine::Poll(); }, band}, 0},
        {"poll between, then the erase", {band, [] { machine::Poll(); }, band, band}, 1},
        {"polygon with a repeated edge",
         {[] {
             // The second edge runs back over the first with its ends swapped, which does not
             // count as a repeat, so nothing is presented.
             PointType p[3] = {{0, 0}, {9, 9}, {0, 0}};
             DrawPoly(3, p);
         }},
         0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.why);
        // Each case opens the graphics system again, because some leave a band that was not
        // erased. The first band of the next case must not be taken for its erase.
        Open();
        SetWriteMode(XORPut);
        SetColor(15);
        uint32_t before = host.presents;
        for (const auto& step : c.steps) step();
        EXPECT_EQ(host.presents - before, c.presents);
    }
}

// ---- Bars --------------------------------------------------------------------

TEST_F(Graphics, BarFillsBetweenCornersInEitherOrderClippedToTheScreen) {
    struct Case {
        const char* why;
        int16_t x1, y1, x2, y2;
        // The row for a bar wholly off the screen has left 1 and right 0, so the test for inside
        // is false at every pixel and the whole background has to be kept.
        int left, top, right, bottom;  // expected, inclusive; left > right for none
    } cases[] = {
        {"corners in order", 10, 20, 30, 25, 10, 20, 30, 25},
        {"corners reversed", 30, 25, 10, 20, 10, 20, 30, 25},
        {"corners crossed", 10, 25, 30, 20, 10, 20, 30, 25},
        {"one pixel", 7, 7, 7, 7, 7, 7, 7, 7},
        {"off the top-left", -10, -10, 5, 3, 0, 0, 5, 3},
        {"off the bottom-right", 400, 300, 310, 190, 310, 190, 319, 199},
        {"whole screen and more", -32768, -32768, 32767, 32767, 0, 0, 319, 199},
        {"wholly off", 320, 0, 400, 100, 1, 0, 0, 0},
        {"text box at (280, 20)", 280 + 16, 20 + 8, 280, 20, 280, 20, 296, 28},
    };
    Open();
    SetFillStyle(SolidFill, 42);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.why);
        std::memset(VideoMemory(), 77, VideoMemorySize);
        Bar(c.x1, c.y1, c.x2, c.y2);
        int wrong = 0;
        for (int y = 0; y < 200; ++y) {
            for (int x = 0; x < 320; ++x) {
                bool inside = x >= c.left && x <= c.right && y >= c.top && y <= c.bottom;
                // Differences are added up and checked once, so a wrong bar gives one failure and
                // not thousands.
                wrong += VideoMemory()[y * 320 + x] != (inside ? 42 : 77);
            }
        }
        EXPECT_EQ(wrong, 0);
    }
}

TEST_F(Graphics, BarPatternsAreAlignedToTheScreenOnBackgroundZero) {
    Open();
    std::memset(VideoMemory(), 77, VideoMemorySize);
    // EmptyFill stores 0 whatever the fill colour, so a bar in it wipes the background and does
    // not leave it as it was.
    SetFillStyle(EmptyFill, 42);
    Bar(0, 0, 9, 9);
    EXPECT_EQ(VideoMemory()[5 * 320 + 5], 0);
    SetFillStyle(InterleaveFill, 42);
    Bar(3, 1, 12, 4);
    Bar(103, 1, 100, 4);  // same column phase, other corner order
    for (int y = 1; y <= 4; ++y) {
        for (int x : {3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 100, 101, 102, 103}) {
            // The pattern follows the screen's coordinates and not the bar's corner: (3, 1) has
            // the even sum 4 and gets 42, while (4, 1) gets 0. A pattern started at each bar's
            // corner would depend on where the bar begins.
            int want = (x + y) % 2 == 0 ? 42 : 0;  // the checkerboard has bit 7 set on row 0
            EXPECT_EQ(VideoMemory()[y * 320 + x], want) << x << "," << y;
        }
    }
    FillSettingsType fill;
    GetFillSettings(fill);
    EXPECT_EQ(fill.Pattern, InterleaveFill);
    EXPECT_EQ(fill.Color, 42);
    // 12 is refused as a pattern. The colour 1 given with it must not be taken over on its own
    // either.
    SetFillStyle(12, 1);
    EXPECT_EQ(GraphResult(), grError);
    GetFillSettings(fill);
    EXPECT_EQ(fill.Pattern, InterleaveFill) << "a refused pattern changes nothing";
}

// ---- Polygons ------------------------------------------------------------------

TEST_F(Graphics, DrawPolyOutlinesTheClosedQuadrilateral) {
    Open();
    SetColor(15);
    // The first point is repeated at the end because DrawPoly joins neighbouring points and does
    // not close the outline itself. Five points give the four sides drawn one by one below.
    const PointType quad[5] = {{40, 30}, {40, 120}, {250, 160}, {250, 10}, {40, 30}};
    Line(40, 30, 40, 120);
    Line(40, 120, 250, 160);
    Line(250, 160, 250, 10);
    Line(250, 10, 40, 30);
    std::set<Pixel> expected = LitPixels();
    std::memset(VideoMemory(), 0, VideoMemorySize);
    DrawPoly(5, quad);
    EXPECT_EQ(LitPixels(), expected);
    EXPECT_EQ(VideoMemory()[160 * 320 + 250], 15);
    EXPECT_EQ(VideoMemory()[80 * 320 + 150], 0) << "outline only";

    // Under XOR, drawn twice it leaves the screen as it was.
    Screen before = Noise();
    Paint(before);
    // A corner shared by two sides is flipped twice within one drawing, so a single outline has
    // gaps there. A second drawing flips the same pixels again and brings every byte back.
    SetWriteMode(XORPut);
    DrawPoly(5, quad);
    DrawPoly(5, quad);
    EXPECT_TRUE(Capture() == before);
}

// ---- Text --------------------------------------------------------------------

TEST_F(Graphics, TextSizeIsEightPixelsPerCharacterAndEightHigh) {
    struct Case {
        std::string text;
        uint16_t width;
    } cases[] = {{"", 0}, {"A", 8}, {"70", 16}, {std::string(255, 'x'), 2040}};
    // The width is the character count times 8 and is not limited to the screen: 255 characters
    // give 2040. An empty text has no width but keeps the height of 8.
    for (const Case& c : cases) {
        EXPECT_EQ(TextWidth(c.text.c_str()), c.width) << c.text.size();
        EXPECT_EQ(TextHeight(c.text.c_str()), 8);
    }
}

// The pixels of a text drawn at (x, y) on a clear screen.
std::set<Pixel> TextPixels(const char* text, int16_t x, int16_t y) {
    // Clears the screen and draws with the colour and justification now set. The colour must not
    // be 0, or no pixel would count as lit.
    std::memset(VideoMemory(), 0, VideoMemorySize);
    OutTextXY(x, y, text);
    return LitPixels();
}

std::set<Pixel> Shifted(const std::set<Pixel>& pixels, int dx, int dy) {
    std::set<Pixel> moved;
    for (auto [x, y] : pixels) {
        int mx = x + dx, my = y + dy;
        // Pixels moved off the screen are dropped one by one, which is the clipping that the text
        // itself is expected to do.
        if (mx >= 0 && mx < 320 && my >= 0 && my < 200) moved.insert({mx, my});
    }
    return moved;
}

TEST_F(Graphics, OutTextXYPlacesTheTextByItsJustification) {
    Open();
    SetColor(14);
    // Left/top at (100, 50): the reference picture, inside x 100..115, y 50..57.
    std::set<Pixel> reference = TextPixels("W8", 100, 50);
    ASSERT_FALSE(reference.empty());
    for (auto [x, y] : reference) {
        ASSERT_TRUE(x >= 100 && x <= 115 && y >= 50 && y <= 57) << x << "," << y;
    }
    EXPECT_TRUE(reference.count({100, 50})) << "W starts in the top-left pixel of its cell";

    struct Case {
        int16_t horiz, vert;
        int left, top;  // the text's top-left corner when placed at (160, 100)
    } cases[] = {
        {LeftText, TopText, 160, 100},   {CenterText, TopText, 152, 100},   {RightText, TopText, 144, 100},
        {LeftText, CenterText, 160, 96}, {CenterText, CenterText, 152, 96}, {RightText, BottomText, 144, 92},
        {LeftText, BottomText, 160, 92},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.horiz) + "/" + std::to_string(c.vert));
        SetTextJustify(c.horiz, c.vert);
        ASSERT_EQ(GraphResult(), grOk);
        TextSettingsType settings;
        GetTextSettings(settings);
        EXPECT_EQ(settings.Horiz, c.horiz);
        EXPECT_EQ(settings.Vert, c.vert);
        // The text is 16 pixels wide and 8 high. Centring takes off half of that, 160 - 8 = 152
        // and 100 - 4 = 96; right and bottom take off all of it, which gives 144 and 92.
        EXPECT_EQ(TextPixels("W8", 160, 100), Shifted(reference, c.left - 100, c.top - 50));
    }
    // 3 is not a horizontal justification, so the call reports an error.
    SetTextJustify(3, TopText);
    EXPECT_EQ(GraphResult(), grError);
}

TEST_F(Graphics, OutTextXYDrawsGlyphPixelsOnlyClippedPerPixel) {
    Open();
    SetColor(14);
    std::set<Pixel> reference = TextPixels("Ag", 100, 50);
    struct Case {
        const char* why;
        int16_t x, y;
    } cases[] = {
        {"off the top-left", -3, -3}, {"off the bottom-right", 310, 195},
        {"off the left", -12, 20},    {"off the right", 315, 20},
        {"wholly off", 320, 0},       {"far off", -32768, -32768},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.why);
        // At (-3, -3) the reference is moved by -103 and -53, and the rest of the first character
        // stays visible. A text cut by an edge must not be left out as a whole.
        EXPECT_EQ(TextPixels("Ag", c.x, c.y), Shifted(reference, c.x - 100, c.y - 50));
    }

    // The cell around the glyphs keeps what was there; characters outside
    // the font take their width and draw nothing.
    Screen before = Noise();
    Paint(before);
    // The text is written as two literals because B is a hexadecimal digit: joined to the escape
    // it would be read as part of the character code.
    OutTextXY(40, 40,
              "A\x01"
              "B");
    Screen withControl = Capture();
    Paint(before);
    // A space draws nothing and is as wide as any other character, so equal pictures show that the
    // control character was skipped but took its 8 pixels.
    OutTextXY(40, 40, "A B");
    EXPECT_TRUE(Capture() == withControl);
    int kept = 0, glyph = 0;
    for (int y = 40; y < 48; ++y) {
        for (int x = 40; x < 64; ++x) {
            int at = y * 320 + x;
            // A pixel counts as glyph if it now holds 14 and did not before. Each other pixel of
            // the three cells must have kept its byte, so both counts together have to give 24 * 8
            // = 192.
            if (withControl[at] == 14 && before[at] != 14) {
                ++glyph;
            } else {
                kept += withControl[at] == before[at];
            }
        }
    }
    EXPECT_GT(glyph, 20);
    EXPECT_EQ(kept + glyph, 24 * 8);
    EXPECT_EQ(GetX(), 0);
    EXPECT_EQ(GetY(), 0);
}

TEST(GraphicsFont, EveryPrintableGlyphIsDrawnAndDistinct) {
    std::set<std::vector<uint8_t>> seen;
    for (int c = FontFirstChar; c <= FontLastChar; ++c) {
        // A glyph is 8 bytes, one for each row, and the table starts at FontFirstChar, so the
        // character code has to be reduced by that before it is used as an index.
        std::vector<uint8_t> rows(Font8x8[c - FontFirstChar], Font8x8[c - FontFirstChar] + 8);
        bool blank = true;
        for (uint8_t row : rows) blank = blank && row == 0;
        EXPECT_EQ(blank, c == ' ') << "character " << c;
        // insert reports false in second when the same rows are already in the set, so a glyph
        // copied to two characters is caught.
        EXPECT_TRUE(seen.insert(rows).second) << "character " << c << " repeats another glyph";
    }
}

// Open is not called here, so the line is drawn in the colour the library has after its reset,
// which is 255.
TEST_F(Graphics, DrawingBeforeInitGraphGoesToVideoMemory) {
    PutPixel(3, 4, 9);
    Line(0, 0, 3, 0);
    EXPECT_EQ(VideoMemory()[4 * 320 + 3], 9);
    EXPECT_EQ(VideoMemory()[3], 255);
    // Without a range check, y * 320 + x would put (320, 0) on byte 320, the first of row 1, while
    // (-1, 0) and (0, 200) would fall just before and just after the screen's 64000 bytes.
    PutPixel(-1, 0, 9);
    PutPixel(320, 0, 9);
    PutPixel(0, 200, 9);
    EXPECT_EQ(VideoMemory()[319], 0);
    EXPECT_EQ(VideoMemory()[320], 0) << "no wrap into the next row";
}

}  // namespace
