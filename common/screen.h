// The picture of the 320 x 200, 256-colour mode: its size, its centre (the
// origin of the renderer's screen offsets) and the colour table it is shown
// through.
#pragma once
#include <cstdint>

constexpr int32_t ScreenWidth = 320;
constexpr int32_t ScreenHeight = 200;
constexpr uint32_t ScreenBytes = 64000;   // one byte a pixel, row by row
constexpr uint16_t ScreenDWords = 16000;  // the picture as 32-bit words
constexpr int32_t CentreColumn = 160;
constexpr int32_t CentreRow = 100;  // also the horizon of the walk-through

constexpr uint32_t DacEntries = 256;
constexpr uint32_t DacBytes = 768;  // red, green, blue of each entry, 6 bits each

// The 8-bit value a host shows for a 6-bit colour-table value (its top two
// bits ignored, as the hardware does).
inline uint8_t Dac6To8(uint8_t c) { return static_cast<uint8_t>(((c & 63) * 255 + 31) / 63); }

struct Rgb8 {
    uint8_t red = 0;
    uint8_t green = 0;
    uint8_t blue = 0;
};

// The whole colour table (DacBytes six-bit values) as the 8-bit colours a
// host shows.
inline void ColourTableToRgb8(const uint8_t* dac, Rgb8* colours) {
    for (uint32_t i = 0; i < DacEntries; ++i) {
        colours[i] = Rgb8{Dac6To8(dac[i * 3]), Dac6To8(dac[i * 3 + 1]), Dac6To8(dac[i * 3 + 2])};
    }
}
