// The window host's parts that need no window: when input falls due, the
// speaker's samples, and the picture's scaling and pointer mapping.
#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <random>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "hosts/window/parts/input_queue.h"
#include "hosts/window/parts/picture_scaler.h"
#include "hosts/window/parts/tone_timeline.h"

namespace {

// ---- Input: due at the first whole millisecond after it was seen -------------

HostInput Of(HostInput::Kind kind, int16_t x = 0) {
    HostInput input;
    input.kind = kind;
    input.x = x;
    return input;
}

TEST(InputQueueTest, DueAtTheFirstWholeMillisecondAfterItWasSeen) {
    struct {
        uint64_t seenUs;
        uint64_t dueMs;
    } const cases[] = {{0, 1}, {10, 1}, {999, 1}, {1000, 2}, {5300, 6}, {14285, 15}, {3600000000ull, 3600001}};
    for (const auto& c : cases) {
        InputQueue queue;
        queue.Add(Of(HostInput::Kind::KeyDown), c.seenUs);
        HostInput input;
        // Not at the last poll before that millisecond, then at the first one in it.
        EXPECT_FALSE(queue.TakeDue(c.dueMs * 1000 - 10, input)) << c.seenUs;
        ASSERT_TRUE(queue.TakeDue(c.dueMs * 1000, input)) << c.seenUs;
        EXPECT_EQ(input.dueMs, c.dueMs);
        EXPECT_TRUE(queue.Empty());
    }
}

TEST(InputQueueTest, KeepsOrderAndHoldsWhatFollowsAButton) {
    InputQueue queue;
    queue.Add(Of(HostInput::Kind::KeyDown), 7000);  // due 8
    queue.Add(Of(HostInput::Kind::KeyUp), 2000);    // seen earlier by a later look: still after it
    HostInput down = Of(HostInput::Kind::Button);
    down.down = true;
    queue.Add(down, 9000);  // due 10
    HostInput up = Of(HostInput::Kind::Button);
    queue.Add(up, 9005);                             // a tap: due two refreshes later
    queue.Add(Of(HostInput::Kind::Mouse, 5), 9010);  // and what follows that, after it
    std::vector<uint64_t> due;
    HostInput input;
    while (queue.TakeDue(UINT64_MAX / 2, input)) due.push_back(input.dueMs);
    EXPECT_EQ(due, (std::vector<uint64_t>{8, 8, 10, 39, 68}));
}

TEST(InputQueueTest, AButtonWaitsAfterThePointerMoveBeforeIt) {
    InputQueue queue;
    queue.Add(Of(HostInput::Kind::Mouse, 1), 5000);   // due 6
    queue.Add(Of(HostInput::Kind::Button), 5100);     // with the move: after the hold
    queue.Add(Of(HostInput::Kind::KeyDown), 40000);   // and what follows the button, after its hold
    queue.Add(Of(HostInput::Kind::Mouse, 2), 90000);  // due 91
    queue.Add(Of(HostInput::Kind::Button), 200000);   // long after it: at once
    std::vector<uint64_t> due;
    HostInput input;
    while (queue.TakeDue(UINT64_MAX / 2, input)) due.push_back(input.dueMs);
    EXPECT_EQ(due, (std::vector<uint64_t>{6, 35, 64, 91, 201}));
}

TEST(InputQueueTest, PointerMovesWithinAMillisecondBecomeOne) {
    InputQueue queue;
    queue.Add(Of(HostInput::Kind::Mouse, 1), 100);
    queue.Add(Of(HostInput::Kind::Mouse, 2), 400);
    queue.Add(Of(HostInput::Kind::KeyDown), 500);
    queue.Add(Of(HostInput::Kind::Mouse, 3), 600);  // after a key: kept apart
    queue.Add(Of(HostInput::Kind::Mouse, 4), 1200);
    std::vector<int> xs;
    HostInput input;
    while (queue.TakeDue(UINT64_MAX / 2, input)) xs.push_back(input.kind == HostInput::Kind::Mouse ? input.x : -1);
    EXPECT_EQ(xs, (std::vector<int>{2, -1, 3, 4}));
}

// ---- The speaker's samples -----------------------------------------------------

struct Burst {
    int64_t start;
    int64_t length;
};

std::vector<Burst> Bursts(const std::vector<int16_t>& samples) {
    std::vector<Burst> bursts;
    int64_t start = -1;
    for (std::size_t i = 0; i <= samples.size(); ++i) {
        bool sounding = i < samples.size() && samples[i] != 0;
        if (sounding && start < 0) start = static_cast<int64_t>(i);
        if (!sounding && start >= 0) {
            bursts.push_back({start, static_cast<int64_t>(i) - start});
            start = -1;
        }
    }
    return bursts;
}

// A device taking buffers of 441 samples; its clock runs `rate` times as fast
// as the program's (1: exactly), and each tone change reaches the timeline
// lateUs after its program time.
struct Device {
    ToneTimeline timeline{ToneTimeline::Setup{}};
    std::vector<int16_t> samples;
    double rate = 1.0;
    uint64_t lateUs = 0;

    struct Change {
        uint64_t timeUs;
        uint16_t hz;
    };
    void Run(std::vector<Change> changes, uint64_t untilUs) {
        std::size_t next = 0;
        for (int buffer = 0;; ++buffer) {
            uint64_t nowUs = static_cast<uint64_t>(buffer * 10000 / rate);
            if (nowUs > untilUs) break;
            while (next < changes.size() && changes[next].timeUs + lateUs <= nowUs) {
                timeline.Change(changes[next].timeUs, changes[next].hz);
                ++next;
            }
            int16_t out[441];
            timeline.Render(out, 441, nowUs, nowUs);
            samples.insert(samples.end(), out, out + 441);
        }
    }
};

TEST(ToneTimelineTest, AToneLastsToTheSampleAsLongAsTheProgramKeptItOn) {
    // Clicks of 3 ms, beeps of 5 ms and a 5.04 ms beep, at starts that fall
    // anywhere within a sample.
    struct {
        uint64_t lengthUs;
        int64_t fewest;
        int64_t most;
    } const cases[] = {{3000, 132, 133}, {5000, 220, 221}, {5040, 222, 223}, {30000, 1323, 1323}};
    for (const auto& c : cases) {
        Device device;
        std::vector<Device::Change> changes;
        for (uint64_t k = 0; k < 40; ++k) {
            uint64_t on = 100000 + k * 40000 + k * 7;
            changes.push_back({on, 3000});
            changes.push_back({on + c.lengthUs, 0});
        }
        device.Run(changes, 2000000);
        std::vector<Burst> bursts = Bursts(device.samples);
        ASSERT_EQ(bursts.size(), 40u) << c.lengthUs;
        for (const Burst& b : bursts) {
            EXPECT_GE(b.length, c.fewest) << c.lengthUs;
            EXPECT_LE(b.length, c.most) << c.lengthUs;
        }
    }
}

TEST(ToneTimelineTest, BeepsKeepTheProgramsSpacingAndTheDevicesDriftIsSetRightInSilence) {
    // A beep each refresh (70 a second), on devices slower and faster than
    // the program's clock and with every change arriving late: each beep
    // keeps its length, none runs into the next, and most keep their spacing.
    // rate: the device's clock against the program's; lateUs: how late each
    // change reaches the timeline (more than the 10 ms the latency leaves
    // over a buffer: the latency must grow); steady: how many of the 279
    // spacings must be one refresh to the sample (a device 5 % slow has
    // silence left out between most beeps); odd: beeps allowed another
    // length (the first ones late, before the latency has grown).
    struct {
        double rate;
        uint64_t lateUs;
        int steady;
        int odd;
    } const cases[] = {
        {1.0, 0, 270, 0}, {0.99, 0, 250, 0}, {1.01, 0, 250, 0}, {1.0, 12000, 270, 2}, {0.95, 3000, 150, 0}};
    for (const auto& c : cases) {
        Device device;
        device.rate = c.rate;
        device.lateUs = c.lateUs;
        std::vector<Device::Change> changes;
        for (uint64_t tick = 10; tick < 290; ++tick) {
            uint64_t on = tick * 1000000 / 70;
            changes.push_back({on, 2000});
            changes.push_back({on + 5000, 0});
        }
        device.Run(changes, 4200000);
        std::vector<Burst> bursts = Bursts(device.samples);
        ASSERT_EQ(bursts.size(), 280u) << c.rate << " " << c.lateUs;
        int steady = 0;
        int odd = 0;
        for (std::size_t i = 0; i < bursts.size(); ++i) {
            if (bursts[i].length != 220 && bursts[i].length != 221) ++odd;
            if (i == 0) continue;
            int64_t spacing = bursts[i].start - bursts[i - 1].start;
            EXPECT_GT(spacing, 400) << c.rate << " " << c.lateUs;
            if (spacing >= 629 && spacing <= 631) ++steady;
        }
        EXPECT_LE(odd, c.odd) << c.rate << " " << c.lateUs;
        EXPECT_GE(steady, c.steady) << c.rate << " " << c.lateUs;
    }
}

TEST(ToneTimelineTest, PhaseRunsOnAcrossAChangeOfPitch) {
    ToneTimeline timeline{ToneTimeline::Setup{}};
    timeline.Change(0, 1000);
    timeline.Change(10000, 1500);  // straight on, no silence
    std::vector<int16_t> samples(4410);
    timeline.Render(samples.data(), 4410, 20000, 20000);  // program times 0 .. 100 ms
    // Runs of one sign are half a period long (22 samples at 1000 Hz, 14.7
    // at 1500 Hz); a wave started afresh at the change would show a run
    // longer than that there, or a spike shorter than it.
    std::vector<int> runs;
    int run = 1;
    for (std::size_t i = 1; i < samples.size(); ++i) {
        ASSERT_NE(samples[i], 0);
        if ((samples[i] > 0) == (samples[i - 1] > 0)) {
            ++run;
        } else {
            runs.push_back(run);
            run = 1;
        }
    }
    for (std::size_t i = 1; i < runs.size(); ++i) {
        EXPECT_GE(runs[i], 14) << i;
        EXPECT_LE(runs[i], 23) << i;
    }
}

TEST(ToneTimelineTest, ATonePastWhereTheProgramGotIsSilencedAndItDrains) {
    ToneTimeline::Setup setup;
    ToneTimeline timeline(setup);
    timeline.Change(10000, 440);
    std::vector<int16_t> out(441);
    uint64_t reached = 10000;  // the program stops there with the tone on
    int sounding = 0;
    for (int buffer = 0; buffer < 40; ++buffer) {
        timeline.Render(out.data(), 441, setup.latencyUs + buffer * 10000, reached);
        sounding += static_cast<int>(std::count_if(out.begin(), out.end(), [](int16_t s) { return s != 0; }));
    }
    // Sounds for the stall time (100 ms) past where the program got, then stops.
    EXPECT_NEAR(sounding, 4410, 441);
    EXPECT_FALSE(timeline.Drained());
    timeline.Change(400000, 0);
    timeline.Render(out.data(), 441, 400000 + setup.latencyUs + 10000, 400000);
    EXPECT_TRUE(timeline.Drained());
}

// ---- The picture's scaling ---------------------------------------------------

struct Size {
    int width;
    int height;
};

// The window sizes: exactly 3 x 320 x 240, a little under 4 x, wider than
// 4:3 (pillarbox), taller than 4:3 (letterbox), and the smallest.
const Size Sizes[] = {{960, 720}, {1270, 950}, {1600, 1000}, {500, 700}, {320, 240}};

TEST(PictureScalerTest, PlacesThePictureAt4To3OrInWholeBlocks) {
    for (const Size& s : Sizes) {
        for (Scaling scaling : {Scaling::Sharp, Scaling::Nearest}) {
            PicturePlace p = PlacePicture(scaling, s.width, s.height);
            EXPECT_TRUE(p.w == s.width || p.h == s.height) << s.width << "x" << s.height;
            EXPECT_LE(std::abs(p.w * 3 - p.h * 4), 4) << s.width << "x" << s.height;
            EXPECT_EQ(p.x, (s.width - p.w) / 2);
            EXPECT_EQ(p.y, (s.height - p.h) / 2);
        }
        PicturePlace p = PlacePicture(Scaling::Integer, s.width, s.height);
        EXPECT_EQ(p.w % PictureWidth, 0);
        EXPECT_EQ(p.h % PictureHeight, 0);
        EXPECT_LE(p.w, s.width);
        EXPECT_LE(p.h, s.height);
        // As near 4:3 as whole blocks get: a block 1 to 1.5 times as tall as wide.
        double aspect = (p.h / 200.0) / (p.w / 320.0);
        EXPECT_GE(aspect, 1.0) << s.width << "x" << s.height;
        EXPECT_LE(aspect, 1.5) << s.width << "x" << s.height;
    }
    PicturePlace p = PlacePicture(Scaling::Integer, 960, 720);
    EXPECT_EQ(p.w, 960);
    EXPECT_EQ(p.h, 600);
    p = PlacePicture(Scaling::Integer, 1600, 1200);
    EXPECT_EQ(p.w, 1600);  // 5 x 6 blocks: 4:3 exactly
    EXPECT_EQ(p.h, 1200);
}

// A picture of greys all different from their neighbours, drawn at a size;
// each window pixel is checked against the share of each picture pixel it
// covers, worked out here from the geometry alone.
struct Drawn {
    PicturePlace place;
    std::vector<uint32_t> window;
    static uint8_t Grey(int x, int y) { return static_cast<uint8_t>((x * 37 + y * 101) & 0xFF); }

    Drawn(Scaling scaling, Size size) {
        place = PlacePicture(scaling, size.width, size.height);
        std::vector<uint8_t> picture(PictureWidth * PictureHeight);
        for (int y = 0; y < PictureHeight; ++y) {
            for (int x = 0; x < PictureWidth; ++x) picture[y * PictureWidth + x] = Grey(x, y);
        }
        uint32_t colours[256];
        for (uint32_t i = 0; i < 256; ++i) colours[i] = 0xFF000000u | i * 0x010101u;
        PictureScaler scaler;
        scaler.Prepare(scaling, place.w, place.h);
        window.assign(static_cast<std::size_t>(place.w) * place.h, 0);
        scaler.Draw(picture.data(), colours, reinterpret_cast<uint8_t*>(window.data()),
                    static_cast<std::ptrdiff_t>(place.w) * 4);
    }
    uint32_t At(int x, int y) const { return window[static_cast<std::size_t>(y) * place.w + x]; }
};

// The picture pixels window pixel o covers along an axis, with their
// shares: [o, o + 1) * pixels / extent.
std::vector<std::pair<int, double>> Covered(int o, int extent, int pixels) {
    double from = static_cast<double>(o) * pixels / extent;
    double to = static_cast<double>(o + 1) * pixels / extent;
    std::vector<std::pair<int, double>> covered;
    for (int p = static_cast<int>(from); p < pixels && p < to; ++p) {
        double share = (std::min(to, p + 1.0) - std::max(from, static_cast<double>(p))) / (to - from);
        if (share > 1e-9) covered.push_back({p, share});
    }
    return covered;
}

TEST(PictureScalerTest, SharpMixesOnlyTheLineWherePicturePixelsMeet) {
    for (const Size& s : Sizes) {
        Drawn d(Scaling::Sharp, s);
        const PicturePlace& p = d.place;
        // Every window pixel is the picture pixels it covers, mixed by share.
        for (int y = 0; y < p.h; y += 3) {
            auto rows = Covered(y, p.h, PictureHeight);
            ASSERT_LE(rows.size(), 2u);
            for (int x = 0; x < p.w; x += 1) {
                auto columns = Covered(x, p.w, PictureWidth);
                ASSERT_LE(columns.size(), 2u);
                double expected = 0;
                for (auto& [py, sy] : rows) {
                    for (auto& [px, sx] : columns) expected += sy * sx * Drawn::Grey(px, py);
                }
                int got = static_cast<int>(d.At(x, y) & 0xFF);
                ASSERT_NEAR(got, expected, 2.0) << s.width << "x" << s.height << " at " << x << "," << y;
                ASSERT_EQ(d.At(x, y) >> 24, 0xFFu);
            }
        }
        // So each picture column is the same width give or take one line:
        // its pure columns number floor or ceil of the scale less one.
        for (int extent : {p.w, p.h}) {
            int pixels = extent == p.w ? PictureWidth : PictureHeight;
            std::vector<int> pure(static_cast<std::size_t>(pixels), 0);
            std::vector<int> mixedAfter(static_cast<std::size_t>(pixels), 0);
            for (int o = 0; o < extent; ++o) {
                auto covered = Covered(o, extent, pixels);
                if (covered.size() == 1) {
                    ++pure[static_cast<std::size_t>(covered[0].first)];
                } else {
                    EXPECT_LE(++mixedAfter[static_cast<std::size_t>(covered[0].first)], 1);
                }
            }
            auto [fewest, most] = std::minmax_element(pure.begin(), pure.end());
            EXPECT_LE(*most - *fewest, 1) << s.width << "x" << s.height;
        }
    }
}

TEST(PictureScalerTest, NearestAndIntegerShowOnePicturePixelInEachWindowPixel) {
    for (const Size& s : Sizes) {
        for (Scaling scaling : {Scaling::Nearest, Scaling::Integer}) {
            Drawn d(scaling, s);
            const PicturePlace& p = d.place;
            std::vector<int> widths(PictureWidth, 0);
            for (int x = 0; x < p.w; ++x) {
                int px = PicturePixelAt(x, 0, p.w, PictureWidth);
                ++widths[static_cast<std::size_t>(px)];
                for (int y = 0; y < p.h; y += 7) {
                    int py = PicturePixelAt(y, 0, p.h, PictureHeight);
                    ASSERT_EQ(d.At(x, y) & 0xFF, Drawn::Grey(px, py)) << s.width << "x" << s.height;
                }
            }
            auto [fewest, most] = std::minmax_element(widths.begin(), widths.end());
            if (scaling == Scaling::Integer) {
                EXPECT_EQ(*fewest, *most) << s.width << "x" << s.height;
                EXPECT_EQ(*fewest * PictureWidth, p.w);
            } else {
                EXPECT_LE(*most - *fewest, 1);
            }
        }
    }
}

TEST(PictureScalerTest, ThePointerLandsOnThePicturePixelThatCoversMostOfIt) {
    for (const Size& s : Sizes) {
        for (Scaling scaling : {Scaling::Sharp, Scaling::Nearest, Scaling::Integer}) {
            PicturePlace p = PlacePicture(scaling, s.width, s.height);
            for (int axis = 0; axis < 2; ++axis) {
                int start = axis == 0 ? p.x : p.y;
                int extent = axis == 0 ? p.w : p.h;
                int pixels = axis == 0 ? PictureWidth : PictureHeight;
                int window = axis == 0 ? s.width : s.height;
                for (int position = 0; position < window; ++position) {
                    int got = PicturePixelAt(position, start, extent, pixels);
                    int expected = position < start ? 0 : (position >= start + extent ? pixels - 1 : -1);
                    if (expected < 0) {
                        auto covered = Covered(position - start, extent, pixels);
                        expected = std::max_element(covered.begin(), covered.end(), [](auto& a, auto& b) {
                                       return a.second < b.second;
                                   })->first;
                        // A window pixel split evenly goes to either.
                        if (covered.size() == 2 && std::abs(covered[0].second - 0.5) < 1e-9) {
                            EXPECT_TRUE(got == covered[0].first || got == covered[1].first);
                            continue;
                        }
                    }
                    ASSERT_EQ(got, expected) << s.width << "x" << s.height << " axis " << axis << " at " << position;
                }
            }
        }
    }
}

// Drawn over and over as pictures change, the window always ends as the plain
// window pixel by window pixel form draws the picture, nothing outside the
// picture's rows is written, and every window pixel that changed lies in the
// area said to be drawn. The sizes take in the exact 3 x, long runs of one
// picture column (over 8 window columns), fewer window columns than picture
// columns, and odd sizes; the changes: scattered pixels, blocks, the columns
// on either side of the chunks compared together and at the picture's edges,
// the first and last rows, nothing, one new colour, a new picture.
TEST(PictureScalerTest, DrawsOverChangingPicturesAsThePlainFormDoes) {
    const Size sizes[] = {{960, 720}, {1270, 950}, {961, 721}, {3000, 2250}, {200, 150}, {641, 481}, {320, 240}};
    std::mt19937 random(20261223);
    auto any = [&](int n) { return static_cast<int>(random() % static_cast<unsigned>(n)); };
    for (const Size& s : sizes) {
        for (Scaling scaling : {Scaling::Sharp, Scaling::Nearest, Scaling::Integer}) {
            PicturePlace place = PlacePicture(scaling, s.width, s.height);
            constexpr int MarginPixels = 5;
            constexpr uint32_t Untouched = 0x12345678u;
            std::ptrdiff_t pitch = static_cast<std::ptrdiff_t>(place.w + MarginPixels) * 4;
            auto size = static_cast<std::size_t>(place.w + MarginPixels) * place.h;
            std::vector<uint32_t> kept(size, Untouched), plain(size, Untouched), shown;
            std::vector<uint8_t> picture(PictureWidth * PictureHeight);
            for (uint8_t& pixel : picture) pixel = static_cast<uint8_t>(random());
            uint32_t colours[256];
            for (uint32_t& colour : colours) colour = static_cast<uint32_t>(random());
            PictureScaler scaler;
            scaler.Prepare(scaling, place.w, place.h);
            for (int step = 0; step < 16; ++step) {
                auto set = [&](int x, int y) { picture[y * PictureWidth + x] ^= static_cast<uint8_t>(1 + any(255)); };
                const char* change = "";
                switch (step % 8) {
                case 0:
                    change = "scattered pixels";
                    for (int i = 0; i < 40; ++i) set(any(PictureWidth), any(PictureHeight));
                    break;
                case 1: {
                    change = "block";
                    int x0 = any(PictureWidth), y0 = any(PictureHeight);
                    for (int y = y0; y < std::min(PictureHeight, y0 + 1 + any(60)); ++y) {
                        for (int x = x0; x < std::min(PictureWidth, x0 + 1 + any(90)); ++x) set(x, y);
                    }
                    break;
                }
                case 2:
                    change = "chunk edges";
                    for (int y = 0; y < PictureHeight; ++y) {
                        for (int x : {0, 7, 8, 15, 16, 159, 160, 311, 312, 319}) {
                            if (any(4) == 0) set(x, y);
                        }
                    }
                    break;
                case 3:
                    change = "first and last rows";
                    for (int x = 0; x < PictureWidth; x += 1 + any(40)) set(x, 0), set(x, 199);
                    break;
                case 4: change = "nothing"; break;
                case 5:
                    change = "one colour";
                    colours[picture[any(64000)]] ^= 0x00010203u;
                    break;
                case 6:
                    change = "new picture";
                    for (uint8_t& pixel : picture) pixel = static_cast<uint8_t>(random());
                    break;
                case 7:
                    change = "one pixel";
                    set(any(PictureWidth), any(PictureHeight));
                    break;
                }
                shown = kept;
                DrawnArea area = scaler.Draw(picture.data(), colours, reinterpret_cast<uint8_t*>(kept.data()), pitch);
                scaler.DrawPlain(picture.data(), colours, reinterpret_cast<uint8_t*>(plain.data()), pitch);
                std::string where = std::string(change) + " at " + std::to_string(s.width) + "x" +
                                    std::to_string(s.height) + " scaling " + std::to_string(static_cast<int>(scaling)) +
                                    " step " + std::to_string(step);
                ASSERT_TRUE(kept == plain) << where;
                for (int y = 0; y < place.h; ++y) {
                    for (int x = 0; x < place.w + MarginPixels; ++x) {
                        auto i = static_cast<std::size_t>(y) * (place.w + MarginPixels) + x;
                        if (x >= place.w) {
                            ASSERT_EQ(kept[i], Untouched) << where << ": written past the picture at " << x << "," << y;
                        } else if (shown[i] != kept[i]) {
                            ASSERT_TRUE(x >= area.x && x < area.x + area.w && y >= area.y && y < area.y + area.h)
                                << where << ": " << x << "," << y << " outside the area drawn";
                        }
                    }
                }
            }
        }
    }
}

// A window that already shows the last picture gets only what changed: the
// window ends up as a fresh draw would leave it, and the area said to be
// written covers every window pixel that differs. The changes: one pixel
// (at a corner, on an edge between mixed rows and columns), a block, a
// whole row, nothing, and new colours with the same picture.
TEST(PictureScalerTest, ADrawOverTheLastPictureWritesOnlyWhatChangedAndEndsTheSame) {
    struct Change {
        const char* name;
        int x0, y0, x1, y1;  // picture pixels [x0, x1) x [y0, y1) get new values
        bool newColours;
    };
    const Change changes[] = {{"top left pixel", 0, 0, 1, 1, false},
                              {"bottom right pixel", 319, 199, 320, 200, false},
                              {"one pixel inside", 107, 61, 108, 62, false},
                              {"block", 40, 90, 200, 140, false},
                              {"whole row", 0, 5, 320, 6, false},
                              {"nothing", 0, 0, 0, 0, false},
                              {"colours", 0, 0, 0, 0, true}};
    auto grey = [](uint32_t i, uint32_t shift) { return 0xFF000000u | ((i + shift) & 0xFF) * 0x010101u; };
    for (const Size& s : Sizes) {
        for (Scaling scaling : {Scaling::Sharp, Scaling::Nearest, Scaling::Integer}) {
            for (const Change& change : changes) {
                PicturePlace place = PlacePicture(scaling, s.width, s.height);
                std::vector<uint8_t> before(PictureWidth * PictureHeight);
                for (int y = 0; y < PictureHeight; ++y) {
                    for (int x = 0; x < PictureWidth; ++x) before[y * PictureWidth + x] = Drawn::Grey(x, y);
                }
                std::vector<uint8_t> after = before;
                for (int y = change.y0; y < change.y1; ++y) {
                    for (int x = change.x0; x < change.x1; ++x) after[y * PictureWidth + x] ^= 0x5A;
                }
                uint32_t colours[256];
                uint32_t newColours[256];
                for (uint32_t i = 0; i < 256; ++i) {
                    colours[i] = grey(i, 0);
                    newColours[i] = change.newColours ? grey(i, 77) : colours[i];
                }
                std::ptrdiff_t pitch = static_cast<std::ptrdiff_t>(place.w) * 4;
                auto size = static_cast<std::size_t>(place.w) * place.h;
                std::vector<uint32_t> kept(size), fresh(size), shown(size);
                PictureScaler scaler;
                scaler.Prepare(scaling, place.w, place.h);
                scaler.Draw(before.data(), colours, reinterpret_cast<uint8_t*>(kept.data()), pitch);
                shown = kept;
                DrawnArea area = scaler.Draw(after.data(), newColours, reinterpret_cast<uint8_t*>(kept.data()), pitch);
                PictureScaler other;
                other.Prepare(scaling, place.w, place.h);
                other.Draw(after.data(), newColours, reinterpret_cast<uint8_t*>(fresh.data()), pitch);
                std::string where = std::string(change.name) + " at " + std::to_string(s.width) + "x" +
                                    std::to_string(s.height) + " scaling " + std::to_string(static_cast<int>(scaling));
                ASSERT_TRUE(kept == fresh) << where;
                bool any = false;
                for (int y = 0; y < place.h; ++y) {
                    for (int x = 0; x < place.w; ++x) {
                        auto i = static_cast<std::size_t>(y) * place.w + x;
                        if (shown[i] == fresh[i]) continue;
                        any = true;
                        ASSERT_TRUE(x >= area.x && x < area.x + area.w && y >= area.y && y < area.y + area.h)
                            << where << ": " << x << "," << y << " outside the area drawn";
                    }
                }
                EXPECT_EQ(any, area.w > 0 && area.h > 0) << where;
                if (change.newColours) {
                    EXPECT_EQ(area.w * area.h, place.w * place.h) << where;
                }
                // Forgotten, the whole picture is drawn again.
                scaler.Forget();
                area = scaler.Draw(after.data(), newColours, reinterpret_cast<uint8_t*>(kept.data()), pitch);
                EXPECT_EQ(area.w * area.h, place.w * place.h) << where;
            }
        }
    }
}

}  // namespace
