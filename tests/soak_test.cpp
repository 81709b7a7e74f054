// A long run: a full wall table drawn at random grid points, then more than
// 200,000 frames of random, overlapping key holds (minutes of zoom, eye
// height and brightness among them), with dumps along the way. The script is
// generated from a fixed seed, so every run replays the same input.
#include <gtest/gtest.h>

#include <cmath>
#include <random>

#include "tests/replay_support.h"

namespace {

// The twelve walk-through keys and Space.
const char* const walkKeys[] = {"left", "right", "up", "down", "ctrl", "alt", "space", "q", "w", "e", "r", "t", "y"};
constexpr int KeyCount = sizeof walkKeys / sizeof walkKeys[0];

// The refresh, and so every frame, is 1/70 s. Within a frame the program
// polls only just after the frame copy (at most two 5 ms collision beeps
// and a few polls later), then waits for the next refresh to copy the next
// frame; a script event timed from 11.5 ms into a refresh on therefore
// arrives during that wait, just before the next frame copy.
uint64_t Tick(uint64_t ms) { return ms * 70 / 1000; }
bool QuietPhase(uint64_t ms) { return ms * 70 % 1000 >= 805 && ms * 70 % 1000 <= 950; }
uint64_t NextQuiet(uint64_t ms) {
    while (!QuietPhase(ms)) ++ms;
    return ms;
}

struct Mark {
    std::string name;
    uint64_t ms;
};

struct Soak {
    std::string script;
    std::vector<Mark> dumps;  // in time order
    uint64_t escapeMs = 0;
    // Dumps at the ends of the long holds.
    std::string beforeEyeUp, afterEyeUp, afterZoomIn, afterZoomOut, afterDarken, afterBrighten;
};

class SoakWriter {
public:
    explicit SoakWriter(uint32_t seed) : random_(seed) {}

    uint32_t Below(uint32_t n) { return random_() % n; }

    void At(uint64_t ms, const std::string& what) { lines_.push_back({ms, "at " + std::to_string(ms) + " " + what}); }
    void Press(uint64_t ms, int key) {
        At(ms, std::string("press ") + walkKeys[key]);
        held_[key] = true;
    }
    void Release(uint64_t ms, int key) {
        At(ms, std::string("release ") + walkKeys[key]);
        held_[key] = false;
    }
    void ReleaseAll(uint64_t ms) {
        for (int k = 0; k < KeyCount; ++k) {
            if (held_[k]) Release(ms, k);
        }
    }
    bool Held(int key) const { return held_[key]; }

    // Random, overlapping runs of every key from start for length ms. The
    // keys that move the viewer are held for under a second at a time, so
    // the walk stays among the walls for long; the others stay down until
    // they come up again at random.
    uint64_t RandomRuns(uint64_t start, uint64_t length) {
        uint64_t t = start;
        while (t < start + length) {
            int key = static_cast<int>(Below(KeyCount));
            const std::string name = walkKeys[key];
            if (name == "up" || name == "down" || name == "e" || name == "r") {
                if (!held_[key]) {
                    Press(t, key);
                    Release(t + 50 + Below(750), key);
                }
            } else if (held_[key]) {
                Release(t, key);
            } else {
                Press(t, key);
            }
            // Mostly quick changes, now and then a pause of up to half a minute.
            t += Below(8) == 0 ? 1000 + Below(30000) : 20 + Below(3000);
        }
        ReleaseAll(t);
        return t + 1000;
    }

    std::string Text() {
        std::stable_sort(lines_.begin(), lines_.end(), [](const Line& a, const Line& b) { return a.ms < b.ms; });
        std::string text;
        for (const Line& line : lines_) text += line.text + "\n";
        return text + "atexit end\n";
    }

private:
    struct Line {
        uint64_t ms;
        std::string text;
    };
    std::mt19937 random_;
    std::vector<Line> lines_;
    bool held_[KeyCount] = {};
};

int KeyIndex(const char* name) {
    for (int k = 0; k < KeyCount; ++k) {
        if (std::string(walkKeys[k]) == name) return k;
    }
    return -1;
}

Soak MakeSoak() {
    Soak soak;
    SoakWriter w(20240611);

    // The editor: 250 clicks at random grid points (one editor pass is one
    // refresh), each 20 ms after the move, held 50 ms.
    uint64_t t = 0;
    for (int i = 0; i < 250; ++i) {
        w.At(t, "mouse " + std::to_string(5 * w.Below(64)) + " " + std::to_string(5 * w.Below(40)));
        w.At(t + 20, "down left");
        w.At(t + 70, "up left");
        t += 100;
    }
    w.At(t + 50, "press esc");
    w.At(t + 100, "release esc");
    const uint64_t walkStart = t + 1000;

    // Dumps every 20 s of the walk-through, and at the ends of the long holds.
    auto dump = [&](uint64_t ms, const std::string& name) {
        uint64_t at = NextQuiet(ms);
        w.At(at, "dump " + name);
        soak.dumps.push_back({name, at});
        return name;
    };

    t = w.RandomRuns(walkStart, 900 * 1000);
    // Two minutes of zoom in, then of zoom out, each alone.
    w.Press(t, KeyIndex("q"));
    w.Release(t + 120000, KeyIndex("q"));
    soak.afterZoomIn = dump(t + 120000, "zoomed-in");
    t += 121000;
    w.Press(t, KeyIndex("w"));
    w.Release(t + 120000, KeyIndex("w"));
    soak.afterZoomOut = dump(t + 120000, "zoomed-out");
    t += 121000;
    // Two minutes of raising the eye while turning, then one of lowering it.
    soak.beforeEyeUp = dump(t, "eye-start");
    w.Press(t + 100, KeyIndex("left"));
    w.Press(t + 200, KeyIndex("t"));
    w.Release(t + 120200, KeyIndex("t"));
    w.Release(t + 120300, KeyIndex("left"));
    soak.afterEyeUp = dump(t + 120200, "eye-up");
    t += 121000;
    w.Press(t, KeyIndex("y"));
    w.Release(t + 60000, KeyIndex("y"));
    t += 61000;
    // Eight minutes of darkening while walking, beyond the 16-bit range of
    // the offset from wherever it starts; then eight of brightening, with
    // sidesteps and turns.
    w.Press(t, KeyIndex("up"));
    w.Press(t + 100, KeyIndex("alt"));
    w.Release(t + 3000, KeyIndex("up"));
    w.Release(t + 480100, KeyIndex("alt"));
    soak.afterDarken = dump(t + 480100, "darkened");
    t += 481000;
    w.Press(t, KeyIndex("ctrl"));
    for (uint64_t s = 0; s < 480; s += 60) {
        w.Press(t + s * 1000 + 500, KeyIndex("right"));
        w.Press(t + s * 1000 + 1000, KeyIndex(s % 120 == 0 ? "e" : "r"));
        w.Release(t + s * 1000 + 3000, KeyIndex(s % 120 == 0 ? "e" : "r"));
        w.Release(t + s * 1000 + 40000, KeyIndex("right"));
    }
    w.Release(t + 480000, KeyIndex("ctrl"));
    soak.afterBrighten = dump(t + 480000, "brightened");
    t += 481000;
    // Random runs again, to past 200,000 frames in all.
    t = w.RandomRuns(t, walkStart + 2870 * 1000 - t);

    for (uint64_t ms = walkStart; ms < t; ms += 20000) dump(ms, "d" + std::to_string(ms));
    std::sort(soak.dumps.begin(), soak.dumps.end(), [](const Mark& a, const Mark& b) { return a.ms < b.ms; });

    soak.escapeMs = NextQuiet(t + 1000);
    w.At(soak.escapeMs, "press esc");
    soak.script = w.Text();
    return soak;
}

bool IsNumber(const Json& value) { return value.kind == Json::Number; }

TEST(Soak, TwoHundredThousandFramesOfRandomKeysStayInRange) {
    const Soak soak = MakeSoak();
    ReplayFolder folder;
    ReplayResult result = folder.Run(soak.script);
    ASSERT_EQ(result.exitCode, 0) << result.errors;
    EXPECT_EQ(result.errors, "");  // nothing on standard error: no sanitizer report either

    // Every frame takes one refresh: the frame count grows by exactly the
    // refreshes between two dumps.
    const Json first = folder.Dump(soak.dumps.front().name);
    const double firstCount = first["frameCount"].num();
    const uint64_t firstTick = Tick(soak.dumps.front().ms);
    EXPECT_EQ(first["wallCount"].num(), 250);
    for (const Mark& mark : soak.dumps) {
        SCOPED_TRACE(mark.name);
        Json d = folder.Dump(mark.name);
        EXPECT_EQ(d["frameCount"].num(), firstCount + static_cast<double>(Tick(mark.ms) - firstTick));
        EXPECT_EQ(d["wallCount"].num(), 250);
        EXPECT_GE(d["viewAngle"].num(), 0);
        EXPECT_LE(d["viewAngle"].num(), 359);
        EXPECT_GE(d["heading"].num(), 0);
        EXPECT_LE(d["heading"].num(), 360);
        ASSERT_TRUE(IsNumber(d["focalLength"]) && IsNumber(d["eyeHeight"]) && IsNumber(d["playerX"]) &&
                    IsNumber(d["playerY"]) && IsNumber(d["stepX"]) && IsNumber(d["stepY"]));
        // The dump's 9 digits read back as the float they were written from.
        EXPECT_GE(static_cast<float>(d["focalLength"].num()), 1e-30f);
        EXPECT_LE(static_cast<float>(d["focalLength"].num()), 1e30f);
        EXPECT_GE(d["eyeHeight"].num(), -1e6);
        EXPECT_LE(d["eyeHeight"].num(), 1e6);
        EXPECT_GE(d["brightnessOffset"].num(), -32768);
        EXPECT_LE(d["brightnessOffset"].num(), 32767);
        EXPECT_EQ(folder.Frame(mark.name).size(), 64000u);
    }

    // The long holds did what they are there for.
    EXPECT_GE(folder.Dump(soak.afterZoomIn)["focalLength"].num(), 1e5);
    EXPECT_LE(folder.Dump(soak.afterZoomOut)["focalLength"].num(), 2.0);
    EXPECT_GE(folder.Dump(soak.afterEyeUp)["eyeHeight"].num() - folder.Dump(soak.beforeEyeUp)["eyeHeight"].num(),
              10000);
    // An offset of 63 or more shows every colour black, -63 or less white.
    EXPECT_GE(folder.Dump(soak.afterDarken)["brightnessOffset"].num(), 63);
    EXPECT_LE(folder.Dump(soak.afterBrighten)["brightnessOffset"].num(), -63);

    // The final Escape arrives while the next frame copy waits, and ends that
    // frame: its count goes up once more after the copy.
    Json end = folder.Dump("end");
    EXPECT_EQ(end["exitCode"].num(), 0);
    EXPECT_EQ(end["keyboardVector"].text, "system");
    EXPECT_EQ(end["frameCount"].num(), firstCount + static_cast<double>(Tick(soak.escapeMs) - firstTick) + 1);
    EXPECT_GE(end["frameCount"].num(), 200000);
}

}  // namespace
