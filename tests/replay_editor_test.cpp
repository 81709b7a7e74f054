// The map editor end to end through wallview-replay: the walls a user draws,
// the clicks they hear, the picture they see while drawing, the full table,
// and the hand-over to the walk-through when Escape is released.
#include <gtest/gtest.h>

#include <cstdlib>
#include <set>
#include <string>
#include <vector>

#include "tests/replay_support.h"

namespace {

using Script = ReplayScript;

using Wall = DumpWall;

void ExpectWalls(const Json& dump, const std::vector<Wall>& expected) { ExpectWallsAre(MapWalls(dump), expected); }

int CountTones(const Json& dump, int frequencyHz, int lengthMs) {
    int count = 0;
    for (const Json& tone : dump["tones"].items) {
        if (tone[0].num() == frequencyHz && tone[1].num() == lengthMs) ++count;
    }
    return count;
}

// The square room 120..200 x 60..140 round the viewer's start point, the
// pointer a few pixels off the grid each time: the anchor dragged to its
// corner first, then four clicks round it.
int DrawSquareRoom(Script& s) {
    int ms = s.Drag(0, 123, 62);
    ms = s.Click(ms, 203, 64);
    ms = s.Click(ms, 204, 141);
    ms = s.Click(ms, 122, 144);
    return s.Click(ms, 121, 63);
}

const std::vector<Wall> SquareRoom = {
    {120, 60, 200, 60}, {200, 60, 200, 140}, {200, 140, 120, 140}, {120, 140, 120, 60}};

TEST(ReplayEditor, EscapeAtOnceLeavesNoWallsAndTheWalkThroughGoesOn) {
    Script s;
    s.At(100, "press esc").At(100, "release esc");
    s.At(1100, "dump walking");
    s.At(1600, "press esc");
    s.extra += "atexit end\n";
    ReplayFolder folder;
    ReplayResult result = folder.Run(s.Text());
    EXPECT_EQ(result.exitCode, 0) << result.errors;
    Json walking = folder.Dump("walking");
    EXPECT_EQ(walking["wallCount"].num(), 0);
    EXPECT_EQ(walking["walls"].size(), 0u);
    EXPECT_EQ(walking["tones"].size(), 0u);
    EXPECT_GT(walking["frameCount"].num(), 0);
    EXPECT_EQ(walking["port60"].num(), 129);  // the release that ended the editor
    // Still walking a second later, until the second Escape.
    Json end = folder.Dump("end");
    EXPECT_GT(end["frameCount"].num(), walking["frameCount"].num() + 30);
}

TEST(ReplayEditor, SquareRoomOfFourClicks) {
    Script s;
    int ms = DrawSquareRoom(s);
    s.At(ms, "press esc").At(ms + 50, "release esc");
    s.At(ms + 500, "dump room");
    s.At(ms + 1000, "press esc");
    ReplayFolder folder;
    ReplayResult result = folder.Run(s.Text());
    EXPECT_EQ(result.exitCode, 0) << result.errors;
    Json room = folder.Dump("room");
    EXPECT_EQ(room["wallCount"].num(), 4);
    ExpectWalls(room, SquareRoom);
    ASSERT_EQ(room["tones"].size(), 4u);
    EXPECT_EQ(CountTones(room, 3000, 3), 4);
}

// XORs colour 15 into the pixels of a level or upright segment, both ends
// included, as a wall or a rubber band drawn once under XOR does.
void XorStraight(std::vector<uint8_t>& picture, int x1, int y1, int x2, int y2) {
    int dx = x2 > x1 ? 1 : (x2 < x1 ? -1 : 0), dy = y2 > y1 ? 1 : (y2 < y1 ? -1 : 0);
    ASSERT_TRUE(dx == 0 || dy == 0 || std::abs(x2 - x1) == std::abs(y2 - y1)) << "level, upright or 45 degrees only";
    for (int x = x1, y = y1;; x += dx, y += dy) {
        picture[y * 320 + x] ^= 15;
        if (x == x2 && y == y2) break;
    }
}

TEST(ReplayEditor, PictureWhileDrawing) {
    // The square room, then a wall from (150, 40) down to (150, 160) across
    // its top and bottom walls, then the pointer raw at (188, 197), which
    // snaps to (185, 195): the rubber band runs at 45 degrees from the
    // anchor (150, 160).
    Script s;
    int ms = DrawSquareRoom(s);
    ms = s.Drag(ms, 150, 40);
    ms = s.Click(ms, 150, 160);
    s.At(ms, "mouse 188 197");
    s.At(ms + 40, "shot editor.png");
    s.At(ms + 100, "press esc").At(ms + 150, "release esc");
    s.At(ms + 500, "press esc");
    ReplayFolder folder;
    ReplayResult result = folder.Run(s.Text());
    ASSERT_EQ(result.exitCode, 0) << result.errors;
    std::vector<uint8_t> shot, palette;
    ASSERT_TRUE(ReadShot(folder / "editor.png", shot, palette));

    // Grid dots of colour 15 every 5 pixels on black; every wall and the
    // band XOR colour 15 over them: a dot under one wall turns 0, a pixel
    // under two walls (a shared corner, a crossing) keeps its colour.
    std::vector<uint8_t> expected(64000, 0);
    for (int y = 0; y < 200; y += 5) {
        for (int x = 0; x < 320; x += 5) expected[y * 320 + x] = 15;
    }
    for (const Wall& w : SquareRoom) XorStraight(expected, int(w.x1), int(w.y1), int(w.x2), int(w.y2));
    XorStraight(expected, 150, 40, 150, 160);
    XorStraight(expected, 150, 160, 185, 195);  // the rubber band

    // The cases by name, then the whole picture.
    struct Pixel {
        const char* what;
        int x, y, colour;
    } pixels[] = {
        {"dot, no wall", 100, 100, 15},
        {"dot under one wall", 125, 60, 0},
        {"between dots under one wall", 127, 60, 15},
        {"corner shared by two walls", 200, 60, 15},
        {"corner where the chain closes", 120, 60, 15},
        {"crossing on a dot", 150, 60, 15},
        {"crossing on a dot", 150, 140, 15},
        {"band on a dot", 155, 165, 0},
        {"band between dots", 161, 171, 15},
        {"band end at the snapped pointer", 185, 195, 0},
        {"past the snapped pointer", 187, 197, 0},
        {"band start on the wall's end", 150, 160, 15},
    };
    for (const Pixel& p : pixels) {
        EXPECT_EQ(shot[p.y * 320 + p.x], p.colour) << p.what << " at (" << p.x << ", " << p.y << ")";
    }
    int differing = 0, first = -1;
    for (int i = 0; i < 64000; ++i) {
        if (shot[i] != expected[i]) {
            if (first < 0) first = i;
            ++differing;
        }
    }
    EXPECT_EQ(differing, 0) << "first at (" << first % 320 << ", " << first / 320 << ")";
    // Colour 15 is white in the default palette.
    EXPECT_EQ(palette[15 * 3], 255);
}

// The rubber band is seen in every refresh: before a click with the pointer
// on the anchor, after it (the band over the zero-length wall just added,
// the same line as the wall's), with the pointer moved away, and back. The
// anchor (100, 100) is a grid dot: the band alone shows it 0, the wall alone
// 0, band and wall together 15.
TEST(ReplayEditor, BandSeenAfterAZeroLengthWall) {
    struct Phase {
        const char* what;
        int fromMs, toMs;
        int x, y, colour;  // a pixel of the band as every picture shows it
    } phases[] = {
        {"on the anchor, before the click", 100, 380, 100, 100, 0},
        {"on the anchor, after the click", 500, 780, 100, 100, 15},
        {"moved away: the band's start, over the wall", 900, 1180, 100, 100, 15},
        {"moved away: a dot under the band", 900, 1180, 115, 100, 0},
        {"back on the anchor", 1300, 1580, 100, 100, 15},
    };
    Script s;
    s.At(0, "mouse 100 100").At(400, "down left").At(450, "up left");
    s.At(850, "mouse 130 100").At(1250, "mouse 100 100");
    std::set<int> shots;
    for (const Phase& p : phases) {
        for (int ms = p.fromMs; ms <= p.toMs; ms += 14) shots.insert(ms);
    }
    for (int ms : shots) s.At(ms, "shot s" + std::to_string(ms) + ".png");
    s.At(1700, "press esc").At(1750, "release esc").At(2000, "dump end");
    s.At(2100, "press esc");
    ReplayFolder folder;
    ReplayResult result = folder.Run(s.Text());
    ASSERT_EQ(result.exitCode, 0) << result.errors;
    Json end = folder.Dump("end");
    ASSERT_EQ(end["wallCount"].num(), 1);
    EXPECT_EQ(MapWalls(end)[0].x1, MapWalls(end)[0].x2);
    for (const Phase& p : phases) {
        SCOPED_TRACE(p.what);
        for (int ms = p.fromMs; ms <= p.toMs; ms += 14) {
            std::vector<uint8_t> shot, palette;
            ASSERT_TRUE(ReadShot(folder / ("s" + std::to_string(ms) + ".png"), shot, palette));
            EXPECT_EQ(shot[p.y * 320 + p.x], p.colour) << "at " << ms << " ms";
        }
    }
}

TEST(ReplayEditor, FullTableRefusesFurtherClicksWithAnotherTone) {
    // 260 clicks along rows of the grid, from the anchor at (100, 100).
    Script s;
    std::vector<Wall> expected;
    int ms = 0, anchorX = 100, anchorY = 100;
    for (int i = 0; i < 260; ++i) {
        int x = 5 * (i % 60), y = 20 + 5 * (i / 60);
        ms = s.Click(ms, x + 2, y + 3);
        if (i < 250) expected.push_back({double(anchorX), double(anchorY), double(x), double(y)});
        anchorX = x;
        anchorY = y;
    }
    s.At(ms, "press esc").At(ms + 50, "release esc");
    s.At(ms + 500, "dump full");
    s.At(ms + 1000, "press esc");
    s.extra += "atexit end\n";
    ReplayFolder folder;
    ReplayResult result = folder.Run(s.Text());
    EXPECT_EQ(result.exitCode, 0) << result.errors;
    Json full = folder.Dump("full");
    EXPECT_EQ(full["wallCount"].num(), 250);
    ExpectWalls(full, expected);
    const Json& tones = full["tones"];
    ASSERT_EQ(tones.size(), 260u);
    for (std::size_t i = 0; i < 250; ++i) {
        EXPECT_EQ(tones[i][0].num(), 3000) << "click " << i + 1;
        EXPECT_EQ(tones[i][1].num(), 3) << "click " << i + 1;
    }
    for (std::size_t i = 250; i < 260; ++i) {
        EXPECT_NE(tones[i][0].num(), 3000) << "refused click " << i + 1;
        EXPECT_EQ(tones[i][0].num(), tones[250][0].num());
        EXPECT_EQ(tones[i][1].num(), tones[250][1].num());
    }
    EXPECT_EQ(folder.Dump("end")["exitCode"].num(), 0);
}

}  // namespace
