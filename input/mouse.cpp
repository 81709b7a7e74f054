// The mouse queries. Each one is a single call of the resident mouse driver
// through interrupt 33h with one shared register set: only AX is set before
// the call, the other registers keep what the last call left in them.
#include "input/mouse.h"

namespace {

constexpr uint16_t ResetDriver = 0;
constexpr uint16_t ReadPositionAndButtons = 3;

}  // namespace

void Mouse::CallDriver(uint16_t function) {
    MouseRegisters.AX = function;
    Intr(MouseInterrupt, MouseRegisters);
}

bool Mouse::MousePresent() {
    CallDriver(ResetDriver);
    return MouseRegisters.AX != 0;
}

int16_t Mouse::MouseX() {
    CallDriver(ReadPositionAndButtons);
    return static_cast<int16_t>(MouseRegisters.CX);
}

int16_t Mouse::MouseY() {
    CallDriver(ReadPositionAndButtons);
    return static_cast<int16_t>(MouseRegisters.DX);
}

bool Mouse::LeftButtonDown() {
    CallDriver(ReadPositionAndButtons);
    return MouseRegisters.BX % 2 == 1;
}

bool Mouse::RightButtonDown() {
    CallDriver(ReadPositionAndButtons);
    return MouseRegisters.BX % 4 > 1;
}
