// The keyboard state handler: seven held-key flags kept from scan codes.
#pragma once
#include <cstdint>

#include "platform/pc.h"

struct KeyStateFlags {
    volatile uint8_t keyLeft;
    volatile uint8_t keyRight;
    volatile uint8_t keyUp;
    volatile uint8_t keyDown;
    volatile uint8_t keyCtrl;
    volatile uint8_t keyAlt;
    volatile uint8_t keySpace;
};

extern KeyStateFlags KeyState;
extern InterruptVector savedKeyboardVector;

void ClearKeyState();
void InstallKeyboardHandler();
void RestoreKeyboardHandler();
void KeyboardHandler();
