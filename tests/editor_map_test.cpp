// The map editor driven by scripted mouse and keyboard input on the emulated
// PC: walls from clicks, the anchor, snapping, the click per wall, the full
// table, and the end on the release of Escape.
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "platform/graphics.h"
#include "platform/machine.h"
#include "platform/pc.h"
#include "tests/program_fixture.h"
#include "world/editor.h"
#include "world/world.h"

namespace {

enum class Kind { Move, LeftDown, LeftUp, RightDown, RightUp, EscapeDown, EscapeUp };
struct Event {
    uint32_t ms;
    Kind kind;
    int16_t x = 0, y = 0;
};

struct Script {
    std::vector<Event> events;
    void Move(uint32_t ms, int16_t x, int16_t y) { events.push_back({ms, Kind::Move, x, y}); }
    void At(uint32_t ms, Kind kind) { events.push_back({ms, kind}); }
    // Pointer to (x, y), left button down 20 ms later (more than one pass
    // of the editor, so the pass that sees the press has read the pointer
    // there), up 30 ms after that.
    void Click(uint32_t ms, int16_t x, int16_t y) {
        Move(ms, x, y);
        At(ms + 20, Kind::LeftDown);
        At(ms + 50, Kind::LeftUp);
    }
    void Escape(uint32_t ms) {
        At(ms, Kind::EscapeDown);
        At(ms + 20, Kind::EscapeUp);
    }
};

struct MapWall {
    float x1, y1, x2, y2;
};

class EditorTest : public ProgramTest {
protected:
    int RunEditor(const Script& script) {
        host.nowUs = 0;
        AttachTestMachine(host);
        size_t next = 0;
        const std::vector<Event>& events = script.events;
        uint64_t endUs = (events.empty() ? 0 : events.back().ms) * 1000ull + 10000000ull;
        host.onPump = [&](uint64_t now) {
            while (next < events.size() && events[next].ms * 1000ull <= now) {
                const Event& e = events[next++];
                switch (e.kind) {
                case Kind::Move: machine::MouseMove(e.x, e.y); break;
                case Kind::LeftDown: machine::MouseButton(0, true); break;
                case Kind::LeftUp: machine::MouseButton(0, false); break;
                case Kind::RightDown: machine::MouseButton(1, true); break;
                case Kind::RightUp: machine::MouseButton(1, false); break;
                case Kind::EscapeDown: machine::KeyDown(0x01, false); break;
                case Kind::EscapeUp: machine::KeyUp(0x01, false); break;
                }
            }
            if (now > endUs) machine::UserBreak();  // the editor did not end
        };
        int exitCode = machine::Run([this] {
            char reason[64];
            machine::EnterGraphicsMode(reason, sizeof reason);
            RunMapEditor(world, program.mouse);
            Halt(0);
        });
        host.onPump = nullptr;
        return exitCode;
    }

    void ExpectWalls(const std::vector<MapWall>& walls) {
        ASSERT_EQ(wallCount, static_cast<int16_t>(walls.size()));
        for (size_t i = 0; i < walls.size(); ++i) {
            SCOPED_TRACE(testing::Message() << "wall " << i + 1);
            const WallRecord& w = WallTable[i + 1];
            EXPECT_EQ(w.mapX1, walls[i].x1);
            EXPECT_EQ(w.mapY1, walls[i].y1);
            EXPECT_EQ(w.mapX2, walls[i].x2);
            EXPECT_EQ(w.mapY2, walls[i].y2);
        }
    }

    // The tones so far as "HZxMS" items.
    std::string Tones() {
        std::string text;
        for (uint32_t i = 0; i < host.tones.Count(); ++i) {
            text += std::to_string(host.tones[i].frequencyHz) + "x" + std::to_string(host.tones[i].lengthMs) + " ";
        }
        return text;
    }

    static uint8_t Pixel(int x, int y) { return machine::Video()[y * 320 + x]; }
};

TEST(SnapToGridTest, TruncatesTowardZero) {
    struct Case {
        int16_t raw, snapped;
    } cases[] = {{0, 0},     {1, 0},         {4, 0},  {5, 5},  {7, 5},   {10, 10}, {13, 10},        {199, 195},
                 {319, 315}, {32767, 32765}, {-1, 0}, {-4, 0}, {-5, -5}, {-7, -5}, {-32768, -32765}};
    for (const Case& c : cases) EXPECT_EQ(SnapToGrid(c.raw), c.snapped) << c.raw;
}

TEST_F(EditorTest, EscapeAtOnceLeavesTheGridAndNoWalls) {
    Script script;
    script.Escape(100);
    script.events.back().ms = 100;  // pressed and released in the same instant
    wallCount = 7;                  // left from an earlier run
    ASSERT_EQ(RunEditor(script), 0);
    EXPECT_EQ(wallCount, 0);
    EXPECT_EQ(Tones(), "");
    // Only the grid dots: the rubber band has wiped itself every pass.
    int wrong = 0;
    for (int y = 0; y < 200; ++y) {
        for (int x = 0; x < 320; ++x) {
            uint8_t expected = (x % 5 == 0 && y % 5 == 0) ? 15 : 0;
            if (Pixel(x, y) != expected) ++wrong;
        }
    }
    EXPECT_EQ(wrong, 0);
    // Back in CopyPut with colour 15: a line over a dot leaves it lit.
    EXPECT_EQ(GetColor(), 15);
    Line(5, 5, 5, 5);
    EXPECT_EQ(Pixel(5, 5), 15);
}

TEST_F(EditorTest, EscapeHeldKeepsTheEditorRunning) {
    Script script;
    script.At(100, Kind::EscapeDown);
    script.Click(700, 153, 101);  // while Escape repeats
    script.At(900, Kind::EscapeUp);
    ASSERT_EQ(RunEditor(script), 0);
    ExpectWalls({{100, 100, 150, 100}});
}

TEST_F(EditorTest, SquareRoom) {
    Script script;
    script.Click(100, 153, 101);
    script.Click(200, 151, 154);
    script.Click(300, 104, 152);
    script.Click(400, 100, 100);
    script.Escape(500);
    ASSERT_EQ(RunEditor(script), 0);
    ExpectWalls({{100, 100, 150, 100}, {150, 100, 150, 150}, {150, 150, 100, 150}, {100, 150, 100, 100}});
    EXPECT_EQ(Tones(), "3000x3 3000x3 3000x3 3000x3 ");
    // The walls stay drawn under XOR: lit between dots, a dot under one wall
    // goes dark, a corner shared by two walls keeps its dot.
    EXPECT_EQ(Pixel(102, 100), 15);
    EXPECT_EQ(Pixel(105, 100), 0);
    EXPECT_EQ(Pixel(150, 127), 15);
    EXPECT_EQ(Pixel(150, 125), 0);
    EXPECT_EQ(Pixel(100, 100), 15);
    EXPECT_EQ(Pixel(150, 150), 15);
    EXPECT_EQ(Pixel(125, 125), 15);  // a dot inside the room, untouched
    EXPECT_EQ(Pixel(126, 125), 0);
}

TEST_F(EditorTest, ClicksAndAnchor) {
    struct Case {
        const char* name;
        Script script;
        std::vector<MapWall> walls;
    };
    std::vector<Case> cases;
    {
        Case c{"a click on the anchor's own grid point", {}, {{100, 100, 100, 100}, {100, 100, 315, 195}}};
        c.script.Click(100, 102, 104);
        c.script.Click(200, 319, 199);
        cases.push_back(c);
    }
    {
        // The wall ends where the pointer was when the press was seen.
        Case c{"hold and move", {}, {{100, 100, 150, 100}, {150, 100, 200, 150}}};
        c.script.Move(100, 153, 102);
        c.script.At(130, Kind::LeftDown);
        c.script.Move(170, 203, 152);
        c.script.At(200, Kind::LeftUp);
        c.script.Click(300, 203, 152);
        cases.push_back(c);
    }
    {
        // The wall first; then the right button, still down, moves the
        // anchor to where the pointer is now.
        Case c{"both buttons in one pass", {}, {{100, 100, 150, 100}, {200, 50, 250, 50}}};
        c.script.Move(100, 153, 100);
        c.script.At(130, Kind::LeftDown);
        c.script.At(130, Kind::RightDown);
        c.script.Move(150, 203, 52);
        c.script.At(170, Kind::LeftUp);
        c.script.At(220, Kind::RightUp);
        c.script.Click(300, 252, 50);
        cases.push_back(c);
    }
    {
        Case c{"right button before the first click", {}, {{30, 40, 60, 40}}};
        c.script.Move(100, 33, 42);
        c.script.At(130, Kind::RightDown);
        c.script.At(150, Kind::RightUp);
        c.script.Click(200, 61, 44);
        cases.push_back(c);
    }
    {
        // While the right button is held the anchor follows the pointer.
        Case c{"right button dragged", {}, {{80, 20, 80, 70}}};
        c.script.At(100, Kind::RightDown);
        c.script.Move(150, 40, 40);
        c.script.Move(200, 84, 23);
        c.script.At(250, Kind::RightUp);
        c.script.Move(300, 10, 10);
        c.script.Click(400, 80, 70);
        cases.push_back(c);
    }
    for (Case& c : cases) {
        SCOPED_TRACE(c.name);
        c.script.Escape(c.script.events.back().ms + 100);
        ASSERT_EQ(RunEditor(c.script), 0);
        ExpectWalls(c.walls);
        std::string clicks;
        for (size_t i = 0; i < c.walls.size(); ++i) clicks += "3000x3 ";
        EXPECT_EQ(Tones(), clicks);
    }
}

// The table holds 250 walls; further clicks add nothing and sound a low tone.
TEST_F(EditorTest, FullTableRefusesFurtherWalls) {
    Script script;
    for (int k = 0; k < 260; ++k) script.Click(100 + 80 * static_cast<uint32_t>(k), k % 2 == 0 ? 150 : 200, 100);
    script.Escape(100 + 80 * 260 + 100);
    ASSERT_EQ(RunEditor(script), 0);
    ASSERT_EQ(wallCount, 250);
    EXPECT_EQ(WallTable[1].mapX1, 100);
    EXPECT_EQ(WallTable[1].mapX2, 150);
    EXPECT_EQ(WallTable[250].mapX1, 150);
    EXPECT_EQ(WallTable[250].mapX2, 200);
    std::string expected;
    for (int k = 0; k < 250; ++k) expected += "3000x3 ";
    for (int k = 0; k < 10; ++k) expected += "220x30 ";
    EXPECT_EQ(Tones(), expected);
}

}  // namespace
