// The controller mapping of every host (the README's table is this one).
#include "hosts/shared/controller_map.h"

namespace {

// Several controls may share a key: pad up and stick up both hold ArrowUp, which is why
// SetPadControl counts holds for each key. The stick clicks and the guide button have no row, so
// PadKeyOf gives nullptr for them.
constexpr PadBinding Bindings[] = {
    {PadControl::A, "A (bottom face button)", "Space", "held: every wall's outline"},
    {PadControl::B, "B (right face button)", "ControlLeft", "Ctrl: brighter"},
    {PadControl::X, "X (left face button)", "KeyQ", "Q: zoom in"},
    {PadControl::Y, "Y (top face button)", "KeyW", "W: zoom out"},
    {PadControl::LeftShoulder, "left shoulder", "KeyE", "E: sidestep left"},
    {PadControl::RightShoulder, "right shoulder", "KeyR", "R: sidestep right"},
    {PadControl::LeftTrigger, "left trigger", "KeyT", "T: raise the eye"},
    {PadControl::RightTrigger, "right trigger", "KeyY", "Y: lower the eye"},
    {PadControl::Back, "Back (Select, View)", "AltLeft", "Alt: darker"},
    {PadControl::Start, "Start (Menu)", "Escape", "released: ends the editor; pressed: ends the walk-through"},
    {PadControl::PadUp, "pad up", "ArrowUp", "walk forward"},
    {PadControl::PadDown, "pad down", "ArrowDown", "walk back"},
    {PadControl::PadLeft, "pad left", "ArrowLeft", "turn left"},
    {PadControl::PadRight, "pad right", "ArrowRight", "turn right"},
    {PadControl::StickUp, "left stick up", "ArrowUp", "walk forward"},
    {PadControl::StickDown, "left stick down", "ArrowDown", "walk back"},
    {PadControl::StickLeft, "left stick left", "ArrowLeft", "turn left"},
    {PadControl::StickRight, "left stick right", "ArrowRight", "turn right"},
};

// Keeps the index within the 256 counters and tells an extended key from the plain one with the
// same make code: 0x48 counts at 0x48 when plain and at 0xC8 when extended.
int HoldIndex(const ScanKey& key) { return (key.makeCode & 0x7F) | (key.extended ? 0x80 : 0); }

}  // namespace

std::span<const PadBinding> PadBindings() { return Bindings; }

const ScanKey* PadKeyOf(PadControl control) {
    for (const PadBinding& binding : Bindings) {
        if (binding.control == control) return KeyByDomCode(binding.domCode);
    }
    return nullptr;
}

bool SetPadControl(PadKeys& keys, PadControl control, bool down, PadKeyChange& change) {
    int index = static_cast<int>(control);
    // A report that repeats the known state stops here, before any counter moves, so a control
    // counts once however often its state is sent. PadControl::Count is refused too, as it would
    // index past the array.
    if (index < 0 || index >= PadControlCount || keys.held[index] == down) return false;
    keys.held[index] = down;
    const ScanKey* key = PadKeyOf(control);
    if (key == nullptr) return false;
    uint8_t& holds = keys.holds[HoldIndex(*key)];
    if (down) {
        // With pad up and stick up pressed in turn, the count goes 0 to 1 (key pressed, true) and
        // then 1 to 2 (no change, false). Letting them go gives 2 to 1 (false) and 1 to 0 (key
        // released, true).
        if (holds++ != 0) return false;
    } else {
        // The test for zero comes first so that the unsigned count cannot wrap round to 255.
        if (holds == 0 || --holds != 0) return false;
    }
    change.key = key;
    change.down = down;
    return true;
}
