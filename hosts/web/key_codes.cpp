/*
 * Translates between the key codes a browser reports and the PC keyboard's scan codes, through one
 * constant table searched from either side. Both lookups walk the table from the top and return a
 * pointer to the matching row, or null when there is none. The rows are static, so the pointers
 * stay valid for the whole run and must not be freed.
 */
#include "hosts/web/key_codes.h"

#include <cstring>

namespace {

// A scan code alone does not identify a key: Enter and NumpadEnter are both 0x1C and differ only
// in the extended flag, as do Numpad8 and ArrowUp at 0x48. Each pair of code and flag occurs once,
// and so does each browser code, so the order of the rows does not affect a lookup. A new row must
// keep both unique, or the later one would never be found.
constexpr WebKey Keys[] = {
    {"Escape", "esc", 0x01, false},
    {"Digit1", "1", 0x02, false},
    {"Digit2", "2", 0x03, false},
    {"Digit3", "3", 0x04, false},
    {"Digit4", "4", 0x05, false},
    {"Digit5", "5", 0x06, false},
    {"Digit6", "6", 0x07, false},
    {"Digit7", "7", 0x08, false},
    {"Digit8", "8", 0x09, false},
    {"Digit9", "9", 0x0A, false},
    {"Digit0", "0", 0x0B, false},
    {"Minus", "minus", 0x0C, false},
    {"Equal", "equals", 0x0D, false},
    {"Backspace", "backspace", 0x0E, false},
    {"Tab", "tab", 0x0F, false},
    {"KeyQ", "q", 0x10, false},
    {"KeyW", "w", 0x11, false},
    {"KeyE", "e", 0x12, false},
    {"KeyR", "r", 0x13, false},
    {"KeyT", "t", 0x14, false},
    {"KeyY", "y", 0x15, false},
    {"KeyU", "u", 0x16, false},
    {"KeyI", "i", 0x17, false},
    {"KeyO", "o", 0x18, false},
    {"KeyP", "p", 0x19, false},
    {"BracketLeft", "lbracket", 0x1A, false},
    {"BracketRight", "rbracket", 0x1B, false},
    {"Enter", "enter", 0x1C, false},
    {"ControlLeft", "ctrl", 0x1D, false},
    {"KeyA", "a", 0x1E, false},
    {"KeyS", "s", 0x1F, false},
    {"KeyD", "d", 0x20, false},
    {"KeyF", "f", 0x21, false},
    {"KeyG", "g", 0x22, false},
    {"KeyH", "h", 0x23, false},
    {"KeyJ", "j", 0x24, false},
    {"KeyK", "k", 0x25, false},
    {"KeyL", "l", 0x26, false},
    {"Semicolon", "semicolon", 0x27, false},
    {"Quote", "quote", 0x28, false},
    {"Backquote", "backquote", 0x29, false},
    {"ShiftLeft", "shift", 0x2A, false},
    {"Backslash", "backslash", 0x2B, false},
    {"KeyZ", "z", 0x2C, false},
    {"KeyX", "x", 0x2D, false},
    {"KeyC", "c", 0x2E, false},
    {"KeyV", "v", 0x2F, false},
    {"KeyB", "b", 0x30, false},
    {"KeyN", "n", 0x31, false},
    {"KeyM", "m", 0x32, false},
    {"Comma", "comma", 0x33, false},
    {"Period", "period", 0x34, false},
    {"Slash", "slash", 0x35, false},
    {"ShiftRight", "rshift", 0x36, false},
    {"NumpadMultiply", "kpstar", 0x37, false},
    {"AltLeft", "alt", 0x38, false},
    {"Space", "space", 0x39, false},
    {"CapsLock", "capslock", 0x3A, false},
    {"F1", "f1", 0x3B, false},
    {"F2", "f2", 0x3C, false},
    {"F3", "f3", 0x3D, false},
    {"F4", "f4", 0x3E, false},
    {"F5", "f5", 0x3F, false},
    {"F6", "f6", 0x40, false},
    {"F7", "f7", 0x41, false},
    {"F8", "f8", 0x42, false},
    {"F9", "f9", 0x43, false},
    {"F10", "f10", 0x44, false},
    {"NumLock", "numlock", 0x45, false},
    {"ScrollLock", "scrolllock", 0x46, false},
    {"Numpad7", "kp7", 0x47, false},
    {"Numpad8", "kp8", 0x48, false},
    {"Numpad9", "kp9", 0x49, false},
    {"NumpadSubtract", "kpminus", 0x4A, false},
    {"Numpad4", "kp4", 0x4B, false},
    {"Numpad5", "kp5", 0x4C, false},
    {"Numpad6", "kp6", 0x4D, false},
    {"NumpadAdd", "kpplus", 0x4E, false},
    {"Numpad1", "kp1", 0x4F, false},
    {"Numpad2", "kp2", 0x50, false},
    {"Numpad3", "kp3", 0x51, false},
    {"Numpad0", "kp0", 0x52, false},
    {"NumpadDecimal", "kpperiod", 0x53, false},
    {"F12", "f12", 0x58, false},
    // The grey keys.
    {"NumpadEnter", "kpenter", 0x1C, true},
    {"ControlRight", "rctrl", 0x1D, true},
    {"NumpadDivide", "kpslash", 0x35, true},
    {"AltRight", "ralt", 0x38, true},
    {"Home", "home", 0x47, true},
    {"ArrowUp", "up", 0x48, true},
    {"PageUp", "pageup", 0x49, true},
    {"ArrowLeft", "left", 0x4B, true},
    {"ArrowRight", "right", 0x4D, true},
    {"End", "end", 0x4F, true},
    {"ArrowDown", "down", 0x50, true},
    {"PageDown", "pagedown", 0x51, true},
    {"Insert", "insert", 0x52, true},
    {"Delete", "delete", 0x53, true},
};

}  // namespace

// The match is exact and case-sensitive: "KeyA" finds a row, "keya" does not. Null is accepted and
// gives null, as does a key without a row, such as Pause, so callers must test the result before
// using it.
const WebKey* KeyForCode(const char* code) {
    if (code == nullptr) return nullptr;
    for (const WebKey& key : Keys) {
        if (std::strcmp(key.code, code) == 0) return &key;
    }
    return nullptr;
}

const WebKey* KeyForScanCode(uint8_t scanCode, bool extended) {
    for (const WebKey& key : Keys) {
        // Both parts must match: 0x1D without the flag is ControlLeft, with it ControlRight. A
        // pair such as 0x01 with the flag set has no row and gives null.
        if (key.scanCode == scanCode && key.extended == extended) return &key;
    }
    return nullptr;
}
