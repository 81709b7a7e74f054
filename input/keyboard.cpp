// The keyboard state handler. While the walk-through runs, interrupt 9 comes
// here first: one waiting key is taken from the type-ahead buffer and thrown
// away, the scan code in port 60h sets or clears at most one of the seven
// held-key flags, and the interrupt is passed on to the handler that was
// installed before, which acknowledges the keyboard and keeps the system's
// own keyboard handling going.
#include "input/keyboard.h"

#include "common/scan_codes.h"

namespace {

// The state the handler and the exit procedure work on: the hardware calls
// them with no arguments.
KeyboardState* installed = nullptr;

// Runs on every way out of the program (Halt, the error stop, a user break):
// a handler still in place is taken out again.
void RestoreKeyboardOnExit() {
    if (installed == nullptr) return;
    KeyboardState& keyboard = *installed;
    keyboard.exitProcRegistered = false;  // the exit list has let go of this entry
    if (keyboard.handlerInstalled) RestoreKeyboardHandler(keyboard);
    installed = nullptr;
}

}  // namespace

void InstallKeyboardHandler(KeyboardState& keyboard) {
    // Installing over ourselves would chain the handler to itself.
    if (keyboard.handlerInstalled) return;
    installed = &keyboard;
    keyboard.savedKeyboardVector = GetIntVec(KeyboardInterrupt);
    SetIntVec(KeyboardInterrupt, KeyboardHandler);
    keyboard.handlerInstalled = true;
    if (!keyboard.exitProcRegistered) {
        AddExitProc(RestoreKeyboardOnExit);
        keyboard.exitProcRegistered = true;
    }
}

void RestoreKeyboardHandler(KeyboardState& keyboard) {
    if (!keyboard.handlerInstalled) return;
    SetIntVec(KeyboardInterrupt, keyboard.savedKeyboardVector);
    keyboard.handlerInstalled = false;
}

void KeyboardHandler() {
    if (installed == nullptr) return;
    KeyStateFlags& KeyState = installed->KeyState;
    // One waiting key is dropped; the take never waits, so a buffer that
    // emptied since the test leaves nothing to do.
    uint16_t discarded;
    if (KeyPressed()) TakeKeyNoWait(discarded);

    uint8_t s = InPortB(KeyboardDataPort);
    // The grey arrow keys send the keypad's codes after E0h, and the right
    // Ctrl and Alt the left ones', so either key of a pair sets the flag.
    switch (s) {
    case MakeCodeOf("left"): KeyState.keyLeft = 1; break;
    case BreakCodeOf("left"): KeyState.keyLeft = 0; break;
    case MakeCodeOf("right"): KeyState.keyRight = 1; break;
    case BreakCodeOf("right"): KeyState.keyRight = 0; break;
    case MakeCodeOf("up"): KeyState.keyUp = 1; break;
    case BreakCodeOf("up"): KeyState.keyUp = 0; break;
    case MakeCodeOf("down"): KeyState.keyDown = 1; break;
    case BreakCodeOf("down"): KeyState.keyDown = 0; break;
    case MakeCodeOf("ctrl"): KeyState.keyCtrl = 1; break;
    case BreakCodeOf("ctrl"): KeyState.keyCtrl = 0; break;
    case MakeCodeOf("alt"): KeyState.keyAlt = 1; break;
    case BreakCodeOf("alt"): KeyState.keyAlt = 0; break;
    case MakeCodeOf("space"): KeyState.keySpace = 1; break;
    case BreakCodeOf("space"): KeyState.keySpace = 0; break;
    default: break;  // other keys, E0h/E1h prefixes, keyboard replies
    }

    CallInterruptHandler(installed->savedKeyboardVector);
}
