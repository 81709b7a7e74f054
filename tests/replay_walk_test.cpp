// The walk-through end to end through wallview-replay: the overlays seen on
// top of the picture, walking into a wall, turning, brightness, the view
// keys, the ways Escape does and does not end it, and how soon a key shows.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <map>
#include <string>
#include <vector>

#include "tests/replay_support.h"

namespace {

constexpr float StartEyeHeight = 9.52f;
constexpr float StartFocalLength = 165.993f;

using Script = ReplayScript;

struct Segment {
    int x1, y1, x2, y2;
};

// Each wall drawn on its own: the anchor dragged to its start, a click at
// its end. Escape is released at the returned time.
int DrawWalls(Script& s, const std::vector<Segment>& walls) {
    int ms = 0;
    for (const Segment& w : walls) {
        ms = s.Press(ms, w.x1, w.y1, "right");
        ms = s.Press(ms, w.x2, w.y2, "left");
    }
    s.At(ms, "press esc").At(ms + 50, "release esc");
    return ms + 50;
}

// Refreshes come 70 a second from the start; frames are copied at them.
int RefreshAt(int ms) { return ms * 70 / 1000; }
// 7 to 8 ms after refresh k, well before the next one, and after the 5 ms
// beep of a blocked step.
int AfterRefresh(int k) { return k * 1000 / 70 + 8; }
// Refreshes strictly between two such times.
int RefreshesBetween(int fromMs, int toMs) { return RefreshAt(toMs) - RefreshAt(fromMs); }

// One dump at every frame copy from refresh `from` to refresh `to`.
void DumpEveryFrame(Script& s, int from, int to) {
    for (int k = from; k <= to; ++k) s.At(AfterRefresh(k), "dump f" + std::to_string(k));
}

// Those dumps by frame number; they must be of consecutive frames.
std::map<int, Json> FrameDumps(const ReplayFolder& folder, int from, int to) {
    std::map<int, Json> dumps;
    for (int k = from; k <= to; ++k) {
        Json dump = folder.Dump("f" + std::to_string(k));
        dumps[int(dump["frameCount"].num())] = dump;
    }
    EXPECT_EQ(dumps.size(), std::size_t(to - from + 1)) << "one dump a frame";
    EXPECT_EQ(dumps.rbegin()->first - dumps.begin()->first, to - from) << "consecutive frames";
    return dumps;
}

float F(const Json& value) { return float(value.num()); }

// ---------------------------------------------------------------- overlays

struct Pixel {
    int x, y;
};

std::vector<Pixel> StraightPixels(int x1, int y1, int x2, int y2) {
    std::vector<Pixel> pixels;
    int dx = x2 > x1 ? 1 : (x2 < x1 ? -1 : 0), dy = y2 > y1 ? 1 : (y2 < y1 ? -1 : 0);
    for (int x = x1, y = y1;; x += dx, y += dy) {
        pixels.push_back({x, y});
        if (x == x2 && y == y2) break;
    }
    return pixels;
}

std::vector<uint8_t> Shot(const ReplayFolder& folder, const std::string& name) {
    std::vector<uint8_t> pixels, palette;
    EXPECT_TRUE(ReadShot(folder / name, pixels, palette)) << name;
    pixels.resize(64000);
    return pixels;
}

// With heading 0 at (160, 100):
//   wall 1 (200,80)-(200,120) straight ahead, square to the line of sight;
//   wall 2 (190,70)-(230,70) ahead and to the left of the viewer's path in
//     the editor (smaller map Y), seen on the right, partly off the screen;
//   wall 3 (130,90)-(130,110) behind the viewer.
const std::vector<Segment> OverlayScene = {{200, 80, 200, 120}, {190, 70, 230, 70}, {130, 90, 130, 110}};

TEST(ReplayWalk, OverlaysOnThePreviousPicture) {
    Script s;
    int release = DrawWalls(s, OverlayScene);
    // A shot with the dump of its frame, and a dump of the frame before.
    int k = RefreshAt(release + 500);
    s.At(AfterRefresh(k), "dump plainBefore");
    s.At(AfterRefresh(k + 1), "shot plain.png").At(AfterRefresh(k + 1), "dump plain");
    // Turned round until wall 3 is on the screen, and back: wall 3 keeps the
    // screen corners of the last frame it was seen in.
    s.At(release + 1005, "press left").At(release + 2005, "release left");
    s.At(release + 2105, "press right").At(release + 3105, "release right");
    // While turning, consecutive frames differ.
    k = RefreshAt(release + 2600);
    s.At(AfterRefresh(k), "dump turningBefore");
    s.At(AfterRefresh(k + 1), "shot turning.png").At(AfterRefresh(k + 1), "dump turning");
    // The same with Space held.
    s.At(release + 3205, "press space");
    k = RefreshAt(release + 3500);
    s.At(AfterRefresh(k), "dump spaceBefore");
    s.At(AfterRefresh(k + 1), "shot space.png").At(AfterRefresh(k + 1), "dump space");
    s.At(release + 3800, "release space");
    s.At(release + 4000, "press esc");
    ReplayFolder folder;
    ReplayResult result = folder.Run(s.Text());
    ASSERT_EQ(result.exitCode, 0) << result.errors;

    // The top-down map: view +Y up the screen, centred on the viewer.
    std::vector<std::pair<const char*, std::vector<Pixel>>> mapLines = {
        {"wall 1 ahead, above the centre", StraightPixels(140, 60, 180, 60)},
        {"wall 2 on the right of the centre", StraightPixels(190, 30, 190, 70)},
        {"wall 3 behind, below the centre", StraightPixels(150, 130, 170, 130)},
    };
    std::vector<bool> overlay(64000, false);
    for (const auto& [what, pixels] : mapLines) {
        for (const Pixel& p : pixels) overlay[p.y * 320 + p.x] = true;
    }
    for (int y = 98; y <= 102; ++y) {
        for (int x = 158; x <= 162; ++x) overlay[y * 320 + x] = true;  // centre marker
    }
    for (int y = 20; y <= 28; ++y) {
        for (int x = 280; x <= 304; ++x) overlay[y * 320 + x] = true;  // frame-rate figure
    }

    struct Case {
        const char* shot;
        const char* dump;
        const char* before;
        int markerColour;  // the fill colour: the library's 255 until an outline set 1
    } cases[] = {{"plain.png", "plain", "plainBefore", 255}, {"space.png", "space", "spaceBefore", 1}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.shot);
        Json state = folder.Dump(c.dump);
        ASSERT_EQ(folder.Dump(c.before)["frameCount"].num() + 1, state["frameCount"].num());
        ASSERT_EQ(state["heading"].num(), 0);
        std::vector<uint8_t> shot = Shot(folder, c.shot);
        std::vector<uint8_t> previous = folder.Frame(c.before);
        ASSERT_EQ(previous.size(), 64000u);
        for (const auto& [what, pixels] : mapLines) {
            for (const Pixel& p : pixels)
                EXPECT_EQ(shot[p.y * 320 + p.x], 23) << what << " (" << p.x << ", " << p.y << ")";
        }
        for (int y = 98; y <= 102; ++y) {
            for (int x = 158; x <= 162; ++x) EXPECT_EQ(shot[y * 320 + x], c.markerColour) << x << ", " << y;
        }

        std::vector<bool> mask = overlay;
        const auto& walls = state["walls"].items;
        EXPECT_FALSE(walls[0]["behind"].boolean);
        EXPECT_FALSE(walls[1]["behind"].boolean);
        EXPECT_TRUE(walls[2]["behind"].boolean);
        bool space = std::string(c.dump) == "space";
        if (space) {
            // Wall 1, square ahead, has a rectangle of colour 15 for outline.
            const Json& w = walls[0];
            int x1 = int(w["screenX1"].num()) + 160, x2 = int(w["screenX2"].num()) + 160;
            int top = int(w["topY1"].num()) + 100, bottom = int(w["bottomY1"].num()) + 100;
            ASSERT_EQ(w["topY2"].num(), w["topY1"].num());
            ASSERT_EQ(w["bottomY2"].num(), w["bottomY1"].num());
            for (auto [a, b] : {std::pair{Pixel{x1, top}, Pixel{x1, bottom}},
                                {Pixel{x1, bottom}, Pixel{x2, bottom}},
                                {Pixel{x2, bottom}, Pixel{x2, top}},
                                {Pixel{x2, top}, Pixel{x1, top}}}) {
                for (const Pixel& p : StraightPixels(a.x, a.y, b.x, b.y)) {
                    EXPECT_EQ(shot[p.y * 320 + p.x], 15) << "outline of wall 1 (" << p.x << ", " << p.y << ")";
                    mask[p.y * 320 + p.x] = true;
                }
            }
            // Wall 2 runs off the right edge: its near edge is on the screen.
            const Json& v = walls[1];
            int near = int(v["screenX2"].num()) + 160;
            ASSERT_GE(near, 0);
            ASSERT_LT(near, 320);
            for (int y = int(v["topY2"].num()) + 100; y <= int(v["bottomY2"].num()) + 100; ++y) {
                EXPECT_EQ(shot[y * 320 + near], 15) << "near edge of wall 2 at row " << y;
            }
            int top2 = int(std::min(v["topY1"].num(), v["topY2"].num())) + 100;
            int bottom2 = int(std::max(v["bottomY1"].num(), v["bottomY2"].num())) + 100;
            for (int y = std::max(top2, 0); y <= std::min(bottom2, 199); ++y) {
                for (int x = near; x < 320; ++x) {
                    if (shot[y * 320 + x] == 15) mask[y * 320 + x] = true;
                }
            }
            // Wall 3 is behind: no outline, although it has corners left
            // from when it was seen.
            const Json& b = walls[2];
            EXPECT_TRUE(b["screenX1"].num() != 0 || b["screenX2"].num() != 0);
        }
        // Everywhere else the previous frame's picture, and no colour 15.
        int differing = 0, first = -1, outlines = 0;
        for (int i = 0; i < 64000; ++i) {
            if (!mask[i] && shot[i] == 15) ++outlines;
            if (!mask[i] && shot[i] != previous[i]) {
                if (first < 0) first = i;
                ++differing;
            }
        }
        EXPECT_EQ(outlines, 0) << "colour 15 away from the outlines of walls 1 and 2";
        EXPECT_EQ(differing, 0) << "first at (" << first % 320 << ", " << first / 320 << ")";
    }

    // Turning: the picture is the frame before's, the map is this frame's.
    Json turning = folder.Dump("turning"), turningBefore = folder.Dump("turningBefore");
    ASSERT_EQ(turningBefore["frameCount"].num() + 1, turning["frameCount"].num());
    ASSERT_EQ(turningBefore["heading"].num(), turning["heading"].num() + 2);
    std::vector<uint8_t> shot = Shot(folder, "turning.png");
    std::vector<uint8_t> before = folder.Frame("turningBefore"), drawn = folder.Frame("turning");
    int likeBefore = 0, likeDrawn = 0;
    for (int i = 0; i < 64000; ++i) {
        bool overlayColour = shot[i] == 23 || shot[i] == 255 || shot[i] == 14 || shot[i] == 0;
        if (overlayColour || overlay[i]) continue;
        likeBefore += shot[i] != before[i];
        likeDrawn += shot[i] != drawn[i];
    }
    EXPECT_EQ(likeBefore, 0);
    EXPECT_GT(likeDrawn, 300);
    const Json& w = turning["walls"][0];
    for (auto [x, y] : {std::pair{"viewX1", "viewY1"}, {"viewX2", "viewY2"}}) {
        int column = int(std::lrint(w[x].num() - turning["playerX"].num())) + 160;
        int row = int(std::lrint(-(w[y].num() - turning["playerY"].num()))) + 100;
        EXPECT_EQ(shot[row * 320 + column], 23) << "wall 1's map line ends at (" << column << ", " << row << ")";
    }
}

// A wall that goes behind straight from the middle of the picture keeps
// corners on the screen, and still gets no outline.
TEST(ReplayWalk, WallOnTheNearLineGetsNoOutline) {
    // The wall (170,100)-(175,100) runs along the line of sight one to the
    // right of it after a sidestep to the left (E): no collision. Nine steps
    // up put its near end exactly on the near line, 1 ahead: behind, with the
    // corners of the step before (2 ahead) in the middle of the screen.
    Script s;
    int release = DrawWalls(s, {{170, 100, 175, 100}});
    int k = RefreshAt(release + 500);
    s.At(AfterRefresh(k), "press e").At(AfterRefresh(k + 1), "release e");
    s.At(AfterRefresh(k + 5), "press up").At(AfterRefresh(k + 14), "release up");
    s.At(AfterRefresh(k + 20), "press space");
    s.At(AfterRefresh(k + 25), "shot space.png").At(AfterRefresh(k + 25), "dump space");
    s.At(AfterRefresh(k + 30), "release space");
    s.At(AfterRefresh(k + 35), "press esc");
    ReplayFolder folder;
    ReplayResult result = folder.Run(s.Text());
    ASSERT_EQ(result.exitCode, 0) << result.errors;
    Json state = folder.Dump("space");
    EXPECT_EQ(state["playerX"].num(), 169);
    EXPECT_EQ(state["playerY"].num(), 101);
    EXPECT_EQ(state["keys"]["keySpace"].num(), 1);
    const Json& w = state["walls"][0];
    ASSERT_TRUE(w["behind"].boolean);
    for (const char* field : {"screenX1", "screenX2"}) {
        EXPECT_GT(w[field].num(), -160) << field;
        EXPECT_LT(w[field].num(), 160) << field;
    }
    std::vector<uint8_t> shot = Shot(folder, "space.png");
    EXPECT_EQ(std::count(shot.begin(), shot.end(), 15), 0) << "an outline was drawn";
}

// ---------------------------------------------------------------- motion

TEST(ReplayWalk, UpHeldStopsTenBeforeAWallWithABeepEachBlockedFrame) {
    Script s;
    int release = DrawWalls(s, {{200, 60, 200, 140}});
    int press = release + 505, lift = release + 1505;  // 70 frames
    s.At(press, "press up").At(lift, "release up");
    int from = RefreshAt(press) - 3, to = RefreshAt(lift) + 3;
    DumpEveryFrame(s, from, to);
    s.At(lift + 300, "press esc");
    ReplayFolder folder;
    ReplayResult result = folder.Run(s.Text());
    ASSERT_EQ(result.exitCode, 0) << result.errors;
    std::map<int, Json> dumps = FrameDumps(folder, from, to);

    // Frame by frame: a step of 1.0 while the wall is farther than 10, then
    // no step and one 2000 Hz beep of 5 ms in each frame Up is held.
    int held = 0, blocked = 0;
    for (auto it = dumps.begin(); std::next(it) != dumps.end(); ++it) {
        const Json& now = it->second;
        const Json& next = std::next(it)->second;
        SCOPED_TRACE("frame " + std::to_string(it->first));
        EXPECT_EQ(next["playerY"].num(), 100);
        std::size_t newTones = next["tones"].size() - now["tones"].size();
        if (now["keys"]["keyUp"].num() == 0) {
            EXPECT_EQ(next["playerX"].num(), now["playerX"].num());
            EXPECT_EQ(newTones, 0u);
            continue;
        }
        ++held;
        if (now["playerX"].num() < 190) {
            EXPECT_EQ(next["playerX"].num(), now["playerX"].num() + 1);
            EXPECT_EQ(newTones, 0u);
        } else {
            ++blocked;
            EXPECT_EQ(next["playerX"].num(), 190);
            ASSERT_EQ(newTones, 1u);
            const Json& tone = next["tones"][next["tones"].size() - 1];
            EXPECT_EQ(tone[0].num(), 2000);
            EXPECT_EQ(tone[1].num(), 5);
        }
    }
    EXPECT_EQ(held, RefreshesBetween(press, lift));
    EXPECT_EQ(blocked, held - 30);
    EXPECT_EQ(dumps.rbegin()->second["playerX"].num(), 190);  // 10 before the wall at 200
}

// Walking into a wall for a minute beeps in every frame: the dumps keep the
// last 4096 tones and count the ones before them.
TEST(ReplayWalk, ALongWalkIntoAWallKeepsTheLast4096Tones) {
    Script s;
    int release = DrawWalls(s, {{170, 60, 170, 140}});  // 10 ahead: every step is blocked
    s.At(release + 500, "press up");
    s.At(AfterRefresh(RefreshAt(release + 30000)), "dump early");
    s.At(AfterRefresh(RefreshAt(release + 75000)), "dump late");
    s.At(release + 76000, "press esc");
    ReplayFolder folder;
    ReplayResult result = folder.Run(s.Text());
    ASSERT_EQ(result.exitCode, 0) << result.errors;
    Json early = folder.Dump("early"), late = folder.Dump("late");
    ASSERT_LT(early["tones"].size(), 4096u);
    EXPECT_EQ(early["tonesDropped"].num(), 0);
    ASSERT_EQ(late["tones"].size(), 4096u);
    // One beep a frame in between, and the click that made the wall before.
    const double frames = late["frameCount"].num() - early["frameCount"].num();
    EXPECT_EQ(late["tonesDropped"].num() + 4096, static_cast<double>(early["tones"].size()) + frames);
    EXPECT_GT(late["tonesDropped"].num(), 0);
    for (const Json& tone : late["tones"].items) {
        ASSERT_EQ(tone[0].num(), 2000);
        ASSERT_EQ(tone[1].num(), 5);
    }
}

int ViewAngleFor(int heading) {
    int angle = 90 - heading;
    if (angle > 360) angle -= 360;
    if (angle < 0) angle += 360;
    return angle;
}

TEST(ReplayWalk, LeftHeldTurnsTwoDegreesAFrame) {
    Script s;
    int release = DrawWalls(s, {{200, 60, 200, 140}});
    int press = release + 505, lift = release + 3505;  // 210 frames
    s.At(press, "press left").At(lift, "release left");
    int from = RefreshAt(press) - 2, to = RefreshAt(lift) + 2;
    DumpEveryFrame(s, from, to);
    s.At(lift + 300, "press esc");
    ReplayFolder folder;
    ReplayResult result = folder.Run(s.Text());
    ASSERT_EQ(result.exitCode, 0) << result.errors;
    std::map<int, Json> dumps = FrameDumps(folder, from, to);

    int turns = 0;
    std::map<int, int> seen;  // heading -> view angle
    for (auto it = dumps.begin(); std::next(it) != dumps.end(); ++it) {
        int heading = int(it->second["heading"].num()), next = int(std::next(it)->second["heading"].num());
        SCOPED_TRACE("frame " + std::to_string(it->first) + ", heading " + std::to_string(heading));
        EXPECT_EQ(it->second["viewAngle"].num(), ViewAngleFor(heading));
        seen[heading] = int(it->second["viewAngle"].num());
        if (it->second["keys"]["keyLeft"].num() != 0) {
            ++turns;
            EXPECT_EQ(next, heading == 360 ? 2 : heading + 2);  // 358 + 2 stays 360
        } else {
            EXPECT_EQ(next, heading);
        }
    }
    EXPECT_EQ(turns, RefreshesBetween(press, lift));
    EXPECT_EQ(dumps.rbegin()->second["heading"].num(), 2 * turns - 360);
    // The whole circle once: 360 is reached and 0 not again.
    EXPECT_EQ(seen.count(360), 1u);
    EXPECT_EQ(seen[360], 90);
    EXPECT_EQ(seen[90], 0);
    EXPECT_EQ(seen[180], 270);
    EXPECT_EQ(seen[270], 180);
}

TEST(ReplayWalk, AltDarkensToBlackInThirtyTwoFramesAndCtrlBringsTheColoursBack) {
    Script s;
    int release = DrawWalls(s, {{200, 60, 200, 140}});
    int k = RefreshAt(release + 500);
    s.At(AfterRefresh(k - 2), "dump start");
    s.At(AfterRefresh(k), "press alt").At(AfterRefresh(k + 32), "release alt");
    s.At(AfterRefresh(k + 40), "press ctrl").At(AfterRefresh(k + 72), "release ctrl");
    DumpEveryFrame(s, k, k + 80);
    s.At(AfterRefresh(k + 90), "press esc");
    ReplayFolder folder;
    ReplayResult result = folder.Run(s.Text());
    ASSERT_EQ(result.exitCode, 0) << result.errors;
    std::map<int, Json> dumps = FrameDumps(folder, k, k + 80);

    std::string palette = folder.Read("paldosya");
    ASSERT_EQ(palette.size(), 768u);
    std::string start = folder.Read("start.dac");
    ASSERT_EQ(start.size(), 768u);
    EXPECT_EQ(start.substr(3), palette.substr(0, 765)) << "colours 1..255 from the palette file";
    int peak = 0;
    for (int n = k; n <= k + 80; ++n) {
        Json dump = folder.Dump("f" + std::to_string(n));
        std::string dac = folder.Read("f" + std::to_string(n) + ".dac");
        int offset = int(dump["brightnessOffset"].num());
        peak = std::max(peak, offset);
        SCOPED_TRACE("frame " + std::to_string(int(dump["frameCount"].num())) + ", offset " + std::to_string(offset));
        ASSERT_EQ(dac.size(), 768u);
        EXPECT_EQ(dac.substr(0, 3), std::string(3, '\0')) << "colour 0 stays black";
        bool black = dac.substr(3) == std::string(765, '\0');
        if (offset >= 64) {
            EXPECT_TRUE(black);
        }
        if (offset == 62) {
            EXPECT_FALSE(black) << "the brightest components are still 1";
        }
        if (offset == 0) {
            EXPECT_EQ(dac, start);
        }
    }
    EXPECT_EQ(peak, 64);
    EXPECT_EQ(dumps.rbegin()->second["brightnessOffset"].num(), 0);
}

// A view key acts in every frame while its make code is the last byte the
// keyboard sent, and stops at the next key event although it is still held.
TEST(ReplayWalk, ViewKeyActsWhileItIsTheLastKeyEvent) {
    struct Case {
        const char* key;
        const char* other;  // tapped while the key is held
        const char* field;
        double start;
        double (*step)(double);
    } cases[] = {
        {"t", "space", "eyeHeight", StartEyeHeight, [](double e) { return double(float(e + 2.0)); }},
        {"q", "a", "focalLength", StartFocalLength, [](double f) { return double(float(1.1 * f)); }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.key);
        Script s;
        int release = DrawWalls(s, {{200, 60, 200, 140}});
        int k = RefreshAt(release + 500);
        s.At(AfterRefresh(k), std::string("press ") + c.key);
        s.At(AfterRefresh(k + 20), std::string("press ") + c.other);
        s.At(AfterRefresh(k + 23), std::string("release ") + c.other);
        s.At(AfterRefresh(k + 70), std::string("release ") + c.key);  // held past the repeat delay
        int from = RefreshAt(release + 200), to = k + 75;
        DumpEveryFrame(s, from, to);
        s.At(AfterRefresh(k + 80), "press esc");
        ReplayFolder folder;
        ReplayResult result = folder.Run(s.Text());
        ASSERT_EQ(result.exitCode, 0) << result.errors;
        std::map<int, Json> dumps = FrameDumps(folder, from, to);

        // Right after the editor no view key acts: the last byte is the
        // release of Escape.
        const Json& first = dumps.begin()->second;
        EXPECT_EQ(first["port60"].num(), 0x81);
        EXPECT_EQ(F(first["eyeHeight"]), StartEyeHeight);
        EXPECT_EQ(F(first["focalLength"]), StartFocalLength);
        EXPECT_EQ(first["playerX"].num(), 160);
        EXPECT_EQ(first["playerY"].num(), 100);

        // The value steps in one unbroken run of frames, as many as there
        // are frame copies between the key and the other key, and then
        // stays.
        int steps = 0, runs = 0;
        bool stepping = false;
        double value = c.start;
        for (const auto& [frame, dump] : dumps) {
            double now = F(dump[c.field]);
            if (now != value) {
                EXPECT_EQ(float(now), float(c.step(value))) << "frame " << frame;
                ++steps;
                if (!stepping) ++runs;
            }
            stepping = now != value;
            value = now;
        }
        EXPECT_EQ(runs, 1);
        EXPECT_EQ(steps, 20);
        double expected = c.start;
        for (int i = 0; i < 20; ++i) expected = c.step(expected);
        EXPECT_EQ(float(value), float(expected));
    }
}

// ---------------------------------------------------------------- Escape

TEST(ReplayWalk, EscapeEndsOnlyAsTheLastKeyEventAtTheEndOfAFrame) {
    struct Case {
        const char* what;
        std::vector<std::pair<int, const char*>> events;  // after the start
    } cases[] = {
        {"Escape held, another key pressed in the same frame",
         {{0, "press esc"}, {1, "press a"}, {700, "release a"}, {900, "release esc"}}},
        {"Escape pressed and released in the same frame", {{0, "press esc"}, {1, "release esc"}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Script s;
        int release = DrawWalls(s, {{200, 60, 200, 140}});
        int start = AfterRefresh(RefreshAt(release + 500));
        for (const auto& [ms, what] : c.events) s.At(start + ms, what);
        s.At(start + 1200, "dump walking");
        s.At(start + 1505, "press esc");
        s.extra = "atexit end\n";
        ReplayFolder folder;
        ReplayResult result = folder.Run(s.Text());
        EXPECT_EQ(result.exitCode, 0) << result.errors;
        Json walking = folder.Dump("walking");
        Json end = folder.Dump("end");
        EXPECT_EQ(end["exitCode"].num(), 0);
        // Still walking 1.2 s later, and ended only by the later Escape.
        EXPECT_GT(walking["frameCount"].num(), 1.1 * 70);
        EXPECT_GE(end["frameCount"].num(), walking["frameCount"].num() + 15);
        EXPECT_LE(end["frameCount"].num(), walking["frameCount"].num() + 30);
    }
}

// ---------------------------------------------------------------- timing

// KNOWN FAULT (reported, not fixed here): the keyboard bytes, mouse events,
// shots and dumps that fall due while a frame copy waits for the refresh are
// only delivered after that copy. A key pressed between two frame copies
// thus misses the motion step that follows the next copy (one more frame of
// delay than the program has: its keyboard interrupt would have come during
// the wait), and a shot or dump asked for between two copies is taken at the
// second copy after it instead of the next one.
TEST(ReplayWalk, KeysAndRequestsReachTheFirstFrameCopyAfterThem) {
    Script s;
    int release = DrawWalls(s, {{200, 60, 200, 140}});
    int k = RefreshAt(release + 500);
    // Left and Q at the same moment, between the copies at refreshes k and
    // k + 1: the motion step after the copy at k + 1 reads the port and
    // zooms (Q is the last byte by then), and must see Left too.
    s.At(AfterRefresh(k), "press left").At(AfterRefresh(k), "press q");
    s.At(AfterRefresh(k - 3), "dump unzoomed");
    // Asked for between the copies at k + 1 and k + 2: the dump of the frame
    // copied at k + 2 (drawn after one zoom) and the picture presented there
    // (the frame copied at k + 1, drawn before it).
    s.At(AfterRefresh(k + 1), "dump next").At(AfterRefresh(k + 1), "shot next.png");
    DumpEveryFrame(s, k - 2, k + 4);
    s.At(AfterRefresh(k + 6), "release left").At(AfterRefresh(k + 6), "release q");
    s.At(AfterRefresh(k + 10), "press esc");
    ReplayFolder folder;
    ReplayResult result = folder.Run(s.Text());
    ASSERT_EQ(result.exitCode, 0) << result.errors;
    std::map<int, Json> dumps = FrameDumps(folder, k - 2, k + 4);

    // The first frame drawn after a zoom is also the first drawn turned.
    const Json* firstZoomed = nullptr;
    int frame = 0;
    for (const auto& [n, dump] : dumps) {
        if (F(dump["focalLength"]) != StartFocalLength) {
            firstZoomed = &dump;
            frame = n;
            break;
        }
    }
    ASSERT_NE(firstZoomed, nullptr);
    EXPECT_EQ(F((*firstZoomed)["focalLength"]), float(1.1 * StartFocalLength));
    EXPECT_EQ((*firstZoomed)["heading"].num(), 2) << "Left pressed with Q turns in the frame that zooms";
    // The frame before it was copied after the keys: its dump shows both.
    const Json& copiedAfterKeys = dumps.at(frame - 1);
    EXPECT_EQ(copiedAfterKeys["port60"].num(), 0x10);
    EXPECT_EQ(copiedAfterKeys["keys"]["keyLeft"].num(), 1);
    EXPECT_EQ(copiedAfterKeys["heading"].num(), 0);

    // The dump and the shot asked for one refresh after the keys.
    Json next = folder.Dump("next");
    EXPECT_EQ(F(next["focalLength"]), float(1.1 * StartFocalLength)) << "dump at the next frame copy";
    std::vector<uint8_t> shot = Shot(folder, "next.png"), unzoomed = folder.Frame("unzoomed");
    int differing = 0;
    for (int i = 0; i < 64000; ++i) {
        bool overlay = (i / 320 >= 98 && i / 320 <= 102 && i % 320 >= 158 && i % 320 <= 162) || shot[i] == 23 ||
                       (i / 320 >= 20 && i / 320 <= 28 && i % 320 >= 280);
        if (!overlay && shot[i] != unzoomed[i]) ++differing;
    }
    EXPECT_EQ(differing, 0) << "shot at the next presented picture: the frame drawn before the zoom";
}

}  // namespace
