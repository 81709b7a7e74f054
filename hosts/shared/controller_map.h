// Game controllers: which key of the program each control of a controller
// holds, one table for every host. Controls are numbered as the standard
// gamepad layout of browsers numbers its buttons (the face buttons, the
// shoulders, the triggers, Back and Start, the stick clicks, the pad, the
// guide button), then the left stick's four directions; the window maps its
// controllers' buttons and axes onto the same numbers.
#pragma once
#include <cstdint>
#include <span>
#include <string_view>

#include "common/scan_codes.h"

enum class PadControl : uint8_t {
    A,
    B,
    X,
    Y,
    LeftShoulder,
    RightShoulder,
    LeftTrigger,
    RightTrigger,
    Back,
    Start,
    LeftStickClick,
    RightStickClick,
    PadUp,
    PadDown,
    PadLeft,
    PadRight,
    Guide,
    StickUp,
    StickDown,
    StickLeft,
    StickRight,
    Count
};
constexpr int PadControlCount = static_cast<int>(PadControl::Count);

// A stick direction or a trigger counts as held past this share of its
// travel.
constexpr float PadAxisThreshold = 0.5f;

struct PadBinding {
    PadControl control = PadControl::A;
    std::string_view controlName;  // as a controller's manual names it
    std::string_view domCode;      // the key held, as KeyboardEvent.code names it
    std::string_view does;         // what the key does in the walk-through or the editor
};

// Every bound control, in control order; a control not listed holds no key.
std::span<const PadBinding> PadBindings();
// The key a control holds; nullptr when it holds none.
const ScanKey* PadKeyOf(PadControl control);

// Which controls are held, and how many held controls hold each key, so
// that a key held by the pad and the stick at once is let go only when
// both are.
struct PadKeys {
    bool held[PadControlCount] = {};
    uint8_t holds[256] = {};  // by make code, extended keys at code | 0x80
};

struct PadKeyChange {
    const ScanKey* key = nullptr;
    bool down = false;
};

// A control went down or up. True, with change set, when its key changes:
// pressed by the first control that holds it, let go by the last.
bool SetPadControl(PadKeys& keys, PadControl control, bool down, PadKeyChange& change);
// Every control let go (the controller gone, or the focus lost): calls
// release for each key that goes up.
template <typename Release>
void ReleasePadControls(PadKeys& keys, Release release) {
    for (int i = 0; i < PadControlCount; ++i) {
        PadKeyChange change;
        if (SetPadControl(keys, static_cast<PadControl>(i), false, change)) release(change);
    }
}
