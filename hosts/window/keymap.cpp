// The 101-key keyboard by physical position. SDL scancodes are the USB HID
// usage ids, the column the keyboard's table keeps for each key, so a key
// keeps its code whatever layout the desktop uses: the key right of Tab is
// Q's position on every layout.
#include "hosts/window/keymap.h"

#include "common/scan_codes.h"

bool MapScancode(SDL_Scancode scancode, PcKey& key) {
    const ScanKey* row = KeyByHidUsage(static_cast<uint16_t>(scancode));
    if (row == nullptr || row->pause) return false;
    key = PcKey{row->makeCode, row->extended};
    return true;
}
