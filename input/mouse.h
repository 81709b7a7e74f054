// The mouse queries, each one call of the driver (interrupt 33h) with one
// register set shared by all of them.
#pragma once
#include <cstdint>

#include "platform/pc.h"
#include "world/editor.h"

class Mouse final : public PointerInput {
public:
    bool MousePresent();
    int16_t MouseX();
    int16_t MouseY();
    bool LeftButtonDown() override;
    bool RightButtonDown() override;

    // What the editor follows.
    int16_t PointerX() override { return MouseX(); }
    int16_t PointerY() override { return MouseY(); }

    // Only AX is set before a call; the others keep what the last call left.
    Registers MouseRegisters{};

private:
    void CallDriver(uint16_t function);
};
