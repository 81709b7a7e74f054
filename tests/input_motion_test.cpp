// Turning, walking with the collision test and the view keys, one motion
// step at a time, on the emulated keyboard port.
#include <cmath>
#include <cstring>
#include <vector>

#include <gtest/gtest.h>

#include "input/keyboard.h"
#include "input/motion.h"
#include "platform/machine.h"
#include "tests/program_fixture.h"
#include "world/world.h"

namespace {

class MotionTest : public ProgramTest {
protected:
    void SetUp() override {
        AttachTestMachine(host);
        program = ProgramState{};
        SetViewerDefaults();
    }

    // The last byte the keyboard sent, as the view keys read it.
    void LastKeyByte(uint8_t value) {
        machine::KeyboardByte(value);
        machine::Poll();
    }

    uint32_t TonesOf(uint16_t hz, uint32_t ms) {
        uint32_t matching = 0;
        for (uint32_t i = 0; i < host.tones.Count(); ++i) {
            if (host.tones[i].frequencyHz == hz && host.tones[i].lengthMs == ms) ++matching;
        }
        return matching;
    }
    uint32_t AllTones() { return host.tones.Count(); }
};

TEST_F(MotionTest, ViewAngleAndStepFromHeading) {
    struct Case {
        int16_t heading, viewAngle;
    } cases[] = {{0, 90}, {90, 0}, {180, 270}, {270, 180}, {360, 90}, {2, 88}, {358, 92}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.heading);
        heading = c.heading;
        DeriveViewFromHeading();
        EXPECT_EQ(heading, c.heading);
        EXPECT_EQ(viewAngle, c.viewAngle);
        EXPECT_EQ(stepX, CosTable[c.heading]);
        EXPECT_EQ(stepY, SinTable[c.heading]);
    }
}

TEST_F(MotionTest, TurningWrapsTheHeading) {
    struct Case {
        int16_t start;
        bool left, right;
        int16_t heading1, viewAngle1, heading2, viewAngle2;
    } cases[] = {
        {358, true, false, 360, 90, 2, 88},  // 360 stays, then 362 wraps to 2
        {0, false, true, 358, 92, 356, 94},  // -2 wraps to 358
        {2, false, true, 0, 90, 358, 92},      {360, false, true, 358, 92, 356, 94},
        {100, true, true, 100, 350, 100, 350},  // both held: no turn
        {88, true, false, 90, 0, 92, 358},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.start);
        heading = c.start;
        KeyState.keyLeft = c.left;
        KeyState.keyRight = c.right;
        MotionStep();
        EXPECT_EQ(heading, c.heading1);
        EXPECT_EQ(viewAngle, c.viewAngle1);
        EXPECT_EQ(stepX, CosTable[c.heading1]);
        EXPECT_EQ(stepY, SinTable[c.heading1]);
        MotionStep();
        EXPECT_EQ(heading, c.heading2);
        EXPECT_EQ(viewAngle, c.viewAngle2);
    }
}

// The fields the collision test reads, as wall preparation leaves them (in
// view space; the viewer at (160, 100) looks along +Y).
struct ProbeWall {
    float fullX1, fullX2, lineSlope, lineOffset, viewY1, viewY2;
    bool behind;
};

// The map ends are the view ends, as they are facing map +Y (heading 90,
// view angle 0); walls along the line of sight are tested on those.
void PutWall(ProgramState& program, int16_t i, const ProbeWall& w) {
    WallRecord& wall = program.world.WallTable[i];
    wall.mapX1 = w.fullX1;
    wall.mapY1 = w.viewY1;
    wall.mapX2 = w.fullX2;
    wall.mapY2 = w.viewY2;
    wall.fullX1 = w.fullX1;
    wall.fullX2 = w.fullX2;
    wall.viewX1 = w.fullX1;
    wall.viewX2 = w.fullX2;
    wall.lineSlope = w.lineSlope;
    wall.lineOffset = w.lineOffset;
    wall.viewY1 = w.viewY1;
    wall.viewY2 = w.viewY2;
    wall.behind = w.behind;
}

constexpr float S = SentinelSlope;

TEST_F(MotionTest, CollisionAheadAndBehind) {
    struct Case {
        const char* name;
        ProbeWall wall;
        bool blocksAhead, blocksBehind;
    } cases[] = {
        {"squarely across, 10 ahead", {150, 170, 0, 110, 110, 110, false}, true, false},
        {"squarely across, 10.5 ahead", {150, 170, 0, 110.5f, 110.5f, 110.5f, false}, false, false},
        {"squarely across, 5 behind", {150, 170, 0, 95, 95, 95, true}, false, true},
        {"squarely across, 10 behind", {170, 150, 0, 90, 90, 90, true}, false, true},
        {"crossing at the viewer", {150, 170, 0, 100, 100, 100, true}, true, true},
        {"line within reach, segment to one side", {165, 180, 0, 105, 105, 105, false}, false, false},
        {"segment ending on the line of sight", {180, 160, 0, 105, 105, 105, false}, true, false},
        {"oblique, crossing 15 ahead", {140, 180, 1, -45, 95, 135, false}, true, false},
        {"oblique, crossing 21 ahead", {140, 180, 1, -39, 101, 141, false}, false, false},
        {"oblique -0.5, crossing 12 ahead", {140, 180, -0.5f, 192, 122, 102, false}, true, false},
        {"along the line of sight, 5 to 30 ahead", {160, 160.0005f, S, -S, 105, 130, false}, true, false},
        {"along the line of sight, entered far end first", {160, 160, S, -S, 130, 105, false}, true, false},
        {"along the line of sight, from exactly 10 ahead", {160, 160, S, -S, 110, 140, false}, true, false},
        {"along the line of sight, from 11 ahead", {160, 160, S, -S, 111, 140, false}, false, false},
        {"along the line of sight, behind", {159.9995f, 160, S, -S, 80, 95, true}, false, true},
        {"along the line of sight, through the viewer", {160, 160, S, -S, 90, 130, false}, true, true},
        {"along a line beside the line of sight", {160.5f, 160.5f, S, -S, 105, 130, false}, false, false},
    };
    // A wall that never blocks stands first, so the case's wall is the last.
    const ProbeWall aside = {200, 220, 0, 105, 105, 105, false};
    heading = 90;
    DeriveViewFromHeading();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        AttachTestMachine(host);
        PutWall(program, 1, aside);
        PutWall(program, 2, c.wall);
        wallCount = 2;
        EXPECT_EQ(CheckCollision(10.0f), c.blocksAhead);
        EXPECT_EQ(TonesOf(2000, 5), c.blocksAhead ? 1u : 0u);
        EXPECT_EQ(CheckCollision(-10.0f), c.blocksBehind);
        EXPECT_EQ(TonesOf(2000, 5), (c.blocksAhead ? 1u : 0u) + (c.blocksBehind ? 1u : 0u));
        EXPECT_EQ(AllTones(), TonesOf(2000, 5));
    }
}

TEST_F(MotionTest, FirstBlockingWallEndsTheTest) {
    PutWall(program, 1, {150, 170, 0, 105, 105, 105, false});
    PutWall(program, 2, {150, 170, 0, 108, 108, 108, false});
    wallCount = 2;
    EXPECT_TRUE(CheckCollision(10.0f));
    EXPECT_EQ(AllTones(), 1u);
    wallCount = 0;
    EXPECT_FALSE(CheckCollision(10.0f));
    EXPECT_EQ(AllTones(), 1u);
}

// Facing map +Y (heading 90, view angle 0) view space is map space.
TEST_F(MotionTest, BlockedStepBeepsEveryFrame) {
    heading = 90;
    DeriveViewFromHeading();
    PutWall(program, 1, {150, 170, 0, 110, 110, 110, false});
    wallCount = 1;
    KeyState.keyUp = 1;
    for (int frame = 0; frame < 3; ++frame) MotionStep();
    EXPECT_EQ(playerX, 160.0f);
    EXPECT_EQ(playerY, 100.0f);
    EXPECT_EQ(TonesOf(2000, 5), 3u);
}

// Up and Down together: forward first, then back tested from the moved
// position. A wall 9.5 behind blocks Down from 100 but not from 101.
TEST_F(MotionTest, UpAndDownTogetherStepForwardThenBack) {
    heading = 90;
    DeriveViewFromHeading();
    PutWall(program, 1, {150, 170, 0, 90.5f, 90.5f, 90.5f, true});
    wallCount = 1;
    KeyState.keyUp = 1;
    KeyState.keyDown = 1;
    MotionStep();
    EXPECT_EQ(playerY, 100.0f);
    EXPECT_EQ(AllTones(), 0u);
}

// Walking at a wall prepared from the map, frame after frame: the viewer
// stops exactly 10 before it, forwards, and backwards into a wall behind.
TEST_F(MotionTest, WalkingStopsTenBeforeAPreparedWall) {
    struct Case {
        const char* name;
        float mapX;
        bool forward;
        float stopX;
    } cases[] = {{"wall ahead at x 180", 180, true, 170}, {"wall behind at x 150", 150, false, 160}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        AttachTestMachine(host);
        playerX = c.forward ? 160.0f : 165.0f;
        playerY = 100.0f;
        heading = 0;
        DeriveViewFromHeading();
        WallTable[1].mapX1 = c.mapX;
        WallTable[1].mapY1 = 80;
        WallTable[1].mapX2 = c.mapX;
        WallTable[1].mapY2 = 120;
        wallCount = 1;
        KeyState.keyUp = c.forward;
        KeyState.keyDown = !c.forward;
        for (int frame = 0; frame < 15; ++frame) {
            PrepareWall(1);
            MotionStep();
        }
        EXPECT_EQ(playerX, c.stopX);
        EXPECT_EQ(playerY, 100.0f);
        EXPECT_TRUE(WallTable[1].behind != c.forward);
        EXPECT_EQ(TonesOf(2000, 5), c.forward ? 5u : 10u);
    }
}

// A wall along the line of sight, prepared from the map each frame: its own
// extent counts, not the part left after the cut at the near line, so one
// that passes under the viewer blocks both ways. Viewer at (160, 100).
TEST_F(MotionTest, AWallAlongTheLineOfSightBlocksAheadAndBehindByItsWholeExtent) {
    struct Case {
        const char* name;
        int16_t heading;
        float x1, x2;  // on the viewer's map row, y = 100 (or 101 beside it)
        float y;
        bool blocksAhead, blocksBehind;
    } cases[] = {
        {"10 behind to 90 ahead", 0, 150, 250, 100, true, true},
        {"entered far end first", 0, 250, 150, 100, true, true},
        {"facing the other way", 180, 150, 250, 100, true, true},
        {"5 behind to 5 ahead", 0, 155, 165, 100, true, true},
        {"wholly behind, to 5 behind", 0, 100, 155, 100, false, true},
        {"wholly behind, to 15 behind", 0, 100, 145, 100, false, false},
        {"wholly ahead, from 5 ahead", 0, 165, 250, 100, true, false},
        {"wholly ahead, from 15 ahead", 0, 175, 250, 100, false, false},
        {"zero length on the viewer", 0, 160, 160, 100, true, true},
        {"zero length 5 behind", 0, 155, 155, 100, false, true},
        {"one row beside the line of sight", 0, 150, 250, 101, false, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        AttachTestMachine(host);
        heading = c.heading;
        DeriveViewFromHeading();
        WallTable[1].mapX1 = c.x1;
        WallTable[1].mapY1 = c.y;
        WallTable[1].mapX2 = c.x2;
        WallTable[1].mapY2 = c.y;
        wallCount = 1;
        PrepareWall(1);
        EXPECT_EQ(CheckCollision(10.0f), c.blocksAhead);
        EXPECT_EQ(CheckCollision(-10.0f), c.blocksBehind);
        EXPECT_EQ(TonesOf(2000, 5), (c.blocksAhead ? 1u : 0u) + (c.blocksBehind ? 1u : 0u));
    }

    // Down held for 30 frames on the first wall: no step back through it,
    // and a beep in every frame.
    AttachTestMachine(host);
    heading = 0;
    DeriveViewFromHeading();
    WallTable[1].mapX1 = 150;
    WallTable[1].mapY1 = 100;
    WallTable[1].mapX2 = 250;
    WallTable[1].mapY2 = 100;
    wallCount = 1;
    KeyState.keyDown = 1;
    for (int frame = 0; frame < 30; ++frame) {
        PrepareWall(1);
        MotionStep();
    }
    EXPECT_EQ(playerX, 160.0f);
    EXPECT_EQ(TonesOf(2000, 5), 30u);
}

TEST_F(MotionTest, ViewKeysFromThePort) {
    // heading 0: stepX 1, stepY 0.
    struct Case {
        uint8_t byte;
        float x, y, eye, focal;
    } cases[] = {
        {0x10, 160, 100, 9.52f, static_cast<float>(1.1 * static_cast<double>(165.993f))},
        {0x11, 160, 100, 9.52f, static_cast<float>(static_cast<double>(165.993f) / 1.1)},
        {0x12, 160, 101, 9.52f, 165.993f},
        {0x13, 160, 99, 9.52f, 165.993f},
        {0x14, 160, 100, static_cast<float>(static_cast<double>(9.52f) + 2.0), 165.993f},
        {0x15, 160, 100, static_cast<float>(static_cast<double>(9.52f) - 2.0), 165.993f},
        {0x90, 160, 100, 9.52f, 165.993f},  // Q released
        {0x39, 160, 100, 9.52f, 165.993f},  // Space: another key event
        {0x16, 160, 100, 9.52f, 165.993f},
        {0x81, 160, 100, 9.52f, 165.993f},  // the port right after the editor
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(static_cast<int>(c.byte));
        SetUp();
        LastKeyByte(c.byte);
        MotionStep();
        EXPECT_EQ(playerX, c.x);
        EXPECT_EQ(playerY, c.y);
        EXPECT_EQ(eyeHeight, c.eye);
        EXPECT_EQ(focalLength, c.focal);
    }
    // Sidestepping is not tested for collision: through a wall across the
    // viewer's path, which blocks both walking directions.
    SetUp();
    heading = 90;
    DeriveViewFromHeading();  // stepX about 0, stepY 1: E steps to smaller X
    PutWall(program, 1, {155, 165, S, -S, 90, 110, false});
    wallCount = 1;
    LastKeyByte(0x12);
    for (int frame = 0; frame < 20; ++frame) MotionStep();
    EXPECT_EQ(playerX, 140.0f);
    EXPECT_EQ(AllTones(), 0u);
}

// Each frame's zoom is rounded to a float: out and back by the same number of
// frames drifts from 100, and from the start value 165.993 it does not.
TEST_F(MotionTest, ZoomInAndOutAgain) {
    struct Case {
        float start;
        int frames;
        bool exact;
    } cases[] = {{100.0f, 3, false},  {100.0f, 10, false},  {100.0f, 40, false},
                 {165.993f, 1, true}, {165.993f, 10, true}, {165.993f, 79, true}};
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.start << " x" << c.frames);
        SetUp();
        focalLength = c.start;
        LastKeyByte(0x10);
        for (int i = 0; i < c.frames; ++i) MotionStep();
        LastKeyByte(0x11);
        for (int i = 0; i < c.frames; ++i) MotionStep();
        if (c.exact) {
            EXPECT_EQ(focalLength, c.start);
        } else {
            EXPECT_NE(focalLength, c.start);
            EXPECT_NEAR(focalLength, c.start, c.start * 1e-5);
        }
    }
}

// Holding a view key for seconds is the plain arithmetic, frame by frame:
// the bounds lie beyond. Out 60 frames and back in 60 ends where the
// arithmetic does (a bound at 1.0 once made it 304.48).
TEST_F(MotionTest, HoldingAViewKeyForSecondsIsThePlainArithmetic) {
    auto in = [](float f) { return static_cast<float>(1.1 * static_cast<double>(f)); };
    auto out = [](float f) { return static_cast<float>(static_cast<double>(f) / 1.1); };
    auto up = [](float e) { return static_cast<float>(static_cast<double>(e) + 2.0); };
    auto down = [](float e) { return static_cast<float>(static_cast<double>(e) - 2.0); };
    struct Hold {
        uint8_t byte;
        int frames;
        float (*step)(float);
    };
    struct Case {
        const char* why;
        std::vector<Hold> holds;
        bool zoom;
    } cases[] = {
        {"W for 11 seconds", {{0x11, 770, out}}, true},
        {"Q for 9.5 seconds", {{0x10, 665, in}}, true},
        {"W for 60 frames, then Q for 60", {{0x11, 60, out}, {0x10, 60, in}}, true},
        {"W for 48 frames, then Q for 48", {{0x11, 48, out}, {0x10, 48, in}}, true},
        {"T for 100 seconds", {{0x14, 7000, up}}, false},
        {"Y for 100 seconds", {{0x15, 7000, down}}, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.why);
        SetUp();
        float expected = c.zoom ? focalLength : eyeHeight;
        for (const Hold& hold : c.holds) {
            LastKeyByte(hold.byte);
            for (int i = 0; i < hold.frames; ++i) {
                MotionStep();
                expected = hold.step(expected);
                ASSERT_EQ(c.zoom ? focalLength : eyeHeight, expected) << "frame " << i + 1;
            }
        }
    }
    SetUp();
    LastKeyByte(0x11);
    for (int i = 0; i < 60; ++i) MotionStep();
    LastKeyByte(0x10);
    for (int i = 0; i < 60; ++i) MotionStep();
    EXPECT_NEAR(focalLength, 165.993f, 1e-3);
}

// Holding a zoom or eye key for very long stays within bounds, and the zoom
// never becomes zero or a denormal.
TEST_F(MotionTest, ZoomAndEyeHeightStayBounded) {
    struct Case {
        uint8_t byte;
        int frames;
        float* value;
        float bound;
    } cases[] = {{0x10, 5000, &focalLength, 1e30f},
                 {0x11, 5000, &focalLength, 1e-30f},
                 {0x14, 600000, &eyeHeight, 1000000.0f},
                 {0x15, 600000, &eyeHeight, -1000000.0f}};
    for (const Case& c : cases) {
        SCOPED_TRACE(static_cast<int>(c.byte));
        SetUp();
        LastKeyByte(c.byte);
        for (int i = 0; i < c.frames; ++i) {
            MotionStep();
            ASSERT_TRUE(std::isnormal(focalLength)) << "frame " << i + 1;
        }
        EXPECT_EQ(*c.value, c.bound);
    }
    // From the bound, one frame the other way is an ordinary step again.
    SetUp();
    focalLength = 1e30f;
    LastKeyByte(0x11);
    MotionStep();
    EXPECT_EQ(focalLength, static_cast<float>(static_cast<double>(1e30f) / 1.1));
    focalLength = 1e-30f;
    LastKeyByte(0x10);
    MotionStep();
    EXPECT_EQ(focalLength, static_cast<float>(1.1 * static_cast<double>(1e-30f)));
}

}  // namespace
