// VGA in the 320 x 200 256-colour mode: 64000 bytes of video memory at
// A000h:0000 and the colour table (DAC) of 256 entries of three 6-bit values,
// written through port 3C8h (write index) and port 3C9h (red, green, blue,
// then on to the next index). Values are masked to 6 bits as the hardware
// does. Entering the mode loads the mode's standard palette.
#include <algorithm>
#include <cstring>

#include "platform/pc/machine_state.h"

namespace machine::detail {

VgaState vga;
// After the blue of entry 255 the index wraps to entry 0, as the 8-bit index
// register does.
uint32_t& dacPosition = vga.dacPosition;

void ResetVideo() { std::memset(video, 0, sizeof video); }

void ResetDac() {
    std::memcpy(dac, DefaultPalette(), sizeof dac);
    dacPosition = 0;
}

}  // namespace machine::detail

namespace {

// One round of the colour circle, 24 hues, between the levels high and low.
template <typename Put>
void PutHueRamp(int high, int low, Put& put) {
    auto ramp = [&](int k) { return low + ((high - low) * k + 2) / 4; };
    for (int k = 0; k < 4; ++k) put(ramp(k), low, high);      // blue -> magenta
    for (int k = 0; k < 4; ++k) put(high, low, ramp(4 - k));  // magenta -> red
    for (int k = 0; k < 4; ++k) put(high, ramp(k), low);      // red -> yellow
    for (int k = 0; k < 4; ++k) put(ramp(4 - k), high, low);  // yellow -> green
    for (int k = 0; k < 4; ++k) put(low, high, ramp(k));      // green -> cyan
    for (int k = 0; k < 4; ++k) put(low, ramp(4 - k), high);  // cyan -> blue
}

}  // namespace

namespace machine {
using namespace detail;

const uint8_t* DefaultPalette() {
    static uint8_t palette[768];
    static bool built = false;
    if (built) return palette;
    int n = 0;
    auto put = [&](int r, int g, int b) {
        palette[n * 3] = static_cast<uint8_t>(r);
        palette[n * 3 + 1] = static_cast<uint8_t>(g);
        palette[n * 3 + 2] = static_cast<uint8_t>(b);
        ++n;
    };
    // The 16 colours of the 16-colour modes.
    for (int i = 0; i < 16; ++i) {
        int intensity = (i & 8) ? 21 : 0;
        int r = ((i & 4) ? 42 : 0) + intensity;
        int g = ((i & 2) ? 42 : 0) + intensity;
        int b = ((i & 1) ? 42 : 0) + intensity;
        if (i == 6) g = 21;  // brown, not dark yellow
        put(r, g, b);
    }
    // 16 greys.
    static const uint8_t greys[16] = {0, 5, 8, 11, 14, 17, 20, 24, 28, 32, 36, 40, 45, 50, 56, 63};
    for (uint8_t grey : greys) put(grey, grey, grey);
    // Hue ramps: three brightnesses, three saturations each, 24 hues round
    // the colour circle from blue through magenta, red, yellow, green, cyan.
    static const int levels[3][4] = {{63, 0, 31, 45}, {28, 0, 14, 20}, {16, 0, 8, 11}};
    for (const auto& level : levels) {
        for (int s = 1; s <= 3; ++s) PutHueRamp(level[0], level[s], put);
    }
    while (n < 256) put(0, 0, 0);
    built = true;
    return palette;
}

bool EnterGraphicsMode(char* reason, uint32_t reasonSize) {
    if (reasonSize > 0) reason[0] = '\0';
    if (!graphicsMode) {
        if (!host->OpenDisplay(reason, reasonSize)) return false;
        graphicsMode = true;
    }
    ResetVideo();
    ResetDac();
    activity = true;
    return true;
}

}  // namespace machine

using namespace machine::detail;

uint8_t* VideoMemory() { return video; }

// The palette is rewritten every frame (1020 writes), so a write is kept to
// a store and a step of the position.
void OutPortB(uint16_t port, uint8_t value) {
    if (port == DacDataPort) {
        dac[dacPosition] = value & 63;
        if (++dacPosition == sizeof dac) dacPosition = 0;
    } else if (port == DacWriteIndexPort) {
        dacPosition = value * 3u;
    }
}

void OutPortBytes(uint16_t port, const uint8_t* data, uint32_t count) {
    if (port != DacDataPort) {
        for (uint32_t n = 0; n < count; ++n) OutPortB(port, data[n]);
        return;
    }
    // Up to the end of the table, then on from entry 0.
    while (count > 0) {
        const uint32_t part = std::min<uint32_t>(count, sizeof dac - dacPosition);
        uint8_t* to = dac + dacPosition;
        for (uint32_t n = 0; n < part; ++n) to[n] = data[n] & 63;
        dacPosition += part;
        if (dacPosition == sizeof dac) dacPosition = 0;
        data += part;
        count -= part;
    }
}

void MoveDWords(const void* source, void* destination, uint16_t count) {
    uint32_t bytes = static_cast<uint32_t>(count) * 4;
    auto* to = static_cast<uint8_t*>(destination);
    const auto* from = static_cast<const uint8_t*>(source);
    if (to == video) {
        if (bytes > VideoMemorySize) bytes = VideoMemorySize;
        machine::WaitRefreshAndPresent();
        host->FrameCopy(from);
        std::memcpy(video, from, bytes);
        return;
    }
    if (to + bytes <= from || from + bytes <= to) {
        std::memcpy(to, from, bytes);
    } else {
        for (uint32_t i = 0; i < bytes; ++i) to[i] = from[i];
    }
}
