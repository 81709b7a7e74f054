// The mouse queries against the emulated driver: presence from function 0,
// the buttons from BX, the pointer from CX and DX, and the one shared
// register set that only ever has AX set by the queries.
#include <gtest/gtest.h>

#include "input/mouse.h"
#include "platform/machine.h"
#include "tests/test_host.h"

namespace {

TEST(MouseTest, PresenceFromFunctionZero) {
    TestHost host;
    Mouse mouse;
    machine::Options noMouse;
    noMouse.mousePresent = false;
    AttachTestMachine(host, noMouse);
    mouse.MouseRegisters.AX = 0x1234;  // left from some earlier call
    EXPECT_FALSE(mouse.MousePresent());
    EXPECT_EQ(mouse.MouseRegisters.AX, 0);  // the driver did not answer

    AttachTestMachine(host);
    EXPECT_TRUE(mouse.MousePresent());
    EXPECT_EQ(mouse.MouseRegisters.AX, 0xFFFF);
}

TEST(MouseTest, ButtonsFromBX) {
    TestHost host;
    Mouse mouse;
    AttachTestMachine(host);
    struct Case {
        bool left, right, middle;
        uint16_t bx;
        bool leftDown, rightDown;
    } cases[] = {
        {false, false, false, 0, false, false}, {true, false, false, 1, true, false},
        {false, true, false, 2, false, true},   {true, true, false, 3, true, true},
        {false, false, true, 4, false, false},  {true, false, true, 5, true, false},
        {false, true, true, 6, false, true},    {true, true, true, 7, true, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.bx);
        machine::MouseButton(0, c.left);
        machine::MouseButton(1, c.right);
        machine::MouseButton(2, c.middle);
        EXPECT_EQ(mouse.LeftButtonDown(), c.leftDown);
        EXPECT_EQ(mouse.MouseRegisters.BX, c.bx);
        EXPECT_EQ(mouse.RightButtonDown(), c.rightDown);
    }
}

TEST(MouseTest, PositionPassedOnAsSignedValues) {
    TestHost host;
    Mouse mouse;
    AttachTestMachine(host);
    struct Case {
        int16_t x, y;
    } cases[] = {{0, 0}, {319, 199}, {7, 13}, {-3, -7}, {32767, -32768}};
    for (const Case& c : cases) {
        machine::MouseMove(c.x, c.y);
        EXPECT_EQ(mouse.MouseX(), c.x);
        EXPECT_EQ(mouse.MouseY(), c.y);
    }
}

// The register set is never cleared: without a driver the queries read what
// the previous call left, and only AX is written before each call.
TEST(MouseTest, RegistersKeepWhatTheLastCallLeft) {
    TestHost host;
    Mouse mouse;
    machine::Options noMouse;
    noMouse.mousePresent = false;
    AttachTestMachine(host, noMouse);
    mouse.MouseRegisters = Registers{0, 3, 77, 0xFFFE, 11, 12, 13, 14, 15, 16};
    EXPECT_EQ(mouse.MouseX(), 77);
    EXPECT_EQ(mouse.MouseY(), -2);
    EXPECT_TRUE(mouse.LeftButtonDown());
    EXPECT_TRUE(mouse.RightButtonDown());
    EXPECT_EQ(mouse.MouseRegisters.AX, 3);
    EXPECT_EQ(mouse.MouseRegisters.BP, 11);
    EXPECT_EQ(mouse.MouseRegisters.Flags, 16);
}

}  // namespace
