// The first-person view end to end through wallview-replay: the first
// picture after the editor, a room seen from inside, and a texture file that
// cannot be opened.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <set>
#include <string>
#include <vector>

#include "tests/replay_support.h"

namespace {

constexpr int CeilingColour = 53;
constexpr int FloorColour = 67;

using Script = ReplayScript;

// A few milliseconds after refresh k (70 a second from the start), well
// before the next one.
int AfterRefresh(int k) { return k * 1000 / 70 + 5; }

// The room 120..200 x 60..140 round the start point (160, 100), its far wall
// (map X 200, straight ahead at the start) in three pieces:
//   1 (120,140)-(120,60) behind the viewer    4 (200,85)-(200,115) ahead, slot 5
//   2 (120,60)-(200,60)  on the right         5 (200,115)-(200,140)       slot 6
//   3 (200,60)-(200,85)  far right, slot 4    6 (200,140)-(120,140) on the left
// Escape is released at the returned time.
int DrawRoom(Script& s) {
    int ms = s.Press(0, 120, 140, "right");
    for (auto [x, y] : {std::pair{120, 60}, {200, 60}, {200, 85}, {200, 115}, {200, 140}, {120, 140}}) {
        ms = s.Press(ms, x, y, "left");
    }
    s.At(ms, "press esc").At(ms + 50, "release esc");
    return ms + 50;
}

// The pixel values of a texture file's image.
std::set<int> TextureColours(const ReplayFolder& folder, int slot) {
    std::string bytes = folder.Read("r" + std::to_string(slot));
    std::set<int> colours;
    if (bytes.size() < 4) return colours;
    int width = (uint8_t(bytes[0]) | uint8_t(bytes[1]) << 8) + 1;
    int height = (uint8_t(bytes[2]) | uint8_t(bytes[3]) << 8) + 1;
    for (std::size_t i = 4; i < bytes.size() && i < 4 + std::size_t(width) * height; ++i)
        colours.insert(uint8_t(bytes[i]));
    return colours;
}

// A text as the graphics library writes it at the top-left corner in colour
// 15 over a colour-0 box: 65 x 9 pixels, row by row.
std::vector<uint8_t> MessageBox(const char* text) { return Crop(TextAsDrawn(0, 0, text, 15), 0, 0, 65, 9); }

int Slot(int wall) { return wall % 6 + 1; }

int Clamp(long v, int lo, int hi) { return int(std::min<long>(std::max<long>(v, lo), hi)); }

// Rows of a wall at relative column c as the edge lines give them, clamped
// to the screen: ceiling above `top`, wall from `top` to `bottom` - 1.
struct Span {
    int top, bottom;
};
Span WallRows(const Json& w, int c) {
    long top = std::lrint(c * w["topSlope"].num() + w["topOffset"].num()) + 100;
    long bottom = std::lrint(c * w["bottomSlope"].num() + w["bottomOffset"].num()) + 100;
    if (top > bottom) std::swap(top, bottom);
    return {Clamp(top, 0, 199), Clamp(bottom, 0, 199)};
}

// Whether relative column c lies in a wall's screen span, clamped to the
// screen: a wall wholly off to one side is still tried on the edge column.
bool SpanCovers(const Json& w, int c) {
    int x1 = int(w["screenX1"].num()), x2 = int(w["screenX2"].num());
    return c >= Clamp(std::min(x1, x2), -160, 159) && c <= Clamp(std::max(x1, x2), -160, 159);
}

// A picture seen from inside a room: every column is ceiling, then one
// wall's texture between that wall's edge lines, then floor; nothing else.
void ExpectRoomColumns(const ReplayFolder& folder, const std::string& dump) {
    SCOPED_TRACE(dump);
    Json state = folder.Dump(dump);
    std::vector<uint8_t> frame = folder.Frame(dump);
    ASSERT_EQ(frame.size(), 64000u);
    std::set<int> textures[7];
    for (int slot = 1; slot <= 6; ++slot) textures[slot] = TextureColours(folder, slot);
    const auto& walls = state["walls"].items;
    for (int x = 0; x < 320; ++x) {
        int a = 0;
        while (a < 200 && frame[a * 320 + x] == CeilingColour) ++a;
        int b = a;
        while (b < 200 && frame[b * 320 + x] != FloorColour && frame[b * 320 + x] != CeilingColour) ++b;
        for (int y = b; y < 200; ++y) {
            ASSERT_EQ(frame[y * 320 + x], FloorColour) << "below the wall at (" << x << ", " << y << ")";
        }
        ASSERT_LT(a, b) << "column " << x << " shows no wall";
        int owner = 0;
        for (std::size_t i = 0; i < walls.size() && owner == 0; ++i) {
            const Json& w = walls[i];
            if (w["behind"].boolean || !SpanCovers(w, x - 160)) continue;
            Span rows = WallRows(w, x - 160);
            if (rows.top != a || rows.bottom != b) continue;
            bool textured = true;
            for (int y = a; y < b; ++y) textured = textured && textures[Slot(int(i) + 1)].count(frame[y * 320 + x]);
            if (textured) owner = int(i) + 1;
        }
        EXPECT_NE(owner, 0) << "column " << x << ": rows " << a << ".." << b - 1
                            << " are not a wall's texture between its edge lines";
    }
}

// Pictures presented at consecutive refreshes from the release of Escape on.
constexpr int ShotsAfterEditor = 6;
void ShootAfterEditor(Script& s, int releaseMs) {
    int k = releaseMs * 70 / 1000 - 2;
    for (int i = 0; i < ShotsAfterEditor; ++i) s.At(AfterRefresh(k + i), "shot s" + std::to_string(i) + ".png");
}

// The first of those shots that shows the first-person view (the ceiling at
// the top-left, where the editor has its grid).
int FirstViewShot(const ReplayFolder& folder, std::vector<std::vector<uint8_t>>& shots) {
    shots.assign(ShotsAfterEditor, {});
    int first = -1;
    for (int i = 0; i < ShotsAfterEditor; ++i) {
        std::vector<uint8_t> palette;
        EXPECT_TRUE(ReadShot(folder / ("s" + std::to_string(i) + ".png"), shots[i], palette));
        if (first < 0 && !shots[i].empty() && shots[i][1 * 320 + 1] == CeilingColour) first = i;
    }
    return first;
}

TEST(ReplayView, FirstFrameFacesHeadingZero) {
    Script s;
    int release = DrawRoom(s);
    ShootAfterEditor(s, release);
    s.At(release + 500, "dump still");
    s.At(release + 800, "press esc");
    ReplayFolder folder;
    ReplayResult result = folder.Run(s.Text());
    ASSERT_EQ(result.exitCode, 0) << result.errors;

    Json still = folder.Dump("still");
    EXPECT_EQ(still["heading"].num(), 0);
    EXPECT_EQ(still["viewAngle"].num(), 90);
    // Wall 4, straight ahead at larger map X, fills the centre columns.
    const Json& ahead = still["walls"][3];
    ASSERT_FALSE(ahead["behind"].boolean);
    for (int c = -10; c <= 10; ++c) EXPECT_TRUE(SpanCovers(ahead, c)) << c;
    std::vector<uint8_t> frame = folder.Frame("still");
    std::set<int> slot5 = TextureColours(folder, 5);
    for (int x = 150; x < 170; ++x) {
        for (int y = 90; y < 110; ++y) EXPECT_TRUE(slot5.count(frame[y * 320 + x])) << x << ", " << y;
    }

    // The first picture of the walk-through (frame 0, shown at the copy of
    // frame 1) is the picture of the still viewer: frame 0 was drawn facing
    // the start heading too. Only the overlays drawn over it differ.
    std::vector<std::vector<uint8_t>> shots;
    int first = FirstViewShot(folder, shots);
    ASSERT_GE(first, 1) << "no editor picture before the view";
    int differing = 0;
    for (int i = 0; i < 64000; ++i) {
        bool overlay = shots[first][i] == 23 || shots[first][i] == 255 || shots[first][i] == 14 ||
                       (i % 320 >= 280 && i / 320 >= 20 && i / 320 <= 28);
        if (!overlay && shots[first][i] != frame[i]) ++differing;
    }
    EXPECT_EQ(differing, 0);
}

TEST(ReplayView, RoomFromInsideHasCeilingAboveAndFloorBelowEveryWall) {
    Script s;
    int release = DrawRoom(s);
    s.At(release + 500, "dump ahead");
    // Turned 42 degrees to the left: the far wall and the right-hand wall
    // meet in the picture.
    s.At(release + 605, "press left").At(release + 905, "release left");
    s.At(release + 1200, "dump corner");
    // Turned back, up to the far wall (walking stops 10 before it) and the
    // eye lowered by one step: the wall runs off the top and the bottom of
    // the screen.
    s.At(release + 1205, "press right").At(release + 1505, "release right");
    s.At(release + 1605, "press up").At(release + 2605, "release up");
    int k = (release + 2700) * 70 / 1000;
    s.At(AfterRefresh(k), "press y").At(AfterRefresh(k + 1), "release y");
    s.At(release + 3400, "dump close");
    s.At(release + 3800, "press esc");
    ReplayFolder folder;
    ReplayResult result = folder.Run(s.Text());
    ASSERT_EQ(result.exitCode, 0) << result.errors;
    for (const char* dump : {"ahead", "corner", "close"}) ExpectRoomColumns(folder, dump);
    EXPECT_EQ(folder.Dump("corner")["heading"].num(), 42);
    Json close = folder.Dump("close");
    EXPECT_EQ(close["playerX"].num(), 190);
    EXPECT_EQ(close["heading"].num(), 0);
    EXPECT_EQ(float(close["eyeHeight"].num()), float(9.52f - 2.0));
    std::vector<uint8_t> frame = folder.Frame("close");
    EXPECT_NE(frame[160], CeilingColour);
    EXPECT_NE(frame[198 * 320 + 160], FloorColour);  // row 199 stays floor
}

// Where the frame of a run without "r4" differs from the frame of the same
// run with it: only in the wall rows of wall 3 (slot 4), which show colour 0.
TEST(ReplayView, MissingTextureFileShowsItsMessageAndTheViewStillDraws) {
    Script s;
    int release = DrawRoom(s);
    ShootAfterEditor(s, release);
    s.At(release + 500, "dump view");
    s.At(release + 800, "press esc");

    ReplayFolder complete, missing;
    std::filesystem::remove(missing / "r4");
    ReplayResult withFile = complete.Run(s.Text());
    ReplayResult withoutFile = missing.Run(s.Text());
    ASSERT_EQ(withFile.exitCode, 0) << withFile.errors;
    ASSERT_EQ(withoutFile.exitCode, 0) << withoutFile.errors;
    EXPECT_EQ(withoutFile.errors, "");

    // The message goes onto the editor's screen during start-up and is seen
    // in the picture presented at the first frame copy, the last before the
    // view: text of colour 15 (the editor's) from the top-left corner on a
    // colour-0 box one pixel wider and taller than the text.
    std::vector<std::vector<uint8_t>> shots, completeShots;
    int first = FirstViewShot(missing, shots);
    ASSERT_GE(first, 2) << "need two editor pictures before the view";
    ASSERT_EQ(FirstViewShot(complete, completeShots), first);
    const std::vector<uint8_t>& message = shots[first - 1];
    const std::vector<uint8_t>& before = shots[first - 2];
    const std::vector<uint8_t>& noMessage = completeShots[first - 1];
    // Before start-up went on, the grid dots of the editor at the corner.
    EXPECT_EQ(before[0], 15);
    EXPECT_EQ(before[5], 15);
    EXPECT_EQ(before[5 * 320 + 5], 15);
    EXPECT_EQ(noMessage[5 * 320 + 5], 15);
    std::vector<uint8_t> box = MessageBox("HATA (2)");
    int differing = 0;
    for (int y = 0; y <= 8; ++y) {
        for (int x = 0; x <= 64; ++x) differing += message[y * 320 + x] != box[y * 65 + x];
    }
    EXPECT_EQ(differing, 0) << "the message box at the top-left";
    // Outside the box, the editor's picture as it was.
    EXPECT_EQ(message[5 * 320 + 65], noMessage[5 * 320 + 65]);
    EXPECT_EQ(message[10 * 320 + 10], 15);

    // The view is drawn; only wall 3 (slot 4) lost its texture.
    Json state = missing.Dump("view");
    std::vector<uint8_t> a = complete.Frame("view"), b = missing.Frame("view");
    ASSERT_EQ(a.size(), 64000u);
    ASSERT_EQ(b.size(), 64000u);
    const Json& wall3 = state["walls"][2];
    int x1 = std::min(int(wall3["screenX1"].num()), int(wall3["screenX2"].num())) + 160;
    int x2 = std::max(int(wall3["screenX1"].num()), int(wall3["screenX2"].num())) + 160;
    ASSERT_LT(x1 + 4, x2);
    int outside = 0, zeroRows = 0;
    for (int x = 0; x < 320; ++x) {
        bool inside = x > x1 && x < x2;
        Span rows = WallRows(wall3, x - 160);
        for (int y = 0; y < 200; ++y) {
            int i = y * 320 + x;
            bool wallRow = inside && y > rows.top && y < rows.bottom - 1;
            if (wallRow) {
                EXPECT_EQ(b[i], 0) << x << ", " << y;
                EXPECT_NE(a[i], 0) << x << ", " << y;
                ++zeroRows;
            } else if (!(x >= x1 && x <= x2) && a[i] != b[i]) {
                ++outside;
            }
        }
    }
    EXPECT_GT(zeroRows, 100);
    EXPECT_EQ(outside, 0) << "walls 4 and 5 and the rest must look as with the file";
    // Walls 4 and 5 (slots 5 and 6) are textured.
    for (int wall : {4, 5}) {
        const Json& w = state["walls"][wall - 1];
        int c = (int(w["screenX1"].num()) + int(w["screenX2"].num())) / 2;
        std::set<int> colours = TextureColours(missing, Slot(wall));
        EXPECT_TRUE(colours.count(b[100 * 320 + c + 160])) << "wall " << wall;
    }
}

}  // namespace
