// How soon a key shows, frame by frame, through wallview-replay.
//
// Each frame is copied to the screen at a refresh of its own (70 a second):
// the copy waits for the refresh, the screen is shown as it stands (the
// picture copied at the refresh before, under this frame's overlays), then
// the frame is copied. After the copy come the frame-rate meter and the
// motion step, and the next frame is drawn at once, so between two refreshes
// the program waits inside the next copy, and a key that the keyboard sends
// then raises its interrupt during that wait. For keys sent after the copy
// at refresh k and no later than refresh k + 1:
//  - the key flags (and port 60h) hold them at the copy at k + 1;
//  - the motion step right after that copy turns, so the frame copied at
//    k + 2 is the first drawn turned, and the refresh at k + 3 the first to
//    show it: 2 to 3 refreshes (29 to 43 ms) from the key to the picture;
//  - brightness is read before the copy, by the frame drawn after the copy
//    at k + 1, which writes the colour table at once: the refresh at k + 2
//    shows the new colours (on the picture copied at k + 1), 1 to 2
//    refreshes after the key, and the copy at k + 2 is the first whose dump
//    holds the new offset.
// A dump is written at the next frame copy after it is asked for, and a shot
// is the next picture shown at a refresh. The tests press Left (read after
// the copy) together with Ctrl (read before it): the copy whose dump first
// holds the two flags must hold neither effect, and the next copy both.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <string>
#include <vector>

#include "tests/replay_support.h"

namespace {

struct Script {
    struct Line {
        int64_t us;
        std::string what;
    };
    std::vector<Line> lines;
    // Script times are whole milliseconds.
    Script& At(int64_t ms, const std::string& what) {
        lines.push_back({ms * 1000, what});
        return *this;
    }
    std::string Text() const {
        std::vector<Line> sorted = lines;
        std::stable_sort(sorted.begin(), sorted.end(), [](const Line& a, const Line& b) { return a.us < b.us; });
        std::string text;
        for (const Line& l : sorted) text += "at " + std::to_string(l.us / 1000) + " " + l.what + "\n";
        return text;
    }
};

// The time of refresh k in microseconds, as the machine counts it.
int64_t RefreshUs(int64_t k) { return k * 1000000 / 70; }
// The refresh at or before a time.
int64_t RefreshAtMs(int64_t ms) { return ms * 1000 * 70 / 1000000; }
// 8 ms after refresh k: after the polls that follow its copy, before the
// next refresh.
int64_t AfterRefreshMs(int64_t k) { return RefreshUs(k) / 1000 + 8; }

// A wall across the view ahead, drawn in the editor; Escape is released at
// the returned time.
int64_t WallAhead(Script& s) {
    s.At(0, "mouse 200 60").At(30, "down right").At(80, "up right");
    s.At(100, "mouse 200 140").At(130, "down left").At(180, "up left");
    s.At(200, "press esc").At(250, "release esc");
    return 250;
}

// Dumps of the frames copied at refreshes from .. to, named c<refresh>: each
// asked for after the copy before it.
void DumpCopies(Script& s, int64_t from, int64_t to) {
    for (int64_t k = from; k <= to; ++k) s.At(AfterRefreshMs(k - 1), "dump c" + std::to_string(k));
}

std::vector<uint8_t> ShotPixels(const ReplayFolder& folder, const std::string& name, std::vector<uint8_t>& palette) {
    std::vector<uint8_t> pixels;
    EXPECT_TRUE(ReadShot(folder / name, pixels, palette)) << name;
    pixels.resize(64000);
    return pixels;
}

// Pixels of a shown picture that differ from a frame, leaving out those the
// overlays may cover: the centre marker, the frame-rate figure and the
// top-down map lines (colour 23).
int DifferingOutsideOverlays(const std::vector<uint8_t>& shown, const std::vector<uint8_t>& frame) {
    int differing = 0;
    for (int i = 0; i < 64000; ++i) {
        const int x = i % 320, y = i / 320;
        const bool overlay =
            (x >= 158 && x <= 162 && y >= 98 && y <= 102) || (x >= 280 && y >= 20 && y <= 28) || shown[i] == 23;
        if (!overlay && shown[i] != frame[i]) ++differing;
    }
    return differing;
}

constexpr int64_t EscapeReleasedMs = 250;

void PressLeftAndCtrl(Script& s, int64_t ms) { s.At(ms, "press left").At(ms, "press ctrl"); }

// Copy n holds the flags of both keys and neither effect; copy n + 1 holds
// both effects, one step each, and copy n + 2 two steps.
void ExpectKeysAtCopy(const ReplayFolder& folder, int64_t n) {
    auto dump = [&](int64_t k) { return folder.Dump("c" + std::to_string(k)); };
    auto frame = [&](int64_t k) { return folder.Frame("c" + std::to_string(k)); };
    auto dac = [&](int64_t k) { return folder.Read("c" + std::to_string(k) + ".dac"); };
    for (int64_t k = n - 1; k <= n + 1; ++k) {
        EXPECT_EQ(dump(k + 1)["frameCount"].num(), dump(k)["frameCount"].num() + 1) << "one frame a refresh";
    }
    EXPECT_EQ(dump(n - 1)["keys"]["keyLeft"].num(), 0);
    EXPECT_EQ(dump(n - 1)["keys"]["keyCtrl"].num(), 0);
    EXPECT_EQ(dump(n)["keys"]["keyLeft"].num(), 1);
    EXPECT_EQ(dump(n)["keys"]["keyCtrl"].num(), 1);
    EXPECT_EQ(dump(n)["heading"].num(), 0);
    EXPECT_EQ(dump(n)["brightnessOffset"].num(), 0);
    EXPECT_EQ(frame(n), frame(n - 1)) << "drawn before the keys";
    EXPECT_EQ(dac(n), dac(n - 1));
    EXPECT_EQ(dump(n + 1)["heading"].num(), 2);
    EXPECT_EQ(dump(n + 1)["brightnessOffset"].num(), -2);
    EXPECT_NE(frame(n + 1), frame(n)) << "drawn turned";
    EXPECT_NE(dac(n + 1), dac(n));
    EXPECT_EQ(dump(n + 2)["heading"].num(), 4);
    EXPECT_EQ(dump(n + 2)["brightnessOffset"].num(), -4);
}

TEST(ReplayLatency, KeysAreInTheFlagsAtTheFirstCopyAfterThemAndActedOnRightAfter) {
    Script s;
    ASSERT_EQ(WallAhead(s), EscapeReleasedMs);
    const int64_t k = RefreshAtMs(EscapeReleasedMs + 500);
    PressLeftAndCtrl(s, AfterRefreshMs(k));
    DumpCopies(s, k, k + 3);
    s.At(AfterRefreshMs(k + 1), "shot after1.png");  // shown at refresh k + 2
    s.At(AfterRefreshMs(k + 2), "shot after2.png");  // shown at refresh k + 3
    s.At(AfterRefreshMs(k + 5), "release left").At(AfterRefreshMs(k + 5), "release ctrl");
    s.At(AfterRefreshMs(k + 8), "press esc");
    ReplayFolder folder;
    ReplayResult result = folder.Run(s.Text());
    ASSERT_EQ(result.exitCode, 0) << result.errors;
    ExpectKeysAtCopy(folder, k + 1);

    // Refresh k + 2 shows the new colours on the frame drawn before the keys;
    // refresh k + 3 shows the frame drawn turned.
    auto frame = [&](int64_t n) { return folder.Frame("c" + std::to_string(n)); };
    std::vector<uint8_t> palette;
    std::vector<uint8_t> shown1 = ShotPixels(folder, "after1.png", palette);
    EXPECT_EQ(DifferingOutsideOverlays(shown1, frame(k + 1)), 0);
    const std::string table = folder.Read("c" + std::to_string(k + 2) + ".dac");
    ASSERT_EQ(palette.size(), 768u);
    ASSERT_EQ(table.size(), 768u);
    for (int i = 0; i < 768; ++i) {
        const uint8_t six = static_cast<uint8_t>(table[i]);
        ASSERT_EQ(palette[i], (six * 255 + 31) / 63) << "colour table entry " << i / 3;
    }
    std::vector<uint8_t> shown2 = ShotPixels(folder, "after2.png", palette);
    EXPECT_EQ(DifferingOutsideOverlays(shown2, frame(k + 2)), 0);
    EXPECT_GT(DifferingOutsideOverlays(shown2, frame(k + 1)), 1000);
}

// The edge of the wait: keys sent no later than the refresh that ends it are
// in the flags at that refresh's copy; sent a millisecond later, after the
// polls that follow the copy, they wait for the next copy.
TEST(ReplayLatency, TheWaitEndsAtTheRefresh) {
    // A refresh in the middle of a millisecond, so the last whole millisecond
    // before it and the first after it both lie clear of it and of the polls
    // just after its copy.
    int64_t k = RefreshAtMs(1000);
    while (RefreshUs(k + 1) % 1000 < 300 || RefreshUs(k + 1) % 1000 > 700) ++k;
    const int64_t lastBefore = RefreshUs(k + 1) / 1000;
    for (int64_t late = 0; late <= 1; ++late) {
        SCOPED_TRACE(late ? "a millisecond after the refresh" : "just before the refresh");
        Script s;
        ASSERT_EQ(WallAhead(s), EscapeReleasedMs);
        PressLeftAndCtrl(s, lastBefore + late);
        DumpCopies(s, k, k + 4);
        s.At(AfterRefreshMs(k + 7), "press esc");
        ReplayFolder folder;
        ReplayResult result = folder.Run(s.Text());
        ASSERT_EQ(result.exitCode, 0) << result.errors;
        ExpectKeysAtCopy(folder, k + 1 + late);
    }
}

}  // namespace
