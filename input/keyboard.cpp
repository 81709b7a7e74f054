// The keyboard state handler. While the walk-through runs, interrupt 9 comes
// here first: one waiting key is taken from the type-ahead buffer and thrown
// away, the scan code in port 60h sets or clears at most one of the seven
// held-key flags, and the interrupt is passed on to the handler that was
// installed before, which acknowledges the keyboard and keeps the system's
// own keyboard handling going.
#include "input/keyboard.h"

KeyStateFlags KeyState;
InterruptVector savedKeyboardVector;

namespace {

bool handlerInstalled = false;
bool exitProcRegistered = false;

// Runs on every way out of the program (Halt, the error stop, a user break):
// a handler still in place is taken out again.
void RestoreKeyboardOnExit() {
    exitProcRegistered = false;  // the exit list has let go of this entry
    if (handlerInstalled) RestoreKeyboardHandler();
}

}  // namespace

void ClearKeyState() {
    KeyState.keyLeft = 0;
    KeyState.keyRight = 0;
    KeyState.keyUp = 0;
    KeyState.keyDown = 0;
    KeyState.keyCtrl = 0;
    KeyState.keyAlt = 0;
    KeyState.keySpace = 0;
}

void InstallKeyboardHandler() {
    // Installing over ourselves would chain the handler to itself.
    if (handlerInstalled) return;
    savedKeyboardVector = GetIntVec(KeyboardInterrupt);
    SetIntVec(KeyboardInterrupt, KeyboardHandler);
    handlerInstalled = true;
    if (!exitProcRegistered) {
        AddExitProc(RestoreKeyboardOnExit);
        exitProcRegistered = true;
    }
}

void RestoreKeyboardHandler() {
    if (!handlerInstalled) return;
    SetIntVec(KeyboardInterrupt, savedKeyboardVector);
    handlerInstalled = false;
}

void KeyboardHandler() {
    // One waiting key is dropped; the take never waits, so a buffer that
    // emptied since the test leaves nothing to do.
    uint16_t discarded;
    if (KeyPressed()) TakeKeyNoWait(discarded);

    uint8_t s = InPortB(KeyboardDataPort);
    switch (s) {
    case 0x4B: KeyState.keyLeft = 1; break;
    case 0xCB: KeyState.keyLeft = 0; break;
    case 0x4D: KeyState.keyRight = 1; break;
    case 0xCD: KeyState.keyRight = 0; break;
    case 0x48: KeyState.keyUp = 1; break;
    case 0xC8: KeyState.keyUp = 0; break;
    case 0x50: KeyState.keyDown = 1; break;
    case 0xD0: KeyState.keyDown = 0; break;
    case 0x1D: KeyState.keyCtrl = 1; break;
    case 0x9D: KeyState.keyCtrl = 0; break;
    case 0x38: KeyState.keyAlt = 1; break;
    case 0xB8: KeyState.keyAlt = 0; break;
    case 0x39: KeyState.keySpace = 1; break;
    case 0xB9: KeyState.keySpace = 0; break;
    default: break;  // other keys, E0h/E1h prefixes, keyboard replies
    }

    CallInterruptHandler(savedKeyboardVector);
}
