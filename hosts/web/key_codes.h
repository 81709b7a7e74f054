// The browser's keys by physical position: KeyboardEvent.code names the key
// where it sits on a US keyboard whatever layout the user has, so "KeyQ" is
// the key right of Tab everywhere. Each maps to the set-1 make code of the
// 101-key keyboard (with the E0h prefix for the grey keys) and to the key's
// name in a replay script.
#pragma once
#include <cstdint>

struct WebKey {
    const char* code;        // KeyboardEvent.code
    const char* scriptName;  // the key's name in a replay script
    uint8_t scanCode;        // set-1 make code
    bool extended;           // sent after an E0h prefix
};

// Null for codes that the 101-key keyboard has not (and for F11 and Pause,
// which the page handles itself).
const WebKey* KeyForCode(const char* code);
// The key of a scan code, for writing it into a recording; null when none.
const WebKey* KeyForScanCode(uint8_t scanCode, bool extended);
