// The keyboard and its controller, interrupt 9 and the system's keyboard
// handling. The keyboard sends set-1 scan codes (make on press, make + 80h on
// release, E0h before the grey keys and the right Ctrl and Alt); each byte is
// latched in the controller's data port 60h and raises interrupt 9 through
// the current vector. Holding a key repeats its make code by the keyboard's
// own typematic repeat (500 ms, then every 33 ms) while it is the last key
// pressed. The system's handler at vector 9 keeps a 16-entry type-ahead
// buffer and turns Ctrl+Break into a user break.
#include <cstddef>
#include <deque>

#include "platform/pc/machine_state.h"

namespace machine::detail {

InterruptVector vectors[256];

namespace {

constexpr uint64_t TypematicDelayUs = 500000;
constexpr uint64_t TypematicPeriodUs = 33000;
constexpr uint32_t TypeAheadSize = 16;

struct HeldKey {
    uint8_t scanCode = 0;
    bool extended = false;
};

// The keyboard, its controller and the system's handling of its bytes.
struct KeyboardControllerState {
    uint8_t port60 = 0;
    std::deque<uint8_t> pendingBytes;
    std::vector<HeldKey> heldKeys;
    bool repeating = false;
    HeldKey repeatKey;
    uint64_t nextRepeatUs = 0;
    // The system's handler.
    uint16_t typeAhead[TypeAheadSize] = {};
    uint32_t typeAheadHead = 0;
    uint32_t typeAheadCount = 0;
    bool prefixE0 = false;
    uint8_t pauseBytesLeft = 0;
    bool ctrlHeld = false;
};
KeyboardControllerState keyboard;

uint8_t& port60 = keyboard.port60;
std::deque<uint8_t>& pendingBytes = keyboard.pendingBytes;
std::vector<HeldKey>& heldKeys = keyboard.heldKeys;
bool& repeating = keyboard.repeating;
HeldKey& repeatKey = keyboard.repeatKey;
uint64_t& nextRepeatUs = keyboard.nextRepeatUs;
uint16_t (&typeAhead)[TypeAheadSize] = keyboard.typeAhead;
uint32_t& typeAheadHead = keyboard.typeAheadHead;
uint32_t& typeAheadCount = keyboard.typeAheadCount;
bool& prefixE0 = keyboard.prefixE0;
uint8_t& pauseBytesLeft = keyboard.pauseBytesLeft;
bool& ctrlHeld = keyboard.ctrlHeld;

void QueueKeyBytes(uint8_t code, bool extended) {
    if (extended) pendingBytes.push_back(0xE0);
    pendingBytes.push_back(code);
}

bool SameKey(const HeldKey& a, uint8_t code, bool extended) { return a.scanCode == code && a.extended == extended; }

bool StoresKey(uint8_t code) {
    switch (code) {
    case 0x1D:  // Ctrl
    case 0x2A:  // left Shift
    case 0x36:  // right Shift
    case 0x38:  // Alt
    case 0x3A:  // Caps Lock
    case 0x45:  // Num Lock
    case 0x46:  // Scroll Lock
        return false;
    default: return true;
    }
}

}  // namespace

void ResetKeyboard() {
    for (auto& vector : vectors) vector = nullptr;
    vectors[KeyboardInterrupt] = SystemKeyboardHandler;
    keyboard = KeyboardControllerState{};
}

void DeliverKeyboardBytes() {
    uint64_t now = host->NowUs();
    if (repeating && now >= nextRepeatUs) {
        QueueKeyBytes(repeatKey.scanCode, repeatKey.extended);
        nextRepeatUs += TypematicPeriodUs;
        if (nextRepeatUs <= now) nextRepeatUs = now + TypematicPeriodUs;
    }
    while (!pendingBytes.empty()) {
        port60 = pendingBytes.front();
        pendingBytes.pop_front();
        activity = true;
        InterruptVector handler = vectors[KeyboardInterrupt];
        if (handler) {
            inInterrupt = true;
            handler();
            inInterrupt = false;
        }
    }
}

}  // namespace machine::detail

namespace machine {
using namespace detail;

void KeyDown(uint8_t scanCode, bool extended) {
    scanCode &= 0x7F;
    QueueKeyBytes(scanCode, extended);
    bool held = false;
    for (const auto& key : heldKeys) held = held || SameKey(key, scanCode, extended);
    if (!held) heldKeys.push_back({scanCode, extended});
    repeating = true;
    repeatKey = {scanCode, extended};
    nextRepeatUs = host->NowUs() + TypematicDelayUs;
}

void KeyUp(uint8_t scanCode, bool extended) {
    scanCode &= 0x7F;
    QueueKeyBytes(static_cast<uint8_t>(scanCode | 0x80), extended);
    for (std::size_t i = 0; i < heldKeys.size(); ++i) {
        if (SameKey(heldKeys[i], scanCode, extended)) {
            heldKeys.erase(heldKeys.begin() + static_cast<long>(i));
            break;
        }
    }
    if (repeating && SameKey(repeatKey, scanCode, extended)) repeating = false;
}

void PauseKey() {
    // With either Ctrl (1Dh, E0 1Dh) held the key is Break: E0 46, then E0 C6.
    for (const auto& key : heldKeys) {
        if (key.scanCode == 0x1D) {
            KeyDown(0x46, true);
            KeyUp(0x46, true);
            return;
        }
    }
    static const uint8_t burst[6] = {0xE1, 0x1D, 0x45, 0xE1, 0x9D, 0xC5};
    for (uint8_t byte : burst) pendingBytes.push_back(byte);
    repeating = false;
}

void KeyboardByte(uint8_t value) { pendingBytes.push_back(value); }

void ReleaseAllKeys() {
    while (!heldKeys.empty()) {
        HeldKey key = heldKeys.back();
        KeyUp(key.scanCode, key.extended);
    }
    repeating = false;
}

uint8_t Port60() { return port60; }
InterruptVector CurrentKeyboardVector() { return vectors[KeyboardInterrupt]; }
uint32_t TypeAheadCount() { return typeAheadCount; }

}  // namespace machine

using namespace machine::detail;

uint8_t InPortB(uint16_t port) {
    if (port == KeyboardDataPort) {
        PollPoint(true);
        return port60;
    }
    return 0xFF;
}

InterruptVector GetIntVec(uint8_t interruptNumber) { return vectors[interruptNumber]; }

void SetIntVec(uint8_t interruptNumber, InterruptVector handler) { vectors[interruptNumber] = handler; }

void CallInterruptHandler(InterruptVector handler) {
    if (handler) handler();
}

void SystemKeyboardHandler() {
    uint8_t byte = port60;
    if (pauseBytesLeft > 0) {
        --pauseBytesLeft;
        return;
    }
    if (byte == 0xE1) {
        pauseBytesLeft = 2;
        return;
    }
    if (byte == 0xE0) {
        prefixE0 = true;
        return;
    }
    bool extended = prefixE0;
    prefixE0 = false;
    uint8_t code = byte & 0x7F;
    bool release = (byte & 0x80) != 0;
    if (code == 0x1D) {
        ctrlHeld = !release;
        return;
    }
    if (extended && code == 0x2A) return;  // fake shifts around grey keys
    if (release) return;
    if (extended && code == 0x46 && ctrlHeld) {  // Ctrl+Break
        breakPending = true;
        return;
    }
    if (!StoresKey(code)) return;
    if (typeAheadCount == TypeAheadSize) return;  // full: the key is refused
    uint16_t keyCode = static_cast<uint16_t>((code << 8) | (extended ? 0xE0 : 0));
    typeAhead[(typeAheadHead + typeAheadCount) % TypeAheadSize] = keyCode;
    ++typeAheadCount;
}

bool KeyPressed() {
    PollPoint(true);
    return typeAheadCount > 0;
}

bool TakeKeyNoWait(uint16_t& keyCode) {
    if (typeAheadCount == 0) return false;
    keyCode = typeAhead[typeAheadHead];
    typeAheadHead = (typeAheadHead + 1) % TypeAheadSize;
    --typeAheadCount;
    return true;
}
