// Keys of the real keyboard, by physical position, as the emulated keyboard
// sends them: set-1 make codes, with the E0h prefix for the grey keys.
#pragma once
#include <SDL.h>

#include <cstdint>

struct PcKey {
    uint8_t scanCode;  // set-1 make code
    bool extended;     // sent after an E0h prefix
};

// False for keys that the 101-key keyboard has not, and for Pause, which
// sends a burst rather than a make code. (The keys the host keeps for
// itself, F11 among them, it takes before asking here.)
bool MapScancode(SDL_Scancode scancode, PcKey& key);
