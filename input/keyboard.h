// The keyboard state handler: seven held-key flags kept from scan codes.
#pragma once
#include <cstdint>

#include "platform/pc.h"

struct KeyStateFlags {
    volatile uint8_t keyLeft = 0;
    volatile uint8_t keyRight = 0;
    volatile uint8_t keyUp = 0;
    volatile uint8_t keyDown = 0;
    volatile uint8_t keyCtrl = 0;
    volatile uint8_t keyAlt = 0;
    volatile uint8_t keySpace = 0;
};

// The flags and what installing the handler changed. Interrupt 9 reaches
// them through the state it was installed with.
struct KeyboardState {
    KeyStateFlags KeyState;
    InterruptVector savedKeyboardVector = nullptr;
    bool handlerInstalled = false;
    bool exitProcRegistered = false;
};

// Puts the program's handler at vector 9, working on keyboard's flags until
// it is restored (an exit procedure restores it on every way out).
void InstallKeyboardHandler(KeyboardState& keyboard);
void RestoreKeyboardHandler(KeyboardState& keyboard);
// The handler at vector 9 while installed.
void KeyboardHandler();
