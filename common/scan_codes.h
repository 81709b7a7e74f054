// The keys of a 101-key keyboard, one row a key: the name a replay script
// gives it, its set-1 make code (the break code is make + 80h) and whether
// the keyboard sends E0h before it, the USB HID usage id of its position
// (the window host's scancodes are these numbers), and the browser's
// KeyboardEvent.code for it. PrintScreen is not here: the hosts keep it.
#pragma once
#include <cstddef>
#include <cstdint>
#include <string_view>

struct ScanKey {
    std::string_view name;  // empty: a second position of a key, no name of its own
    uint8_t makeCode = 0;
    bool extended = false;     // sent after an E0h prefix
    uint16_t hidUsage = 0;     // 0: a second name of a key, no position of its own
    std::string_view domCode;  // empty: none
    bool pause = false;        // Pause: the burst E1 1D 45 E1 9D C5 on the press, nothing on release
};

inline constexpr ScanKey ScanKeys[] = {
    {"esc", 0x01, false, 41, "Escape"},
    {"1", 0x02, false, 30, "Digit1"},
    {"2", 0x03, false, 31, "Digit2"},
    {"3", 0x04, false, 32, "Digit3"},
    {"4", 0x05, false, 33, "Digit4"},
    {"5", 0x06, false, 34, "Digit5"},
    {"6", 0x07, false, 35, "Digit6"},
    {"7", 0x08, false, 36, "Digit7"},
    {"8", 0x09, false, 37, "Digit8"},
    {"9", 0x0A, false, 38, "Digit9"},
    {"0", 0x0B, false, 39, "Digit0"},
    {"minus", 0x0C, false, 45, "Minus"},
    {"equals", 0x0D, false, 46, "Equal"},
    {"backspace", 0x0E, false, 42, "Backspace"},
    {"tab", 0x0F, false, 43, "Tab"},
    {"q", 0x10, false, 20, "KeyQ"},
    {"w", 0x11, false, 26, "KeyW"},
    {"e", 0x12, false, 8, "KeyE"},
    {"r", 0x13, false, 21, "KeyR"},
    {"t", 0x14, false, 23, "KeyT"},
    {"y", 0x15, false, 28, "KeyY"},
    {"u", 0x16, false, 24, "KeyU"},
    {"i", 0x17, false, 12, "KeyI"},
    {"o", 0x18, false, 18, "KeyO"},
    {"p", 0x19, false, 19, "KeyP"},
    {"lbracket", 0x1A, false, 47, "BracketLeft"},
    {"rbracket", 0x1B, false, 48, "BracketRight"},
    {"enter", 0x1C, false, 40, "Enter"},
    {"ctrl", 0x1D, false, 224, "ControlLeft"},
    {"a", 0x1E, false, 4, "KeyA"},
    {"s", 0x1F, false, 22, "KeyS"},
    {"d", 0x20, false, 7, "KeyD"},
    {"f", 0x21, false, 9, "KeyF"},
    {"g", 0x22, false, 10, "KeyG"},
    {"h", 0x23, false, 11, "KeyH"},
    {"j", 0x24, false, 13, "KeyJ"},
    {"k", 0x25, false, 14, "KeyK"},
    {"l", 0x26, false, 15, "KeyL"},
    {"semicolon", 0x27, false, 51, "Semicolon"},
    {"quote", 0x28, false, 52, "Quote"},
    {"backquote", 0x29, false, 53, "Backquote"},
    {"shift", 0x2A, false, 225, "ShiftLeft"},
    {"backslash", 0x2B, false, 49, "Backslash"},
    {"z", 0x2C, false, 29, "KeyZ"},
    {"x", 0x2D, false, 27, "KeyX"},
    {"c", 0x2E, false, 6, "KeyC"},
    {"v", 0x2F, false, 25, "KeyV"},
    {"b", 0x30, false, 5, "KeyB"},
    {"n", 0x31, false, 17, "KeyN"},
    {"m", 0x32, false, 16, "KeyM"},
    {"comma", 0x33, false, 54, "Comma"},
    {"period", 0x34, false, 55, "Period"},
    {"slash", 0x35, false, 56, "Slash"},
    {"rshift", 0x36, false, 229, "ShiftRight"},
    {"kpstar", 0x37, false, 85, "NumpadMultiply"},
    {"alt", 0x38, false, 226, "AltLeft"},
    {"space", 0x39, false, 44, "Space"},
    {"capslock", 0x3A, false, 57, "CapsLock"},
    {"f1", 0x3B, false, 58, "F1"},
    {"f2", 0x3C, false, 59, "F2"},
    {"f3", 0x3D, false, 60, "F3"},
    {"f4", 0x3E, false, 61, "F4"},
    {"f5", 0x3F, false, 62, "F5"},
    {"f6", 0x40, false, 63, "F6"},
    {"f7", 0x41, false, 64, "F7"},
    {"f8", 0x42, false, 65, "F8"},
    {"f9", 0x43, false, 66, "F9"},
    {"f10", 0x44, false, 67, "F10"},
    {"numlock", 0x45, false, 83, "NumLock"},
    {"scrolllock", 0x46, false, 71, "ScrollLock"},
    {"kp7", 0x47, false, 95, "Numpad7"},
    {"kp8", 0x48, false, 96, "Numpad8"},
    {"kp9", 0x49, false, 97, "Numpad9"},
    {"kpminus", 0x4A, false, 86, "NumpadSubtract"},
    {"kp4", 0x4B, false, 92, "Numpad4"},
    {"kp5", 0x4C, false, 93, "Numpad5"},
    {"kp6", 0x4D, false, 94, "Numpad6"},
    {"kpplus", 0x4E, false, 87, "NumpadAdd"},
    {"kp1", 0x4F, false, 89, "Numpad1"},
    {"kp2", 0x50, false, 90, "Numpad2"},
    {"kp3", 0x51, false, 91, "Numpad3"},
    {"kp0", 0x52, false, 98, "Numpad0"},
    {"kpperiod", 0x53, false, 99, "NumpadDecimal"},
    {"f11", 0x57, false, 68, "F11"},
    {"f12", 0x58, false, 69, "F12"},
    {"kpenter", 0x1C, true, 88, "NumpadEnter"},
    {"rctrl", 0x1D, true, 228, "ControlRight"},
    {"kpslash", 0x35, true, 84, "NumpadDivide"},
    {"ralt", 0x38, true, 230, "AltRight"},
    {"home", 0x47, true, 74, "Home"},
    {"up", 0x48, true, 82, "ArrowUp"},
    {"pageup", 0x49, true, 75, "PageUp"},
    {"left", 0x4B, true, 80, "ArrowLeft"},
    {"right", 0x4D, true, 79, "ArrowRight"},
    {"end", 0x4F, true, 77, "End"},
    {"down", 0x50, true, 81, "ArrowDown"},
    {"pagedown", 0x51, true, 78, "PageDown"},
    {"insert", 0x52, true, 73, "Insert"},
    {"delete", 0x53, true, 76, "Delete"},
    {"pause", 0x45, false, 72, "Pause", true},
    // Second names and positions of the keys above.
    {"lshift", 0x2A, false, 0, ""},
    {"", 0x2B, false, 50, ""},                             // the key left of Enter on 102-key boards
    {"intlbackslash", 0x56, false, 100, "IntlBackslash"},  // right of left Shift on 102-key boards
};

// The row of a key by script name, HID usage or browser code; null when the
// keyboard has no such key.
const ScanKey* KeyByName(std::string_view name);
const ScanKey* KeyByHidUsage(uint16_t usage);
const ScanKey* KeyByDomCode(std::string_view code);
// The named row of the key with that make code; null when no named key has it.
const ScanKey* KeyByMakeCode(uint8_t makeCode, bool extended);

// The make code of a named key, for constants: a name that is not in the
// table does not compile.
consteval uint8_t MakeCodeOf(std::string_view name) {
    for (const ScanKey& key : ScanKeys) {
        if (key.name == name) return key.makeCode;
    }
    throw "no key of that name";
}
consteval uint8_t BreakCodeOf(std::string_view name) { return static_cast<uint8_t>(MakeCodeOf(name) | 0x80); }
