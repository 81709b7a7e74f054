// The resident mouse driver, software interrupt 33h. Function 0 resets the
// driver and reports it present (AX = FFFFh, BX = number of buttons);
// function 3 reports the buttons in BX (bit 0 left, bit 1 right, bit 2
// middle) and the pointer in CX, DX, in pixels of the 320 x 200 picture.
// Without a driver the interrupt returns with the registers unchanged.
#include "platform/pc/machine_state.h"

namespace machine::detail {

namespace {
// The pointer starts at the centre of the picture, no button down.
struct MouseState {
    int16_t pointerX = 160;
    int16_t pointerY = 100;
    uint16_t buttons = 0;
};
MouseState mouse;
int16_t& pointerX = mouse.pointerX;
int16_t& pointerY = mouse.pointerY;
uint16_t& buttons = mouse.buttons;
}  // namespace

void ResetMouse() { mouse = MouseState{}; }

}  // namespace machine::detail

namespace machine {
using namespace detail;

void MouseMove(int16_t x, int16_t y) {
    if (x != pointerX || y != pointerY) activity = true;
    pointerX = x;
    pointerY = y;
}

void MouseButton(int button, bool down) {
    if (button < 0 || button > 2) return;
    uint16_t bit = static_cast<uint16_t>(1u << button);
    uint16_t next = down ? (buttons | bit) : (buttons & ~bit);
    if (next != buttons) activity = true;
    buttons = next;
}

}  // namespace machine

using namespace machine::detail;

void Intr(uint8_t interruptNumber, Registers& regs) {
    PollPoint(true);
    if (interruptNumber != MouseInterrupt || !options.mousePresent) return;
    switch (regs.AX) {
    case 0:
        regs.AX = 0xFFFF;
        regs.BX = 2;
        break;
    case 3:
        regs.BX = buttons;
        regs.CX = static_cast<uint16_t>(pointerX);
        regs.DX = static_cast<uint16_t>(pointerY);
        break;
    default: break;
    }
}
